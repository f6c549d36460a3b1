#pragma once

// What the desk's screens share around their dialogs: a dialog's address by its module path, the
// amount keypad and the filing of a failed step.

#include "core/observability/obs_event.h"
#include "features/cart/data/cart_add_ons.h"
#include "features/cart/data/cart_model.h"
#include "core/utils/money.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad {
class KitDialogs;
}

namespace glimmerpad::checkin {

class CartNotifier;
class CartPanelViewModel;

// A dialog of the desk's features by its module path ("features/cart/presentation/CartPanel.qml").
QUrl deskDialogUrl(const char* path);

// Files a failed step of the desk under its reason and the screen it ran on.
void reportDeskFailure(const ScreenServices& services, const std::string& reason, const std::string& message,
                       std::exception_ptr error, obs::ObsSeverity severity, const char* screen);

// The desk's amount keypad: whole cents, none when staff backed out.
QCoro::Task<std::optional<Money>> askDeskAmount(KitDialogs* dialogs, QString title, QString subtitle);

// The add-on picker of a tapped service: the add-ons chosen, none when it was left. `appLanguage`
// ("en", "zh", ...) is the language the picker's texts follow.
QCoro::Task<std::vector<CartService>> chooseDeskAddOns(KitDialogs* dialogs, QString serviceName,
                                                       std::vector<AddOnService> offered,
                                                       QString appLanguage = QStringLiteral("en"));

// The cart panel as a screen hands it to QML.
QVariant cartPanelValue(CartPanelViewModel* panel);

// The cart panel's customer picker: true when the cart has a customer once it closes; false at once
// once the panel is gone.
std::function<QCoro::Task<bool>()> deskCartCustomerPicker(KitDialogs* dialogs, CartPanelViewModel* panel,
                                                          CartNotifier* cart);

} // namespace glimmerpad::checkin
