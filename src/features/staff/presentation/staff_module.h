#pragma once

#include "core/cloud/accounts_client.h"
#include "core/observability/obs_event.h"
#include "features/staff/presentation/privilege_elevation.h"
#include "shared/boot/app_context.h"
#include "shared/boot/late_slot.h"
#include "shared/boot/root_module.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad {
class KitDialogs;
}
namespace glimmerpad::boot {
class RootObjects;
}
namespace glimmerpad::network {
class ApiClient;
}
namespace glimmerpad::router {
class PrivilegePrompt;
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

// The staff screens' side of the device: the schedule reads every screen shares, the privilege
// dialog and the PIN prompt over it, the staff session as the PIN screens see it (with their hooks
// into the rest of the program), the shift badge of the top bar, and the needs of the PIN, privilege
// and time clock screens. The session itself is the sign-in module's (below the network clients).
class StaffModule final : public boot::FeatureModule {
public:
    explicit StaffModule(boot::RootObjects& objects);
    ~StaffModule() override;

    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext& context) override;
    // "pinScreen", "privilegeRequired" and "timeClockManage".
    void registerScreens(boot::ScreenNeedsRegistry& screens) override;

private:
    void fillPinScreenHooks(const boot::AppContext& context);
    // The owner PIN reset's cloud and primary calls, over the current primary.
    std::shared_ptr<OwnerPinResetService> ownerPinResetService() const;

    boot::RootObjects& objects_;
    StaffSessionService* session_ = nullptr;
    std::function<std::shared_ptr<network::ApiClient>()> client_;
    std::function<void(obs::ObsEventDraft)> report_;
    boot::AppSettingReader settings_;
    KitDialogs* dialogs_ = nullptr;
    std::shared_ptr<network::AccountsClient> accounts_;
    std::function<QCoro::Task<std::string>()> cloudEndpoint_;
    StaffScheduleCache* scheduleCache_ = nullptr;
    PrivilegeDialogViewModel* privilegeDialog_ = nullptr;
    StaffSessionModel* model_ = nullptr;
    router::PrivilegePrompt* prompt_ = nullptr;
    bool ownPrompt_ = false;
    std::shared_ptr<const StaffScreenServices> services_;
    ShiftBadgeViewModel* shiftBadge_ = nullptr;
    // The cash session feature's side of the top bar: that module is built later and fills them.
    boot::LateSlot<std::shared_ptr<CashSessionPort>()> cashSession_;
    boot::LateSlot<QObject*()> sessionPanel_;
    // Hooks that wait check it before they read the module again.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::staff

// What the staff feature publishes, and what it is given.
namespace glimmerpad::boot::providers {
// The staff member's session on this device: the sign-in module builds it below the network clients,
// whose requests carry its tokens.
inline constexpr Provider<staff::StaffSessionService*> staffSessionService{"staffSessionServiceProvider"};
// The prompts a successful sign-in runs before the staff member works (the root gives them).
inline constexpr Provider<std::function<QCoro::Task<>()>> afterSignIn{"afterSignInProvider"};
// The staff session as the PIN screens see it, and what the staff screens are given besides the
// screen services.
inline constexpr Provider<staff::StaffSessionModel*> staffSessionModel{"staffSessionModelProvider"};
inline constexpr Provider<std::shared_ptr<const staff::StaffScreenServices>> staffScreenServices{"staffScreenServicesProvider"};
// The staff lists, schedules and time off that every screen reads.
inline constexpr Provider<staff::StaffScheduleCache*> staffSchedule{"staffScheduleProvider"};
inline constexpr Provider<staff::PrivilegeElevation> privilegeElevation{"privilegeElevationProvider"};
// What the session pill hears of the device's cash session: whether one is open. The pill reads the
// session again when it shows otherwise (or nothing yet).
inline constexpr Provider<std::function<void(bool open)>> sessionPillHears{"sessionPillHearsProvider"};
// How many PIN screens are open (the sign-out guard leaves them be).
inline constexpr Provider<std::function<int()>> pinScreensOpen{"pinScreensOpenProvider"};
// The cash session's side of the top bar, which the cash session module fills.
inline constexpr Provider<LateSlot<std::shared_ptr<staff::CashSessionPort>()>> cashSessionSlot{"cashSessionSlotProvider"};
inline constexpr Provider<LateSlot<QObject*()>> sessionPanelSlot{"sessionPanelSlotProvider"};
} // namespace glimmerpad::boot::providers
