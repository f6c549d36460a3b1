#include "app/boot/composition_root.h"
#include "features/staff/presentation/staff_services.h"

#include "app/boot/staff_session_wiring.h"
#include "app/boot/startup_clock.h"

#include "app/host_bridge.h"
#include "app/platform/exit_program_service.h"
#include "app/platform/windows_keyboard_guard.h"
#include "app/router/app_router.h"
#include "app/router/dialog_host.h"
#include "app/router/logout_screen_guard.h"
#include "app/router/onboarding_redirect.h"
#include "app/router/privilege_prompt.h"
#include "app/router/route_elevation_scope.h"
#include "app/router/route_permissions.h"
#include "app/router/staff_session_gate.h"
#include "app/scaffold/main_scaffold_model.h"
#include "core/data/domain_bus.h"
#include "core/database/app_database.h"
#include "core/database/demo/demo_store.h"
#include "core/database/demo/demo_random.h"
#include "core/notifications/notification_service.h"
#include "core/cloud_bridges/cloud_bridge_handlers.h"
#include "core/observability/remote_log_request_store.h"
#include "core/database/upgrade/schema_upgrade.h"
#include "core/device/device_preferences.h"
#include "core/device/device_role.h"
#include "core/network/client/action_token_interceptor.h"
#include "core/network/client/emergency_buffer.h"
#include "core/network/client/money_failure.h"
#include "core/network/client/staff_session_port.h"
#include "core/network/lan/device_identity.h"
#include "core/network/lan/lan_auth.h"
#include "core/network/lan/primary_link.h"
#include "core/network/lan/roster_store.h"
#include "core/database/ops/app_settings_store.h"
#include "core/cloud/accounts_client.h"
#include "core/network/providers/api_client_provider.h"
#include "core/network/providers/obs_wiring.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/api_server.h"
#include "core/cloud/owner_cloud_check.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_interceptor.h"
#include "core/observability/secondary_log_relay.h"
#include "core/printing/printer_config.h"
#include "core/printing/receipt_service.h"
#include "core/printing/usb_printer_plugin.h"
#include "core/storage/app_paths.h"
#include "core/storage/secure_credential_store.h"
#include "core/sync/primary_locator_provider.h"
#include "core/sync/roster_workers.h"
#include "core/sync/sync_buffer_wiring.h"
#include "core/sync/unbooked_card_reporter.h"
#include "core/terminal/pending_sale_store.h"
#include "core/utils/redaction.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/data/owner_pin_reset_service.h"
#include "features/staff/presentation/pin_screen_view_model.h"
#include "features/staff/presentation/privilege_dialog_view_model.h"
#include "features/staff/presentation/staff_session_model.h"
#include "shared/ui/kit_dialogs.h"

#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStartup, "glimmerpad.startup")

namespace glimmerpad::boot {

namespace {

qint64 elapsedMs() {
    return msSinceProgramLoad();
}

} // namespace

RootEnvironment RootEnvironment::fromProcess(HostBridge& bridge) {
    RootEnvironment env;
    env.bridge = &bridge;
    // GLIMMERPAD_DEMO_STORE=1 (scripts/run.sh --demo): a store without staff that has not been
    // onboarded becomes the demonstration store before anything reads it.
    env.database.seedDemonstrationStore = [](db::AppDatabase& database) -> QCoro::Task<> {
        co_await db::seedDemoStoreOnStartIfAsked(database);
    };
    if (const QString bind = qEnvironmentVariable("GLIMMERPAD_API_BIND"); !bind.isEmpty())
        env.server.bindAddress = bind.toStdString();
    if (const QString port = qEnvironmentVariable("GLIMMERPAD_API_PORT"); !port.isEmpty()) {
        bool ok = false;
        const uint value = port.toUInt(&ok);
        if (ok && value <= 65535)
            env.server.port = static_cast<std::uint16_t>(value);
        else
            env.serverSettingsError = QStringLiteral("GLIMMERPAD_API_PORT is not a port number: ") + port;
    }
    return env;
}

CompositionRoot::CompositionRoot(RootEnvironment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)),
      syncNowSlot_("syncNow", [] { return SyncNowOutcome::starting; }),
      lanClientSlot_("lanClient", [] { return std::shared_ptr<network::ApiClient>(); }),
      bellsChangedSlot_("bellsChanged", [] {}) {
    if (!env_.bridge)
        throw std::logic_error("start-up needs the host bridge");
    env_.timers = utils::orEventLoopTimers(std::move(env_.timers));
}

void CompositionRoot::shutdown() {
    if (shutDown_)
        return;
    shutDown_ = true;
    // The staff screens stop reaching this root's client before it goes.
    staff::StaffServices::instance().setClientSource({});
    staff::StaffServices::instance().setScheduleCache(nullptr);
    staff::StaffServices::instance().setDomainBus(nullptr);
    staff::StaffServices::instance().setCashSessionSource({});
    staff::StaffServices::instance().setOwnerPinResetSource({});
    staff::StaffServices::instance().setReporter({});
    staff::StaffServices::instance().setTimers({});
    if (reviver_)
        disconnect(qGuiApp, nullptr, this, nullptr);
    // The screens' companions go first: they read the staff session, which the screens own.
    signOutWatch_.reset();
    logoutGuard_.reset();
    elevationScope_.reset();
    scaffold_.reset();
    router_.reset();
    if (clientStaff_)
        clientStaff_->dispose();
    if (linkWatch_)
        linkWatch_->dispose();
    if (rosterRefresher_)
        rosterRefresher_->stop();
    if (presencePinger_)
        presencePinger_->stop();
    if (logRelay_ && logRelay_->relay())
        logRelay_->relay()->stop();
    if (syncBuffer_)
        syncBuffer_->stop();
    if (providers_) {
        providers_->apiClientProvider().invalidate();
        providers_->obsLanDioProvider().invalidate();
        if (const auto probe = providers_->lanProbeClient())
            probe->close();
    }
    if (serverHost_)
        serverHost_->server().stop();
}

