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

void SyncModule::buildConfig(RootObjects& objects, AppContext& c, const std::string& defaultEndpoint) {
    c.override(providers::cloudSyncConfig,
               objects.keep(std::make_shared<network::CloudSyncConfig>(*c.read(providers::database), defaultEndpoint)));
}

namespace {

// True unless the platform says there is no network at all (no information counts as online).
QCoro::Task<bool> platformOnline() {
    if (QNetworkInformation* info = QNetworkInformation::instance())
        co_return info->reachability() != QNetworkInformation::Reachability::Disconnected;
    co_return true;
}

// The stored role, resolved as at boot, is the primary's (or none).
bool isPrimaryRole(device::DevicePreferences* preferences) {
    const auto role = device::resolveBootRoleString(preferences->get("device_role"), preferences->get("primary_device_ip"));
    return !role || *role == "primary";
}

// The device token of the store's link: the keyring's, else none (the worker falls back to the
// store's own). The keyring read does not wait; a task since the worker awaits its token source.
QCoro::Task<std::optional<std::string>> deviceTokenTask(storage::SecureCredentialStore* secrets) {
    std::optional<std::string> token;
    if (secrets) {
        try {
            token = secrets->deviceToken();
        } catch (const std::exception&) {
            // An unreadable keyring falls back to the store's own token.
        }
    }
    if (token && token->empty())
        token.reset();
    co_return token;
}

// The device's token, else the store's fallback token: what device-level cloud calls carry.
QCoro::Task<std::optional<std::string>> deviceCallToken(storage::SecureCredentialStore* secrets,
                                                        std::shared_ptr<network::CloudSyncConfig> config) {
    std::optional<std::string> token = co_await deviceTokenTask(secrets);
    if (!token)
        token = co_await config->token();
    co_return token;
}

QCoro::Task<std::optional<std::string>> cloudStoreId(std::shared_ptr<network::CloudSyncConfig> config) {
    std::optional<std::string> id = co_await config->storeId();
    co_return id;
}

QCoro::Task<std::optional<std::string>> cloudEndpoint(std::shared_ptr<network::CloudSyncConfig> config) {
    std::optional<std::string> address = co_await config->endpoint();
    co_return address;
}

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
    const std::int64_t rows = co_await database->run(count);
    backlog->store(rows);
    std::optional<nlohmann::ordered_json> metrics = source->build();
    co_return metrics;
}

QCoro::Task<std::vector<std::string>> liveDevicesOf(network::LanAuthService* lan, std::string ownId) {
    std::vector<std::string> ids = lan->liveDeviceIds(ownId);
    co_return ids;
}

QCoro::Task<> pullRosterFor(sync::RosterService* service) { co_await service->pullOnce(); }

// A claim of the primary certificate that the cloud has not taken yet: set before each claim, cleared
// when the cloud takes one, so a claim that failed (or could not be sent) is made again at the
// primary's next start.
constexpr const char* kPrimaryClaimOwed = "primary_cert_claim_owed";

void markClaimOwed(device::DevicePreferences* preferences, bool owed) {
    if (!preferences)
        return;
    try {
        if (owed)
            preferences->set(kPrimaryClaimOwed, "1");
        else
            preferences->remove(kPrimaryClaimOwed);
    } catch (const std::exception& e) {
        qCWarning(lcStartup).noquote() << "[startup] the primary claim's mark was not stored:" << e.what();
    }
}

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
    markClaimOwed(preferences, true);
    sync::PrimaryClaim claim(std::move(inputs));
    const bool taken = co_await claim.publish();
    if (taken)
        markClaimOwed(preferences, false);
    co_return taken;
}

// The tick's push step: one pass of the worker, its outcome left to the worker's status.
QCoro::Task<> syncPassOf(cloudsync::CloudSyncWorker* worker) {
    co_await worker->runOnce(false);
}

