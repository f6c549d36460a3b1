/*
 * Sets up the dialogs, the shared screen services and the navigation object that features are
 * given. build reads the network providers, the domain bus and the logger from the context, so
 * those have to be published before it runs. publish then hands out what build made, and
 * registerScreens adds the one screen that needs nothing but the router.
 */
#include "app/boot/modules/shell_module.h"

#include "app/boot/providers.h"
#include "app/router/dialog_host.h"
#include "core/network/providers/api_client_provider.h"
#include "core/observability/obs_logger.h"
#include "shared/boot/root_dialogs.h"
#include "shared/boot/screen_needs.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/screen_services.h"

namespace glimmerpad::boot {

namespace {

// A screen that only navigates: the router.
struct NavigatingScreenNeeds {
    QObject* router = nullptr;
};

} // namespace

void ShellModule::build(const AppContext& c, utils::TimerFactory timers, EngineKit kit) {
    dialogs_ = objects_.keep(std::make_unique<router::DialogHost>());
    router::DialogHost* host = dialogs_;
    // The overlay is looked up through the host when the dialogs ask for it, not fixed here.
    auto dialogs = std::make_unique<KitDialogs>([host] { return qobject_cast<QQuickItem*>(host->overlay()); });
    dialogs->onOpened = [host](QObject* dialog, DialogLayer layer) { host->opened(dialog, layer == DialogLayer::cover); };
    dialogs->onClosed = [host](QObject* dialog) { host->closed(dialog); };
    kitDialogs_ = objects_.keep(std::move(dialogs));

    auto screens = std::make_shared<ScreenServices>();
    network::ApiClientProvider* api = &c.read(providers::networkProviders)->apiClientProvider();
    // Reads the provider at each call, so a client that is replaced later is picked up.
    screens->client = [api] { return api->client(); };
    screens->bus = c.read(providers::domainBus);
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    screens->report = [logger](obs::ObsEventDraft draft) { logger->reportError(std::move(draft)); };
    screens->timers = std::move(timers);
    screens->dialogs = kitDialogs_;
    screens->toast = kit.toast;
    screens->localizations = kit.localizations;
    // From here on the services are held as const, so they must be complete by this line.
    screens_ = std::move(screens);
    navigation_ = objects_.keep(std::make_unique<LateShellNavigation>());
}

void ShellModule::publish(AppContext& c) {
    c.override(providers::kitDialogs, kitDialogs_);
    c.override(providers::dialogHost, dialogs_);
    router::DialogHost* host = dialogs_;
    // Counts when asked, so readers get the present state and not the one at publishing.
    c.override(providers::rootDialogsOpen, std::function<bool()>([host] { return host->openCount() > 0; }));
    c.override(providers::screenServices, screens_);
    // One object under two keys: as the plain interface here, and below as its concrete type.
    c.override(providers::shellNavigation, static_cast<ShellNavigation*>(navigation_));
    c.override(providers::lateNavigation, navigation_);
}

void ShellModule::registerScreens(ScreenNeedsRegistry& screens) {
    // The first function picks the router out of the scope; the second turns it into the screen's
    // single property.
    screens.add(
        QStringLiteral("router"), [](const ScreenScope& s) { return NavigatingScreenNeeds{s.router}; },
        [](NavigatingScreenNeeds n, const ScreenScope&) {
            return QVariantMap{{QStringLiteral("router"), QVariant::fromValue(n.router)}};
        });
}

} // namespace glimmerpad::boot