CompositionRoot::~CompositionRoot() {
    *alive_ = false;
    shutdown();
    // The screens first, then the workers and clients (their requests end cancelled); the server
    // runs its requests on the store's thread, so it stops before the store closes.
    signOutWatch_.reset();
    linkRoleWatch_.reset();
    logoutGuard_.reset();
    elevationScope_.reset();
    scaffold_.reset();
    router_.reset();
    dialogs_.reset();
    ownStaff_.reset();
    ownPrompt_.reset();
    staffModel_.reset();
    privilegeDialog_.reset();
    if (clientStaff_)
        clientStaff_->dispose();
    exit_.reset();
    receipts_.reset();
    unbookedReporter_.reset();
    syncBuffer_.reset();
    presencePinger_.reset();
    rosterRefresher_.reset();
    logRelay_.reset();
    moneyFailures_.reset();
    linkWatch_.reset();
    providers_.reset();
    reviver_.reset();
    serverHost_.reset();
    obs_.reset();
    database_.reset();
}

std::shared_ptr<obs::ObsLogger> CompositionRoot::logger() const {
    return obs_ ? obs_->logger() : nullptr;
}

void CompositionRoot::built(const char* name) {
    built_ << QString::fromLatin1(name);
}

void CompositionRoot::mark(const char* step) {
    stepTimes_.emplace_back(QString::fromLatin1(step), elapsedMs() - startedAt_);
}

QCoro::Task<bool> CompositionRoot::start() {
    // The root may go away while start-up waits (the window closed): nothing of it is touched then.
    const std::shared_ptr<bool> alive = alive_;
    startedAt_ = elapsedMs();
    dataDirectory_ = env_.dataDirectory.isEmpty() ? storage::appDataDirectory() : env_.dataDirectory;
    QDir().mkpath(dataDirectory_);

    // The device-local preferences and the role they give.
    prefs_ = env_.preferences ? env_.preferences(dataDirectory_)
                              : std::make_shared<device::FileDevicePreferences>(
                                    QDir(dataDirectory_).filePath(QStringLiteral("device_prefs.ini")));
    built("DevicePreferences");
    roleStart_ = roleStartFor(prefs_->get("device_role"), prefs_->get("primary_device_ip"));
    roles_ = std::make_unique<device::DeviceRoleNotifier>(*prefs_);
    primaryAddress_ = std::make_unique<device::PrimaryAddressProvider>(*prefs_);
    qCInfo(lcStartup).noquote() << "[startup] boot role:" << roleStartName(roleStart_);

    // The store. Nothing else starts without it.
    if (!env_.database.makeDatabase) {
        const QString path = QDir(dataDirectory_).filePath(QString::fromLatin1(db::AppDatabase::kFileName));
        env_.database.makeDatabase = [path] {
            auto store = std::make_unique<db::AppDatabase>(db::AppDatabase::Options{path, true});
            // Files of older releases are brought up to date.
            db::upgrade::installSchemaUpgrade(*store);
            return store;
        };
    }
    BootResult boot = co_await bootDatabase(prefs_, env_.database);
    if (!*alive)
        co_return false;
    if (!boot.ok()) {
        bootError_ = boot.error;
        co_return false;
    }
    database_ = std::move(boot.db);
    deviceId_ = *boot.deviceId;
    deviceModel_ = *boot.deviceModel;
    built("AppDatabase");
    mark("store open");

    // Every app setting once: the onboarding flag and the language.
    const auto rows = co_await database_->run(
        [](db::AppDatabase& d) { return d.select("SELECT key, value FROM app_settings"); });
    if (!*alive)
        co_return false;
    std::optional<std::string> onboarded;
    for (const auto& row : rows) {
        if (row.size() < 2 || !std::holds_alternative<std::string>(row[0]) || !std::holds_alternative<std::string>(row[1]))
            continue;
        const std::string& key = std::get<std::string>(row[0]);
        if (key == "onboarding_complete")
            onboarded = std::get<std::string>(row[1]);
        else if (key == "locale_code")
            localeSetting_ = std::get<std::string>(row[1]);
    }
    onboarding_ = std::make_unique<router::OnboardingState>(router::onboardingCompleteFromSetting(onboarded));
    mark("app settings");

    readServerSettings();
    buildIdentity();
    mark("identity");
    buildObservability();
    mark("observability");
    buildServer();
    mark("server built");

    // A primary serves from here on; a request that needs an object built later gets that
    // object's empty behaviour meanwhile.
    if (roleStart_ == RoleStart::primary) {
        try {
            serverHost_->server().start();
        } catch (const std::exception& e) {
            // The transport's text ends with where in its sources it failed: staff see the cause only.
            QString cause = QString::fromUtf8(e.what());
            if (const int at = cause.indexOf(QStringLiteral(" [")); at > 0)
                cause.truncate(at);
            throw std::runtime_error(QStringLiteral("The local API cannot be served on %1:%2 (%3)")
                                         .arg(QString::fromStdString(env_.server.bindAddress))
                                         .arg(env_.server.port)
                                         .arg(cause)
                                         .toStdString());
        }
        qCInfo(lcStartup).noquote() << "[startup] serving the local API on"
                                    << QString::fromStdString(env_.server.bindAddress)
                                    << serverHost_->server().boundPort().value_or(0);
        mark("server");
    }

    buildContainer();
    mark("container");
    if (providers_) {
        network::ApiClientProvider* apiClient = &providers_->apiClientProvider();
        staff::StaffServices::instance().setClientSource([apiClient] { return apiClient->client(); });
        staff::StaffScheduleCache::Deps cacheDeps;
        cacheDeps.client = [apiClient] { return apiClient->client(); };
        cacheDeps.bus = domainBus_.get();
        scheduleCache_ = std::make_unique<staff::StaffScheduleCache>(std::move(cacheDeps));
        staff::StaffServices::instance().setScheduleCache(scheduleCache_.get());
        context_.override<staff::StaffScheduleCache*>("staffScheduleCache", scheduleCache_.get());
        built("StaffScheduleCache");
    }
    staff::StaffServices::instance().setDomainBus(domainBus_.get());
    // No cash-session service answers yet: the top bar's pill shows that nothing is known.
    staff::StaffServices::instance().setCashSessionSource({});
    // The relay client exists now: a secondary's events reach its primary through it.
    if (providers_ && obs_) {
        network::ObsLanDioProvider* relayClient = &providers_->obsLanDioProvider();
        lanClientSlot_.fill([relayClient] { return relayClient->client(); });
        obs_->setLanClientSource(lanClientSlot_.reader());
        logRelay_ = std::make_unique<obs::SecondaryLogRelayKeeper>(*obs_, *relayClient, *roles_);
        built("SecondaryLogRelay");
    }
    startRole();
    // Whatever an earlier run left unreported goes to the primary now, without holding up start-up.
    sync::triggerUnbookedCardReport([this] { return unbookedReporter_; });
    registerReviver();
    mark("wired");
    co_return true;
}

