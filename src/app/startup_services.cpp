/*
 * Starts the store, the event logger, the local server, the API client, the LAN workers and
 * printing, in that order, because each step uses what earlier ones built. Only a store that
 * cannot be opened ends the start early. A logger, server or client that fails is logged, and
 * later steps test its pointer before using it. Many callbacks read members when they run, not
 * when they are made, so parts that refer to each other can be built one after the other.
 */
#include "startup_services.h"

#include "core/database/app_database.h"
#include "core/database/demo/demo_store.h"
#include "core/device/device_preferences.h"
#include "core/device/device_role.h"
#include "core/network/client/action_token_interceptor.h"
#include "core/network/providers/api_client_provider.h"
#include "core/network/server/api_server.h"
#include "core/network/client/emergency_buffer.h"
#include "core/network/server/local_server.h"
#include "core/network/lan/roster_store.h"
#include "core/network/client/staff_session_port.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_interceptor.h"
#include "core/printing/printer_config.h"
#include "core/printing/receipt_service.h"
#include "core/printing/usb_printer_plugin.h"
#include "core/network/providers/obs_wiring.h"
#include "core/utils/redaction.h"
#include "core/sync/primary_locator_provider.h"
#include "core/sync/roster_workers.h"
#include "core/sync/sync_buffer_wiring.h"
#include "core/sync/unbooked_card_reporter.h"
#include "core/terminal/pending_sale_store.h"
#include "core/storage/secure_credential_store.h"
#include "core/storage/app_paths.h"

#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStartup, "glimmerpad.startup")

