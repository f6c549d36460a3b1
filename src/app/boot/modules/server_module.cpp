#include "app/boot/modules/server_module.h"

#include "app/boot/providers.h"
#include "features/onboarding/presentation/onboarding_module.h"
#include "app/host_bridge.h"
#include "app/platform/exit_program_service.h"
#include "app/tour/tour_sandbox.h"
#include "core/admin/demo_sales.h"
#include "core/cloud/demo_cloud_link.h"
#include "core/cloud/owner_cloud_check.h"
#include "core/cloud_bridges/cloud_bridge_handlers.h"
#include "core/data/domain_bus.h"
#include "core/device/device_role.h"
#include "core/egift/egift_service.h"
#include "core/database/app_database.h"
#include "core/database/demo/demo_random.h"
#include "core/database/demo/demo_store.h"
#include "core/network/lan/device_identity.h"
#include "core/network/lan/lan_auth.h"
#include "core/network/lan/roster_store.h"
#include "core/network/providers/obs_wiring.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/api_server.h"
#include "core/notifications/notification_service.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_logger.h"
#include "core/observability/remote_log_request_store.h"
#include "core/storage/secure_credential_store.h"
#include "core/utils/detach.h"
#include "shared/boot/poll_imports_now.h"
#include "features/notifications/presentation/notifications_module.h"
#include "shared/ui/exit_program_flow.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>

namespace glimmerpad::boot {

namespace {

// A warning of the server's own upkeep, with its context and the failure.
void reportServerWarning(obs::ObsLogger& logger, std::string message, nlohmann::ordered_json context,
                         std::exception_ptr error) {
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = std::move(message);
    draft.context = std::move(context);
    draft.error = std::move(error);
    logger.reportError(std::move(draft));
}

} // namespace

ServerModule::~ServerModule() {
    QObject::disconnect(lifecycle_);
}

void ServerModule::build(const AppContext& c, const Inputs& in) {
    settings_ = in.settings;
    db::AppDatabase& database = *c.read(providers::database);
    storage::SecureCredentialStore* secrets = c.read(providers::secureStore);
    network::ServerIdentity who;
    who.keypair = c.read(providers::deviceKeypair);
    who.roster = c.read(providers::rosterStore);
    who.lanAuth = c.read(providers::lanAuthService);
    who.actionTokens = c.read(providers::actionTokens);
    who.cert = c.read(providers::deviceCerts)->ensureCert();
    who.deviceId = c.read(providers::deviceIdSync);
    const QString dataDirectory = c.read(providers::dataDirectory);
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    obs::ObsServices* obs = c.read(providers::obsServices);
    network::ApiServerOptions options;
    options.dataDirectory = dataDirectory;
    options.settings = in.settings;
    options.obsLogger = logger;
    options.syncNow = in.syncNow;
    options.bookingOutboxPull = in.bookingOutboxPull;
    options.onRejectBooking = in.onRejectBooking;
    options.bookingDeposits = in.bookingDeposits;
    // The cloud bridges carry the store's credentials to its cloud; the report dashboard's address is
    // a deployment setting, so web reports stay off until it is given.
    const std::shared_ptr<network::CloudSyncConfig> cloudConfig = c.read(providers::cloudSyncConfig);
    options.cloudBridges = network::cloudLinkFromConfig(cloudConfig, secrets);
    if (secrets && network::DemoCloudLinker::isLoopbackHttp(in.cloudAddress))
        demoLink_ = std::make_shared<network::DemoCloudLinker>(
            // Not a coroutine: it hands over the registration task the container's slot makes.
            database, *secrets, who.deviceId, in.cloudAddress,
            [context = &c] { return context->read(providers::registerDemonstrationStore)(); });
    if (const QString dashboard = qEnvironmentVariable("GLIMMERPAD_CLOUD_DASHBOARD"); !dashboard.isEmpty())
        options.cloudBridges->dashboardAddress = dashboard.toStdString();
    // A demonstration store can try its branding images and the menu import without a cloud: the
    // images are kept under the data directory and photos are answered a fixed menu, until the
    // store links a cloud of its own, which then always wins.
    if (qEnvironmentVariable(db::kDemoStoreVariable) == u"1") {
        options.cloudBridges->demoMedia = std::make_shared<network::DemoStoreMediaClient>(
            QDir(dataDirectory).filePath(QStringLiteral("demo_cloud")));
        options.cloudBridges->demoMenuScan = std::make_shared<network::DemoMenuRecognizer>();
    }
    network::ObsIntakeDeps intake;
    intake.queue = logger->queue();
    intake.remoteLogs = c.read(providers::remoteLogRequests);
    intake.poke = [uploader = &obs->uploader()] { uploader->poke(); };
    intake.captureEnabled = [capture = &obs->captureSwitch()] { return capture->enabled(); };
    // The route runs on the store thread; the poll runs on this one.
    intake.afterUpload = [poll = c.read(providers::commandPoll).reader()] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), poll, Qt::QueuedConnection);
    };
    options.obsIntake = std::move(intake);
    options.ownerCloudCheck = network::cloudOwnerCheckFromConfig(cloudConfig, c.read(providers::cloudTrust));
    options.seedDemoData = [firstRun = QDir(dataDirectory).filePath(QStringLiteral("first_run.json"))](db::AppDatabase& store) {
        db::DemoRandom random = db::DemoRandom::unseeded();
        db::seedDemoStore(store, random, QDateTime::currentDateTime(), firstRun, network::seedDemoSalesIfMissing);
    };
    // The e-gift ledger and its cloud client, before the server that routes to them. Card numbers are
    // sealed under a key of this device's secure store, and only the primary sends.
    if (secrets) {
        egiftSeal_ = objects_.keep(std::make_unique<egift::EgiftCardSeal>(*secrets));
        egiftCloud_ = objects_.keep(std::make_unique<egift::EgiftCloudClient>(
            cloudConfig, [secrets] { return secrets->read("device_token"); }, c.read(providers::cloudTrust)));
        egift::EgiftServiceDeps ledger;
        ledger.database = &database;
        ledger.cloud = egiftCloud_;
        ledger.seal = egiftSeal_;
        ledger.logger = logger;
        device::DevicePreferences* preferences = c.read(providers::sharedPreferences);
        ledger.isPrimary = [preferences] { return device::bootRole(*preferences) == device::DeviceRole::primary; };
        ledger.restoreRunning = egiftRestoreRunning_.reader();
        egiftService_ = objects_.keep(std::make_unique<egift::EgiftService>(std::move(ledger)));
        options.egiftService = egiftService_;
        options.egiftCloud = egiftCloud_;
    }
    host_ = objects_.keep(std::make_unique<network::ApiServerHost>(database, std::move(who), options));
    objects_.list(host_->server());
    if (in.afterServer)
        in.afterServer();
    // Bells are raised on the primary's store thread; whoever shows them hears of each committed
    // change on this one.
    bells_ = objects_.keep(notifications::NotificationService(database).changes());
}