void CompositionRoot::readServerSettings() {
    if (env_.serverSettingsError)
        throw std::invalid_argument(env_.serverSettingsError->toStdString());
}

void CompositionRoot::buildIdentity() {
    secrets_ = env_.secureStore ? env_.secureStore(dataDirectory_) : storage::openDefaultSecureStore(dataDirectory_);
    built("SecureCredentialStore");
    roster_ = std::make_unique<network::RosterStore>(*prefs_);
    built("RosterStore");
    certs_ = std::make_unique<network::DeviceCertService>(*secrets_);
    const network::DeviceCert cert = certs_->ensureCert();
    built("DeviceCertService");
    keypair_ = std::make_unique<network::DeviceKeypair>(*secrets_);
    keypair_->loadOrCreate();
    built("DeviceKeypair");
    lanAuth_ = std::make_unique<network::LanAuthService>(*keypair_, *roster_, cert.fingerprint);
    built("LanAuthService");
    actionTokens_ = std::make_unique<network::ActionTokenService>();
    built("ActionTokenService");
    built("application data directory");
    certFingerprint_ = cert.fingerprint;
}

void CompositionRoot::buildObservability() {
    obs::ObsServicesInputs in;
    in.dataDirectory = dataDirectory_;
    in.preferences = prefs_.get();
    in.deviceId = deviceId_;
    in.cloud = obs::cloudSettingsFromStore(*database_, secrets_.get());
    device::PrimaryAddressProvider* address = primaryAddress_.get();
    in.primaryAddress = [address] { return address->address(); };
    network::RosterStore* roster = roster_.get();
    in.primaryFingerprint = [roster] { return roster->primaryCertFingerprint(); };
    in.apiPort = env_.server.port;
    obs_ = std::make_unique<obs::ObsServices>(std::move(in));
    // The log files the cloud asked of the store's devices, as the primary keeps them.
    remoteLogs_ = std::make_unique<obs::RemoteLogRequestStore>(*prefs_, QDir(dataDirectory_).filePath(QStringLiteral("obs/remote_logs")));
    for (const char* name : {"ObsLogLevelStore", "ObsCaptureSwitch", "ObsPrimaryCapability", "ObsMetrics", "RingBufferStore",
                             "PendingEventQueue", "ObsSeq", "ObsLogger", "ObsClient", "RemoteLogRequestStore", "CloudEventSink", "PrimaryForwardSink",
                             "RoleAwareSink", "ErrorEventUploader"})
        built(name);
}

