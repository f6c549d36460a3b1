#pragma once

// The customer the add-customer dialog settled on joins the cart. The customer is read by id from
// the primary, so an existing customer matched by phone brings their real alerts: the chain runs
// on them, and the cart holds them, never a record made up on the device.

#include "features/cart/data/cart_customer_change.h"
#include "features/customers/presentation/customer_dialogs.h"

namespace glimmerpad::checkin {

// None when the dialog was cancelled or staff stopped at the blacklist warning.
QCoro::Task<std::optional<CartCustomerChange>> attachAddedCustomer(CartNotifier& cart, std::optional<AddedCustomer> added,
                                                                   CustomerAlertPorts alerts,
                                                                   CartCustomerChangePorts ports);

// The cart's record of a customer as the alert chain read it.
models::CustomerDto cartCustomerOf(const models::CustomerUiModel& customer);

} // namespace glimmerpad::checkin
