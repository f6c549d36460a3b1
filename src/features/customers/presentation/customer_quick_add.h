#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>

namespace glimmerpad {
class KitDialogs;
}

namespace glimmerpad::customers {

class CustomerDialogPorts;

// What the add-customer dialog of a picker saved: the customer's id (a customer already on that
// phone keeps theirs), and the name and phone as they were typed.
struct QuickAddedCustomer {
    std::int64_t id = 0;
    QString name;
    QString phone;
};

// The add-customer dialog opened from a customer picker, the name typed in the picker filled in: the
// customer it saved; none when it was cancelled.
QCoro::Task<std::optional<QuickAddedCustomer>> quickAddCustomer(CustomerDialogPorts& ports, KitDialogs& dialogs,
                                                                std::optional<QString> name);

} // namespace glimmerpad::customers