void CompositionRoot::buildServer() {
    network::ServerIdentity identity;
    identity.keypair = keypair_.get();
    identity.roster = roster_.get();
    identity.lanAuth = lanAuth_.get();
    identity.actionTokens = actionTokens_.get();
    identity.cert = certs_->ensureCert();
    identity.deviceId = deviceId_;
    network::ApiServerOptions options;
    options.dataDirectory = dataDirectory_;
    options.settings = env_.server;
    options.obsLogger = obs_->logger();
    // Handlers call it on the store thread; the sync worker lives on this one.
    options.syncNow = [this, guard = QPointer<CompositionRoot>(this)] {
        QMetaObject::invokeMethod(
            this,
            [guard] {
                if (guard)
                    guard->syncNow();
            },
            Qt::QueuedConnection);
    };
    // The cloud bridges carry the store's credentials to its cloud; the report dashboard's address is
    // a deployment setting, so web reports stay off until it is given.
    options.cloudBridges = network::cloudLinkFromStore(*database_, secrets_.get());
    if (const QString dashboard = qEnvironmentVariable("GLIMMERPAD_CLOUD_DASHBOARD"); !dashboard.isEmpty())
        options.cloudBridges->dashboardAddress = dashboard.toStdString();
    network::ObsIntakeDeps intake;
    intake.queue = obs_->logger()->queue();
    intake.remoteLogs = remoteLogs_.get();
    intake.poke = [uploader = &obs_->uploader()] { uploader->poke(); };
    intake.captureEnabled = [capture = &obs_->captureSwitch()] { return capture->enabled(); };
    options.obsIntake = std::move(intake);
    options.ownerCloudCheck = network::cloudOwnerCheckFromStore(*database_, env_.cloudTrust);
    for (const char* name : {"ObsHandler", "StoreMediaHandler", "MenuScanHandler", "CloudReportsHandler", "owner cloud check"})
        built(name);
    options.seedDemoData = [firstRun = QDir(dataDirectory_).filePath(QStringLiteral("first_run.json"))](db::AppDatabase& store) {
        db::DemoRandom random = db::DemoRandom::unseeded();
        db::seedDemoStore(store, random, QDateTime::currentDateTime(), firstRun);
    };
    serverHost_ = std::make_unique<network::ApiServerHost>(*database_, std::move(identity), options);
    built("LocalServer");
    // Bells are raised on the primary's store thread; each committed change nudges whoever shows them.
    bellChanges_ = notifications::NotificationService(*database_).changes();
    connect(bellChanges_.get(), &notifications::BellChanges::changed, this, [this] { bellsChangedSlot_(); });
    built("NotificationService");
}

SyncNowOutcome CompositionRoot::syncNow() {
    const SyncNowOutcome outcome = syncNowSlot_();
    if (outcome == SyncNowOutcome::starting)
        qCDebug(lcStartup) << "[startup] sync now: not run, the sync worker does not exist yet";
    return outcome;
}

QCoro::Task<> CompositionRoot::stopPrimaryBackground() {
    // The cloud tick, the push service, the heartbeat and the cloud roster service stop here once
    // they exist; none of them does yet.
    co_return;
}

void CompositionRoot::reportWarning(std::string type, std::string message, nlohmann::ordered_json context,
                                    std::exception_ptr error) {
    if (!obs_)
        return;
    obs::ObsEventDraft draft;
    draft.type = std::move(type);
    draft.severity = obs::ObsSeverity::warning;
    draft.message = std::move(message);
    draft.context = std::move(context);
    draft.error = std::move(error);
    obs_->logger()->reportError(std::move(draft));
}

void CompositionRoot::buildContainer() {
    domainBus_ = std::make_unique<data::DomainBus>();
    built("DomainBus");
    buildClients();
    buildLanWorkers();
    buildPrinting();

    network::ApiServerHost* host = serverHost_.get();
    exit_ = std::make_unique<platform::ExitProgramService>(
        std::vector<platform::ExitProgramService::Step>{
            {"stop-server",
             [host]() -> QCoro::Task<> {
                 host->server().stop();
                 co_return;
             }},
            {"stop-background", [this]() -> QCoro::Task<> { co_await stopPrimaryBackground(); }},
        },
        [this](const std::string& step, std::exception_ptr error) {
            reportWarning("error", "exit program: step " + step + " failed (" + obs::errorTypeName(error) + ")",
                          {{"step", step}}, error);
        },
        [bridge = env_.bridge, timers = env_.timers, end = env_.endProcess]() {
            return platform::exitProgramWithFallback(*bridge, timers, end);
        },
        env_.timers);
    built("ExitProgramService");

    buildScreens();

    // The container, in the order the screens expect its overrides.
    context_.override<device::DevicePreferences*>(providers::sharedPreferences, prefs_.get());
    context_.override<db::AppDatabase*>(providers::database, database_.get());
    context_.override<router::OnboardingState*>(providers::onboardingComplete, onboarding_.get());
    context_.override<std::string>(providers::deviceIdSync, deviceId_);
    context_.override<std::string>(providers::deviceModelSync, deviceModel_);
    context_.override<std::string>(providers::primaryOwnCertFingerprint, certFingerprint_);
    context_.override<network::LanAuthService*>(providers::lanAuthService, lanAuth_.get());
    context_.override<std::shared_ptr<obs::ObsLogger>>(providers::obsLogger, obs_->logger());
    context_.override<obs::ObsCaptureSwitch*>(providers::obsCaptureSwitch, &obs_->captureSwitch());
    context_.override<obs::ObsPrimaryCapability*>(providers::obsPrimaryCapability, &obs_->primaryCapability());
    context_.override<obs::ObsMetrics*>(providers::obsMetrics, &obs_->metrics());
    context_.override<obs::ErrorEventUploader*>(providers::errorEventUploader, &obs_->uploader());
    context_.override<std::function<void()>>(providers::stopServing, [host] { host->server().stop(); });
    context_.override<platform::ExitProgramService*>(providers::exitProgramService, exit_.get());
    context_.override<std::function<void()>>(providers::startServing, [host] { host->server().start(); });
    // The container's own providers.
    context_.override<device::DeviceRoleNotifier*>("deviceRoleProvider", roles_.get());
    context_.override<device::PrimaryAddressProvider*>("primaryDeviceIpProvider", primaryAddress_.get());
    context_.override<data::DomainBus*>("domainBus", domainBus_.get());
    context_.override<network::NetworkProviders*>("networkProviders", providers_.get());
    context_.override<printing::PrinterConfigProvider*>("printerConfigProvider", printerConfig_.get());
    context_.override<printing::ReceiptServiceProvider*>("receiptServiceProvider", receipts_.get());
    context_.override<std::shared_ptr<sync::UnbookedCardReporter>>("unbookedCardReporterProvider", unbookedReporter_);
    context_.override<router::AppRouter*>("appRouterProvider", router_.get());
    context_.override<router::StaffSessionGate*>("staffSessionProvider", staff_);
    context_.override<network::SessionSafety*>("sessionSafetyProvider", safety_.get());
    context_.override<network::AuthorizationRecovery*>("authorizationRecoveryProvider", recovery_.get());
    // The build environment and the version label of the settings screens.
    context_.override<std::string>("appEnvProvider", "uat");
    context_.override<bool>("isProdBuildProvider", false);
    context_.override<std::string>("appVersionLabelProvider",
                                   "v" + QCoreApplication::applicationVersion().toStdString());
}

