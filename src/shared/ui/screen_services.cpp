/*
 * Gives view-models guarded access to services that may be absent: a missing client throws, while
 * a missing logger or catalogue is quietly passed over.
 */
#include "shared/ui/screen_services.h"

#include "core/network/client/api_client.h"
#include "core/observability/obs_event.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad {

std::shared_ptr<network::ApiClient> ScreenServices::requireClient() const {
    // The client is fetched once, so the pointer tested is the one returned; an empty function and
    // a null result both reach the throw.
    if (auto c = client ? client() : nullptr)
        return c;
    throw network::ApiError(network::ApiErrorKind::connectionError, {}, std::nullopt, "no primary");
}

void ScreenServices::file(obs::ObsEventDraft draft) const {
    if (report)
        report(std::move(draft));
}

void ScreenServices::onLanguageChange(QObject* receiver, std::function<void()> fn) const {
    if (localizations && receiver)
        QObject::connect(localizations.data(), &AppLocalizations::languageChanged, receiver, std::move(fn));
}

} // namespace glimmerpad