// A push message's booking pull: the booking outbox, then the merchant requests, as the tick runs them.
// The tick's steps hold the push controller (its periodic step), so the controller holds the steps
// only weakly: a strong hold each way would keep both alive past the program's end.
QCoro::Task<> pullBookingsNow(std::weak_ptr<cloudsync::CloudTickSteps> weakSteps) {
    const std::shared_ptr<cloudsync::CloudTickSteps> steps = weakSteps.lock();
    if (!steps)
        co_return;
    if (steps->bookingOutboxPull)
        co_await steps->bookingOutboxPull();
    if (steps->merchantRequestPass)
        steps->merchantRequestPass();
}

} // namespace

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
    config_ = config;
    restoreInProgress_ = std::make_shared<cloudsync::RestoreInProgress>();
    // The store's booking link, from the cloud at most every 15 minutes.
    sync::CloudConfigWorker::Inputs links;
    links.database = database;
    links.config = config;
    links.deviceToken = [secrets] { return deviceTokenTask(secrets); };
    links.client = std::make_shared<sync::BookingSlugClient>(obs::cloudHttpClient(logger, c.read(providers::cloudTrust)));
    links.restoreInProgress = restoreInProgress_;
    links.report = [logger](obs::ObsEventDraft draft) { logger->reportError(std::move(draft)); };
    configWorker_ = objects_.keep(std::make_unique<sync::CloudConfigWorker>(std::move(links)));
    buildImports(c);
    pruner_ = objects_.keep(std::make_unique<cloudsync::IdempotencyKeyPruner>(*database));
    if (afterKeyPruner)
        afterKeyPruner();

    cloudsync::CloudSyncWorkerInputs w;
    w.database = database;
    w.config = config;
    w.client = std::make_shared<network::CloudSyncClient>(c.read(providers::cloudTrust));
    w.status = status_;
    w.deviceId = c.read(providers::deviceIdSync);
    w.isOnline = platformOnline;
    w.bridge = bridge_;
    w.logger = logger;
    w.tokenSource = [secrets] { return deviceTokenTask(secrets); };
    w.onLeaseLost = leaseLost_.reader();
    device::DevicePreferences* preferences = c.read(providers::sharedPreferences);
    w.isPrimary = [preferences] { return isPrimaryRole(preferences); };
    w.restoreInProgress = restoreInProgress_;
    // The rebooking evidence: a checkpoint when one is due, and the capture's stream and triggers.
    w.rebookingCheckpoint = [](db::AppDatabase& db, std::int64_t now) { db::RebookingCapture(db).checkpoint(now); };
    w.bootstrapRebookingCapture = [](db::AppDatabase& db, std::int64_t now, const std::string& storeId) {
        db::RebookingCapture(db).bootstrapIfNeeded(now, storeId);
    };
    w.cloudStoreWritesBlocked = [](db::AppDatabase& db) { return cloudsync::cloudStoreWritesBlocked(db); };
    cloudsync::CloudRestoreInputs r;
    r.database = database;
    r.config = config;
    r.client = w.client;
    r.logger = logger;
    r.deviceId = w.deviceId;
    r.tokenSource = w.tokenSource;
    r.restoreInProgress = restoreInProgress_;
    restore_ = objects_.keep(std::make_shared<cloudsync::CloudRestoreService>(std::move(r)));
    worker_ = objects_.keep(std::make_unique<cloudsync::CloudSyncWorker>(std::move(w)));
}

void SyncModule::buildImports(const AppContext& c) {
    db::AppDatabase* database = c.read(providers::database);
    const std::shared_ptr<network::CloudSyncConfig> config = c.read(providers::cloudSyncConfig);
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    storage::SecureCredentialStore* secrets = c.read(providers::secureStore);
    pendingImports_ = objects_.keep(std::make_unique<dataimport::PendingImportJobs>());
    const auto results = objects_.keep(std::make_shared<dataimport::ImportResultStore>(*database));
    dataimport::ImportServiceInputs in;
    in.logger = logger;
    in.client = objects_.keep(
        std::make_shared<dataimport::ImportClient>(obs::cloudHttpClient(logger, c.read(providers::cloudTrust))));
    in.applier = objects_.keep(std::make_shared<dataimport::ImportApplier>(*database, *results));
    in.results = results;
    in.database = database;
    in.config = config;
    in.deviceToken = [secrets] { return deviceTokenTask(secrets); };
    importService_ = objects_.keep(std::make_shared<dataimport::ImportService>(std::move(in)));
    // The jobs a poll finds reach the dashboard's dialog once the container exists; dropped before.
    importPoll_ = objects_.keep(std::make_shared<dataimport::ImportPollWorker>(
        logger, importService_, importJobs_.reader(), restoreInProgress_));
}