void CompositionRoot::buildClients() {
    network::NetworkProviders::Wiring w;
    if (roleStart_ == RoleStart::primary) {
        w = network::servingDeviceWiring(*serverHost_, *roles_, *primaryAddress_);
    } else {
        w.roles = roles_.get();
        w.primaryAddress = primaryAddress_.get();
        w.inputs.deviceId = deviceId_;
        w.inputs.apiPort = env_.server.port;
        w.inputs.roster = roster_.get();
        w.inputs.keypair = keypair_.get();
        w.inputs.database = database_.get();
    }
    safety_ = std::make_unique<network::SessionSafety>();
    // The staff session signs in through the device's client, whichever primary it points at.
    staffAuth_ = std::make_shared<staff::StaffAuthRepository>(
        [this]() -> std::shared_ptr<network::ApiClient> { return providers_ ? providers_->apiClientProvider().client() : nullptr; });
    staff::StaffSessionService::Deps sd;
    sd.repository = staffAuth_;
    sd.safety = safety_.get();
    sd.timers = env_.timers;
    {
        std::shared_ptr<obs::ObsLogger> sessionLogger = obs_->logger();
        sd.report = [sessionLogger](obs::ObsEventDraft draft) { sessionLogger->reportError(std::move(draft)); };
        sd.userAction = [sessionLogger](const std::string& action, const std::string& screen, const std::string& value) {
            sessionLogger->breadcrumb("user_action", {{"action", action}, {"screen", screen}, {"value", value}});
        };
    }
    sd.routeScope = [](const QString& path) { return router::routePermissionScope(path); };
    clientStaff_ = std::make_unique<staff::StaffSessionService>(std::move(sd));
    built("StaffSessionService");
    recovery_ = std::make_unique<network::AuthorizationRecovery>();
    w.inputs.staff = clientStaff_.get();
    w.inputs.safety = safety_.get();
    w.inputs.recovery = recovery_.get();
    std::shared_ptr<obs::ObsLogger> logger = obs_->logger();
    w.inputs.reportEvent = obs::clientEventReporter(logger);
    w.observability = [logger]() -> std::shared_ptr<network::Interceptor> {
        return std::make_shared<obs::ObsInterceptor>(logger,
                                                     std::set<std::string>{"/api/notifications", "/api/lan/presence"});
    };
    // The address is read when the switch happens: it may have changed since the client was built.
    w.inputs.emergencySwitch = [this] {
        const std::string address = primaryAddress_->address().value_or(std::string());
        network::makeEmergencySwitch(
            *roles_, address, obs::clientEventReporter(obs_->logger()), [this] { obs_->metrics().incEmergencySwitchCount(); },
            [this](const std::string& primary) {
                if (syncBuffer_)
                    syncBuffer_->start(primary);
            })();
    };
    providers_ = std::make_unique<network::NetworkProviders>(std::move(w));
    built("NetworkProviders");

    // The link to the primary, for the banner of the main scaffold.
    network::PrimaryConnectionMonitor::Options link;
    device::PrimaryAddressProvider* address = primaryAddress_.get();
    link.primaryAddress = [address] { return address->address(); };
    link.apiPort = env_.server.port;
    network::NetworkProviders* providers = providers_.get();
    link.probeClient = [providers] { return providers->lanProbeClient(); };
    device::DeviceRoleNotifier* roles = roles_.get();
    linkWatch_ = std::make_unique<network::PrimaryConnectionMonitor>([roles] { return roles->role(); }, std::move(link));
    linkRoleWatch_ = roles_->onChanged([this](device::DeviceRole) { linkWatch_->start(); });
    built("PrimaryConnectionMonitor");
    network::PrimaryConnectionMonitor* watch = linkWatch_.get();
    moneyFailures_ = std::make_unique<network::MoneyFailureNotifier>([watch] { watch->markUnreachable(); },
                                                                     obs::clientEventReporter(logger));
    built("MoneyFailureNotifier");
}