namespace glimmerpad {

// Defined here because the header only forward-declares many of the types its smart pointers own,
// and creating or destroying those pointers needs the complete types.
StartupServices::StartupServices() = default;

// Members not reset in the body, such as roster_, keypair_, staff_ and prefs_, are destroyed after
// it, in reverse order of declaration. Providers and workers were given plain pointers or
// references to them, so they must still exist while the body runs.
StartupServices::~StartupServices() {
    // Workers, then clients (their requests in flight end cancelled); the server runs its requests
    // on the store's thread: it stops before the store closes.
    receipts_.reset();
    unbookedReporter_.reset();
    // The buffer is shared, so this gives up only this object's hold on it. The reporter was built
    // on the buffer and is let go first.
    syncBuffer_.reset();
    presencePinger_.reset();
    rosterRefresher_.reset();
    logRelay_.reset();
    providers_.reset();
    // Destroying the context object drops the connection to the application's state changes, so
    // none can reach reviver_ once it is reset.
    lifecycle_.reset();
    reviver_.reset();
    apiServer_.reset();
    obs_.reset();
    database_.reset();
}

// The result covers only the store, the port setting and the server: a failed logger or API client
// still gives true. In the secondary and emergency-buffer roles no server is due, so true means
// that the store opened and the port setting was accepted.
bool StartupServices::start() {
    try {
        database_ = db::openStoreDatabase();
    } catch (const std::exception& e) {
        error_ = QString::fromUtf8(e.what());
        qCCritical(lcStartup) << "[StartupServices] the store database cannot be opened:" << error_;
        return false;
    }
    qCInfo(lcStartup) << "[StartupServices] store database open:" << database_->path();
    // GLIMMERPAD_DEMO_STORE=1 (scripts/run.sh --demo): a new store becomes the demonstration store,
    // ahead of every statement posted after this one.
    db::seedDemoStoreOnStartIfAsked(*database_);

    const QString dataDirectory = storage::appDataDirectory();
    QDir().mkpath(dataDirectory);
    // roles_ and primaryAddress_ are built on this object, so it comes first; the order of
    // declaration also destroys it after them.
    prefs_ = std::make_unique<device::FileDevicePreferences>(QDir(dataDirectory).filePath(QStringLiteral("device_prefs.ini")));
    roles_ = std::make_unique<device::DeviceRoleNotifier>(*prefs_);
    primaryAddress_ = std::make_unique<device::PrimaryAddressProvider>(*prefs_);
    deviceId_ = device::loadOrCreateDeviceId(*prefs_);
    facts_.deviceId = deviceId_;
    facts_.deviceModel = device::detectDeviceModel();
    secrets_ = storage::openDefaultSecureStore(dataDirectory);
    // Read before the logger starts, because its inputs take apiPort_. A bad port does not end the
    // start: the clients go on with the default port and only the server is left out.
    const bool portRead = readApiPort();
    startObservability(dataDirectory);

    bool served = portRead;
    if (portRead && roles_->role() == device::DeviceRole::primary)
        served = startServer(dataDirectory);
    // Comes after the server attempt because it picks its wiring by whether apiServer_ exists. A
    // primary whose server failed is therefore wired like a device that does not serve.
    startClients();
    startLanWorkers();
    startPrinting();
    return served;
}

// Catches its own failures so that the program can run without a logger; obs_ then stays null.
void StartupServices::startObservability(const QString& dataDirectory) {
    try {
        obs::ObsServicesInputs in;
        in.dataDirectory = dataDirectory;
        in.preferences = prefs_.get();
        in.deviceId = deviceId_;
        in.cloud = obs::cloudSettingsFromStore(*database_, secrets_.get());
        device::PrimaryAddressProvider* address = primaryAddress_.get();
        in.primaryAddress = [address] { return address->address(); };
        device::DevicePreferences* prefs = prefs_.get();
        // A temporary store over the preferences is used because neither roster_ nor the server's
        // roster exists yet at this point.
        in.primaryFingerprint = [prefs] { return network::RosterStore(*prefs).primaryCertFingerprint(); };
        in.apiPort = apiPort_;
        obs_ = std::make_unique<obs::ObsServices>(std::move(in));
    } catch (const std::exception& e) {
        qCCritical(lcStartup) << "[StartupServices] observability cannot be set up:" << e.what();
    }
}

// An unset or empty variable keeps the default port and counts as success. On failure apiPort_ is
// left unchanged and the reason goes to error_.
bool StartupServices::readApiPort() {
    const QString port = qEnvironmentVariable("GLIMMERPAD_API_PORT");
    if (port.isEmpty())
        return true;
    bool ok = false;
    const uint value = port.toUInt(&ok);
    // The range is checked before the cast to 16 bits, which would wrap: 70000 would become 70000
    // - 65536 = 4464.
    if (!ok || value > 65535) {
        error_ = QStringLiteral("GLIMMERPAD_API_PORT is not a port number: ") + port;
        qCCritical(lcStartup) << "[StartupServices]" << error_;
        return false;
    }
    apiPort_ = static_cast<std::uint16_t>(value);
    return true;
}

// Needs the open store, and comes after the logger so that the server can be given it. When
// serving fails, apiServer_ and reviver_ stay null.
bool StartupServices::startServer(const QString& dataDirectory) {
    network::ApiServerOptions options;
    options.dataDirectory = dataDirectory;
    if (const QString bind = qEnvironmentVariable("GLIMMERPAD_API_BIND"); !bind.isEmpty())
        options.settings.bindAddress = bind.toStdString();
    options.settings.port = apiPort_;
    if (obs_)
        options.obsLogger = obs_->logger();
    try {
        apiServer_ = network::serveApiOnStart(*database_, options);
    } catch (const std::exception& e) {
        error_ = QString::fromUtf8(e.what());
        qCCritical(lcStartup) << "[StartupServices] the local API cannot be served:" << error_;
        return false;
    }
    // A device that slept may come back with its listening socket gone: back in the foreground,
    // the server is rebuilt when it no longer answers.
    reviver_ = std::make_unique<network::LocalServerReviver>(
        [this] { return apiServer_->server().restartIfUnresponsive(); },
        [] { qCInfo(lcStartup) << "[StartupServices] the local API was restarted"; },
        [this](std::exception_ptr error) {
            // The event's message carries only the error's type name; the exception itself travels
            // in draft.error.
            const std::string kind = obs::errorTypeName(error);
            qCWarning(lcStartup) << "[StartupServices] the local API could not be restarted:" << QString::fromStdString(kind);
            if (!obs_)
                return;
            obs::ObsEventDraft draft;
            draft.type = "error";
            draft.severity = obs::ObsSeverity::warning;
            draft.message = "Local server rebind failed: " + kind;
            draft.context = {{"reason", "local_server_revive_failed"}};
            draft.error = error;
            obs_->logger()->reportError(std::move(draft));
        });
    lifecycle_ = std::make_unique<QObject>();
    // The cast gives null when the application is not a GUI one. The server then still runs, but
    // no state change reaches the reviver.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(app, &QGuiApplication::applicationStateChanged, lifecycle_.get(),
                         [this](Qt::ApplicationState state) { reviver_->didChangeAppLifecycleState(state); });
    qCInfo(lcStartup) << "[StartupServices] serving the local API on" << QString::fromStdString(options.settings.bindAddress)
                      << apiServer_->server().boundPort().value_or(0);
    return true;
}

