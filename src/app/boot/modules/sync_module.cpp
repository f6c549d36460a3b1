/*
 * Builds the cloud and multi-device services of the app, joins them with callbacks, publishes them
 * in the context and starts the set that fits the device's role. Order matters: the config comes
 * first, then buildPush, which makes the sync worker and the shared status, then build, which
 * captures those pointers, then publish, whose role steps buildDemotion reads back. Callbacks
 * needed before their target exists go through slots whose readers are handed out early and filled
 * later. Two pieces of state are shared widely: the restore flag given to the workers that must
 * know of a running restore, and the alive flag that stop clears so detached work leaves a stopped
 * module alone.
 */
#include "app/boot/modules/sync_module.h"

#include "core/sync/primary_claim.h"

#include "app/boot/providers.h"
#include "core/cloud/cloud_sync_client.h"
#include "core/cloud/cloud_sync_config.h"
#include "core/cloud_sync/cloud_sync_scheduler.h"
#include "core/cloud_sync/cloud_sync_status.h"
#include "core/cloud_sync/cloud_sync_worker.h"
#include "core/cloud_sync/cloud_tick.h"
#include "core/cloud_sync/idempotency_key_pruner.h"
#include "core/cloud_sync/restore/cloud_restore_service.h"
#include "core/cloud_sync/restore/restore_residue.h"
#include "core/cloud_sync/restore_in_progress.h"
#include "core/data_import/import_applier.h"
#include "core/data_import/import_client.h"
#include "core/data_import/import_poll_worker.h"
#include "core/data_import/import_result_store.h"
#include "core/data_import/import_service.h"
#include "core/data_import/pending_import_jobs.h"
#include "core/database/ops/rebooking_capture.h"
#include "core/device/device_preferences.h"
#include "core/observability/obs_metrics.h"
#include "core/push/push_service.h"
#include "core/storage/secure_credential_store.h"
#include "core/device/device_role.h"
#include "core/egift/egift_worker.h"
#include "core/database/app_database_run.h"
#include "core/network/lan/device_identity.h"
#include "core/network/lan/roster_store.h"
#include "core/network/providers/api_client_provider.h"
#include "core/network/providers/obs_wiring.h"
#include "core/sync/cloud_roster_workers.h"
#include "core/sync/config/cloud_config_worker.h"
#include "core/cloud/cloud_providers.h"
#include "core/observability/cloud_http_clients.h"
#include "core/sync/primary_locator_provider.h"
#include "core/network/lan/lan_auth.h"
#include "core/database/app_database_run.h"
#include "core/observability/obs_logger.h"
#include "core/sync/roster_workers.h"
#include "core/sync/sync_buffer_wiring.h"
#include "core/observability/obs_event.h"
#include "core/sync/sync_buffer_service.h"
#include "core/sync/unbooked_card_reporter.h"
#include "core/sync/lease_demotion_service.h"
#include "core/sales/egift_reads.h"
#include "core/database/ops/app_settings_store.h"
#include "core/network/lan/primary_discovery.h"
#include "core/network/server/api_server.h"
#include "shared/boot/device_role_steps.h"
#include "core/utils/detach.h"
#include "core/admin/admin_handler.h"
#include "shared/boot/first_backup_passes.h"
#include "shared/boot/cloud_restore_ports.h"
#include "shared/boot/local_data_tools.h"
#include "shared/boot/register_push_now.h"
#include "core/terminal/pending_sale_store.h"
#include "core/utils/redaction.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/cloud_save_notices.h"
#include "shared/ui/cloud_save_tracker.h"

#include <QLoggingCategory>
#include <QNetworkInformation>

Q_DECLARE_LOGGING_CATEGORY(lcStartup)