void CompositionRoot::buildLanWorkers() {
    network::ApiClientProvider* api = &providers_->apiClientProvider();
    auto client = [api] { return api->client(); };
    std::function<void(const network::ClientEvent&)> report = obs::clientEventReporter(obs_->logger());

    rosterRefresher_ = std::make_unique<sync::SecondaryRosterRefresher>(client, *roster_, report);
    built("SecondaryRosterRefresher");
    presencePinger_ = std::make_unique<sync::SecondaryPresencePinger>(client);
    built("SecondaryPresencePinger");

    sync::SyncBufferWiring w;
    w.database = database_.get();
    w.clientSource = client;
    network::RosterStore* roster = roster_.get();
    const std::uint16_t port = env_.server.port;
    w.pingClients = sync::pinnedPingClients([roster] { return roster->primaryCertFingerprint(); }, port);
    sync::PrimaryLocatorInputs locator;
    locator.ownDeviceId = deviceId_;
    locator.apiPort = port;
    locator.keypair = keypair_.get();
    locator.roster = roster;
    locator.reportEvent = report;
    w.locator = [locator] { return sync::primaryLocatorProvider(locator); };
    locatorFactory_ = w.locator;
    w.roles = roles_.get();
    w.storedPrimaryAddress = [this] { return primaryAddress_->address(); };
    w.refreshPrimaryAddress = [this] { primaryAddress_->invalidate(); };
    w.epochs = &providers_->primaryEpochCache();
    w.startRosterRefresher = [this]() -> QCoro::Task<> { co_await rosterRefresher_->start(); };
    w.startPresencePinger = [this] { presencePinger_->start(); };
    w.startLogRelay = [this] {
        if (logRelay_)
            logRelay_->start();
    };
    w.resetAndWakeUploader = [this] { obs_->resetAndWakeUploader(); };
    w.triggerUnbookedCardReport = [this] { sync::triggerUnbookedCardReport([this] { return unbookedReporter_; }); };
    w.reportEvent = report;
    w.maskPath = [](const std::string& path) { return obs::maskSensitivePath(path); };
    syncBuffer_ = sync::syncBufferServiceProvider(std::move(w));
    built("SyncBufferService");
    std::shared_ptr<obs::ObsLogger> logger = obs_->logger();
    pendingSales_ = terminal::pendingSaleStoreProvider(*prefs_, logger);
    built("PendingSaleStore");
    unbookedReporter_ = sync::unbookedCardReporterProvider(client, *syncBuffer_, pendingSales_, *database_, logger, {});
    built("UnbookedCardReporter");
}

// Every device prints on its own printer; the receipt bytes come from the primary through the API client.
void CompositionRoot::buildPrinting() {
    printerConfig_ = std::make_unique<printing::PrinterConfigProvider>(*prefs_);
    usbPrinters_ = std::make_unique<printing::UnavailableUsbPrinterPlugin>();
    printing::ReceiptServiceProvider::Wiring w;
    w.printerConfig = printerConfig_.get();
    network::ApiClientProvider* api = &providers_->apiClientProvider();
    w.apiClient = [api]() -> std::shared_ptr<network::ApiClient> { return api->client(); };
    w.logger = obs_->logger();
    w.usb = usbPrinters_.get();
    receipts_ = std::make_unique<printing::ReceiptServiceProvider>(std::move(w));
    built("ReceiptServiceProvider");
}

void CompositionRoot::buildScreens() {
    privilegeDialog_ = std::make_unique<staff::PrivilegeDialogViewModel>(*clientStaff_, [this] {
        return router_ && !router_->stackLocations().isEmpty() ? router_->stackLocations().back() : QString();
    });
    staffModel_ = std::make_unique<staff::StaffSessionModel>(*clientStaff_, *privilegeDialog_);
    fillPinScreenHooks();
    built("StaffSessionModel");
    if (env_.staffSession) {
        staff_ = env_.staffSession;
    } else {
        ownStaff_ = std::make_unique<StaffSessionGateAdapter>(*clientStaff_);
        staff_ = ownStaff_.get();
    }
    if (env_.privilegePrompt) {
        prompt_ = env_.privilegePrompt;
    } else {
        ownPrompt_ = std::make_unique<DialogPrivilegePrompt>(*privilegeDialog_);
        prompt_ = ownPrompt_.get();
    }
    dialogs_ = std::make_unique<router::DialogHost>();
    router::DialogHost* host = dialogs_.get();
    kitDialogs_ = std::make_unique<KitDialogs>([host] { return qobject_cast<QQuickItem*>(host->overlay()); });
    kitDialogs_->onOpened = [host](QObject* dialog) { host->opened(dialog); };
    kitDialogs_->onClosed = [host](QObject* dialog) { host->closed(dialog); };
    router::RouterInputs in;
    in.session = staff_;
    in.onboarding = onboarding_.get();
    in.prompt = prompt_;
    in.dialogs = dialogs_.get();
    device::DeviceRoleNotifier* roles = roles_.get();
    in.role = [roles] { return roles->role(); };
    device::PrimaryAddressProvider* address = primaryAddress_.get();
    in.primaryAddress = [address] { return address->address(); };
    router_ = std::make_unique<router::AppRouter>(std::move(in));
    built("AppRouter");

    router::StaffSessionGate* staff = staff_;
    elevationScope_ = std::make_unique<router::RouteElevationBinding>(
        *router_, [staff](const QStringList& stack) { return staff->leaveRoutesOutside(stack); });

    std::shared_ptr<obs::ObsLogger> logger = obs_->logger();
    router::LogoutScreenGuard::Actions guard;
    guard.signedIn = [staff] { return staff->signedIn(); };
    guard.pinScreenCount = [] { return router::pinScreenMountCount() + staff::PinScreenViewModel::mountedCount(); };
    guard.report = [logger](const std::string& message, const nlohmann::ordered_json& context) {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::warning;
        draft.message = message;
        draft.context = context;
        logger->reportError(std::move(draft));
    };
    guard.breadcrumb = [logger](const std::string& text) { logger->breadcrumb("obs", {{"note", "signout"}}, text); };
    guard.timers = env_.timers;
    logoutGuard_ = std::make_unique<router::LogoutScreenGuard>(*router_, *dialogs_, std::move(guard));
    built("LogoutScreenGuard");
    wasSignedIn_ = staff_->signedIn();
    signOutWatch_ = staff_->onChanged([this] {
        const bool now = staff_->signedIn();
        if (wasSignedIn_ && !now)
            logoutGuard_->onLoggedOut(staff_->takenOver() ? QStringLiteral("taken over") : QStringLiteral("ended"));
        wasSignedIn_ = now;
    });

    // The session does not lock on idle while someone types.
    safety_->setBusyTest([] { return qGuiApp && platform::WindowsKeyboardGuard::isEditable(qGuiApp->focusObject()); });
    // A request the server refused for a missing permission or a stale sign-in asks for the PIN.
    recovery_->installPrompt([this](bool reauthenticate, std::optional<Permission> permission) {
        return recoveryPrompt(reauthenticate, permission);
    });

    scaffold::MainScaffoldModel::Inputs s;
    s.router = router_.get();
    s.session = staff_;
    s.prompt = prompt_;
    s.timers = env_.timers;
    scaffold_ = std::make_unique<scaffold::MainScaffoldModel>(std::move(s));
    built("MainScaffold");
    scaffold::MainScaffoldModel* scaffold = scaffold_.get();
    linkWatch_->onChanged = [scaffold](network::PrimaryLink link) {
        scaffold->setPrimaryConnected(link == network::PrimaryLink::connected);
    };
    linkWatch_->start();
    moneyFailures_->onChanged = [scaffold](const network::MoneyFailure& failure) { scaffold->showMoneyFailure(failure); };
}

