#pragma once

// What the desk's screens share around their dialogs: a dialog's address by its module path, the
// amount keypad and the filing of a failed step.

#include "core/observability/obs_event.h"
#include "core/utils/money.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <exception>
#include <optional>
#include <string>

namespace glimmerpad {
class KitDialogs;
}

namespace glimmerpad::checkin {

// A dialog of the desk's features by its module path ("features/cart/presentation/CartPanel.qml").
QUrl deskDialogUrl(const char* path);

// Files a failed step of the desk under its reason and the screen it ran on.
void reportDeskFailure(const ScreenServices& services, const std::string& reason, const std::string& message,
                       std::exception_ptr error, obs::ObsSeverity severity, const char* screen);

// The desk's amount keypad: whole cents, none when staff backed out.
QCoro::Task<std::optional<Money>> askDeskAmount(KitDialogs* dialogs, QString title, QString subtitle);

} // namespace glimmerpad::checkin
