/*
 * Creates the staff session and the objects around it, then shares them through the context. The
 * session is made from a set of dependencies that carries the repository, the safety object, the
 * timers and the logging hooks. build must run before session(), recovery() or gate() is called,
 * since these dereference pointers that it sets. stop disposes the session but leaves the object
 * with the root objects.
 */
#include "app/boot/modules/sign_in_module.h"

#include "app/boot/staff_session_wiring.h"
#include "app/router/route_permissions.h"
#include "core/network/client/action_token_interceptor.h"
#include "core/network/client/client_state.h"
#include "core/network/client/staff_session_port.h"
#include "core/observability/capture/obs_user_action.h"
#include "core/observability/obs_logger.h"
#include "features/staff/data/staff_auth_repository.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/staff_module.h"
#include "shared/boot/app_context.h"

namespace glimmerpad::boot {

void SignInModule::build(const AppContext& c, std::function<std::shared_ptr<network::ApiClient>()> client,
                         utils::TimerFactory timers, router::StaffSessionGate* gate) {
    safety_ = objects_.keep(std::make_unique<network::SessionSafety>());
    // The session signs in through the device's client, whichever primary it points at.
    repository_ = objects_.keep(std::make_shared<staff::StaffAuthRepository>(std::move(client)));
    staff::StaffSessionService::Deps sd;
    sd.repository = repository_;
    sd.safety = safety_;
    sd.timers = std::move(timers);
    // Without a logger both hooks stay unset.
    if (std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger)) {
        sd.report = [logger](obs::ObsEventDraft draft) { logger->reportError(std::move(draft)); };
        sd.userAction = [actions = obs::ObsUserAction(logger)](const std::string& action, const std::string& screen,
                                                                const std::string& value) {
            // The sign-in names no value with an empty one.
            actions.userAction(action, screen, value.empty() ? std::nullopt : std::optional<std::string>(value));
        };
    }
    sd.routeScope = [](const QString& path) { return router::routePermissionScope(path); };
    // The dependencies are moved into the session, so each hook has to be set before this line.
    session_ = objects_.keep(std::make_unique<staff::StaffSessionService>(std::move(sd)));
    recovery_ = objects_.keep(std::make_unique<network::AuthorizationRecovery>());
    // The router's and the screens' view of the session.
    gate_ = gate ? gate
                 : objects_.keep(std::unique_ptr<router::StaffSessionGate>(std::make_unique<StaffSessionGateAdapter>(*session_)));
}

void SignInModule::publish(AppContext& c) {
    c.override(providers::sessionSafety, safety_);
    c.override(providers::authorizationRecovery, recovery_);
    c.override(providers::staffSessionService, session_);
    // StaffModule publishes its own gate under this same key.
    c.override(providers::staffSession, gate_);
}

void SignInModule::stop() {
    // The session is null when build never ran.
    if (session_)
        session_->dispose();
}

} // namespace glimmerpad::boot