QCoro::Task<std::optional<std::string>> CompositionRoot::recoveryPrompt(bool reauthenticate,
                                                                       std::optional<Permission> permission) {
    const std::shared_ptr<bool> alive = alive_;
    if (!dialogs_->mounted())
        co_return std::nullopt;   // nothing is on screen to ask on
    const bool granted = co_await prompt_->ask(permission.value_or(Permission::editOrderItems), QString(),
                                               reauthenticate ? router::PromptMode::reauthenticate
                                                              : router::PromptMode::elevate);
    if (!*alive || !granted)
        co_return std::nullopt;
    if (reauthenticate) {
        const auto session = clientStaff_->current();
        co_return session ? std::optional<std::string>(session->actionToken) : std::nullopt;
    }
    std::optional<std::string> token = clientStaff_->heldElevationToken();
    clientStaff_->clearHeldElevationToken();
    co_return token;
}

void CompositionRoot::fillPinScreenHooks() {
    staff::PinScreenHooks& h = staffModel_->hooks();
    device::DeviceRoleNotifier* roles = roles_.get();
    device::PrimaryAddressProvider* address = primaryAddress_.get();
    h.isPrimary = [roles] { return roles->role() == device::DeviceRole::primary; };
    h.primaryAddress = [address] { return QString::fromStdString(address->address().value_or(std::string())); };
    h.ownerPinReset = [this]() -> QCoro::Task<std::optional<staff::PinResetGrant>> {
        if (!kitDialogs_)
            co_return std::nullopt;
        const std::shared_ptr<bool> alive = alive_;
        const QVariant answer = co_await kitDialogs_->showAt(
            QUrl(QStringLiteral("qrc:/Glimmerpad/features/staff/presentation/OwnerPinResetDialog.qml")), {});
        const QVariantMap verified = answer.toMap();
        if (!*alive || verified.isEmpty())
            co_return std::nullopt;
        co_return staff::PinResetGrant{verified.value(QStringLiteral("token")).toString(),
                                       verified.value(QStringLiteral("staffId")).toLongLong()};
    };
    h.showResetSuccess = [this]() -> QCoro::Task<> {
        if (!kitDialogs_)
            co_return;
        co_await kitDialogs_->showAt(
            QUrl(QStringLiteral("qrc:/Glimmerpad/features/staff/presentation/OwnerPinResetSuccessDialog.qml")), {});
    };
    h.afterSignIn = [this]() -> QCoro::Task<> {
        const std::shared_ptr<bool> alive = alive_;
        const std::function<QCoro::Task<>()> recovery = pendingSaleRecoveryPrompt_;
        const std::function<QCoro::Task<>()> tour = welcomeTourPrompt_;
        if (recovery)
            co_await recovery();
        if (*alive && tour)
            co_await tour();
    };
    h.resetPin = [this](const staff::PinResetGrant& grant, const QString& pin) -> QCoro::Task<staff::PinResetResult> {
        const staff::PinResetGrant proof = grant;
        if (!providers_ || !providers_->apiClientProvider().client())
            co_return staff::PinResetResult::offline; // no primary to set it on
        const std::shared_ptr<staff::OwnerPinResetService> service = ownerPinResetService();
        const QString newPin = pin;
        switch (co_await service->resetPin(proof.token, newPin, proof.staffId)) {
        case staff::OwnerPinResetOutcome::done:
            co_return staff::PinResetResult::done;
        case staff::OwnerPinResetOutcome::pinInUse:
            co_return staff::PinResetResult::pinInUse;
        case staff::OwnerPinResetOutcome::notAllowed:
            co_return staff::PinResetResult::notAllowed;
        case staff::OwnerPinResetOutcome::offline:
            co_return staff::PinResetResult::offline;
        case staff::OwnerPinResetOutcome::failed:
            break;
        }
        co_return staff::PinResetResult::failed;
    };
    // Without a primary there is nobody to reset the PIN on: the dialog says it cannot go on.
    staff::StaffServices::instance().setOwnerPinResetSource([this]() -> std::shared_ptr<staff::OwnerPinResetPort> {
        if (!providers_ || !providers_->apiClientProvider().client())
            return nullptr;
        return ownerPinResetService();
    });
    // The staff screens file their warnings with this root's event logger and wait on its timers.
    if (obs_)
        staff::StaffServices::instance().setReporter(
            [logger = obs_->logger()](obs::ObsEventDraft draft) { logger->reportError(std::move(draft)); });
    staff::StaffServices::instance().setTimers(env_.timers);
    h.becomeSecondary = [roles, address](const QString& primary) -> QCoro::Task<bool> {
        roles->switchToSecondary(primary.toStdString());
        address->invalidate();
        co_return true;
    };
    h.scanForPrimary = [this]() -> QCoro::Task<std::optional<QString>> {
        const std::shared_ptr<bool> alive = alive_;
        const auto rows = co_await database_->run(
            [](db::AppDatabase& d) { return d.select("SELECT value FROM app_settings WHERE key = 'store_id'"); });
        if (!*alive)
            co_return std::nullopt;
        std::string storeId;
        if (!rows.empty() && !rows.front().empty() && std::holds_alternative<std::string>(rows.front()[0]))
            storeId = std::get<std::string>(rows.front()[0]);
        if (storeId.empty() || !locatorFactory_)
            co_return std::nullopt;
        const std::shared_ptr<network::PrimaryLocator> locator = locatorFactory_();
        if (const auto verified = co_await locator->locate(storeId))
            co_return QString::fromStdString(verified->host);
        if (const auto candidate = co_await locator->scanOnly(storeId))
            co_return QString::fromStdString(candidate->host);
        co_return std::nullopt;
    };
}