void SyncModule::startImports(AppContext& c, RoleStart role) {
    dataimport::PendingImportJobs* pending = pendingImports_;
    importJobs_.fill([pending](std::vector<dataimport::ImportPendingJob> jobs) { pending->set(std::move(jobs)); });
    const std::shared_ptr<dataimport::ImportPollWorker> poll = importPoll_;
    c.override(providers::importServiceObject, importService_);
    c.override(providers::importPollNowFunction, std::function<QCoro::Task<>()>([poll] { return poll->runOnce(); }));
    // One poll at start on a primary (a device that never chose a role is one); later polls come from
    // the flows that make this device a primary.
    if (role == RoleStart::primary)
        utils::detach(poll->runOnce(), {});
}

void SyncModule::buildScheduler(const AppContext& c, const std::optional<std::string>& intervalSetting) {
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    // The cloud tick's steps: this module fills the push and the pruner; the rest are filled by the
    // work they name as it comes.
    tick_ = std::make_shared<cloudsync::CloudTickSteps>();
    cloudsync::CloudSyncWorker* worker = worker_;
    tick_->syncPass = [worker] { return syncPassOf(worker); };
    cloudsync::IdempotencyKeyPruner* pruner = pruner_;
    tick_->idempotencyPrune = [pruner] { return pruner->runPeriodic(); };
    sync::CloudConfigWorker* links = configWorker_;
    tick_->configRefresh = [links] { return links->runPeriodic(); };
    tick_->commandPoll = c.read(providers::commandPoll).reader();
    buildPushService(c);
    cloudsync::CloudSyncSchedulerInputs s;
    s.tick = [steps = tick_] { return cloudsync::runCloudTick(steps); };
    // The e-gift worker runs beside the cloud tick, on the store thread where its ledger works.
    c.read(providers::egiftRestoreRunning).fill([flag = restoreInProgress_] { return flag->isSet(); });
    s.onStart = tickStarted_.reader();
    s.onStop = tickStopped_.reader();
    if (egift::EgiftService* ledger = c.read(providers::egiftService)) {
        device::DevicePreferences* preferences = c.read(providers::sharedPreferences);
        const std::shared_ptr<egift::EgiftWorker> egiftWorker = objects_.keep(std::make_shared<egift::EgiftWorker>(
            *ledger, [preferences] { return isPrimaryRole(preferences); }, logger, restoreInProgress_.get()));
        egiftWorker_ = egiftWorker.get();
        db::AppDatabase* database = c.read(providers::database);
        const std::shared_ptr<bool> alive = alive_;
        const std::weak_ptr<egift::EgiftWorker> started = egiftWorker;
        s.onStart = [database, started, alive, joined = tickStarted_.reader()] {
            joined();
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
            utils::detach(database->run([egiftWorker](db::AppDatabase&) { egiftWorker->stop(); }), {});
        };
    }
    // Built on the UI thread, so the period is the one the start-up read of the settings found.
    s.interval = std::chrono::seconds(cloudSyncIntervalSeconds(intervalSetting));
    s.logger = logger;
    scheduler_ = objects_.keep(std::make_unique<cloudsync::CloudSyncScheduler>(std::move(s)));
}

void SyncModule::joinScheduler(std::function<void()> onStart, std::function<void()> onStop) {
    tickStarted_.fill(std::move(onStart));
    tickStopped_.fill(std::move(onStop));
}

void SyncModule::buildPushService(const AppContext& c) {
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    const std::shared_ptr<network::CloudSyncConfig> config = c.read(providers::cloudSyncConfig);
    storage::SecureCredentialStore* secrets = c.read(providers::secureStore);
    push::BookingPushControllerDeps p;
    p.client = std::make_shared<push::PushRegisterClient>(obs::cloudHttpClient(logger, c.read(providers::cloudTrust)));
    p.endpoint = [config] { return cloudEndpoint(config); };
    p.storeId = [config] { return cloudStoreId(config); };
    p.deviceToken = [secrets] { return deviceTokenTask(secrets); };
    p.deviceId = c.read(providers::deviceIdSync);
    const std::weak_ptr<cloudsync::CloudTickSteps> steps = tick_;
    p.bookingPull = [steps] { return pullBookingsNow(steps); };
    sync::CloudConfigWorker* links = configWorker_;
    p.bookingLinkRefresh = [links] { return links->runOnce(); };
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
    tick_->pushPeriodic = [controller] { return controller->runPeriodic(); };
}

