#pragma once

// The customer picker dialog on its own, for every place that asks staff to choose an existing
// customer (the cart's block, the checkout's "Add customer"): a search of its own, the alerts of
// the customer chosen, and the choice as the answer.

#include "features/cart/presentation/cart_customer_search_view_model.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace glimmerpad {
class KitDialogs;
}

namespace glimmerpad::checkin {

// The customer chosen (their alerts already passed), or none when the dialog was closed without
// a choice. `deps` gives the search, the alert chain and the quick add; a customer change it
// holds is not used: the caller decides what the choice is for.
QCoro::Task<std::optional<models::CustomerDto>> showCustomerPickerDialog(KitDialogs* dialogs,
                                                                         CartCustomerSearchViewModel::Deps deps);

} // namespace glimmerpad::checkin
