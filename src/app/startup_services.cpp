#include "startup_services.h"

#include "core/database/app_database.h"
#include "core/device/device_preferences.h"
#include "core/device/device_role.h"
#include "core/network/action_token_interceptor.h"
#include "core/network/api_client_provider.h"
#include "core/network/api_server.h"
#include "core/network/emergency_buffer.h"
#include "core/network/local_server.h"
#include "core/storage/secure_credential_store.h"
#include "core/storage/app_paths.h"

#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStartup, "glimmerpad.startup")

namespace glimmerpad {

StartupServices::StartupServices() = default;

StartupServices::~StartupServices() {
    // Clients first (their requests in flight end cancelled); the server runs its requests on the
    // store's thread: it stops before the store closes.
    providers_.reset();
    lifecycle_.reset();
    reviver_.reset();
    apiServer_.reset();
    database_.reset();
}

bool StartupServices::start() {
    try {
        database_ = db::openStoreDatabase();
    } catch (const std::exception& e) {
        error_ = QString::fromUtf8(e.what());
        qCCritical(lcStartup) << "[StartupServices] the store database cannot be opened:" << error_;
        return false;
    }
    qCInfo(lcStartup) << "[StartupServices] store database open:" << database_->path();

    const QString dataDirectory = storage::appDataDirectory();
    QDir().mkpath(dataDirectory);
    prefs_ = std::make_unique<device::FileDevicePreferences>(QDir(dataDirectory).filePath(QStringLiteral("device_prefs.ini")));
    roles_ = std::make_unique<device::DeviceRoleNotifier>(*prefs_);
    primaryAddress_ = std::make_unique<device::PrimaryAddressProvider>(*prefs_);
    facts_.deviceModel = device::detectDeviceModel();

    bool served = true;
    if (roles_->role() == device::DeviceRole::primary)
        served = startServer(dataDirectory);
    startClients(dataDirectory);
    return served;
}

bool StartupServices::startServer(const QString& dataDirectory) {
    network::ApiServerOptions options;
    options.dataDirectory = dataDirectory;
    if (const QString bind = qEnvironmentVariable("GLIMMERPAD_API_BIND"); !bind.isEmpty())
        options.settings.bindAddress = bind.toStdString();
    if (const QString port = qEnvironmentVariable("GLIMMERPAD_API_PORT"); !port.isEmpty()) {
        bool ok = false;
        const uint value = port.toUInt(&ok);
        if (!ok || value > 65535) {
            error_ = QStringLiteral("GLIMMERPAD_API_PORT is not a port number: ") + port;
            qCCritical(lcStartup) << "[StartupServices]" << error_;
            return false;
        }
        options.settings.port = static_cast<std::uint16_t>(value);
    }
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
        [](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                qCWarning(lcStartup) << "[StartupServices] the local API could not be restarted:" << e.what();
            } catch (...) {
                qCWarning(lcStartup) << "[StartupServices] the local API could not be restarted";
            }
        });
    lifecycle_ = std::make_unique<QObject>();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(app, &QGuiApplication::applicationStateChanged, lifecycle_.get(),
                         [this](Qt::ApplicationState state) { reviver_->didChangeAppLifecycleState(state); });
    qCInfo(lcStartup) << "[StartupServices] serving the local API on" << QString::fromStdString(options.settings.bindAddress)
                      << apiServer_->server().boundPort().value_or(0);
    return true;
}

void StartupServices::startClients(const QString& dataDirectory) {
    try {
        network::NetworkProviders::Wiring w;
        if (apiServer_) {
            w = network::servingDeviceWiring(*apiServer_, *roles_, *primaryAddress_);
        } else {
            secrets_ = storage::openDefaultSecureStore(dataDirectory);
            keypair_ = std::make_unique<network::DeviceKeypair>(*secrets_);
            keypair_->loadOrCreate();
            roster_ = std::make_unique<network::RosterStore>(*prefs_);
            w.roles = roles_.get();
            w.primaryAddress = primaryAddress_.get();
            w.inputs.deviceId = device::loadOrCreateDeviceId(*prefs_);
            w.inputs.roster = roster_.get();
            w.inputs.keypair = keypair_.get();
            w.inputs.database = database_.get();
        }
        safety_ = std::make_unique<network::SessionSafety>();
        recovery_ = std::make_unique<network::AuthorizationRecovery>();
        w.inputs.safety = safety_.get();
        w.inputs.recovery = recovery_.get();
        // The address is read when the switch happens: it may have changed since the client was built.
        w.inputs.emergencySwitch = [this] {
            network::makeEmergencySwitch(*roles_, primaryAddress_->address().value_or(std::string()), {}, {}, {})();
        };
        facts_.deviceId = w.inputs.deviceId;
        providers_ = std::make_unique<network::NetworkProviders>(std::move(w));
    } catch (const std::exception& e) {
        qCCritical(lcStartup) << "[StartupServices] the API client cannot be set up:" << e.what();
    }
}

} // namespace glimmerpad