QCoro::Task<> SyncModule::stopPush() {
    if (pushService_)
        co_await pushService_->stop();
}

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
    r.deviceToken = [secrets, config] { return deviceCallToken(secrets, config); };
    r.endpoint = [config] { return cloudEndpoint(config); };
    r.report = report;
    rosterService_ = objects_.keep(std::make_unique<sync::RosterService>(std::move(r)));
    // A device enrolled in the cloud since the last pull is learnt at its first handshake.
    sync::RosterService* service = rosterService_;
    lan->setRosterPull([service] { return pullRosterFor(service); });

    obs::ObsServices* obs = c.read(providers::obsServices);
    const std::shared_ptr<obs::ObsMetrics> metrics(std::shared_ptr<void>(), &obs->metrics());
    auto backlog = std::make_shared<std::atomic<std::int64_t>>(0);
    heartbeatMetrics_ = objects_.keep(std::make_unique<obs::HeartbeatMetricsSource>(
        metrics, [backlog] { return backlog->load(); }, [logger] { return logger->level(); }));
    sync::HeartbeatScheduler::Inputs h;
    h.accounts = accounts;
    h.storeId = [config] { return cloudStoreId(config); };
    h.deviceToken = [secrets, config] { return deviceCallToken(secrets, config); };
    h.endpoint = [config] { return cloudEndpoint(config); };
    obs::HeartbeatMetricsSource* source = heartbeatMetrics_;
    h.buildMetrics = [database, source, backlog] { return heartbeatMetricsOf(database, source, backlog); };
    h.commitMetrics = [source] { source->commit(); };
    const std::string ownId = c.read(providers::deviceIdSync);
    h.liveDeviceIds = [lan, ownId] { return liveDevicesOf(lan, ownId); };
    const std::shared_ptr<obs::SyncObsBridge> bridge = bridge_;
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
    primaryClaim_ = [claim, preferences] { return claimPrimary(claim, preferences); };
    claimOwed_ = [preferences, secrets] { return claimOwed(preferences, secrets); };
}

void SyncModule::stopCloudDevices() {
    if (heartbeat_)
        heartbeat_->stop();
    if (rosterService_)
        rosterService_->stop();
}

void SyncModule::buildSaveFeedback(const AppContext& c, QPointer<AppToast> toast, QPointer<CloudSaveNotices> notices) {
    device::DeviceRoleNotifier* roles = c.read(providers::deviceRole);
    CloudSaveTracker* tracker = objects_.keep(std::make_unique<CloudSaveTracker>(
        status_, [roles] { return roles->role() == device::DeviceRole::primary; }));
    tracker->attachTo(toast);
    tracker->serve(notices);
}

void SyncModule::syncNow() {
    if (!worker_)
        return;
    utils::detach(
        [](cloudsync::CloudSyncWorker* worker, std::shared_ptr<bool> alive) -> QCoro::Task<> {
            if (*alive)
                co_await worker->runOnce(true);
        }(worker_, alive_),
        [](std::exception_ptr e) {
            qCWarning(lcStartup).noquote() << "[SyncModule] a sync pass failed:" << QString::fromStdString(obs::failureText(e));
        });
}

QCoro::Task<> SyncModule::stopCloudTick() {
    if (scheduler_)
        co_await scheduler_->stopAndWait();
}

