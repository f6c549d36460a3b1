#pragma once

#include "app/boot/boot_role.h"
#include "core/data_import/import_types.h"
#include "core/sync/unrecorded_card_ops_changes.h"
#include "core/utils/timer.h"
#include "shared/boot/device_role_steps.h"
#include "shared/boot/late_slot.h"
#include "shared/boot/root_module.h"
#include "shared/boot/root_objects.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace glimmerpad {
class AppToast;
class CloudSaveNotices;
}
namespace glimmerpad::device {
class DevicePreferences;
class PrimaryAddressProvider;
}
namespace glimmerpad::network {
class CloudSyncConfig;
class PrimaryLocator;
}
namespace glimmerpad::cloudsync {
class CloudRestoreService;
class CloudSyncScheduler;
class CloudSyncStatusNotifier;
class CloudSyncWorker;
class IdempotencyKeyPruner;
class RestoreInProgress;
struct CloudTickSteps;
}
namespace glimmerpad::push {
class PushService;
}
namespace glimmerpad::obs {
class SyncObsBridge;
}
namespace glimmerpad::obs {
class HeartbeatMetricsSource;
}
namespace glimmerpad::sync {
class CloudConfigWorker;
class HeartbeatScheduler;
class LeaseDemotionService;
class RosterService;
class SecondaryPresencePinger;
class SecondaryRosterRefresher;
class SyncBufferService;
class UnbookedCardReporter;
}
namespace glimmerpad::terminal {
class PendingSaleStore;
}

namespace glimmerpad::egift {
class EgiftWorker;
}
namespace glimmerpad::dataimport {
class ImportPollWorker;
class ImportService;
class PendingImportJobs;
}

namespace glimmerpad::boot {

// The primary's push of its store to the cloud (the cloud configuration, the sync status, the
// worker, the idempotency-key pruner and the cloud tick), a secondary's upkeep of its link to the
// primary (the roster, presence pings, the emergency buffer and its replay into the primary) and the
// card charges no bill holds, which go to the primary.
class SyncModule final : public RootModule {
public:
    explicit SyncModule(RootObjects& objects) : objects_(objects) {}

    // The one cloud configuration, before anything that reads it is built: `defaultEndpoint` is the
    // program's built-in cloud address (empty: none).
    static void buildConfig(RootObjects& objects, AppContext& context, const std::string& defaultEndpoint);

    // The cloud push (its status, the observability bridge, the idempotency-key pruner and the
    // worker), over what the device, identity and observability modules published. `afterKeyPruner`
    // builds what comes between the idempotency-key pruner and the worker (the merchant request
    // log's pruner on a primary).
    void buildPush(const AppContext& context, const std::function<void()>& afterKeyPruner = {});
    // The rest, over what the network module published too: the cloud tick's scheduler, and the
    // secondary's upkeep; it fills the network module's emergency buffer slot.
    // `intervalSetting`: "cloud_sync_interval_seconds" as read at start-up on the store thread.
    void build(const AppContext& context, std::uint16_t apiPort, const std::optional<std::string>& intervalSetting);
    // What the device's role calls for: a primary replays what it buffered; a secondary refreshes
    // its roster, then pings its presence (and an emergency buffer starts buffering).
    void startRole(RoleStart role);
    // Whatever an earlier run left unreported goes to the primary now, without holding up start-up.
    void reportUnbookedCharges();
    void publish(AppContext& context) override;
    void stop() override;

    // Follows the saves whose data the online booking page shows: the tracker goes with the toast the
    // screens' feedback shows on, and the engine's notices read it.
    void buildSaveFeedback(const AppContext& context, QPointer<AppToast> toast, QPointer<CloudSaveNotices> notices);
    // A forced pass of the sync worker, not awaited (the local server's nudge after a write).
    void syncNow();
    // Once the container exists: the jobs a poll finds go to the dashboard's dialog from now on, the
    // import service and the poll are published, and a primary polls once.
    void startImports(AppContext& context, RoleStart role);
    // What else starts and stops with the cloud tick from now on (the merchant request worker).
    void joinScheduler(std::function<void()> onStart, std::function<void()> onStop);
    // Stops the cloud tick and waits for the ticks under way.
    QCoro::Task<> stopCloudTick();
    // Stops the primary's heartbeat and cloud roster pulls (a pass under way finishes).
    void stopCloudDevices();
    // Stops the push service (its platform subscriptions).
    QCoro::Task<> stopPush();
    // The demotion after a lost cloud lease, over the role switch's steps the container holds; it
    // fills the worker's lease-lost slot. Once, after the container is complete.
    void buildDemotion(const AppContext& context, utils::TimerFactory timers);
    cloudsync::CloudSyncWorker* worker() const { return worker_; }
    cloudsync::CloudSyncScheduler* scheduler() const { return scheduler_; }


private:

