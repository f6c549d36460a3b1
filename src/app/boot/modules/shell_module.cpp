#include "app/boot/modules/shell_module.h"

#include "app/boot/modules/device_module.h"
#include "app/boot/modules/network_module.h"
#include "app/boot/modules/observability_module.h"
#include "app/boot/modules/sign_in_module.h"
#include "app/boot/modules/staff_module.h"
#include "app/boot/providers.h"
#include "app/platform/windows_keyboard_guard.h"
#include "app/router/app_router.h"
#include "app/router/dialog_host.h"
#include "app/router/logout_screen_guard.h"
#include "app/router/route_elevation_scope.h"
#include "app/router/screen_factory.h"
#include "shared/boot/staff_session_gate.h"
#include "app/scaffold/main_scaffold_model.h"
#include "core/data/domain_bus.h"
#include "core/device/device_role.h"
#include "core/network/client/action_token_interceptor.h"
#include "core/network/client/client_state.h"
#include "core/network/client/money_failure.h"
#include "core/network/lan/primary_link.h"
#include "core/observability/obs_logger.h"
#include "features/front_desk/presentation/cloud_upload_banner_view_model.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/staff_session_model.h"
#include "shared/boot/privilege_prompt.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/screen_services.h"

#include <QGuiApplication>

namespace glimmerpad::boot {

void ShellModule::buildDialogs(DeviceModule& device, NetworkModule& network, ObservabilityModule& obs,
                               utils::TimerFactory timers, EngineKit kit) {
    kit_ = kit;
    dialogs_ = objects_.keep(std::make_unique<router::DialogHost>());
    router::DialogHost* host = dialogs_;
    auto dialogs = std::make_unique<KitDialogs>([host] { return qobject_cast<QQuickItem*>(host->overlay()); });
    dialogs->onOpened = [host](QObject* dialog) { host->opened(dialog); };
    dialogs->onClosed = [host](QObject* dialog) { host->closed(dialog); };
    kitDialogs_ = objects_.keep(std::move(dialogs));

    auto screens = std::make_shared<ScreenServices>();
    NetworkModule* n = &network;
    screens->client = [n] { return n->client(); };
    screens->bus = &device.domainBus();
    screens->report = obs.reporter();
    screens->timers = std::move(timers);
    screens->dialogs = kitDialogs_;
    screens->toast = kit_.toast;
    screens->localizations = kit_.localizations;
    screens_ = std::move(screens);
}

void ShellModule::buildNavigation(DeviceModule& device, NetworkModule& network, ObservabilityModule& obs,
                                  SignInModule& signIn, StaffModule& staff, utils::TimerFactory timers) {
    network_ = &network;
    signIn_ = &signIn;
    gate_ = &staff.gate();
    prompt_ = &staff.prompt();

    router::RouterInputs in;
    in.session = gate_;
    in.onboarding = &device.onboarding();
    in.prompt = prompt_;
    in.dialogs = dialogs_;
    device::DeviceRoleNotifier* roles = &device.roles();
    in.role = [roles] { return roles->role(); };
    device::PrimaryAddressProvider* address = &device.primaryAddress();
    in.primaryAddress = [address] { return address->address(); };
    router_ = objects_.keep(std::make_unique<router::AppRouter>(std::move(in)));

    router::StaffSessionGate* gate = gate_;
    elevationScope_ = objects_.keep(std::make_unique<router::RouteElevationBinding>(
        *router_, [gate](const QStringList& stack) { return gate->leaveRoutesOutside(stack); }));

    std::shared_ptr<obs::ObsLogger> logger = obs.logger();
    router::LogoutScreenGuard::Actions guard;
    guard.signedIn = [gate] { return gate->signedIn(); };
    staff::StaffSessionModel* model = &staff.model();
    guard.pinScreenCount = [model] { return model->pinScreensOpen(); };
    guard.report = [logger](const std::string& message, const nlohmann::ordered_json& context) {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::warning;
        draft.message = message;
        draft.context = context;
        logger->reportError(std::move(draft));
    };
    guard.breadcrumb = [logger](const std::string& text) { logger->breadcrumb("obs", {{"note", "signout"}}, text); };
    guard.timers = timers;
    logoutGuard_ = objects_.keep(std::make_unique<router::LogoutScreenGuard>(*router_, *dialogs_, std::move(guard)));
    wasSignedIn_ = gate_->signedIn();
    router::LogoutScreenGuard* logout = logoutGuard_;
    signOutWatch_ = gate_->onChanged([this, gate, logout] {
        const bool now = gate->signedIn();
        if (wasSignedIn_ && !now)
            logout->onLoggedOut(gate->takenOver() ? QStringLiteral("taken over") : QStringLiteral("ended"));
        wasSignedIn_ = now;
    });

    // The session does not lock on idle while someone types.
    signIn.safety().setBusyTest([] { return qGuiApp && platform::WindowsKeyboardGuard::isEditable(qGuiApp->focusObject()); });
    // A request the server refused for a missing permission or a stale sign-in asks for the PIN.
    signIn.recovery().installPrompt([this](bool reauthenticate, std::optional<Permission> permission) {
        return recoveryPrompt(reauthenticate, permission);
    });

    scaffold::MainScaffoldModel::Inputs s;
    s.router = router_;
    s.session = gate_;
    s.prompt = prompt_;
    s.timers = timers;
    s.toast = kit_.toast;
    scaffold_ = objects_.keep(std::make_unique<scaffold::MainScaffoldModel>(std::move(s)));
    scaffold::MainScaffoldModel* scaffold = scaffold_;
    network.linkWatch().onChanged = [scaffold](network::PrimaryLink link) {
        scaffold->setPrimaryConnected(link == network::PrimaryLink::connected);
    };
    network.linkWatch().start();
    network.moneyFailures().onChanged = [scaffold](const network::MoneyFailure& failure) {
        scaffold->showMoneyFailure(failure);
    };

    // The cloud account the notice asks to activate is not held on this device yet: its port
    // answers that it is not here, and the notice stays hidden.
    checkin::CloudUploadBannerViewModel::Deps notice;
    notice.isPrimary = [roles] { return roles->role() == device::DeviceRole::primary; };
    notice.account = std::make_shared<checkin::UnavailableCloudAccount>();
    const std::shared_ptr<const ScreenServices> screens = screens_;
    notice.dismissal = std::make_shared<checkin::ApiCloudUploadDismissal>([screens] { return screens->requireClient(); });
    notice.userAction = [logger](const std::string& action, const std::string& screen) {
        logger->breadcrumb("user_action", {{"action", action}, {"screen", screen}}, "Tapped " + action + " on " + screen);
    };
    cloudNotice_ = objects_.keep(std::make_unique<checkin::CloudUploadBannerViewModel>(screens_, std::move(notice)));
    scaffold->setCloudUploadBanner(cloudNotice_);
    checkin::CloudUploadBannerViewModel* cloudNotice = cloudNotice_;
    roleWatch_ = roles->onChanged([cloudNotice](device::DeviceRole) { cloudNotice->reload(); });
}

QCoro::Task<std::optional<std::string>> ShellModule::recoveryPrompt(bool reauthenticate,
                                                                    std::optional<Permission> permission) {
    const std::shared_ptr<bool> alive = alive_;
    if (!dialogs_->mounted())
        co_return std::nullopt; // nothing is on screen to ask on
    const bool granted = co_await prompt_->ask(permission.value_or(Permission::editOrderItems), QString(),
                                               reauthenticate ? router::PromptMode::reauthenticate
                                                              : router::PromptMode::elevate);
    if (!*alive || !granted)
        co_return std::nullopt;
    staff::StaffSessionService& session = signIn_->session();
    if (reauthenticate) {
        const auto current = session.current();
        co_return current ? std::optional<std::string>(current->actionToken) : std::nullopt;
    }
    std::optional<std::string> token = session.heldElevationToken();
    session.clearHeldElevationToken();
    co_return token;
}

void ShellModule::buildScreenFactory(const AppContext& context, const ScreenNeedsRegistry& needs) {
    screenFactory_ = objects_.keep(std::make_unique<router::ScreenFactory>(context, needs, *router_));
}

void ShellModule::publish(AppContext& c) {
    c.override(providers::appRouter, router_);
    c.override(providers::shellNavigation, static_cast<ShellNavigation*>(router_));
    c.override(providers::kitDialogs, kitDialogs_);
    c.override(providers::screenServices, screens_);
}

void ShellModule::stop() {
    *alive_ = false;
    // The screens' companions read the staff session first: they let it go before it may.
    signOutWatch_.reset();
    if (logoutGuard_)
        logoutGuard_->dispose();
    if (elevationScope_)
        elevationScope_->unbind();
    if (router_)
        router_->stop();
    if (network_) {
        network_->linkWatch().onChanged = {};
        network_->moneyFailures().onChanged = {};
    }
}

} // namespace glimmerpad::boot