void SyncModule::build(const AppContext& c, std::uint16_t apiPort, const std::optional<std::string>& intervalSetting) {
    network::NetworkProviders* providers = c.read(providers::networkProviders);
    network::ApiClientProvider* api = &providers->apiClientProvider();
    auto client = [api] { return api->client(); };
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    std::function<void(const network::ClientEvent&)> report = obs::clientEventReporter(logger);
    network::RosterStore* roster = c.read(providers::rosterStore);
    db::AppDatabase* database = c.read(providers::database);
    preferences_ = c.read(providers::sharedPreferences);
    primaryAddress_ = c.read(providers::primaryDeviceIp);
    buildScheduler(c, intervalSetting);

    buildCloudDevices(c);
    rosterRefresher_ = objects_.keep(std::make_unique<sync::SecondaryRosterRefresher>(client, *roster, report));
    presencePinger_ = objects_.keep(std::make_unique<sync::SecondaryPresencePinger>(client));

    sync::SyncBufferWiring w;
    w.database = database;
    w.clientSource = client;
    w.pingClients = sync::pinnedPingClients([roster] { return roster->primaryCertFingerprint(); }, apiPort);
    sync::PrimaryLocatorInputs locator;
    locator.ownDeviceId = c.read(providers::deviceIdSync);
    locator.apiPort = apiPort;
    locator.keypair = c.read(providers::deviceKeypair);
    locator.roster = roster;
    locator.reportEvent = report;
    w.locator = [locator] { return sync::primaryLocatorProvider(locator); };
    locatorFactory_ = w.locator;
    w.roles = c.read(providers::deviceRole);
    device::PrimaryAddressProvider* address = primaryAddress_;
    w.storedPrimaryAddress = [address] { return address->address(); };
    w.refreshPrimaryAddress = [address] { address->invalidate(); };
    w.epochs = &providers->primaryEpochCache();
    sync::SecondaryRosterRefresher* refresher = rosterRefresher_;
    sync::SecondaryPresencePinger* pinger = presencePinger_;
    w.startRosterRefresher = [refresher]() {
        return [](std::decay_t<decltype(refresher)> refresher) -> QCoro::Task<> {
            co_await refresher->start();
        }(refresher);
    };
    w.startPresencePinger = [pinger] { pinger->start(); };
    w.startLogRelay = c.read(providers::startLogRelay);
    obs::ObsServices* obs = c.read(providers::obsServices);
    w.resetAndWakeUploader = [obs] { obs->resetAndWakeUploader(); };
    w.triggerUnbookedCardReport = [this] { reportUnbookedCharges(); };
    w.reportEvent = report;
    w.maskPath = [](const std::string& path) { return obs::maskSensitivePath(path); };
    buffer_ = objects_.keep(sync::syncBufferServiceProvider(std::move(w)));
    pendingSales_ = objects_.keep(terminal::pendingSaleStoreProvider(*preferences_, logger));
    unbookedReporter_ = objects_.keep(
        sync::unbookedCardReporterProvider(client, *buffer_, pendingSales_, *database, logger,
                                           [changes = unrecordedChanges_] { changes->raise(); }));
    // The network clients' switch to the emergency buffer starts it.
    // A weak hold: the buffer goes with the root's objects, before the slot does.
    const std::weak_ptr<sync::SyncBufferService> buffer = buffer_;
    c.read(providers::startEmergencyBuffer).fill([buffer](const std::string& primary) {
        if (const auto service = buffer.lock())
            service->start(primary);
    });
}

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
    case RoleStart::secondary:
    case RoleStart::emergencyBuffer: {
        // The roster first, then the presence pings; the screen does not wait for either.
        const std::optional<std::string> address = primaryAddress_->address();
        const bool buffer = role == RoleStart::emergencyBuffer && device::isUsablePrimaryAddress(address);
        [](SyncModule* self, std::shared_ptr<bool> alive, bool buffer, std::string address) -> QCoro::Task<> {
            co_await self->rosterRefresher_->start();
            if (!*alive)
                co_return;
            self->presencePinger_->start();
            if (buffer)
                self->buffer_->start(address);
        }(this, alive_, buffer, address.value_or(std::string()));
        break;
    }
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
    cloudsync::RestoreApplier applier(*database, std::move(logger), std::move(storeId), true);
    cloudsync::RestoreResult result = co_await applier.run(std::move(pages));
    co_return result;
}

// Stores the refused write and, when it was new, reports the unbooked card charges.
QCoro::Task<> keepRefusedCardWrite(std::shared_ptr<sync::SyncBufferService> buffer,
                                   std::shared_ptr<sync::UnbookedCardReporter> reporter,
                                   std::shared_ptr<sync::UnrecordedCardOpsChanges> changes,
                                   sync::RefusedCardWriteRecord record) {
    const bool stored = co_await buffer->recordRefusedCardWrite(std::move(record));
    if (stored) {
        if (changes)
            changes->raise();
        sync::triggerUnbookedCardReport([reporter] { return reporter; });
    }
}

// The rows waiting in the sync outbox, counted on the store thread.
QCoro::Task<std::int64_t> outboxBacklog(db::AppDatabase* database) {
    std::int64_t (*count)(db::AppDatabase&) = outboxRows;
    const std::int64_t rows = co_await database->run(count);
    co_return rows;
}

// Wipes this device's own store on the store thread: the backup page's reset, which asks no server.
QCoro::Task<> resetOwnStore(db::AppDatabase* database) {
    void (*reset)(db::AppDatabase&) = network::AdminHandler::resetAll;
    co_await database->run(reset);
}

// One forced pass for the first backup; a pass the worker refuses (another runs) just ends.
QCoro::Task<> forcedPass(cloudsync::CloudSyncWorker* worker, std::shared_ptr<bool> alive) {
    if (worker && *alive)
        co_await worker->runOnce(true);
}

} // namespace

