/*
 * Connects the screen router to the staff session, the dialogs, the event log and the network's
 * notices. The build step creates the router first, because the elevation scope, route log,
 * sign-out guard, scaffold and screen factory all take it, and then hooks callbacks into services
 * that other modules published. Those callbacks carry session, link and payment changes to the
 * guard and the scaffold, while refused requests come back through a coroutine that asks for a PIN
 * and returns a token. Stopping undoes the hooks that would otherwise reach into these objects,
 * and a shared flag tells a prompt still waiting that the module is gone.
 */
#include "app/boot/modules/router_module.h"

#include "app/boot/providers.h"
#include "app/capture/obs_route_logger.h"
#include "app/platform/windows_keyboard_guard.h"
#include "app/router/app_router.h"
#include "app/router/dialog_host.h"
#include "app/router/logout_screen_guard.h"
#include "app/router/route_elevation_scope.h"
#include "app/router/screen_factory.h"
#include "app/scaffold/main_scaffold_model.h"
#include "core/device/device_role.h"
#include "core/network/client/action_token_interceptor.h"
#include "core/network/client/client_state.h"
#include "core/network/client/money_failure.h"
#include "core/network/lan/primary_link.h"
#include "core/observability/obs_logger.h"
#include "features/onboarding/presentation/onboarding_module.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/staff_module.h"
#include "features/terminal/presentation/terminal_module.h"
#include "features/terminal/presentation/terminal_services.h"
#include "shared/boot/privilege_prompt.h"
#include "shared/boot/shell_navigation.h"
#include "shared/boot/staff_session_gate.h"
#include "shared/ui/screen_services.h"

#include <QGuiApplication>