    void buildScheduler(const AppContext& context, const std::optional<std::string>& intervalSetting);
    // The push service over its controller; fills the tick's push token retry.
    void buildPushService(const AppContext& context);
    // The data import's result store, client, applier, service and poll worker.
    void buildImports(const AppContext& context);
    // The roster service (which the LAN trust asks when an unknown device knocks) and the heartbeat.
    void buildCloudDevices(const AppContext& context);
    // What a role switch runs, over this module's objects and what the server and network modules
    // published.
    boot::DeviceRoleSteps roleSteps(const AppContext& context) const;

    RootObjects& objects_;
    cloudsync::CloudSyncStatusNotifier* status_ = nullptr;
    std::shared_ptr<obs::SyncObsBridge> bridge_;
    std::shared_ptr<network::CloudSyncConfig> config_;
    sync::CloudConfigWorker* configWorker_ = nullptr;
    cloudsync::IdempotencyKeyPruner* pruner_ = nullptr;
    cloudsync::CloudSyncWorker* worker_ = nullptr;
    cloudsync::CloudSyncScheduler* scheduler_ = nullptr;
    egift::EgiftWorker* egiftWorker_ = nullptr;
    std::shared_ptr<cloudsync::CloudTickSteps> tick_;
    LateSlot<void()> tickStarted_{"cloudTickStarted", [] {}};
    LateSlot<void()> tickStopped_{"cloudTickStopped", [] {}};
    std::shared_ptr<cloudsync::RestoreInProgress> restoreInProgress_;
    std::shared_ptr<cloudsync::CloudRestoreService> restore_;
    // The device roles' demotion, told when the cloud refuses this primary's lease; filled once the
    // demotion service exists (empty: nothing).
    LateSlot<void()> leaseLost_{"cloudSyncLeaseLost", [] {}};
    std::shared_ptr<dataimport::ImportService> importService_;
    std::shared_ptr<dataimport::ImportPollWorker> importPoll_;
    dataimport::PendingImportJobs* pendingImports_ = nullptr;
    LateSlot<void(std::vector<dataimport::ImportPendingJob>)> importJobs_{"importJobs",
                                                                          [](std::vector<dataimport::ImportPendingJob>) {}};
    sync::RosterService* rosterService_ = nullptr;
    obs::HeartbeatMetricsSource* heartbeatMetrics_ = nullptr;
    sync::HeartbeatScheduler* heartbeat_ = nullptr;
    push::PushService* pushService_ = nullptr;
    sync::SecondaryRosterRefresher* rosterRefresher_ = nullptr;
    sync::SecondaryPresencePinger* presencePinger_ = nullptr;
    sync::LeaseDemotionService* demotion_ = nullptr;
    std::uint16_t apiPort_ = 0;
    std::shared_ptr<sync::SyncBufferService> buffer_;
    std::shared_ptr<sync::UnrecordedCardOpsChanges> unrecordedChanges_ = std::make_shared<sync::UnrecordedCardOpsChanges>();
    std::shared_ptr<terminal::PendingSaleStore> pendingSales_;
    std::shared_ptr<sync::UnbookedCardReporter> unbookedReporter_;
    std::function<std::shared_ptr<network::PrimaryLocator>()> locatorFactory_;
    std::function<QCoro::Task<bool>()> primaryClaim_;
    std::function<bool()> claimOwed_;   // a claim that failed waits, and the device has its token
    device::PrimaryAddressProvider* primaryAddress_ = nullptr;
    device::DevicePreferences* preferences_ = nullptr;
    // Ends the role's start-up sequence when the module stops first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~SyncModule() override { *alive_ = false; }
};

} // namespace glimmerpad::boot