void ServerModule::serve() {
    try {
        host_->server().start();
    } catch (const std::exception& e) {
        // The transport's text ends with where in its sources it failed: staff see the cause only.
        QString cause = QString::fromUtf8(e.what());
        if (const int at = cause.indexOf(QStringLiteral(" [")); at > 0)
            cause.truncate(at);
        throw std::runtime_error(QStringLiteral("The local API cannot be served on %1:%2 (%3)")
                                     .arg(QString::fromStdString(settings_.bindAddress))
                                     .arg(settings_.port)
                                     .arg(cause)
                                     .toStdString());
    }
}

void ServerModule::buildExit(const AppContext& c, ExitInputs in) {
    network::ApiServerHost* host = host_;
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    auto stopBackground = std::move(in.stopBackground);
    exit_ = objects_.keep(std::make_unique<platform::ExitProgramService>(
        std::vector<platform::ExitProgramService::Step>{
            {"stop-server",
             [host]() {
                 return [](std::decay_t<decltype(host)> host) -> QCoro::Task<> {
                     host->server().stop();
                     co_return;
                 }(host);
             }},
            {"stop-background",
             [stopBackground]() {
                 return [](std::decay_t<decltype(stopBackground)> stopBackground) -> QCoro::Task<> {
                     co_await stopBackground();
                 }(stopBackground);
             }},
        },
        // The exit's last wait is never resumed once the event loop has ended, so its frame outlives the
        // program's objects: it must not keep the logger (and the logger's threads) alive past them.
        [weakLogger = std::weak_ptr<obs::ObsLogger>(logger)](const std::string& step, std::exception_ptr error) {
            if (const std::shared_ptr<obs::ObsLogger> logger = weakLogger.lock())
                reportServerWarning(*logger,
                                    "exit program: step " + step + " failed (" + obs::errorTypeName(error) + ")",
                                    {{"step", step}}, error);
        },
        [bridge = in.bridge, timers = in.timers, end = in.endProcess]() {
            return platform::exitProgramWithFallback(*bridge, timers, end);
        },
        in.timers));
    // The system's request to stop the program takes the same way out as the exit button.
    if (in.bridge) {
        platform::ExitProgramService* exit = exit_;
        stopRequest_ = QObject::connect(in.bridge, &HostBridge::stopRequested, in.bridge, [exit] {
            utils::detach(exit->exit(), [](std::exception_ptr failure) {
                try {
                    std::rethrow_exception(failure);
                } catch (const std::exception& e) {
                    qWarning("[ServerModule] the exit failed: %s", e.what());
                } catch (...) {
                    qWarning("[ServerModule] the exit failed");
                }
                QCoreApplication::exit(0);
            });
        });
    }
}

