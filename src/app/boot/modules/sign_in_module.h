#pragma once

#include "core/utils/timer.h"
#include "shared/boot/root_module.h"
#include "shared/boot/root_objects.h"

#include <functional>
#include <memory>

namespace glimmerpad::network {
class ApiClient;
class AuthorizationRecovery;
class SessionSafety;
}
namespace glimmerpad::router {
class StaffSessionGate;
}
namespace glimmerpad::staff {
class StaffAuthRepository;
class StaffSessionService;
}

namespace glimmerpad::boot {

// The staff member's sign-in on this device: the session with its idle lock, renewal, takeover
// and PIN elevations, over the primary's staff routes, and the recovery that asks for a PIN when
// the primary refused a request for a missing permission or a stale sign-in.
class SignInModule final : public RootModule {
public:
    explicit SignInModule(RootObjects& objects) : objects_(objects) {}

    // Over the event logger, as its module published it. `client` reads the
    // device's client of the primary at each call (the network module builds it later); `gate` is
    // the environment's own view of the session (a test's), the device's when none.
    void build(const AppContext& context, std::function<std::shared_ptr<network::ApiClient>()> client,
               utils::TimerFactory timers, router::StaffSessionGate* gate);
    void publish(AppContext& context) override;
    void stop() override;

    staff::StaffSessionService& session() const { return *session_; }
    network::AuthorizationRecovery& recovery() const { return *recovery_; }
    router::StaffSessionGate& gate() const { return *gate_; }

private:
    RootObjects& objects_;
    network::SessionSafety* safety_ = nullptr;
    std::shared_ptr<staff::StaffAuthRepository> repository_;
    staff::StaffSessionService* session_ = nullptr;
    network::AuthorizationRecovery* recovery_ = nullptr;
    router::StaffSessionGate* gate_ = nullptr;
};

} // namespace glimmerpad::boot
