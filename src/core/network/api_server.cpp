#include "core/network/api_server.h"

#include "core/device/device_role.h"

#include <QDir>
#include <QUuid>

namespace glimmerpad::network {

ApiServerHost::ApiServerHost(const ApiServerOptions& options) {
    QDir().mkpath(options.dataDirectory);
    prefs_ = std::make_unique<device::FileDevicePreferences>(QDir(options.dataDirectory).filePath("device_prefs.ini"));
    secrets_ = storage::openDefaultSecureStore(options.dataDirectory);
    keypair_ = std::make_unique<DeviceKeypair>(*secrets_);
    keypair_->loadOrCreate();
    cert_ = DeviceCertService(*secrets_).ensureCert();
    deviceId_ = device::loadOrCreateDeviceId(*prefs_);
    roster_ = std::make_unique<RosterStore>(*prefs_);
    lanAuth_ = std::make_unique<LanAuthService>(*keypair_, *roster_, cert_.fingerprint);

    QObject* context = options.storeContext;
    if (!context) {
        ownStoreContext_ = new QObject;
        ownStoreContext_->moveToThread(&ownStoreThread_);
        QObject::connect(&ownStoreThread_, &QThread::finished, ownStoreContext_, &QObject::deleteLater);
        ownStoreThread_.setObjectName(QStringLiteral("store"));
        ownStoreThread_.start();
        context = ownStoreContext_;
    }

    ServerContext sc;
    sc.cert = cert_;
    sc.deviceId = deviceId_;
    sc.lanAuth = lanAuth_.get();
    sc.actionTokens = &actionTokens_;
    sc.roster = roster_.get();
    sc.health = options.health;
    if (!sc.health.mutationEpoch) {
        // Until the store database provides it, one epoch for the life of the process.
        const std::string epoch = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        sc.health.mutationEpoch = [epoch](const std::string&) { return epoch; };
    }
    sc.mounts = options.mounts;
    server_ = std::make_unique<LocalServer>(std::move(sc), options.settings, context);
}

ApiServerHost::~ApiServerHost() {
    server_.reset();
    if (ownStoreThread_.isRunning()) {
        ownStoreThread_.quit();
        ownStoreThread_.wait();
    }
}

std::unique_ptr<ApiServerHost> serveApiOnStart(const ApiServerOptions& options) {
    auto host = std::make_unique<ApiServerHost>(options);
    host->server().start();
    return host;
}

} // namespace glimmerpad::network
