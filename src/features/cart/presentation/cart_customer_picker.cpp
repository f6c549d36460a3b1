/*
 * Shows the picker dialog over a customer search of its own and answers with the customer that
 * search kept.
 */
#include "features/cart/presentation/cart_customer_picker.h"

#include "shared/ui/kit_dialogs.h"

#include <QPointer>
#include <QUrl>

namespace glimmerpad::checkin {

QCoro::Task<std::optional<models::CustomerDto>> showCustomerPickerDialog(KitDialogs* dialogs,
                                                                         CartCustomerSearchViewModel::Deps deps) {
    if (!dialogs)
        co_return std::nullopt;
    // Without a change callback, runSelect keeps the customer in chosen() and leaves the cart
    // alone; without pickFromDialog, canPick() is false, so the picker cannot open another picker.
    deps.change = nullptr;
    deps.pickFromDialog = nullptr;
    // Released later, not here: the dialog's answer arrives while the search is still emitting it.
    QPointer<CartCustomerSearchViewModel> search = new CartCustomerSearchViewModel(std::move(deps));
    QVariantMap properties;
    properties.insert(QString::fromLatin1("search"), QVariant::fromValue(search.data()));
    const QVariant answer = co_await dialogs->showAt(
        QUrl(QString::fromLatin1("qrc:/Glimmerpad/features/cart/presentation/CartCustomerPickerDialog.qml")),
        properties);
    std::optional<models::CustomerDto> chosen;
    if (search) {
        // Only a true answer makes the choice count, and it is copied out before the search is
        // released.
        if (answer.toBool())
            chosen = search->chosen();
        search->deleteLater();
    }
    co_return chosen;
}

} // namespace glimmerpad::checkin
