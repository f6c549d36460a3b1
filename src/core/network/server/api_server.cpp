#include "core/network/server/api_server.h"

#include "core/database/app_database.h"
#include "core/device/device_role.h"

#include <QDir>
#include <QThread>

namespace glimmerpad::network {

ApiServerHost::ApiServerHost(db::AppDatabase& database, const ApiServerOptions& options) : database_(database) {
    QDir().mkpath(options.dataDirectory);
    prefs_ = std::make_unique<device::FileDevicePreferences>(QDir(options.dataDirectory).filePath("device_prefs.ini"));
    secrets_ = storage::openDefaultSecureStore(options.dataDirectory);
    keypair_ = std::make_unique<DeviceKeypair>(*secrets_);
    keypair_->loadOrCreate();
    cert_ = DeviceCertService(*secrets_).ensureCert();
    deviceId_ = device::loadOrCreateDeviceId(*prefs_);
    roster_ = std::make_unique<RosterStore>(*prefs_);
    lanAuth_ = std::make_unique<LanAuthService>(*keypair_, *roster_, cert_.fingerprint);

    // The pipeline's stages and handlers touch the one connection: they run on its thread.
    storeContext_ = new QObject;
    if (QThread* thread = database.storeThread(); thread && thread != QThread::currentThread())
        storeContext_->moveToThread(thread);

    configuredPort_ = options.settings.port;
    ServerDeps deps;
    deps.database = &database;
    deps.actionTokens = &actionTokens_;
    deps.lanAuth = lanAuth_.get();
    deps.roster = roster_.get();
    deps.deviceId = deviceId_;
    deps.cert = cert_;
    deps.syncNow = options.syncNow;
    deps.ownerCloudCheck = options.ownerCloudCheck ? options.ownerCloudCheck : cloudOwnerCheckFromStore(database);
    deps.pinAttempts = &pinAttempts_;
    deps.port = options.settings.port;
    deps.obsLogger = options.obsLogger;
    server_ = std::make_unique<LocalServer>(std::move(deps), options.settings, storeContext_, options.extraRoutes);
}

std::uint16_t ApiServerHost::apiPort() const {
    if (configuredPort_ == 0)
        if (auto bound = server_->boundPort())
            return *bound;
    return configuredPort_;
}

ApiServerHost::~ApiServerHost() {
    server_.reset();
    // Deleted on its own thread; when that thread has already ended, here.
    QThread* thread = storeContext_->thread();
    if (thread && thread != QThread::currentThread() && thread->isRunning())
        storeContext_->deleteLater();
    else
        delete storeContext_;
}

std::unique_ptr<ApiServerHost> serveApiOnStart(db::AppDatabase& database, const ApiServerOptions& options) {
    auto host = std::make_unique<ApiServerHost>(database, options);
    host->server().start();
    return host;
}

} // namespace glimmerpad::network