namespace glimmerpad::boot {

void RouterModule::build(const AppContext& c, const ScreenNeedsRegistry& screens) {
    router::StaffSessionGate* gate = c.read(providers::staffSession);
    prompt_ = c.read(providers::privilegePrompt);
    dialogs_ = c.read(providers::dialogHost);
    session_ = c.read(providers::staffSessionService);
    const std::shared_ptr<const ScreenServices> screenServices = c.read(providers::screenServices);

    router::RouterInputs in;
    in.session = gate;
    in.onboarding = c.read(providers::onboardingComplete);
    in.prompt = prompt_;
    in.dialogs = dialogs_;
    device::DeviceRoleNotifier* roles = c.read(providers::deviceRole);
    // Role and address are passed as functions, so the router reads the current value whenever it
    // asks, not the one from start-up.
    in.role = [roles] { return roles->role(); };
    device::PrimaryAddressProvider* address = c.read(providers::primaryDeviceIp);
    in.primaryAddress = [address] { return address->address(); };
    // A program without the onboarding feature never holds the wizard open.
    in.restoreFinishHold = c.readOr(providers::restoreFinishHold, std::function<bool()>());
    router_ = objects_.keep(std::make_unique<router::AppRouter>(std::move(in)));

    // The router hands over its stack of routes and the gate leaves what lies outside it, so an
    // elevation is tied to the routes still on the stack.
    elevationScope_ = objects_.keep(std::make_unique<router::RouteElevationBinding>(
        *router_, [gate](const QStringList& stack) { return gate->leaveRoutesOutside(stack); }));

    std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    // Where the user goes and which dialogs open, and the page's name for what is tapped on it.
    obs::ObsCaptureSwitch* captureSwitch = c.read(providers::obsCaptureSwitch);
    routeLog_ = objects_.keep(
        std::make_unique<capture::ObsRouteLogger>(*router_, logger, *c.read(providers::obsScreenContext), captureSwitch));
    dialogLog_ = objects_.keep(std::make_unique<capture::ObsDialogLogger>(*dialogs_, logger, captureSwitch,
                                                                          c.read(providers::sessionSafety)));
    router::LogoutScreenGuard::Actions guard;
    guard.signedIn = [gate] { return gate->signedIn(); };
    guard.pinScreenCount = c.read(providers::pinScreensOpen);
    guard.report = [logger](const std::string& message, const nlohmann::ordered_json& context) {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::warning;
        draft.message = message;
        draft.context = context;
        logger->reportError(std::move(draft));
    };
    guard.breadcrumb = [logger](const std::string& text) { logger->breadcrumb("obs", {{"note", "signout"}}, text); };
    guard.timers = screenServices->timers;
    logoutGuard_ = objects_.keep(std::make_unique<router::LogoutScreenGuard>(*router_, *dialogs_, std::move(guard)));
    // Seeded before the subscription, so the first change is compared with the real state.
    // Starting from the default false, a sign-out of someone already signed in would go unnoticed.
    wasSignedIn_ = gate->signedIn();
    router::LogoutScreenGuard* logout = logoutGuard_;
    signOutWatch_ = gate->onChanged([this, gate, logout] {
        const bool now = gate->signedIn();
        // Only the step from signed in to signed out counts, since the gate may report other
        // changes too. With the flag true and now false the guard is told once; a further change
        // while signed out compares false with false and does nothing.
        if (wasSignedIn_ && !now)
            logout->onLoggedOut(gate->takenOver() ? QStringLiteral("taken over") : QStringLiteral("ended"));
        wasSignedIn_ = now;
    });

    // The session does not lock on idle while someone types.
    c.read(providers::sessionSafety)->setBusyTest([] {
        return qGuiApp && platform::WindowsKeyboardGuard::isEditable(qGuiApp->focusObject());
    });
    // A request the server refused for a missing permission or a stale sign-in asks for the PIN.
    network::AuthorizationRecovery* recovery = c.read(providers::authorizationRecovery);
    // The answer is the token to go on with, or nullopt when there is none to offer.
    recovery->installPrompt([this](bool reauthenticate, std::optional<Permission> permission) {
        return recoveryPrompt(reauthenticate, permission);
    });
    // A declined PIN keeps the page's refused reads from asking again; another page may ask.
    QObject::connect(router_, &router::AppRouter::locationChanged, router_, [recovery] { recovery->forgetDeclined(); });

    scaffold::MainScaffoldModel::Inputs s;
    s.router = router_;
    s.session = gate;
    s.prompt = prompt_;
    s.timers = screenServices->timers;
    s.toast = screenServices->toast;
    // The card transactions entry shows where cards are taken on this device.
    const std::shared_ptr<const terminal::TerminalServices> terminals = c.read(providers::terminalServices);
    s.hasCardTerminal = [terminals] { return terminals->selector->paymentTerminal() != nullptr; };
    scaffold_ = objects_.keep(std::make_unique<scaffold::MainScaffoldModel>(std::move(s)));
    scaffold::MainScaffoldModel* scaffold = scaffold_;
    linkWatch_ = c.read(providers::primaryLink);
    // Set before start() below, so a link state reported while starting already reaches the
    // scaffold. Every state other than connected counts as not connected.
    linkWatch_->onChanged = [scaffold](network::PrimaryLink link) {
        scaffold->setPrimaryConnected(link == network::PrimaryLink::connected);
    };
    linkWatch_->start();
    moneyFailures_ = c.read(providers::moneyFailures);
    moneyFailures_->onChanged = [scaffold](const network::MoneyFailure& failure) { scaffold->showMoneyFailure(failure); };
    scaffold->setCloudUploadBanner(c.read(providers::shellCloudBanner));
    scaffold->setLeaseLostBanner(c.read(providers::shellLeaseLostBanner));

    // The features built before the router reach it from here on.
    navigation_ = c.read(providers::lateNavigation);
    navigation_->fill(*router_);
    screenFactory_ = objects_.keep(std::make_unique<router::ScreenFactory>(c, screens, *router_));
}

QCoro::Task<std::optional<std::string>> RouterModule::recoveryPrompt(bool reauthenticate,
                                                                     std::optional<Permission> permission) {
    // The coroutine keeps its own share of the flag, because the module may be destroyed while the
    // PIN prompt is open and its members could then no longer be read.
    const std::shared_ptr<bool> alive = alive_;
    if (!dialogs_->mounted())
        co_return std::nullopt; // nothing is on screen to ask on
    const router::PromptMode mode = reauthenticate ? router::PromptMode::reauthenticate : router::PromptMode::elevate;
    // A refusal that names no permission still needs a value for this argument, so editOrderItems
    // stands in.
    const bool granted = co_await prompt_->ask(permission.value_or(Permission::editOrderItems), QString(), mode);
    // The flag is tested first and before session_ is touched: after stop() even a granted prompt
    // yields no token.
    if (!*alive || !granted)
        co_return std::nullopt;
    staff::StaffSessionService& session = *session_;
    if (reauthenticate) {
        // Signing in again yields the session's own action token, read after the prompt so that it
        // is the present one. The session may have ended meanwhile, which gives nullopt.
        const auto current = session.current();
        co_return current ? std::optional<std::string>(current->actionToken) : std::nullopt;
    }
    // An elevation token is handed over once: it is taken out before the session's copy is
    // cleared, so a later refusal cannot pick up this same one.
    std::optional<std::string> token = session.heldElevationToken();
    session.clearHeldElevationToken();
    co_return token;
}

void RouterModule::publish(AppContext& c) {
    c.override(providers::appRouter, router_);
}

// Each pointer is checked because build may not have got as far as setting it. The sign-out
// subscription goes before the guard is disposed, so no session change can call a disposed guard.
void RouterModule::stop() {
    *alive_ = false;
    // The screens' companions read the staff session first: they let it go before it may.
    signOutWatch_.reset();
    if (logoutGuard_)
        logoutGuard_->dispose();
    if (elevationScope_)
        elevationScope_->unbind();
    if (navigation_)
        navigation_->release();
    if (router_)
        router_->stop();
    // The monitor and the failure notifier belong to other modules and may outlive the scaffold,
    // whose plain pointer their handlers captured. Emptying the handlers keeps a late notice from
    // reaching it.
    if (linkWatch_)
        linkWatch_->onChanged = {};
    if (moneyFailures_)
        moneyFailures_->onChanged = {};
}

} // namespace glimmerpad::boot