// The wiring starts either from the running server or from a key pair and roster made here. That
// choice comes first because servingDeviceWiring() replaces w as a whole; the session, safety,
// recovery and event hooks are then added to either one.
void StartupServices::startClients() {
    try {
        network::NetworkProviders::Wiring w;
        if (apiServer_) {
            w = network::servingDeviceWiring(*apiServer_, *roles_, *primaryAddress_);
        } else {
            keypair_ = std::make_unique<network::DeviceKeypair>(*secrets_);
            keypair_->loadOrCreate();
            roster_ = std::make_unique<network::RosterStore>(*prefs_);
            w.roles = roles_.get();
            w.primaryAddress = primaryAddress_.get();
            w.inputs.deviceId = deviceId_;
            w.inputs.apiPort = apiPort_;
            w.inputs.roster = roster_.get();
            w.inputs.keypair = keypair_.get();
            w.inputs.database = database_.get();
        }
        staff_ = std::make_unique<network::SignedOutStaffSession>();
        safety_ = std::make_unique<network::SessionSafety>();
        recovery_ = std::make_unique<network::AuthorizationRecovery>();
        // These are plain pointers: this object owns what they point to and must keep it alive as
        // long as providers_.
        w.inputs.staff = staff_.get();
        w.inputs.safety = safety_.get();
        w.inputs.recovery = recovery_.get();
        if (obs_) {
            std::shared_ptr<obs::ObsLogger> logger = obs_->logger();
            w.inputs.reportEvent = obs::clientEventReporter(logger);
            w.observability = [logger]() -> std::shared_ptr<network::Interceptor> {
                return std::make_shared<obs::ObsInterceptor>(logger,
                                                             std::set<std::string>{"/api/notifications", "/api/lan/presence"});
            };
        }
        // The address is read when the switch happens: it may have changed since the client was built.
        w.inputs.emergencySwitch = [this] {
            const std::string address = primaryAddress_->address().value_or(std::string());
            // Builds the switch and runs it at once, hence the final call. syncBuffer_ is only
            // built later, in startLanWorkers(), so the last callback tests for it when it runs.
            network::makeEmergencySwitch(
                *roles_, address, obs_ ? obs::clientEventReporter(obs_->logger()) : nullptr,
                [this] {
                    if (obs_)
                        obs_->metrics().incEmergencySwitchCount();
                },
                [this](const std::string& primary) {
                    if (syncBuffer_)
                        syncBuffer_->start(primary);
                })();
        };
        providers_ = std::make_unique<network::NetworkProviders>(std::move(w));
        // The relay needs both the logger and the providers, so this is the first place where it
        // can be made.
        if (obs_) {
            network::ObsLanDioProvider* relayClient = &providers_->obsLanDioProvider();
            obs_->setLanClientSource([relayClient] { return relayClient->client(); });
            logRelay_ = std::make_unique<obs::SecondaryLogRelayKeeper>(*obs_, *relayClient, *roles_);
        }
    } catch (const std::exception& e) {
        // Neither error_ nor the result of start() shows this failure. If providers_ was not set
        // yet, startLanWorkers() returns at once and printing gets a source that gives a null
        // client.
        qCCritical(lcStartup) << "[StartupServices] the API client cannot be set up:" << e.what();
    }
}