namespace glimmerpad::boot {

// Has to run before buildPush, buildImports and build, since they read the config back from the
// context by this provider. The root objects and the context share the ownership.
void SyncModule::buildConfig(RootObjects& objects, AppContext& c, const std::string& defaultEndpoint) {
    c.override(providers::cloudSyncConfig,
               objects.keep(std::make_shared<network::CloudSyncConfig>(*c.read(providers::database), defaultEndpoint)));
}

namespace {

// True unless the platform says there is no network at all (no information counts as online).
QCoro::Task<bool> platformOnline() {
    // Only Disconnected counts as offline. Unknown, Local and Site reachability pass as online, so
    // a sync attempt is made and its own failure tells the rest.
    if (QNetworkInformation* info = QNetworkInformation::instance())
        co_return info->reachability() != QNetworkInformation::Reachability::Disconnected;
    co_return true;
}

// The stored role, resolved as at boot, is the primary's (or none).
bool isPrimaryRole(device::DevicePreferences* preferences) {
    // Both preferences are read anew at each call, so a callback built on this sees a role switch
    // without being rebuilt. A role that resolves to nothing counts as primary, whereas an unknown
    // role text does not.
    const auto role = device::resolveBootRoleString(preferences->get("device_role"), preferences->get("primary_device_ip"));
    return !role || *role == "primary";
}

// The device token of the store's link: the keyring's, else none (the worker falls back to the
// store's own). The keyring read does not wait; a task since the worker awaits its token source.
QCoro::Task<std::optional<std::string>> deviceTokenTask(storage::SecureCredentialStore* secrets) {
    // Every failure ends as an empty optional: no credential store, a keyring that throws, or no
    // stored token. Callers therefore need just one test before they fall back.
    std::optional<std::string> token;
    if (secrets) {
        try {
            token = secrets->deviceToken();
        } catch (const std::exception&) {
            // An unreadable keyring falls back to the store's own token.
        }
    }
    // An empty string would pass a plain has-value test and stop the fallback in deviceCallToken,
    // so it is turned into none here.
    if (token && token->empty())
        token.reset();
    co_return token;
}

// The device's token, else the store's fallback token: what device-level cloud calls carry.
QCoro::Task<std::optional<std::string>> deviceCallToken(storage::SecureCredentialStore* secrets,
                                                        std::shared_ptr<network::CloudSyncConfig> config) {
    // The keyring wins and the config is asked only when it gave nothing. The roster pulls, the
    // heartbeat and the role steps use this form; the sync worker, the imports and the push
    // registration take deviceTokenTask alone.
    std::optional<std::string> token = co_await deviceTokenTask(secrets);
    if (!token)
        token = co_await config->token();
    co_return token;
}

// The config is taken by value so that the coroutine's frame owns a share of it. The calling
// lambda may be gone while the read is suspended, and a reference into it would then dangle.
QCoro::Task<std::optional<std::string>> cloudStoreId(std::shared_ptr<network::CloudSyncConfig> config) {
    std::optional<std::string> id = co_await config->storeId();
    co_return id;
}

// Owns its share of the config for the length of the read, as cloudStoreId does. The endpoint is
// asked for at each call, so the clients built on it follow a changed setting.
QCoro::Task<std::optional<std::string>> cloudEndpoint(std::shared_ptr<network::CloudSyncConfig> config) {
    std::optional<std::string> address = co_await config->endpoint();
    co_return address;
}

// Touches the database directly, so coroutines reach it through database->run, which puts it on
// the store thread. A missing value, or one that is not an integer, reads as 0.
std::int64_t outboxRows(db::AppDatabase& database) {
    const auto value = database.selectValue("SELECT COUNT(seq) FROM sync_outbox");
    const std::int64_t* rows = value ? std::get_if<std::int64_t>(&*value) : nullptr;
    return rows ? *rows : 0;
}

// The heartbeat's metrics: the outbox counted on the store thread, then the counters' snapshot.
QCoro::Task<std::optional<nlohmann::ordered_json>> heartbeatMetricsOf(db::AppDatabase* database,
                                                                       obs::HeartbeatMetricsSource* source,
                                                                       std::shared_ptr<std::atomic<std::int64_t>> backlog) {
    std::int64_t (*count)(db::AppDatabase&) = outboxRows;
    // The count is awaited and stored before build() because the metrics source reads the backlog
    // through the shared atomic. With 12 rows waiting, the atomic holds 12 when build() starts;
    // the other way round, the heartbeat could carry the count of the beat before.
    const std::int64_t rows = co_await database->run(count);
    backlog->store(rows);
    std::optional<nlohmann::ordered_json> metrics = source->build();
    co_return metrics;
}

// The own id is passed in so that the authentication service can tell this device from the others.
// Nothing is suspended here; the task form is what the heartbeat's callback asks for.
QCoro::Task<std::vector<std::string>> liveDevicesOf(network::LanAuthService* lan, std::string ownId) {
    std::vector<std::string> ids = lan->liveDeviceIds(ownId);
    co_return ids;
}

// Gives the handshake's pull a task without a result. The service is held by a raw pointer, so it
// has to outlive the LAN authentication service's use of the callback.
QCoro::Task<> pullRosterFor(sync::RosterService* service) { co_await service->pullOnce(); }

// A claim of the primary certificate that the cloud has not taken yet: set before each claim, cleared
// when the cloud takes one, so a claim that failed (or could not be sent) is made again at the
// primary's next start.
constexpr const char* kPrimaryClaimOwed = "primary_cert_claim_owed";

// Only the presence of the key counts, as claimOwed never looks at the value. Without preferences
// the call does nothing.
void markClaimOwed(device::DevicePreferences* preferences, bool owed) {
    if (!preferences)
        return;
    // A failed write is logged and swallowed, so that it cannot stop the claim itself. The cost is
    // a mark that may not match the claim's real state at the next start.
    try {
        if (owed)
            preferences->set(kPrimaryClaimOwed, "1");
        else
            preferences->remove(kPrimaryClaimOwed);
    } catch (const std::exception& e) {
        qCWarning(lcStartup).noquote() << "[startup] the primary claim's mark was not stored:" << e.what();
    }
}

// Answers whether a retry makes sense at start: a mark must be present and the keyring must hold a
// token that is not empty. The store's fallback token is not considered, so a device with only
// that one does not retry from here.
bool claimOwed(device::DevicePreferences* preferences, storage::SecureCredentialStore* secrets) {
    if (!preferences || !secrets || !preferences->get(kPrimaryClaimOwed))
        return false;
    try {
        const std::optional<std::string> token = secrets->deviceToken();
        return token && !token->empty();
    } catch (const std::exception&) {
        return false;   // an unreadable keyring holds no token to claim with
    }
}

// One claim of this device's certificate as the store's primary certificate.
QCoro::Task<bool> claimPrimary(sync::PrimaryClaim::Inputs inputs, device::DevicePreferences* preferences) {
    // The mark goes in before the request, so a program that ends in the middle of a claim still
    // finds it at the next start. Three outcomes follow: taken removes it, refused leaves it, and
    // an exception from publish() skips the removal and leaves it too.
    markClaimOwed(preferences, true);
    // The claim is a local of the coroutine and so lives in its frame until publish() has
    // finished. Each call makes its own from its own copy of the inputs.
    sync::PrimaryClaim claim(std::move(inputs));
    const bool taken = co_await claim.publish();
    if (taken)
        markClaimOwed(preferences, false);
    co_return taken;
}

// The tick's push step: one pass of the worker, its outcome left to the worker's status.
QCoro::Task<> syncPassOf(cloudsync::CloudSyncWorker* worker) {
    // The argument is false for the scheduled pass; syncNow and forcedPass give true for a pass
    // that was asked for.
    co_await worker->runOnce(false);
}

// A push message's booking pull: the booking outbox, then the merchant requests, as the tick runs them.
// The tick's steps hold the push controller (its periodic step), so the controller holds the steps
// only weakly: a strong hold each way would keep both alive past the program's end.
QCoro::Task<> pullBookingsNow(std::weak_ptr<cloudsync::CloudTickSteps> weakSteps) {
    // The lock is kept in a local for the whole body, so the steps stay alive across the await
    // below even if the tick lets go of them meanwhile.
    const std::shared_ptr<cloudsync::CloudTickSteps> steps = weakSteps.lock();
    if (!steps)
        co_return;
    // Steps are filled as the work they name is built, so each may still be empty when a push
    // message arrives; an empty one is skipped. The outbox pull is awaited first, so the merchant
    // requests start after it has ended.
    if (steps->bookingOutboxPull)
        co_await steps->bookingOutboxPull();
    // A plain call and not a task: this function ends without knowing how that pass went.
    if (steps->merchantRequestPass)
        steps->merchantRequestPass();
}

} // namespace

// Makes the sync worker and what it leans on. The status, bridge, config and restore flag come
// first because later objects take copies of their pointers; one created later would reach them as
// null. Nothing is started here.
void SyncModule::buildPush(const AppContext& c, const std::function<void()>& afterKeyPruner) {
    db::AppDatabase* database = c.read(providers::database);
    const std::shared_ptr<network::CloudSyncConfig> config = c.read(providers::cloudSyncConfig);
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    obs::ObsServices* obs = c.read(providers::obsServices);
    storage::SecureCredentialStore* secrets = c.read(providers::secureStore);

    status_ = objects_.keep(std::make_unique<cloudsync::CloudSyncStatusNotifier>());
    // The metrics belong to the observability services, which outlive the bridge.
    const std::shared_ptr<obs::ObsMetrics> metrics(std::shared_ptr<void>(), &obs->metrics());
    bridge_ = objects_.keep(std::make_shared<obs::SyncObsBridge>(logger, metrics, 5, 500));
    // Kept as a member for roleSteps, buildDemotion and publish, which run later and need the same
    // config object.
    config_ = config;
    restoreInProgress_ = std::make_shared<cloudsync::RestoreInProgress>();
    // The store's booking link, from the cloud at most every 15 minutes.
    sync::CloudConfigWorker::Inputs links;
    links.database = database;
    links.config = config;
    // Captures the raw credential store pointer, here and in the other token callbacks, so that
    // store has to outlive the services that hold them.
    links.deviceToken = [secrets] { return deviceTokenTask(secrets); };
    links.client = std::make_shared<sync::BookingSlugClient>(obs::cloudHttpClient(logger, c.read(providers::cloudTrust)));
    links.restoreInProgress = restoreInProgress_;
    links.report = [logger](obs::ObsEventDraft draft) { logger->reportError(std::move(draft)); };
    configWorker_ = objects_.keep(std::make_unique<sync::CloudConfigWorker>(std::move(links)));
    // Must follow the creation of the restore flag, which the import poll worker receives in its
    // constructor.
    buildImports(c);
    pruner_ = objects_.keep(std::make_unique<cloudsync::IdempotencyKeyPruner>(*database));
    // The caller's hook runs between the pruner and the sync worker, so it can add objects to the
    // root at that point of the order. It may be empty. The worker does not exist yet while it
    // runs.
    if (afterKeyPruner)
        afterKeyPruner();

    cloudsync::CloudSyncWorkerInputs w;
    w.database = database;
    w.config = config;
    // This one client is used by both the sync worker and the restore service below.
    w.client = std::make_shared<network::CloudSyncClient>(c.read(providers::cloudTrust));
    w.status = status_;
    w.deviceId = c.read(providers::deviceIdSync);
    w.isOnline = platformOnline;
    w.bridge = bridge_;
    w.logger = logger;
    w.tokenSource = [secrets] { return deviceTokenTask(secrets); };
    // Only the slot's reader is handed over here. The slot is filled in buildDemotion, because the
    // demotion needs the role steps, which in turn need the scheduler built around this worker.
    w.onLeaseLost = leaseLost_.reader();
    device::DevicePreferences* preferences = c.read(providers::sharedPreferences);
    // Asked through a function and not stored as a value, so a device that changes its role while
    // running is judged by its present role.
    w.isPrimary = [preferences] { return isPrimaryRole(preferences); };
    w.restoreInProgress = restoreInProgress_;
    // The rebooking evidence: a checkpoint when one is due, and the capture's stream and triggers.
    w.rebookingCheckpoint = [](db::AppDatabase& db, std::int64_t now) { db::RebookingCapture(db).checkpoint(now); };
    w.bootstrapRebookingCapture = [](db::AppDatabase& db, std::int64_t now, const std::string& storeId) {
        db::RebookingCapture(db).bootstrapIfNeeded(now, storeId);
    };
    // Takes the database as a parameter like the two callbacks above, so the worker can call it
    // wherever it already holds the store, without this module choosing the thread.
    w.cloudStoreWritesBlocked = [](db::AppDatabase& db) { return cloudsync::cloudStoreWritesBlocked(db); };
    cloudsync::CloudRestoreInputs r;
    r.database = database;
    r.config = config;
    // The restore service copies the client, device id and token source out of the worker's
    // inputs. This has to happen before those inputs are moved into the worker below; afterwards
    // they would be in a moved-from state.
    r.client = w.client;
    r.logger = logger;
    r.deviceId = w.deviceId;
    r.tokenSource = w.tokenSource;
    r.restoreInProgress = restoreInProgress_;
    restore_ = objects_.keep(std::make_shared<cloudsync::CloudRestoreService>(std::move(r)));
    worker_ = objects_.keep(std::make_unique<cloudsync::CloudSyncWorker>(std::move(w)));
}

// Called from buildPush. The path built here runs from the poll worker through the import service
// to the jobs slot, which startImports connects to the pending jobs. The applier and the service
// work on one result store, so what one records the other can read.
void SyncModule::buildImports(const AppContext& c) {
    db::AppDatabase* database = c.read(providers::database);
    const std::shared_ptr<network::CloudSyncConfig> config = c.read(providers::cloudSyncConfig);
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    storage::SecureCredentialStore* secrets = c.read(providers::secureStore);
    pendingImports_ = objects_.keep(std::make_unique<dataimport::PendingImportJobs>());
    // Kept by the root because the applier receives it as a reference and does not own it, while
    // the service below gets a share.
    const auto results = objects_.keep(std::make_shared<dataimport::ImportResultStore>(*database));
    dataimport::ImportServiceInputs in;
    in.logger = logger;
    in.client = objects_.keep(
        std::make_shared<dataimport::ImportClient>(obs::cloudHttpClient(logger, c.read(providers::cloudTrust))));
    in.applier = objects_.keep(std::make_shared<dataimport::ImportApplier>(*database, *results));
    in.results = results;
    in.database = database;
    in.config = config;
    // Uses the keyring's token alone, without the store's fallback token.
    in.deviceToken = [secrets] { return deviceTokenTask(secrets); };
    importService_ = objects_.keep(std::make_shared<dataimport::ImportService>(std::move(in)));
    // The jobs a poll finds reach the dashboard's dialog once the container exists; dropped before.
    importPoll_ = objects_.keep(std::make_shared<dataimport::ImportPollWorker>(
        logger, importService_, importJobs_.reader(), restoreInProgress_));
}

// Connects the slot before anything polls, so that the jobs found by the first poll have somewhere
// to go. It needs the objects made by buildImports and a context that can still be overridden.
void SyncModule::startImports(AppContext& c, RoleStart role) {
    dataimport::PendingImportJobs* pending = pendingImports_;
    importJobs_.fill([pending](std::vector<dataimport::ImportPendingJob> jobs) { pending->set(std::move(jobs)); });
    // The published function captures this share and not the module, so it keeps the poll worker
    // alive for as long as anyone holds it.
    const std::shared_ptr<dataimport::ImportPollWorker> poll = importPoll_;
    c.override(providers::importServiceObject, importService_);
    c.override(providers::importPollNowFunction, std::function<QCoro::Task<>()>([poll] { return poll->runOnce(); }));
    // One poll at start on a primary (a device that never chose a role is one); later polls come from
    // the flows that make this device a primary.
    if (role == RoleStart::primary)
        utils::detach(poll->runOnce(), {});
}

// Needs the worker, pruner and config worker from buildPush, because their pointers are copied
// into the steps at once. The scheduler is made here but not started; startRole or a role switch
// does that.
void SyncModule::buildScheduler(const AppContext& c, const std::optional<std::string>& intervalSetting) {
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    // The cloud tick's steps: this module fills the push and the pruner; the rest are filled by the
    // work they name as it comes.
    tick_ = std::make_shared<cloudsync::CloudTickSteps>();
    // A local copy lets the lambda capture the worker's pointer instead of the module. The pruner
    // and the config worker below are handled the same way.
    cloudsync::CloudSyncWorker* worker = worker_;
    tick_->syncPass = [worker] { return syncPassOf(worker); };
    cloudsync::IdempotencyKeyPruner* pruner = pruner_;
    tick_->idempotencyPrune = [pruner] { return pruner->runPeriodic(); };
    sync::CloudConfigWorker* links = configWorker_;
    tick_->configRefresh = [links] { return links->runPeriodic(); };
    // Another module owns this slot; the tick takes the reader, so the poll can be filled after
    // the tick has been built.
    tick_->commandPoll = c.read(providers::commandPoll).reader();
    // Must come after the steps are created: it takes a weak pointer to them and adds the periodic
    // push step.
    buildPushService(c);
    cloudsync::CloudSyncSchedulerInputs s;
    // The tick holds the steps object itself and not a copy of its functions, so a step filled in
    // after this line is seen by the next tick.
    s.tick = [steps = tick_] { return cloudsync::runCloudTick(steps); };
    // The e-gift worker runs beside the cloud tick, on the store thread where its ledger works.
    c.read(providers::egiftRestoreRunning).fill([flag = restoreInProgress_] { return flag->isSet(); });
    // These hooks stand as they are when there is no e-gift service. Otherwise they are replaced
    // below by hooks that first call the same readers, so what joinScheduler adds runs either way.
    s.onStart = tickStarted_.reader();
    s.onStop = tickStopped_.reader();
    if (egift::EgiftService* ledger = c.read(providers::egiftService)) {
        device::DevicePreferences* preferences = c.read(providers::sharedPreferences);
        // The worker takes the role as a function and the restore flag as a raw pointer, so the
        // flag has to outlive it; the module and several other objects hold shares of that flag.
        const std::shared_ptr<egift::EgiftWorker> egiftWorker = objects_.keep(std::make_shared<egift::EgiftWorker>(
            *ledger, [preferences] { return isPrimaryRole(preferences); }, logger, restoreInProgress_.get()));
        egiftWorker_ = egiftWorker.get();
        db::AppDatabase* database = c.read(providers::database);
        const std::shared_ptr<bool> alive = alive_;
        // The start job gets a weak pointer, so a start still waiting in the store thread's queue
        // does not prolong the worker's life.
        const std::weak_ptr<egift::EgiftWorker> started = egiftWorker;
        s.onStart = [database, started, alive, joined = tickStarted_.reader()] {
            joined();
            // The check of the alive flag belongs inside the job, since the module may stop
            // between queueing and running. If start is queued and stop() then clears the flag,
            // the job finds false and the worker stays idle. Checked outside, the answer could be
            // out of date by then.
            utils::detach(database->run([started, alive](db::AppDatabase&) {
                if (const auto worker = started.lock(); worker && *alive)
                    worker->start();
            }),
                          {});
        };
        // The worker's timer lives on the store thread, so it is stopped there, also when the module
        // is going away (its stop clears the flag first): the share held here keeps the worker until
        // then.
        s.onStop = [database, egiftWorker, joined = tickStopped_.reader()] {
            joined();
            // There is no test of the alive flag here, unlike in the start hook: during shutdown
            // the flag is already false, and a test would skip the very stop that shutdown needs.
            utils::detach(database->run([egiftWorker](db::AppDatabase&) { egiftWorker->stop(); }), {});
        };
    }
    // Built on the UI thread, so the period is the one the start-up read of the settings found.
    s.interval = std::chrono::seconds(cloudSyncIntervalSeconds(intervalSetting));
    s.logger = logger;
    // The inputs are moved in whole, so the hooks and the interval must be set by this point. A
    // changed interval setting does not reach this scheduler through the value given here.
    scheduler_ = objects_.keep(std::make_unique<cloudsync::CloudSyncScheduler>(std::move(s)));
}

// Lets the caller attach work to the scheduler's start and stop after the scheduler exists, since
// the hooks read these slots when they run. With an e-gift worker present, this work runs first in
// each hook.
void SyncModule::joinScheduler(std::function<void()> onStart, std::function<void()> onStop) {
    tickStarted_.fill(std::move(onStart));
    tickStopped_.fill(std::move(onStop));
}

// Called from buildScheduler once the tick's steps exist. The controller ends up shared by the
// push service and the periodic step, and a push message reaches the same steps that the tick
// runs.
void SyncModule::buildPushService(const AppContext& c) {
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    const std::shared_ptr<network::CloudSyncConfig> config = c.read(providers::cloudSyncConfig);
    storage::SecureCredentialStore* secrets = c.read(providers::secureStore);
    push::BookingPushControllerDeps p;
    p.client = std::make_shared<push::PushRegisterClient>(obs::cloudHttpClient(logger, c.read(providers::cloudTrust)));
    p.endpoint = [config] { return cloudEndpoint(config); };
    p.storeId = [config] { return cloudStoreId(config); };
    // Registration uses only the keyring's token. A device that has none gets no token here, even
    // when the store's config holds one.
    p.deviceToken = [secrets] { return deviceTokenTask(secrets); };
    p.deviceId = c.read(providers::deviceIdSync);
    const std::weak_ptr<cloudsync::CloudTickSteps> steps = tick_;
    p.bookingPull = [steps] { return pullBookingsNow(steps); };
    sync::CloudConfigWorker* links = configWorker_;
    // runOnce is used for a message, where the tick uses runPeriodic; the message thus refreshes
    // the link without going through the periodic path.
    p.bookingLinkRefresh = [links] { return links->runOnce(); };
    // The poll is looked up when a message arrives and not when this is built, so one filled later
    // is found. Steps that are gone, or an empty poll, make the call do nothing.
    p.commandPoll = [steps] {
        const std::shared_ptr<cloudsync::CloudTickSteps> held = steps.lock();
        if (held && held->commandPoll)
            held->commandPoll();
    };
    const auto report = [logger](obs::ObsEventDraft draft) { logger->reportError(std::move(draft)); };
    p.report = report;
    const auto controller = std::make_shared<push::BookingPushController>(std::move(p));
    // This platform has no push messaging: the service's start and registerNow only warn, and the
    // tick's retry finds no token to register.
    pushService_ = objects_.keep(
        std::make_unique<push::PushService>(controller, std::make_shared<push::NoPushPlatform>(), report));
    // Holds the controller strongly, so it stays usable by the tick whatever happens to the push
    // service.
    tick_->pushPeriodic = [controller] { return controller->runPeriodic(); };
}

// Kept apart from stop(), which cannot wait: the caller awaits this one to know that the push work
// has ended. It returns at once when no push service was built.
QCoro::Task<> SyncModule::stopPush() {
    if (pushService_)
        co_await pushService_->stop();
}

// Builds the roster service, the heartbeat and the primary claim, and starts none of them. It
// needs the bridge from buildPush, which the heartbeat's failure callback copies here.
void SyncModule::buildCloudDevices(const AppContext& c) {
    const std::shared_ptr<network::CloudSyncConfig> config = c.read(providers::cloudSyncConfig);
    storage::SecureCredentialStore* secrets = c.read(providers::secureStore);
    const std::shared_ptr<network::AccountsClient> accounts = c.read(providers::accountsClient);
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    const std::function<void(const network::ClientEvent&)> report = obs::clientEventReporter(logger);
    network::LanAuthService* lan = c.read(providers::lanAuthService);
    db::AppDatabase* database = c.read(providers::database);

    sync::RosterService::Inputs r;
    r.accounts = accounts;
    r.roster = c.read(providers::rosterStore);
    r.storeId = [config] { return cloudStoreId(config); };
    // Falls back to the store's token, so that a store whose keyring is empty or unreadable can
    // still make these calls.
    r.deviceToken = [secrets, config] { return deviceCallToken(secrets, config); };
    r.endpoint = [config] { return cloudEndpoint(config); };
    r.report = report;
    rosterService_ = objects_.keep(std::make_unique<sync::RosterService>(std::move(r)));
    // A device enrolled in the cloud since the last pull is learnt at its first handshake.
    sync::RosterService* service = rosterService_;
    lan->setRosterPull([service] { return pullRosterFor(service); });

    obs::ObsServices* obs = c.read(providers::obsServices);
    // The aliasing constructor with an empty owner gives a shared pointer that points at the
    // metrics but owns nothing: it never deletes them and does not prolong their life. The
    // observability services must therefore outlive each holder of it.
    const std::shared_ptr<obs::ObsMetrics> metrics(std::shared_ptr<void>(), &obs->metrics());
    // Shared by the two lambdas that write and read it, and atomic so that they need not run on
    // the same thread. It holds 0 until the first heartbeat has counted the outbox.
    auto backlog = std::make_shared<std::atomic<std::int64_t>>(0);
    // The log level is passed as a function, so a level changed while the program runs shows in a
    // later heartbeat.
    heartbeatMetrics_ = objects_.keep(std::make_unique<obs::HeartbeatMetricsSource>(
        metrics, [backlog] { return backlog->load(); }, [logger] { return logger->level(); }));
    sync::HeartbeatScheduler::Inputs h;
    h.accounts = accounts;
    h.storeId = [config] { return cloudStoreId(config); };
    h.deviceToken = [secrets, config] { return deviceCallToken(secrets, config); };
    h.endpoint = [config] { return cloudEndpoint(config); };
    obs::HeartbeatMetricsSource* source = heartbeatMetrics_;
    // Building and committing the metrics are two separate callbacks on one source, so the
    // heartbeat can decide by itself whether a built snapshot is committed.
    h.buildMetrics = [database, source, backlog] { return heartbeatMetricsOf(database, source, backlog); };
    h.commitMetrics = [source] { source->commit(); };
    // A copy is captured, so the callback does not depend on the context after this method
    // returns.
    const std::string ownId = c.read(providers::deviceIdSync);
    h.liveDeviceIds = [lan, ownId] { return liveDevicesOf(lan, ownId); };
    const std::shared_ptr<obs::SyncObsBridge> bridge = bridge_;
    // Feeds heartbeat failures into the bridge that also serves the sync worker, so both report
    // cloud trouble through one object.
    h.onFailure = [bridge] { bridge->onCloudFailure(); };
    h.report = report;
    heartbeat_ = objects_.keep(std::make_unique<sync::HeartbeatScheduler>(std::move(h)));

    sync::PrimaryClaim::Inputs claim;
    claim.accounts = accounts;
    claim.certificates = c.read(providers::deviceCerts);
    claim.secrets = secrets;
    claim.endpoint = [config] { return cloudEndpoint(config); };
    claim.storeId = [config] { return cloudStoreId(config); };
    claim.report = [logger](obs::ObsEventDraft draft) {
        if (logger)
            logger->reportError(std::move(draft));
    };
    device::DevicePreferences* preferences = c.read(providers::sharedPreferences);
    // The lambda keeps its inputs and hands a copy to each call, so a claim can be made
    // repeatedly: at start when one is owed, from a role switch, and through the published
    // function.
    primaryClaim_ = [claim, preferences] { return claimPrimary(claim, preferences); };
    // Kept beside the claim so that startRole can test for an owed claim without the preferences
    // and the credential store at hand.
    claimOwed_ = [preferences, secrets] { return claimOwed(preferences, secrets); };
}

// The null checks let stop() call this on a module that was never fully built. Neither service is
// destroyed, so the role steps can start both again.
void SyncModule::stopCloudDevices() {
    if (heartbeat_)
        heartbeat_->stop();
    if (rosterService_)
        rosterService_->stop();
}

// Needs the status from buildPush. The role is asked for at each use, so the feedback follows a
// role switch. Toast and notices are guarded pointers, which turn null when their widget is
// destroyed.
void SyncModule::buildSaveFeedback(const AppContext& c, QPointer<AppToast> toast, QPointer<CloudSaveNotices> notices) {
    device::DeviceRoleNotifier* roles = c.read(providers::deviceRole);
    CloudSaveTracker* tracker = objects_.keep(std::make_unique<CloudSaveTracker>(
        status_, [roles] { return roles->role() == device::DeviceRole::primary; }));
    tracker->attachTo(toast);
    tracker->serve(notices);
}

// The pass a user or another part of the app asks for. It does not wait and gives no result; a
// failure only reaches the log, while progress shows through the status. Before buildPush it does
// nothing.
void SyncModule::syncNow() {
    if (!worker_)
        return;
    // The coroutine lambda captures nothing and takes the worker and flag as parameters, because
    // parameters are copied into the coroutine's frame. Captures would live in the temporary
    // lambda, which is destroyed when this statement ends, possibly while the pass is still
    // suspended.
    utils::detach(
        [](cloudsync::CloudSyncWorker* worker, std::shared_ptr<bool> alive) -> QCoro::Task<> {
            if (*alive)
                co_await worker->runOnce(true);
        }(worker_, alive_),
        [](std::exception_ptr e) {
            qCWarning(lcStartup).noquote() << "[SyncModule] a sync pass failed:" << QString::fromStdString(obs::failureText(e));
        });
}

// For callers that must know the tick has come to rest. The module's own stop() uses the
// scheduler's plain stop instead, as it cannot await.
QCoro::Task<> SyncModule::stopCloudTick() {
    if (scheduler_)
        co_await scheduler_->stopAndWait();
}

// Runs after buildPush, whose worker, status and bridge are captured here. It builds the scheduler
// and cloud devices first, then the secondary's jobs, and last the emergency buffer, which is
// wired to those jobs. Starting is left to startRole.
void SyncModule::build(const AppContext& c, std::uint16_t apiPort, const std::optional<std::string>& intervalSetting) {
    // The local has the same name as the providers namespace. Both work side by side because a
    // name in front of :: is looked up among namespaces and types, so the variable does not hide
    // the namespace there.
    network::NetworkProviders* providers = c.read(providers::networkProviders);
    network::ApiClientProvider* api = &providers->apiClientProvider();
    // Asks the provider for the client at each use. A client stored here would keep pointing at
    // the old server after a role switch aims the provider elsewhere.
    auto client = [api] { return api->client(); };
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    std::function<void(const network::ClientEvent&)> report = obs::clientEventReporter(logger);
    network::RosterStore* roster = c.read(providers::rosterStore);
    db::AppDatabase* database = c.read(providers::database);
    // These three members are set before the builders are called and are read later by startRole,
    // roleSteps and publish.
    preferences_ = c.read(providers::sharedPreferences);
    primaryAddress_ = c.read(providers::primaryDeviceIp);
    apiPort_ = apiPort;
    buildScheduler(c, intervalSetting);

    buildCloudDevices(c);
    rosterRefresher_ = objects_.keep(std::make_unique<sync::SecondaryRosterRefresher>(client, *roster, report));
    presencePinger_ = objects_.keep(std::make_unique<sync::SecondaryPresencePinger>(client));

    sync::SyncBufferWiring w;
    w.database = database;
    w.clientSource = client;
    // The fingerprint is handed over as a function, so a primary certificate learnt after start-up
    // can be used for the pings without building them again.
    w.pingClients = sync::pinnedPingClients([roster] { return roster->primaryCertFingerprint(); }, apiPort);
    sync::PrimaryLocatorInputs locator;
    locator.ownDeviceId = c.read(providers::deviceIdSync);
    locator.apiPort = apiPort;
    locator.keypair = c.read(providers::deviceKeypair);
    locator.roster = roster;
    locator.reportEvent = report;
    // The inputs are captured by value, so each call can make a locator from a complete set long
    // after this method has returned.
    w.locator = [locator] { return sync::primaryLocatorProvider(locator); };
    // Copied out before the wiring is moved into the buffer below. buildDemotion and publish use
    // this same factory.
    locatorFactory_ = w.locator;
    w.roles = c.read(providers::deviceRole);
    device::PrimaryAddressProvider* address = primaryAddress_;
    // Reading and invalidating are separate: after an invalidate, the next read has to fetch the
    // stored address again and does not reuse the one held.
    w.storedPrimaryAddress = [address] { return address->address(); };
    w.refreshPrimaryAddress = [address] { address->invalidate(); };
    w.epochs = &providers->primaryEpochCache();
    sync::SecondaryRosterRefresher* refresher = rosterRefresher_;
    sync::SecondaryPresencePinger* pinger = presencePinger_;
    w.startRosterRefresher = [refresher]() {
        // The inner lambda is a coroutine and takes the refresher as a parameter, which its frame
        // keeps. The capturing outer lambda then need not live until start() has finished.
        return [](std::decay_t<decltype(refresher)> refresher) -> QCoro::Task<> {
            co_await refresher->start();
        }(refresher);
    };
    w.startPresencePinger = [pinger] { pinger->start(); };
    w.startLogRelay = c.read(providers::startLogRelay);
    obs::ObsServices* obs = c.read(providers::obsServices);
    w.resetAndWakeUploader = [obs] { obs->resetAndWakeUploader(); };
    // Goes through the module because the reporter does not exist yet: it is built further down
    // and itself needs the buffer. reportUnbookedCharges reads the member at the time of the call.
    // The module must outlive the buffer's use of this callback.
    w.triggerUnbookedCardReport = [this] { reportUnbookedCharges(); };
    w.reportEvent = report;
    w.maskPath = [](const std::string& path) { return obs::maskSensitivePath(path); };
    buffer_ = objects_.keep(sync::syncBufferServiceProvider(std::move(w)));
    // The store of pending sales has to precede the reporter, which takes it as an argument.
    pendingSales_ = objects_.keep(terminal::pendingSaleStoreProvider(*preferences_, logger));
    unbookedReporter_ = objects_.keep(
        sync::unbookedCardReporterProvider(client, *buffer_, pendingSales_, *database, logger,
                                           [changes = unrecordedChanges_] { changes->raise(); }));
    // The network clients' switch to the emergency buffer starts it.
    // A weak hold: the buffer goes with the root's objects, before the slot does.
    const std::weak_ptr<sync::SyncBufferService> buffer = buffer_;
    // The slot belongs to the network side, which knows the primary's address when it switches
    // over; this gives it the buffer to start. Once the buffer is gone the call does nothing.
    c.read(providers::startEmergencyBuffer).fill([buffer](const std::string& primary) {
        if (const auto service = buffer.lock())
            service->start(primary);
    });
}

// Starts the jobs of one role and returns without waiting for them. buildPush and build must have
// run, as the members are used without null checks. It only starts work: a change of role while
// running goes through the role steps, which also stop the old role's jobs.
void SyncModule::startRole(RoleStart role) {
    switch (role) {
    case RoleStart::primary:
        // The cloud tick: its first tick one interval from now; the heartbeat and the cloud roster
        // pull at once.
        scheduler_->start();
        heartbeat_->start();
        rosterService_->start();
        pushService_->start();
        // One booking link refresh now, not awaited.
        utils::detach(configWorker_->runOnce(), {});
        // A claim of the primary certificate that failed before is made again, not awaited.
        if (claimOwed_ && primaryClaim_ && claimOwed_())
            utils::detach(primaryClaim_(), {});
        // Writes this device buffered while it was not the primary go into its own server.
        buffer_->replayIntoSelf();
        break;
    // Both cases start the roster refresher and the pinger; they differ only in whether the buffer
    // starts too.
    case RoleStart::secondary:
    case RoleStart::emergencyBuffer: {
        // The roster first, then the presence pings; the screen does not wait for either.
        const std::optional<std::string> address = primaryAddress_->address();
        // Two conditions must hold. A plain secondary gives false even with a usable address, and
        // an emergency start without a usable address gives false as well, so that device still
        // gets its roster and pings but no buffer.
        const bool buffer = role == RoleStart::emergencyBuffer && device::isUsablePrimaryAddress(address);
        // A coroutine lambda without captures, so its values live in the frame and survive the end
        // of this statement. The address is copied for the same reason.
        [](SyncModule* self, std::shared_ptr<bool> alive, bool buffer, std::string address) -> QCoro::Task<> {
            co_await self->rosterRefresher_->start();
            // The module may have stopped while the roster was loading. The flag is a separately
            // shared object and can be read even then; self must not be touched before this test,
            // or jobs would start again after stop().
            if (!*alive)
                co_return;
            self->presencePinger_->start();
            if (buffer)
                self->buffer_->start(address);
        }(this, alive_, buffer, address.value_or(std::string()));
        break;
    }
    // Reached when the stored role fits none of the known ones. The raw text is logged, since the
    // resolved role no longer shows it; a missing preference is printed as empty text.
    case RoleStart::none:
        qCWarning(lcStartup).noquote() << "[startup] unknown device role"
                                       << QString::fromStdString(preferences_->get("device_role").value_or(""))
                                       << "; no role work is started";
        break;
    }
}

namespace {

// The sign-in's restore over this device's store, the partial copy marked on a fresh start.
QCoro::Task<cloudsync::RestoreResult> applySignInRestore(db::AppDatabase* database,
                                                         std::shared_ptr<obs::ObsLogger> logger, std::string storeId,
                                                         cloudsync::RestorePageFetch pages) {
    // The applier is a local of the coroutine, so it stays alive until every step of run() has
    // ended. The database is only referenced and must outlive the restore.
    cloudsync::RestoreApplier applier(*database, std::move(logger), std::move(storeId), true);
    cloudsync::RestoreResult result = co_await applier.run(std::move(pages));
    co_return result;
}

// Stores the refused write and, when it was new, reports the unbooked card charges.
QCoro::Task<> keepRefusedCardWrite(std::shared_ptr<sync::SyncBufferService> buffer,
                                   std::shared_ptr<sync::UnbookedCardReporter> reporter,
                                   std::shared_ptr<sync::UnrecordedCardOpsChanges> changes,
                                   sync::RefusedCardWriteRecord record) {
    // The record is moved into the buffer, and the answer decides what follows: false means that
    // nothing new was stored, so the same refused write arriving twice raises the change and the
    // report once.
    const bool stored = co_await buffer->recordRefusedCardWrite(std::move(record));
    if (stored) {
        // Listeners are told before the report is triggered, so what they show does not wait for
        // the network. The change object is optional.
        if (changes)
            changes->raise();
        sync::triggerUnbookedCardReport([reporter] { return reporter; });
    }
}

// The rows waiting in the sync outbox, counted on the store thread.
QCoro::Task<std::int64_t> outboxBacklog(db::AppDatabase* database) {
    // Counts the real rows at the time the store thread runs the job. The pending count in the
    // sync status is a separate figure, as fresh as the worker's last update of it.
    std::int64_t (*count)(db::AppDatabase&) = outboxRows;
    const std::int64_t rows = co_await database->run(count);
    co_return rows;
}

// Wipes this device's own store on the store thread: the backup page's reset, which asks no server.
QCoro::Task<> resetOwnStore(db::AppDatabase* database) {
    // Calls the reset function directly on this device's database, so it works without the local
    // server running or being reachable.
    void (*reset)(db::AppDatabase&) = network::AdminHandler::resetAll;
    co_await database->run(reset);
}

// One forced pass for the first backup; a pass the worker refuses (another runs) just ends.
QCoro::Task<> forcedPass(cloudsync::CloudSyncWorker* worker, std::shared_ptr<bool> alive) {
    // The published callback may outlive the module's work, so the flag is tested before the raw
    // worker pointer is used.
    if (worker && *alive)
        co_await worker->runOnce(true);
}


// ---- The steps of a role switch, and the demotion after a lost lease.

std::optional<std::int64_t> outboxHighestSeqOf(db::AppDatabase& database) {
    // MAX over an empty table is NULL in SQL, which is no integer and so becomes an empty
    // optional. An empty outbox can thus be told from one whose highest number is 0.
    const auto value = database.selectValue("SELECT MAX(seq) FROM sync_outbox");
    const std::int64_t* seq = value ? std::get_if<std::int64_t>(&*value) : nullptr;
    return seq ? std::optional<std::int64_t>(*seq) : std::nullopt;
}

// Counts the rows up to and including seq. With rows 3, 5 and 9 and seq 5 the answer is 2. A
// caller that noted the highest number earlier can watch those rows drain to 0, while rows queued
// afterwards do not disturb the count.
std::int64_t outboxRowsUpToOf(db::AppDatabase& database, std::int64_t seq) {
    const auto value = database.selectValue("SELECT COUNT(seq) FROM sync_outbox WHERE seq <= ?", {db::SqlValue(seq)});
    const std::int64_t* rows = value ? std::get_if<std::int64_t>(&*value) : nullptr;
    return rows ? *rows : 0;
}

// Deletes every outbox row; how many there were.
std::int64_t deleteOutboxOf(db::AppDatabase& database) {
    // Counted before the delete, since nothing is left to count afterwards. Both statements run in
    // one store thread job when called through deleteOutboxTask.
    const std::int64_t rows = outboxRows(database);
    database.execute("DELETE FROM sync_outbox");
    return rows;
}

// One definition of the key for both the reader and the writer below, so the two cannot drift
// apart.
db::FlagSetting onboardingCompleteSetting() { return {"onboarding_complete"}; }

bool onboardingCompleteOf(db::AppDatabase& database) {
    // A store that never had the setting written reads as not complete.
    return db::AppSettingsStore(database).getOr(onboardingCompleteSetting(), false);
}

void markOnboardingCompleteOf(db::AppDatabase& database) {
    db::AppSettingsStore(database).set(onboardingCompleteSetting(), true);
}

QCoro::Task<std::int64_t> outboxCountTask(db::AppDatabase* database) {
    std::int64_t (*count)(db::AppDatabase&) = outboxRows;
    const std::int64_t rows = co_await database->run(count);
    co_return rows;
}

QCoro::Task<std::optional<std::int64_t>> outboxHighestSeqTask(db::AppDatabase* database) {
    std::optional<std::int64_t> (*highest)(db::AppDatabase&) = outboxHighestSeqOf;
    const std::optional<std::int64_t> seq = co_await database->run(highest);
    co_return seq;
}

QCoro::Task<std::int64_t> outboxRowsUpToTask(db::AppDatabase* database, std::int64_t seq) {
    // The sequence number has to travel with the job, so this is a capturing lambda and not a
    // plain function pointer like its neighbours. It is captured by value because the job runs
    // later on another thread.
    const auto count = [seq](db::AppDatabase& db) { return outboxRowsUpToOf(db, seq); };
    const std::int64_t rows = co_await database->run(count);
    co_return rows;
}

QCoro::Task<std::int64_t> deleteOutboxTask(db::AppDatabase* database) {
    std::int64_t (*remove)(db::AppDatabase&) = deleteOutboxOf;
    const std::int64_t rows = co_await database->run(remove);
    co_return rows;
}

QCoro::Task<bool> onboardingCompleteTask(db::AppDatabase* database) {
    bool (*read)(db::AppDatabase&) = onboardingCompleteOf;
    const bool done = co_await database->run(read);
    co_return done;
}

// The flag is stored first and the callback told second. If the write throws, the callback is not
// called, so the running app does not take the onboarding as done when the store disagrees. An
// empty callback is allowed.
QCoro::Task<> markOnboardingCompleteTask(db::AppDatabase* database, std::function<void()> markOnboarded) {
    void (*write)(db::AppDatabase&) = markOnboardingCompleteOf;
    co_await database->run(write);
    if (markOnboarded)
        markOnboarded();
}

QCoro::Task<bool> egiftUnfinishedTask(db::AppDatabase* database) {
    bool (*unfinished)(db::AppDatabase&) = network::egiftHasUnfinishedWork;
    const bool open = co_await database->run(unfinished);
    co_return open;
}

QCoro::Task<bool> cloudSyncEnabledTask(std::shared_ptr<network::CloudSyncConfig> config) {
    const bool enabled = co_await config->isEnabled();
    co_return enabled;
}

// Carries over the four fields that the role switch decides on, which keeps the cloud sync types
// out of its interface. A new field in the restore's result has to be added here to reach the
// switch.
boot::RoleRestoreOutcome restoreOutcomeOf(const cloudsync::RestoreResult& result) {
    boot::RoleRestoreOutcome outcome;
    outcome.schemaTooNew = result.schemaTooNew;
    outcome.failed = result.failed;
    outcome.network = result.network;
    outcome.reason = result.reason;
    return outcome;
}

// The restore of becoming primary: the whole store from the cloud's copy, each page fetched once
// (no retry of its own), not marked as a partial copy.
QCoro::Task<boot::RoleRestoreOutcome> restoreForPrimary(std::shared_ptr<cloudsync::CloudRestoreService> restore,
                                                        std::string storeId) {
    cloudsync::CloudRestoreOptions options;
    options.retryTransientFailures = false;
    options.markPartialCopy = false;
    // The service is held by a share in this frame, so it cannot be destroyed while a long restore
    // is still awaited.
    const cloudsync::RestoreResult result = co_await restore->restore(std::move(storeId), options);
    co_return restoreOutcomeOf(result);
}

// This and the next three wrappers take a share of the restore service for the time of the call.
// The role switch can therefore await them without owning the service.
QCoro::Task<std::int64_t> markUnsentTask(std::shared_ptr<cloudsync::CloudRestoreService> restore) {
    const std::int64_t marked = co_await restore->markUnsentPrimaryRows();
    co_return marked;
}
QCoro::Task<std::int64_t> countUnsentTask(std::shared_ptr<cloudsync::CloudRestoreService> restore) {
    const std::int64_t marked = co_await restore->unsentPrimaryRowCount();
    co_return marked;
}
QCoro::Task<std::int64_t> discardUnsentTask(std::shared_ptr<cloudsync::CloudRestoreService> restore) {
    const std::int64_t gone = co_await restore->discardUnsentPrimaryRows();
    co_return gone;
}
QCoro::Task<bool> uploadUnsentTask(std::shared_ptr<cloudsync::CloudRestoreService> restore) {
    const bool sent = co_await restore->uploadUnsentPrimaryRows();
    co_return sent;
}

// A server step of the server module (it binds or closes at once) as a step of the switch.
QCoro::Task<> serverStepTask(std::function<void()> step) {
    // A step that throws does so inside the task, so the error reaches whoever awaits it. The
    // function must not be empty: calling an empty std::function throws std::bad_function_call.
    step();
    co_return;
}

// Aims the client at the own server, then stores the role.
QCoro::Task<> switchToPrimaryTask(device::DeviceRoleNotifier* roles, std::function<void()> follow) {
    // Nothing is suspended between the two actions, so other work on this thread does not see one
    // done without the other. An exception from the first leaves the role as it was.
    if (follow)
        follow();
    roles->switchToPrimary();
    co_return;
}

// Stores the role and the address, reads the address again, and aims the client at it.
QCoro::Task<> switchToSecondaryTask(device::DeviceRoleNotifier* roles, device::PrimaryAddressProvider* address,
                                    std::function<void()> follow, std::string primaryIp) {
    roles->switchToSecondary(primaryIp);
    // The invalidate has to stand between storing and following: without it, the provider could
    // still give the old primary's address and the client would be aimed there.
    address->invalidate();
    if (follow)
        follow();
    co_return;
}

// GET /api/settings of the server the client aims at; a refusal or no answer fails.
QCoro::Task<> selfCheckTask(network::ApiClientProvider* api) {
    // The share keeps this client alive until the reply is in, even if the provider changes its
    // client in the meantime.
    const std::shared_ptr<network::ApiClient> client = api->client();
    if (!client)
        throw std::runtime_error("no API client to check the own server with");
    network::ApiRequest request = network::ApiClient::make("GET", "/api/settings", std::nullopt);
    request.setFlag("noEmergencyBuffer");
    const network::ApiReply reply = co_await client->send(request);
    // Only 200 to 299 pass. A 304 or a 401 shows that a server answered, yet it still throws,
    // because the switch needs settings that can really be read.
    if (reply.status < 200 || reply.status >= 300)
        throw std::runtime_error("the own server answered the settings with " + std::to_string(reply.status));
}

// Turns a health reply into a typed answer. No reply, or JSON that is not an object, gives none. A
// missing or non-text field does not reject the reply: {"role":"primary","deviceId":7} gives the
// role primary, an empty device id and no store id. The caller has to judge those gaps.
std::optional<boot::ProbedPrimary> probedPrimaryOf(const std::optional<nlohmann::json>& health) {
    if (!health || !health->is_object())
        return std::nullopt;
    const auto text = [&health](const char* key) -> std::optional<std::string> {
        const auto it = health->find(key);
        if (it == health->end() || !it->is_string())
            return std::nullopt;
        return it->get<std::string>();
    };
    boot::ProbedPrimary answer;
    answer.role = text("role").value_or("");
    answer.deviceId = text("deviceId").value_or("");
    // Stays optional where the two fields above become empty text, so a primary that names no
    // store can be told from one that names an empty one.
    answer.storeId = text("storeId");
    return answer;
}

QCoro::Task<std::optional<boot::ProbedPrimary>> probePrimaryTask(std::uint16_t apiPort, std::string host) {
    // The probe is kept as a local so that it lives in the frame for the whole time its task is
    // awaited.
    const network::HealthProbe probe = network::discoveryHealthProbe(apiPort);
    const std::optional<nlohmann::json> health = co_await probe(std::move(host));
    co_return probedPrimaryOf(health);
}

// Ends as soon as the scheduler has been told to start; it does not wait for a tick. Its
// counterpart below does wait for the stop.
QCoro::Task<> startCloudSyncTask(cloudsync::CloudSyncScheduler* scheduler) {
    scheduler->start();
    co_return;
}

QCoro::Task<> stopCloudSyncTask(cloudsync::CloudSyncScheduler* scheduler) { co_await scheduler->stopAndWait(); }

QCoro::Task<> startPushTask(push::PushService* push) {
    push->start();
    co_return;
}

QCoro::Task<> stopPushTask(push::PushService* push) { co_await push->stop(); }

QCoro::Task<> startRefresherTask(sync::SecondaryRosterRefresher* refresher) { co_await refresher->start(); }

// Locking gives a share that lasts through the replay, so the buffer cannot vanish midway. A
// buffer that is already gone makes this a finished task without an error.
QCoro::Task<> replayIntoSelfTask(std::weak_ptr<sync::SyncBufferService> buffer) {
    if (const std::shared_ptr<sync::SyncBufferService> service = buffer.lock())
        co_await service->replayIntoSelf();
}

QCoro::Task<bool> bufferPendingTask(std::weak_ptr<sync::SyncBufferService> buffer) {
    const std::shared_ptr<sync::SyncBufferService> service = buffer.lock();
    // A buffer that no longer exists is reported as having nothing pending, so a caller waiting on
    // it is not held up.
    if (!service)
        co_return false;
    const bool pending = co_await service->hasPending();
    co_return pending;
}

// The store's verified primary on the network; none without a store id.
QCoro::Task<std::optional<network::VerifiedPrimary>> locateStorePrimary(
    std::shared_ptr<network::CloudSyncConfig> config,
    std::function<std::shared_ptr<network::PrimaryLocator>()> locators) {
    const std::optional<std::string> storeId = co_await config->storeId();
    // None is returned in three cases: no store id or an empty one, no locator factory, and a
    // factory that yields nothing. An id is required because the search is for the primary of one
    // given store.
    if (!storeId || storeId->empty() || !locators)
        co_return std::nullopt;
    const std::shared_ptr<network::PrimaryLocator> locator = locators();
    // The locator made here is held by this frame until the search ends, and is then released.
    if (!locator)
        co_return std::nullopt;
    std::optional<network::VerifiedPrimary> found = co_await locator->locate(*storeId);
    co_return found;
}

// Three rows give the message "demoted with 3 unsent Primary row(s)", and the same 3 as a number
// in the context, where it can be read without parsing the text.
obs::ObsEventDraft demotedWithRowsDraft(std::int64_t rows) {
    obs::ObsEventDraft draft;
    draft.type = "sync_failure";
    draft.severity = obs::ObsSeverity::error;
    draft.message = "demoted with " + std::to_string(rows) + " unsent Primary row(s)";
    draft.context = {{"reason", "unsynced_primary_rows_on_demotion"}, {"count", rows}};
    return draft;
}

QCoro::Task<> markBeforeHandOff(std::shared_ptr<cloudsync::CloudRestoreService> restore,
                                std::shared_ptr<obs::ObsLogger> logger) {
    // The rows are marked whether or not there is a logger. Only a count above 0 is reported, so a
    // demotion with everything already sent stays silent.
    const std::int64_t rows = co_await restore->markUnsentPrimaryRows();
    if (rows > 0 && logger)
        logger->reportError(demotedWithRowsDraft(rows));
}

// The demotion's hand-off: the role and the address stored, the client aimed at the new primary,
// then the secondary's jobs.
QCoro::Task<> connectToPrimary(boot::DeviceRoleSteps steps, network::VerifiedPrimary primary) {
    // The switch is awaited first because the jobs after it talk to the server that the client
    // aims at. If it throws, none of them starts. The steps are taken by value, so they live in
    // this frame across the awaits.
    co_await steps.switchToSecondary(primary.host);
    co_await steps.startRosterRefresher();
    steps.startPresencePinger();
    steps.startLogRelay();
}

// The cloud tick and the push are awaited in turn, so both have ended before the heartbeat and
// roster stop. Presence is cleared last, when this device no longer acts as the primary for the
// others.
QCoro::Task<> stopPrimaryJobs(boot::DeviceRoleSteps steps) {
    co_await steps.stopCloudSync();
    co_await steps.stopPush();
    steps.stopCloudDevices();
    steps.clearPresence();
}

// The way back when a demotion does not go through. The own server comes up before the cloud work,
// and a failure to start it keeps the rest from starting.
QCoro::Task<> resumePrimaryJobs(boot::DeviceRoleSteps steps) {
    co_await steps.startServing();
    co_await steps.startCloudSync();
    steps.startCloudDevices();
}

} // namespace

// Collects what a role switch can do into one set of callbacks. They capture pointers and shares
// and not the module, and the members are copied as they are now, so build must already have run.
// The raw pointers remain valid only while the root keeps the objects.
boot::DeviceRoleSteps SyncModule::roleSteps(const AppContext& c) const {
    boot::DeviceRoleSteps s;
    db::AppDatabase* database = c.read(providers::database);
    const std::shared_ptr<network::CloudSyncConfig> config = config_;
    storage::SecureCredentialStore* secrets = c.read(providers::secureStore);
    device::DeviceRoleNotifier* roles = c.read(providers::deviceRole);
    device::PrimaryAddressProvider* address = primaryAddress_;
    network::LanAuthService* lan = c.read(providers::lanAuthService);
    network::ApiClientProvider* api = &c.read(providers::networkProviders)->apiClientProvider();
    const std::shared_ptr<cloudsync::CloudRestoreService> restore = restore_;
    const std::shared_ptr<cloudsync::RestoreInProgress> flag = restoreInProgress_;
    const std::function<void()> follow = c.read(providers::followDeviceRole);

    s.ownDeviceId = c.read(providers::deviceIdSync);
    // Takes the role from the notifier, which the switch itself updates, whereas the sync worker's
    // test reads the stored preferences.
    s.isPrimaryRole = [roles] { return roles->role() == device::DeviceRole::primary; };
    s.storeId = [config] { return cloudStoreId(config); };
    s.deviceToken = [secrets, config] { return deviceCallToken(secrets, config); };
    s.cloudSyncEnabled = [config] { return cloudSyncEnabledTask(config); };
    s.onboardingComplete = [database] { return onboardingCompleteTask(database); };
    const std::function<void()> markOnboarded = c.read(providers::markOnboarded);
    s.markOnboardingComplete = [database, markOnboarded] { return markOnboardingCompleteTask(database, markOnboarded); };

    s.outboxCount = [database] { return outboxCountTask(database); };
    s.outboxHighestSeq = [database] { return outboxHighestSeqTask(database); };
    s.outboxRowsUpTo = [database](std::int64_t seq) { return outboxRowsUpToTask(database, seq); };
    s.deleteOutbox = [database] { return deleteOutboxTask(database); };
    s.unsyncedPrimaryRows = [restore] { return countUnsentTask(restore); };
    s.markUnsyncedPrimaryRows = [restore] { return markUnsentTask(restore); };
    s.discardUnsyncedPrimaryRows = [restore] { return discardUnsentTask(restore); };
    s.uploadUnsyncedPrimaryRows = [restore] { return uploadUnsentTask(restore); };
    s.egiftUnfinishedWork = [database] { return egiftUnfinishedTask(database); };

    // An empty function is copied if buildCloudDevices has not run, so the claim has to exist
    // before this point.
    s.claimPrimary = primaryClaim_;
    s.restore = [restore](std::string storeId) { return restoreForPrimary(restore, std::move(storeId)); };
    s.setRestoreInProgress = [flag](bool on) { flag->set(on); };

    // The server module must have published both functions earlier, since they are read here and
    // not at the time of the switch.
    const std::function<void()> start = c.read(providers::startServing);
    const std::function<void()> stop = c.read(providers::stopServing);
    s.startServing = [start] { return serverStepTask(start); };
    s.stopServing = [stop] { return serverStepTask(stop); };
    s.switchToPrimary = [roles, follow] { return switchToPrimaryTask(roles, follow); };
    s.switchToSecondary = [roles, address, follow](std::string ip) {
        return switchToSecondaryTask(roles, address, follow, std::move(ip));
    };
    s.selfCheck = [api] { return selfCheckTask(api); };
    const std::uint16_t port = apiPort_;
    s.probePrimary = [port](std::string host) { return probePrimaryTask(port, std::move(host)); };
    s.clearPresence = [lan] { lan->clearPresence(); };

    // The four buffer steps share this weak pointer, so a copy of the steps held elsewhere does
    // not keep the buffer alive. Each locks it when called.
    const std::weak_ptr<sync::SyncBufferService> buffer = buffer_;
    s.stopBuffer = [buffer] {
        if (const auto service = buffer.lock())
            service->stop();
    };
    s.startBuffer = [buffer](std::string ip) {
        if (const auto service = buffer.lock())
            service->start(ip);
    };
    s.bufferHasPending = [buffer] { return bufferPendingTask(buffer); };
    s.replayBufferIntoSelf = [buffer] { return replayIntoSelfTask(buffer); };

    cloudsync::CloudSyncScheduler* scheduler = scheduler_;
    s.startCloudSync = [scheduler] { return startCloudSyncTask(scheduler); };
    s.stopCloudSync = [scheduler] { return stopCloudSyncTask(scheduler); };
    push::PushService* push = pushService_;
    s.startPush = [push] { return startPushTask(push); };
    s.stopPush = [push] { return stopPushTask(push); };
    sync::HeartbeatScheduler* heartbeat = heartbeat_;
    sync::RosterService* rosterService = rosterService_;
    // Heartbeat and roster service go up and down together, the same pair that startRole starts
    // for a primary and stopCloudDevices stops.
    s.startCloudDevices = [heartbeat, rosterService] {
        heartbeat->start();
        rosterService->start();
    };
    s.stopCloudDevices = [heartbeat, rosterService] {
        heartbeat->stop();
        rosterService->stop();
    };
    sync::SecondaryRosterRefresher* refresher = rosterRefresher_;
    sync::SecondaryPresencePinger* pinger = presencePinger_;
    s.startRosterRefresher = [refresher] { return startRefresherTask(refresher); };
    s.stopRosterRefresher = [refresher] { refresher->stop(); };
    s.startPresencePinger = [pinger] { pinger->start(); };
    s.stopPresencePinger = [pinger] { pinger->stop(); };
    s.startLogRelay = c.read(providers::startLogRelay);
    return s;
}

// Has to follow publish, which puts the role steps into the context. The demotion is put together
// from those same steps, so a lost lease and a switch by hand go through the same code. Its last
// act connects the slot that the sync worker has held since buildPush.
void SyncModule::buildDemotion(const AppContext& c, utils::TimerFactory timers) {
    const boot::DeviceRoleSteps steps = c.read(providers::deviceRoleSteps);
    sync::LeaseDemotionCallbacks cb;
    cb.stopServer = steps.stopServing;
    cb.stopBackground = [steps] { return stopPrimaryJobs(steps); };
    const std::shared_ptr<network::CloudSyncConfig> config = config_;
    const auto locators = locatorFactory_;
    cb.locate = [config, locators] { return locateStorePrimary(config, locators); };
    // The steps are copied into the lambda and again into the coroutine, so the hand-off does not
    // depend on the demotion service's copy while it is suspended.
    cb.connect = [steps](network::VerifiedPrimary primary) { return connectToPrimary(steps, std::move(primary)); };
    const std::shared_ptr<cloudsync::CloudRestoreService> restore = restore_;
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    cb.beforeHandOff = [restore, logger] { return markBeforeHandOff(restore, logger); };
    cb.resumeServing = [steps] { return resumePrimaryJobs(steps); };
    const auto report = [logger](obs::ObsEventDraft draft) {
        if (logger)
            logger->reportError(std::move(draft));
    };
    demotion_ = objects_.keep(std::make_unique<sync::LeaseDemotionService>(std::move(cb), report, std::move(timers)));
    sync::LeaseDemotionService* demotion = demotion_;
    // Detached, so the sync worker's callback returns at once. The demotion waits for the cloud
    // tick to stop, and that tick runs the worker's pass; a pass that awaited the demotion could
    // end up waiting for itself.
    leaseLost_.fill([demotion] { utils::detach(demotion->demote(), {}); });
}

void SyncModule::reportUnbookedCharges() {
    // Reads the member at the moment of the call and passes on a share, so the reporter stays
    // alive while the triggered report needs it.
    std::shared_ptr<sync::UnbookedCardReporter> reporter = unbookedReporter_;
    sync::triggerUnbookedCardReport([reporter] { return reporter; });
}

// Makes the built services available to the rest of the app. The pointers are copied as they
// stand, so it belongs after buildPush and build; a service built later would not show up through
// these entries. buildDemotion depends on what is set here.
void SyncModule::publish(AppContext& c) {
    cloudsync::CloudSyncStatusNotifier* status = status_;
    cloudsync::CloudSyncWorker* worker = worker_;
    c.override(providers::cloudSyncStatusNotifier, status_);
    c.override(providers::cloudSyncWorkerObject, worker_);
    c.override(providers::cloudSyncSchedulerObject, scheduler_);
    device::DevicePreferences* preferences = preferences_;
    c.override(providers::cloudEndpoint,
               network::cloudEndpointProvider(config_, [preferences] { return isPrimaryRole(preferences); }));
    c.override(providers::onlineCheck, network::onlineCheckProvider());
    c.override(providers::publishPrimaryClaim, primaryClaim_);
    c.override(providers::heartbeatSchedulerObject, heartbeat_);
    c.override(providers::pushServiceObject, pushService_);
    // Overridden only when there is a push service, as the function uses its pointer without a
    // test.
    if (push::PushService* push = pushService_)
        c.override(providers::registerPushNow, std::function<QCoro::Task<>()>([push] { return push->registerNow(); }));
    c.override(providers::rosterServiceObject, rosterService_);
    c.override(providers::cloudSyncRunOnce, std::function<void()>([this] { syncNow(); }));
    c.override(providers::cloudSyncIsRunning, std::function<bool()>([worker] { return worker->isRunning(); }));
    // Comes from the status in memory and is cheap enough to ask for at any time, but it is only
    // as fresh as the last status update. The first backup uses a real count of the outbox
    // instead.
    c.override(providers::cloudSyncPendingRows,
               std::function<std::int64_t()>([status] { return status->state().pendingCount; }));
    FirstBackupPasses passes;
    const std::shared_ptr<bool> alive = alive_;
    // The alive flag goes along with the raw worker pointer, so a first backup still under way
    // when the module stops does not begin another pass.
    passes.runForcedPass = [worker, alive] { return forcedPass(worker, alive); };
    db::AppDatabase* database = c.read(providers::database);
    passes.backlog = [database] { return outboxBacklog(database); };
    passes.status = [status] {
        const cloudsync::CloudSyncStatusState& s = status->state();
        // The values are matched to the fields by position, so their order must be the one in
        // which CloudSyncProgress declares them. Several are flags of the same type, and a swap
        // would compile without a word.
        return CloudSyncProgress{s.pendingCount, s.offline, s.unauthorized, s.pendingActivation, s.deviceConflict};
    };
    c.override(providers::firstBackupPasses, passes);
    LocalDataTools tools;
    tools.resetLocalStore = [database] { return resetOwnStore(database); };
    cloudsync::CloudSyncScheduler* scheduler = scheduler_;
    // Pausing is separate from stopping: the role's start and stop of the tick are left alone
    // while a local reset or a restore holds it back. Without a scheduler the call does nothing.
    tools.suspendCloudSync = [scheduler](bool suspended) {
        if (scheduler)
            scheduler->setPaused(suspended);
    };
    c.override(providers::localDataTools, tools);
    CloudRestorePorts restorePorts;
    // The store id is copied into the inner lambda because the job runs later on the store thread,
    // when the outer call has already returned.
    restorePorts.markPartialCopy = [database](std::string storeId) {
        return database->run([storeId](db::AppDatabase& d) { cloudsync::markRestorePartialCopy(d, storeId); });
    };
    restorePorts.boundStoreId = [database] {
        // A short-lived config is made on the store thread just to read the bound store's id there
        // directly, without going through the shared config object's awaited read.
        return database->run([](db::AppDatabase& d) { return network::CloudSyncConfig(d, std::string()).storeIdNow(); });
    };
    // Read with a fallback, so publishing works in a context that has no logger; the restore then
    // receives a null one.
    const std::shared_ptr<obs::ObsLogger> restoreLogger = c.readOr(providers::obsLogger, std::shared_ptr<obs::ObsLogger>());
    restorePorts.applyRestore = [database, logger = restoreLogger](std::string storeId,
                                                                   cloudsync::RestorePageFetch pages) {
        return applySignInRestore(database, logger, std::move(storeId), std::move(pages));
    };
    // The restore and the local tools share this one function and so act on the same scheduler's
    // pause.
    restorePorts.suspendCloudSync = tools.suspendCloudSync;
    // This is the same flag that the sync worker, the import poll, the config worker and the
    // e-gift worker hold, so a sign-in restore becomes visible to all four at once.
    restorePorts.setRestoreInProgress = [flag = restoreInProgress_](bool running) { flag->set(running); };
    c.override(providers::cloudRestorePorts, restorePorts);
    c.override(providers::cloudTickSteps, tick_);
    c.override(providers::restoreInProgress, restoreInProgress_);
    c.override(providers::pendingImportJobs, pendingImports_);
    c.override(providers::cloudRestoreService, restore_);
    c.override(providers::cloudSyncLeaseLost, leaseLost_);
    // Built here, after the services exist, and the version that buildDemotion later reads from
    // the context.
    c.override(providers::deviceRoleSteps, roleSteps(c));
    c.override(providers::unbookedCardReporter, unbookedReporter_);
    c.override(providers::pendingSaleStore, pendingSales_);
    const std::weak_ptr<sync::SyncBufferService> buffer = buffer_;
    const std::shared_ptr<sync::UnbookedCardReporter> reporter = unbookedReporter_;
    const std::shared_ptr<sync::UnrecordedCardOpsChanges> changes = unrecordedChanges_;
    c.override(providers::syncBufferService, buffer_);
    c.override(providers::unrecordedCardOpsChanges, unrecordedChanges_);
    c.override(providers::recordRefusedCardWrite,
               std::function<void(sync::RefusedCardWriteRecord)>([buffer, reporter, changes](sync::RefusedCardWriteRecord r) {
                   // Locked only when a write is refused. The share then travels into the detached
                   // task, so the buffer lives until the record is stored. A failure can only be
                   // logged, as the caller has no task to await.
                   if (const auto service = buffer.lock())
                       utils::detach(keepRefusedCardWrite(service, reporter, changes, std::move(r)), [](std::exception_ptr e) {
                           qCWarning(lcStartup).noquote()
                               << "[SyncModule] a refused card write was not kept:"
                               << QString::fromStdString(obs::failureText(e));
                       });
               }));
    const auto locators = locatorFactory_;
    c.override(providers::primaryLocator, std::function<std::shared_ptr<network::PrimaryLocator>()>(
                                               [locators]() -> std::shared_ptr<network::PrimaryLocator> {
                                                   // Gives no locator when the factory was not set,
                                                   // that is when build has not run; callers have to
                                                   // test for null.
                                                   return locators ? locators() : nullptr;
                                               }));
}

// Clears the alive flag before anything else, so detached jobs that wake up during the shutdown
// find it false and start nothing. The null checks allow a module that was only partly built. This
// does not wait for running work; stopCloudTick and stopPush are the forms to await.
void SyncModule::stop() {
    *alive_ = false;
    if (scheduler_)
        scheduler_->stop();
    // Follows the scheduler, whose stop hook also queues the e-gift worker's stop on the store
    // thread.
    stopCloudDevices();
    if (rosterRefresher_)
        rosterRefresher_->stop();
    if (presencePinger_)
        presencePinger_->stop();
    // The buffer is stopped last, after the jobs that talk to the primary, and is itself released
    // later with the root's objects.
    if (buffer_)
        buffer_->stop();
}

} // namespace glimmerpad::boot
