#pragma once

// The providers whose values are types of the application's shell, and what the device's modules
// (app/boot/modules) hand each other, beside the container's own (shared/boot/app_context.h), in the
// same namespace. Each feature declares its own in its module's header
// (features/<f>/presentation/<f>_module.h).

#include "shared/boot/app_context.h"
#include "shared/boot/cloud_sync_status_key.h"
#include "shared/boot/late_slot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace glimmerpad::cloudsync {
class CloudRestoreService;
class CloudSyncScheduler;
class CloudSyncStatusNotifier;
class CloudSyncWorker;
class RestoreInProgress;
struct CloudTickSteps;
}
namespace glimmerpad::egift {
class EgiftService;
}
namespace glimmerpad::network {
class ActionTokenService;
class CloudSyncConfig;
class ApiServerHost;
class DeviceCertService;
class DeviceKeypair;
}
namespace glimmerpad::push {
class PushService;
}
namespace glimmerpad::sync {
class HeartbeatScheduler;
class RosterService;
}
namespace glimmerpad::obs {
class ObsScreenContext;
class ObsServices;
class RemoteLogRequestStore;
}
namespace glimmerpad::platform {
class ExitProgramService;
}
namespace glimmerpad::tour {
struct TourSandboxDeps;
class TourSandboxController;
}
namespace glimmerpad::router {
class AppRouter;
class DialogHost;
class OnboardingState;
}

namespace glimmerpad::capture {
class ObsTapCapture;
}

namespace glimmerpad::boot {
class LateShellNavigation;
}

namespace glimmerpad::boot::providers {
inline constexpr Provider<router::OnboardingState*> onboardingComplete{"onboardingCompleteProvider"};
inline constexpr Provider<platform::ExitProgramService*> exitProgramService{"exitProgramServiceProvider"};
inline constexpr Provider<router::AppRouter*> appRouter{"appRouterProvider"};
// The root overlay's dialogs, as the shell keeps count of them.
inline constexpr Provider<router::DialogHost*> dialogHost{"dialogHostProvider"};
// The navigation the features were given, which the router module lends the router once built.
inline constexpr Provider<LateShellNavigation*> lateNavigation{"lateNavigationProvider"};

// What the device's modules read of each other, each published by the module that builds it before
// the next one builds: the device's keys and certificate and the staff action tokens (identity),
// the event logger's services and the log files the cloud asked for (observability), the local API
// server (server).
inline constexpr Provider<network::DeviceKeypair*> deviceKeypair{"deviceKeypairProvider"};
inline constexpr Provider<network::DeviceCertService*> deviceCerts{"deviceCertsProvider"};
inline constexpr Provider<network::ActionTokenService*> actionTokens{"actionTokensProvider"};
inline constexpr Provider<obs::ObsServices*> obsServices{"obsServicesProvider"};
inline constexpr Provider<obs::RemoteLogRequestStore*> remoteLogRequests{"remoteLogRequestsProvider"};
// The English name of the router page on show, for the capture of taps, input and dialogs.
inline constexpr Provider<obs::ObsScreenContext*> obsScreenContext{"obsScreenContextProvider"};
// The capture of taps and text input, which the shell attaches to the root window once it runs.
inline constexpr Provider<capture::ObsTapCapture*> tapCapture{"tapCaptureProvider"};
// Starts a secondary's relay of its events to its primary; the relay is built once the network
// clients exist, and nothing is relayed before.
inline constexpr Provider<std::function<void()>> startLogRelay{"startLogRelayProvider"};
// One poll of the cloud's diagnostic commands, not awaited: the cloud tick's last step, and at once
// after the primary stored a secondary's log. Filled once the command executor exists; until then
// it does nothing.
inline constexpr Provider<LateSlot<void()>> commandPoll{"commandPollProvider"};
inline constexpr Provider<network::ApiServerHost*> serverHost{"serverHostProvider"};
// What a guided tour's second server shares with the primary's own (its LAN trust, key pair,
// certificate, roster, device id and token service), and the one tour sandbox.
inline constexpr Provider<std::shared_ptr<const tour::TourSandboxDeps>> tourSandboxDeps{"tourSandboxDepsProvider"};
inline constexpr Provider<tour::TourSandboxController*> tourSandboxController{"tourSandboxControllerProvider"};
// Starts the emergency buffer towards the primary at the address: the network module's clients
// switch to it, and the sync module, built after them, fills it.
inline constexpr Provider<LateSlot<void(const std::string& primary)>> startEmergencyBuffer{
    "startEmergencyBufferProvider"};
// Aims the one API client at what the device's role is now: its own server as it serves (bound
// port, LAN sessions, certificate) on a primary, the stored primary's address otherwise. A role
// switch calls it after it started serving and before it stores the role.
inline constexpr Provider<std::function<void()>> followDeviceRole{"followDeviceRoleProvider"};
// The cloud sync: the one configuration every cloud reader asks, the worker, the cloud tick's
// scheduler and its steps, the flag a restore raises, and the worker's lease-lost callback, which the
// device roles' demotion fills once it exists. (Its status, which screens watch: shared/boot/cloud_sync_status_key.h.)
inline constexpr Provider<std::shared_ptr<network::CloudSyncConfig>> cloudSyncConfig{"cloudSyncConfigProvider"};
inline constexpr Provider<cloudsync::CloudSyncWorker*> cloudSyncWorkerObject{cloudSyncWorker};
inline constexpr Provider<cloudsync::CloudSyncScheduler*> cloudSyncSchedulerObject{cloudSyncScheduler};
// The primary's heartbeat and cloud roster service, which a role switch starts and stops.
inline constexpr Provider<sync::HeartbeatScheduler*> heartbeatSchedulerObject{heartbeatScheduler};
inline constexpr Provider<sync::RosterService*> rosterServiceObject{rosterService};
// The primary's push service (started with the primary, stopped with its background work).
inline constexpr Provider<push::PushService*> pushServiceObject{pushService};
// The outbox rows the last count found waiting.
inline constexpr Provider<std::function<std::int64_t()>> cloudSyncPendingRows{"cloudSyncBacklogProvider"};
inline constexpr Provider<std::shared_ptr<cloudsync::CloudTickSteps>> cloudTickSteps{"cloudTickStepsProvider"};
inline constexpr Provider<std::shared_ptr<cloudsync::RestoreInProgress>> restoreInProgress{"restoreInProgressProvider"};
inline constexpr Provider<LateSlot<void()>> cloudSyncLeaseLost{"cloudSyncLeaseLostProvider"};
// The cloud restore with a former primary's unsent rows and the wipe of an unfinished restore copy,
// for the flows that take over or bind a store.
inline constexpr Provider<std::shared_ptr<cloudsync::CloudRestoreService>> cloudRestoreService{
    "cloudRestoreServiceProvider"};
// The e-gift ledger the server routes to (built before it; none without a secure store), and whether a
// cloud restore runs, which the ledger asks before every send: the sync module, built after the
// server, fills it with its restore flag.
inline constexpr Provider<egift::EgiftService*> egiftService{"egiftServiceProvider"};
inline constexpr Provider<LateSlot<bool()>> egiftRestoreRunning{"egiftRestoreRunningProvider"};
} // namespace glimmerpad::boot::providers