void StartupServices::startLanWorkers() {
    if (!providers_)
        return;
    // Without a server the roster and key pair are this object's own. They exist by now, because
    // providers_ can only have been built through the branch that makes them.
    network::RosterStore* roster = apiServer_ ? &apiServer_->roster() : roster_.get();
    network::DeviceKeypair* keypair = apiServer_ ? &apiServer_->keypair() : keypair_.get();
    network::ApiClientProvider* api = &providers_->apiClientProvider();
    // Workers get a function instead of a client, so the provider is asked each time and no client
    // is fixed at start.
    auto client = [api] { return api->client(); };
    std::function<void(const network::ClientEvent&)> report;
    if (obs_)
        report = obs::clientEventReporter(obs_->logger());

    rosterRefresher_ = std::make_unique<sync::SecondaryRosterRefresher>(client, *roster, report);
    presencePinger_ = std::make_unique<sync::SecondaryPresencePinger>(client);

    sync::SyncBufferWiring w;
    w.database = database_.get();
    w.clientSource = client;
    w.pingClients = sync::pinnedPingClients([roster] { return roster->primaryCertFingerprint(); }, apiPort_);
    sync::PrimaryLocatorInputs locator;
    locator.ownDeviceId = deviceId_;
    locator.apiPort = apiPort_;
    locator.keypair = keypair;
    locator.roster = roster;
    locator.reportEvent = report;
    // The inputs are copied into the lambda and so outlive this method, but the roster and key
    // pair inside them remain plain pointers.
    w.locator = [locator] { return sync::primaryLocatorProvider(locator); };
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
    w.resetAndWakeUploader = [this] {
        if (obs_)
            obs_->resetAndWakeUploader();
    };
    // Card charges the terminal took but no bill records are handed to the primary once it
    // answers again.
    w.triggerUnbookedCardReport = [this] { sync::triggerUnbookedCardReport([this] { return unbookedReporter_; }); };
    w.reportEvent = report;
    w.maskPath = [](const std::string& path) { return obs::maskSensitivePath(path); };
    syncBuffer_ = sync::syncBufferServiceProvider(std::move(w));
    std::shared_ptr<obs::ObsLogger> logger = obs_ ? obs_->logger() : nullptr;
    pendingSales_ = terminal::pendingSaleStoreProvider(*prefs_, logger);
    // The reporter is built on the buffer, while the buffer's wiring refers back to the reporter.
    // The lambda set above breaks that circle by reading unbookedReporter_ only when it is called.
    unbookedReporter_ = sync::unbookedCardReporterProvider(client, *syncBuffer_, pendingSales_, *database_, logger, {});

    // What each role runs from the start: a primary replays what its own buffer still holds into
    // its own server; a secondary copies the roster and says it is alive; a device left in the
    // emergency-buffer role goes on looking for its primary.
    switch (roles_->role()) {
    case device::DeviceRole::primary:
        syncBuffer_->replayIntoSelf();
        break;
    case device::DeviceRole::secondary:
        rosterRefresher_->start();
        presencePinger_->start();
        break;
    case device::DeviceRole::emergencyBuffer:
        // The buffer is started with an address, so a missing or unusable one starts nothing here.
        if (auto address = primaryAddress_->address(); device::isUsablePrimaryAddress(address))
            syncBuffer_->start(*address);
        break;
    }
    // Whatever an earlier run left unreported goes to the primary now, without holding up the start.
    sync::triggerUnbookedCardReport([this] { return unbookedReporter_; });
}

// Every device prints on its own printer; the receipt bytes come from the primary through the API client.
void StartupServices::startPrinting() {
    // The receipt service takes the printer settings and the USB plugin as plain pointers, so both
    // are built before it and outlive it.
    printerConfig_ = std::make_unique<printing::PrinterConfigProvider>(*prefs_);
    usbPrinters_ = std::make_unique<printing::UnavailableUsbPrinterPlugin>();
    printing::ReceiptServiceProvider::Wiring w;
    w.printerConfig = printerConfig_.get();
    // A failed client setup does not stop printing from being set up: the source below then gives
    // a null client.
    network::ApiClientProvider* api = providers_ ? &providers_->apiClientProvider() : nullptr;
    w.apiClient = [api]() -> std::shared_ptr<network::ApiClient> { return api ? api->client() : nullptr; };
    w.logger = obs_ ? obs_->logger() : nullptr;
    w.usb = usbPrinters_.get();
    receipts_ = std::make_unique<printing::ReceiptServiceProvider>(std::move(w));
}

} // namespace glimmerpad
