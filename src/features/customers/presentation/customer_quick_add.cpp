/*
 * Runs the add-customer dialog as one awaited step: the dialog object is made, prefilled and
 * shown, then its answer and typed text become the result.
 */
#include "features/customers/presentation/customer_quick_add.h"

#include "features/customers/presentation/customer_dialog_ports.h"
#include "shared/ui/kit_dialogs.h"

namespace glimmerpad::customers {

namespace {

// Outside the coroutine: GCC 12 mishandles braced initialisers and QStringLiteral in a coroutine frame.
QVariantMap quickAddProperties(QObject* vm) {
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}};
}

} // namespace

QCoro::Task<std::optional<QuickAddedCustomer>> quickAddCustomer(CustomerDialogPorts& ports, KitDialogs& dialogs,
                                                                std::optional<QString> name) {
    auto* dialog = ports.newAddCustomerDialog();
    if (name)
        dialog->setName(*name);
    const QVariant answer =
        co_await dialogs.showAt(customerDialogUrl("AddCustomerDialog.qml"), quickAddProperties(dialog));
    // The name and phone come from the dialog object, not the answer, so they are copied before
    // deleteLater(). An invalid or empty answer counts as cancelled, and the copies are dropped.
    QuickAddedCustomer added;
    added.name = dialog->name().trimmed();
    added.phone = dialog->phone().trimmed();
    dialog->deleteLater();
    if (!answer.isValid() || answer.toMap().isEmpty())
        co_return std::nullopt;
    added.id = answer.toMap().value(QString::fromLatin1("customerId")).toLongLong();
    co_return added;
}

} // namespace glimmerpad::customers
