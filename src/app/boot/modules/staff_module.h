#pragma once

#include "core/cloud/accounts_client.h"
#include "shared/boot/root_module.h"
#include "shared/boot/root_objects.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace glimmerpad {
struct ScreenServices;
}
namespace glimmerpad::router {
class PrivilegePrompt;
class StaffSessionGate;
}
namespace glimmerpad::staff {
class CashSessionPort;
class OwnerPinResetService;
class PrivilegeDialogViewModel;
class ShiftBadgeViewModel;
class StaffScheduleCache;
class StaffSessionModel;
class StaffSessionService;
struct StaffScreenServices;
}

namespace glimmerpad::boot {

class DeviceModule;
class NetworkModule;
class ObservabilityModule;
class ShellModule;
class SignInModule;
class SyncModule;

// The staff screens' side of the device: the schedule reads every screen shares, the PIN prompt,
// the staff session as the screens and the router see it (with the PIN screen's hooks into the
// rest of the program), and the shift badge of the top bar.
class StaffModule final : public RootModule {
public:
    struct Inputs {
        // The environment's own session gate and PIN prompt (tests); the device's when none.
        router::StaffSessionGate* gate = nullptr;
        router::PrivilegePrompt* prompt = nullptr;
        network::CloudTlsTrust cloudTrust;
        // The prompts a sign-in runs before the staff member works, read when it runs.
        std::function<QCoro::Task<>()> afterSignIn;
        // The cash-session feature's side of the top bar; none while it brings nothing.
        std::function<std::shared_ptr<staff::CashSessionPort>()> cashSession;
        std::function<QObject*()> sessionPanel;
    };
    explicit StaffModule(RootObjects& objects) : objects_(objects) {}

    void build(Inputs in, DeviceModule& device, NetworkModule& network, ObservabilityModule& obs, SignInModule& signIn,
               SyncModule& sync, ShellModule& shell);
    void publish(AppContext& context) override;

    router::StaffSessionGate& gate() const { return *gate_; }
    router::PrivilegePrompt& prompt() const { return *prompt_; }
    staff::StaffSessionModel& model() const { return *model_; }
    staff::ShiftBadgeViewModel* shiftBadge() const { return shiftBadge_; }
    staff::StaffScheduleCache* scheduleCache() const { return scheduleCache_; }
    const std::shared_ptr<const staff::StaffScreenServices>& services() const { return services_; }

private:
    void fillPinScreenHooks(DeviceModule& device, SyncModule& sync, ShellModule& shell,
                            std::function<QCoro::Task<>()> afterSignIn);
    // The owner PIN reset's cloud and primary calls, over the current primary.
    std::shared_ptr<staff::OwnerPinResetService> ownerPinResetService() const;

    RootObjects& objects_;
    network::CloudTlsTrust cloudTrust_;
    DeviceModule* device_ = nullptr;
    staff::StaffSessionService* session_ = nullptr;
    NetworkModule* network_ = nullptr;
    ObservabilityModule* obs_ = nullptr;
    mutable std::shared_ptr<network::AccountsClient> accounts_;
    staff::StaffScheduleCache* scheduleCache_ = nullptr;
    staff::PrivilegeDialogViewModel* privilegeDialog_ = nullptr;
    staff::StaffSessionModel* model_ = nullptr;
    router::StaffSessionGate* gate_ = nullptr;
    router::PrivilegePrompt* prompt_ = nullptr;
    std::shared_ptr<const staff::StaffScreenServices> services_;
    staff::ShiftBadgeViewModel* shiftBadge_ = nullptr;
    // Hooks that wait check it before they read the module again.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~StaffModule() override { *alive_ = false; }
};

} // namespace glimmerpad::boot