void ServerModule::buildReviver(const AppContext& c) {
    network::ApiServerHost* host = host_;
    data::DomainBus* b = c.read(providers::domainBus);
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    reviver_ = objects_.keep(std::make_unique<network::LocalServerReviver>(
        [host] { return host->server().restartIfUnresponsive(); },
        // Every open screen reads again.
        [b] { b->invalidateAllDomains(); },
        [logger](std::exception_ptr error) {
            const std::string kind = obs::errorTypeName(error);
            reportServerWarning(*logger, "Local server rebind failed: " + kind,
                                {{"reason", "local_server_revive_failed"}}, error);
        }));
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        network::LocalServerReviver* reviver = reviver_;
        lifecycle_ = QObject::connect(app, &QGuiApplication::applicationStateChanged, app,
                                      [reviver](Qt::ApplicationState state) { reviver->didChangeAppLifecycleState(state); });
    }
}

void ServerModule::publish(AppContext& c) {
    network::ApiServerHost* host = host_;
    c.override(providers::serverHost, host_);
    c.override(providers::egiftService, egiftService_);
    c.override(providers::egiftRestoreRunning, egiftRestoreRunning_);
    c.override(providers::stopServing, std::function<void()>([host] { host->server().stop(); }));
    c.override(providers::exitProgramService, exit_);
    platform::ExitProgramService* exit = exit_;
    c.override(providers::exitProgram, std::function<void()>([exit] { utils::detach(exit->exit(), {}); }));
    c.override(providers::startServing, std::function<void()>([host] { host->server().start(); }));
    // A guided tour's second server trusts, and is trusted, as this one.
    auto deps = std::make_shared<tour::TourSandboxDeps>();
    deps->lanAuth = &host_->lanAuth();
    deps->keypair = &host_->keypair();
    deps->roster = &host_->roster();
    deps->primaryTokens = &host_->actionTokens();
    deps->cert = host_->cert();
    deps->deviceId = host_->deviceId();
    c.override(providers::tourSandboxDeps, std::shared_ptr<const tour::TourSandboxDeps>(std::move(deps)));
    notifications::BellChanges* bells = bells_;
    c.override(providers::onBellsChanged,
               std::function<void(QObject*, std::function<void()>)>([bells](QObject* receiver, std::function<void()> nudge) {
                   QObject::connect(bells, &notifications::BellChanges::changed, receiver, std::move(nudge));
               }));
}

namespace {

// The start's own import poll ran before the store had a device token: the jobs come with this one.
QCoro::Task<> linkThenPollImports(std::shared_ptr<network::DemoCloudLinker> link, const AppContext* context) {
    const network::DemoCloudLinkOutcome outcome = co_await link->link();
    if (outcome == network::DemoCloudLinkOutcome::linked)
        pollImportsNow(*context);
}

} // namespace

void ServerModule::linkDemonstrationCloud(const AppContext& context) {
    if (!demoLink_)
        return;
    utils::detach(
        linkThenPollImports(demoLink_, &context),
        [](std::exception_ptr) {
            qWarning("[DemoCloud] the demonstration store's link failed; it is tried again at the next start");
        });
}

void ServerModule::stop() {
    if (demoLink_)
        demoLink_->cancel();
    QObject::disconnect(lifecycle_);
    QObject::disconnect(stopRequest_);
    if (host_)
        host_->server().stop();
}

} // namespace glimmerpad::boot