void CompositionRoot::onPendingSaleRecoveryPrompt(std::function<QCoro::Task<>()> prompt) {
    if (pendingSaleRecoveryPrompt_)
        throw std::logic_error("maybePromptPendingSaleRecovery is already initialised");
    pendingSaleRecoveryPrompt_ = std::move(prompt);
}

void CompositionRoot::onWelcomeTourPrompt(std::function<QCoro::Task<>()> prompt) {
    if (welcomeTourPrompt_)
        throw std::logic_error("maybePromptWelcomeTour is already initialised");
    welcomeTourPrompt_ = std::move(prompt);
}

std::shared_ptr<staff::OwnerPinResetService> CompositionRoot::ownerPinResetService() {
    if (!accounts_)
        accounts_ = std::make_shared<network::AccountsClient>(env_.cloudTrust);
    // The cloud address is read from the store at each call; the primary's client is the current one.
    db::AppDatabase* database = database_.get();
    auto endpoint = [database]() -> QCoro::Task<std::string> {
        co_return co_await database->run([](db::AppDatabase& d) {
            return db::AppSettingsStore(d).get(db::TextSetting{"cloud_sync_endpoint"}).value_or(std::string());
        });
    };
    std::shared_ptr<network::ApiClient> primary = providers_ ? providers_->apiClientProvider().client() : nullptr;
    staff::ObsReporter report;
    if (obs_)
        report = [logger = obs_->logger()](obs::ObsEventDraft draft) { logger->reportError(std::move(draft)); };
    return std::make_shared<staff::OwnerPinResetService>(accounts_, std::move(endpoint), std::move(primary),
                                                         std::move(report));
}

void CompositionRoot::startRole() {
    switch (roleStart_) {
    case RoleStart::primary:
        // Writes this device buffered while it was not the primary go into its own server.
        syncBuffer_->replayIntoSelf();
        break;
    case RoleStart::secondary:
    case RoleStart::emergencyBuffer: {
        // The roster first, then the presence pings; the screen does not wait for either.
        const std::optional<std::string> address = primaryAddress_->address();
        const bool buffer = roleStart_ == RoleStart::emergencyBuffer && device::isUsablePrimaryAddress(address);
        [](CompositionRoot* self, QPointer<CompositionRoot> guard, bool buffer, std::string address) -> QCoro::Task<> {
            co_await self->rosterRefresher_->start();
            if (!guard)
                co_return;
            self->presencePinger_->start();
            if (buffer)
                self->syncBuffer_->start(address);
        }(this, QPointer<CompositionRoot>(this), buffer, address.value_or(std::string()));
        break;
    }
    case RoleStart::none:
        qCWarning(lcStartup).noquote() << "[startup] unknown device role" << QString::fromStdString(prefs_->get("device_role").value_or(""))
                                       << "; no role work is started";
        break;
    }
}

void CompositionRoot::registerReviver() {
    network::ApiServerHost* host = serverHost_.get();
    data::DomainBus* bus = domainBus_.get();
    reviver_ = std::make_unique<network::LocalServerReviver>(
        [host] { return host->server().restartIfUnresponsive(); },
        // Every open screen reads again.
        [bus] { bus->invalidateAllDomains(); },
        [this](std::exception_ptr error) {
            const std::string kind = obs::errorTypeName(error);
            reportWarning("error", "Local server rebind failed: " + kind, {{"reason", "local_server_revive_failed"}}, error);
        });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { reviver_->didChangeAppLifecycleState(state); });
    built("LocalServerReviver");
}

} // namespace glimmerpad::boot