void SyncModule::reportUnbookedCharges() {
    std::shared_ptr<sync::UnbookedCardReporter> reporter = unbookedReporter_;
    sync::triggerUnbookedCardReport([reporter] { return reporter; });
}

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
    if (push::PushService* push = pushService_)
        c.override(providers::registerPushNow, std::function<QCoro::Task<>()>([push] { return push->registerNow(); }));
    c.override(providers::rosterServiceObject, rosterService_);
    c.override(providers::cloudSyncRunOnce, std::function<void()>([this] { syncNow(); }));
    c.override(providers::cloudSyncIsRunning, std::function<bool()>([worker] { return worker->isRunning(); }));
    c.override(providers::cloudSyncPendingRows,
               std::function<std::int64_t()>([status] { return status->state().pendingCount; }));
    FirstBackupPasses passes;
    const std::shared_ptr<bool> alive = alive_;
    passes.runForcedPass = [worker, alive] { return forcedPass(worker, alive); };
    db::AppDatabase* database = c.read(providers::database);
    passes.backlog = [database] { return outboxBacklog(database); };
    passes.status = [status] {
        const cloudsync::CloudSyncStatusState& s = status->state();
        return CloudSyncProgress{s.pendingCount, s.offline, s.unauthorized, s.pendingActivation, s.deviceConflict};
    };
    c.override(providers::firstBackupPasses, passes);
    LocalDataTools tools;
    tools.resetLocalStore = [database] { return resetOwnStore(database); };
    cloudsync::CloudSyncScheduler* scheduler = scheduler_;
    tools.suspendCloudSync = [scheduler](bool suspended) {
        if (scheduler)
            scheduler->setPaused(suspended);
    };
    c.override(providers::localDataTools, tools);
    CloudRestorePorts restorePorts;
    restorePorts.markPartialCopy = [database](std::string storeId) {
        return database->run([storeId](db::AppDatabase& d) { cloudsync::markRestorePartialCopy(d, storeId); });
    };
    restorePorts.boundStoreId = [database] {
        return database->run([](db::AppDatabase& d) { return network::CloudSyncConfig(d, std::string()).storeIdNow(); });
    };
    const std::shared_ptr<obs::ObsLogger> restoreLogger = c.readOr(providers::obsLogger, std::shared_ptr<obs::ObsLogger>());
    restorePorts.applyRestore = [database, logger = restoreLogger](std::string storeId,
                                                                   cloudsync::RestorePageFetch pages) {
        return applySignInRestore(database, logger, std::move(storeId), std::move(pages));
    };
    restorePorts.suspendCloudSync = tools.suspendCloudSync;
    restorePorts.setRestoreInProgress = [flag = restoreInProgress_](bool running) { flag->set(running); };
    c.override(providers::cloudRestorePorts, restorePorts);
    c.override(providers::cloudTickSteps, tick_);
    c.override(providers::restoreInProgress, restoreInProgress_);
    c.override(providers::pendingImportJobs, pendingImports_);
    c.override(providers::cloudRestoreService, restore_);
    c.override(providers::cloudSyncLeaseLost, leaseLost_);
    c.override(providers::unbookedCardReporter, unbookedReporter_);
    c.override(providers::pendingSaleStore, pendingSales_);
    const std::weak_ptr<sync::SyncBufferService> buffer = buffer_;
    const std::shared_ptr<sync::UnbookedCardReporter> reporter = unbookedReporter_;
    const std::shared_ptr<sync::UnrecordedCardOpsChanges> changes = unrecordedChanges_;
    c.override(providers::syncBufferService, buffer_);
    c.override(providers::unrecordedCardOpsChanges, unrecordedChanges_);
    c.override(providers::recordRefusedCardWrite,
               std::function<void(sync::RefusedCardWriteRecord)>([buffer, reporter, changes](sync::RefusedCardWriteRecord r) {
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
                                                   return locators ? locators() : nullptr;
                                               }));
}

void SyncModule::stop() {
    *alive_ = false;
    if (scheduler_)
        scheduler_->stop();
    stopCloudDevices();
    if (rosterRefresher_)
        rosterRefresher_->stop();
    if (presencePinger_)
        presencePinger_->stop();
    if (buffer_)
        buffer_->stop();
}

} // namespace glimmerpad::boot
