/*
 * Shows the desk's dialogs and turns what they leave behind into plain values. Each dialog is
 * opened by module path with a property map and awaited. The amount pad answers through the
 * dialog's return value, while the add-on picker is read from its view model and the customer
 * picker from the cart's state. Without a dialog host the helpers answer at once as if staff had
 * backed out.
 */
#include "features/cart/presentation/desk_dialogs.h"

#include "features/cart/data/cart_notifier.h"
#include "features/cart/presentation/add_on_select_view_model.h"
#include "features/cart/presentation/cart_panel_view_model.h"
#include "shared/ui/kit_dialogs.h"

#include <QPointer>
#include <QVariantMap>

namespace glimmerpad::checkin {

namespace {

QVariantMap deskAmountProperties(const QString& title, const QString& subtitle) {
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), title);
    properties.insert(QStringLiteral("subtitle"), subtitle);
    return properties;
}

// The dialog's own answer is ignored and the cart is read after it closes. A customer chosen
// earlier therefore still gives true when staff close the picker without a new pick.
QCoro::Task<bool> pickDeskCartCustomer(KitDialogs* dialogs, QPointer<CartPanelViewModel> panel, CartNotifier* cart) {
    if (!dialogs || !panel || !panel->customerSearch())
        co_return false;
    QVariantMap properties{{QStringLiteral("search"), QVariant::fromValue(panel->customerSearch())}};
    co_await dialogs->showAt(deskDialogUrl("features/cart/presentation/CartCustomerPickerDialog.qml"), properties);
    co_return cart && cart->state()->selectedCustomer.has_value();
}

} // namespace

QUrl deskDialogUrl(const char* path) {
    return QUrl(QStringLiteral("qrc:/Glimmerpad/") + QString::fromLatin1(path));
}

void reportDeskFailure(const ScreenServices& services, const std::string& reason, const std::string& message,
                       std::exception_ptr error, obs::ObsSeverity severity, const char* screen) {
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = severity;
    draft.message = message;
    draft.context = {{"reason", reason}, {"screen", screen}};
    draft.error = error;
    services.file(std::move(draft));
}

QCoro::Task<std::optional<Money>> askDeskAmount(KitDialogs* dialogs, QString title, QString subtitle) {
    if (!dialogs)
        co_return std::nullopt;
    const QVariantMap properties = deskAmountProperties(title, subtitle);
    const QVariant answer = co_await dialogs->showAt(
        deskDialogUrl("features/front_desk/presentation/FrontDeskAmountDialog.qml"), properties);
    // A missing answer means no amount, while an entered 0 passes on as zero cents.
    if (!answer.isValid() || answer.isNull())
        co_return std::nullopt;
    // The dialog answers in cents, so 1250 becomes 12.50; the cast drops a fraction of a cent.
    co_return Money::fromCents(static_cast<std::int64_t>(answer.toDouble()));
}

QCoro::Task<std::vector<CartService>> chooseDeskAddOns(KitDialogs* dialogs, QString serviceName,
                                                       std::vector<AddOnService> offered, QString appLanguage) {
    if (!dialogs)
        co_return std::vector<CartService>{};
    AddOnSelectViewModel::Options options;
    options.appLanguage = std::move(appLanguage);
    // The model has no parent, so this function must release it after the dialog. The guarded
    // pointer turns null if something else destroys it during the wait, and the result is then an
    // empty list.
    QPointer<AddOnSelectViewModel> picker = new AddOnSelectViewModel(std::move(serviceName), std::move(offered), options);
    QVariantMap properties{{QStringLiteral("vm"), QVariant::fromValue(picker.data())}};
    co_await dialogs->showAt(deskDialogUrl("features/cart/presentation/AddOnSelectDialog.qml"), properties);
    if (!picker)
        co_return std::vector<CartService>{};
    // Taken as a copy, so the result does not depend on the model released next.
    std::vector<CartService> chosen = picker->chosen();
    picker->deleteLater();
    co_return chosen;
}

std::function<QCoro::Task<bool>()> deskCartCustomerPicker(KitDialogs* dialogs, CartPanelViewModel* panel,
                                                          CartNotifier* cart) {
    // Guarded because the returned function may be called after the panel is gone. The dialog host
    // and the cart are held as plain pointers and must outlive the function.
    QPointer<CartPanelViewModel> kept = panel;
    // The guarded pointer is passed by value into the coroutine's own frame, so a running pick
    // does not need this lambda to stay alive.
    return [dialogs, kept, cart] { return pickDeskCartCustomer(dialogs, kept, cart); };
}

QVariant cartPanelValue(CartPanelViewModel* panel) {
    return QVariant::fromValue(panel);
}

} // namespace glimmerpad::checkin
