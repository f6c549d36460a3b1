/*
 * Files failures, shows toasts and packs dialog properties for the customer screens. The functions
 * keep no state: whatever they file or show goes through the ScreenServices passed in, so they
 * need nothing else from the view-model that calls them.
 */
#include "features/customers/presentation/customers_screen_support.h"

#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"

#include <QObject>

#include <string>

namespace glimmerpad::customers {

void reportCustomersFailure(const ScreenServices& services, const char* reason, std::exception_ptr error) {
    nlohmann::ordered_json context = nlohmann::ordered_json::object();
    context["reason"] = reason;
    context["screen"] = "customers";
    services.file(obs::failureEvent(std::string("customers: ") + reason + " (" + obs::errorTypeName(error) + ")", error,
                                    std::move(context)));
}

void toastCustomersError(const ScreenServices& services, const QString& text) {
    if (services.toast)
        services.toast->error(text);
}

void toastCustomersSuccess(const ScreenServices& services, const QString& text) {
    if (services.toast)
        services.toast->success(text);
}

// A null view-model still gives the "vm" key, with a null pointer in it.
QVariantMap customersDialogProperties(QObject* vm) {
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}};
}

} // namespace glimmerpad::customers
