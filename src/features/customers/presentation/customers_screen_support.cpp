#include "features/customers/presentation/customers_screen_support.h"

#include "core/observability/obs_event.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"

#include <QObject>

#include <string>
#include <typeinfo>

namespace glimmerpad::customers {

void reportCustomersFailure(const ScreenServices& services, const char* reason, std::exception_ptr error) {
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    std::string kind = "unknown";
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        kind = typeid(e).name();
    } catch (...) {
    }
    draft.message = std::string("customers: ") + reason + " (" + kind + ")";
    draft.context = {{"reason", reason}, {"screen", "customers"}};
    draft.error = std::move(error);
    services.file(std::move(draft));
}

void toastCustomersError(const ScreenServices& services, const QString& text) {
    if (services.toast)
        services.toast->error(text);
}

void toastCustomersSuccess(const ScreenServices& services, const QString& text) {
    if (services.toast)
        services.toast->success(text);
}

QVariantMap customersDialogProperties(QObject* vm) {
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}};
}

} // namespace glimmerpad::customers
