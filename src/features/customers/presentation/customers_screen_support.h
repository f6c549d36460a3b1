#pragma once

#include "shared/l10n/app_localizations.h"
#include "shared/ui/screen_services.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <exception>

class QObject;

namespace glimmerpad::customers {

// Files a failure of the customer screens: "customers: <reason> (<exception type>)", with the reason
// and the screen in its context.
void reportCustomersFailure(const ScreenServices& services, const char* reason, std::exception_ptr error);

// Toasts on the screens' engine; nothing shows without one.
void toastCustomersError(const ScreenServices& services, const QString& text);
void toastCustomersSuccess(const ScreenServices& services, const QString& text);

// The initial properties of a dialog that gets only its view-model. Outside the coroutines: GCC 12
// mishandles braced initialisers in a coroutine frame.
QVariantMap customersDialogProperties(QObject* vm);

} // namespace glimmerpad::customers
