/*
 * Builds a LocalServer over one store database and takes it down in a fixed order. One constructor
 * borrows an identity from the caller; the other loads or creates one under the data directory and
 * points identity_ at its own members. Both end in build, which carries the options into
 * ServerDeps and creates the server with a QObject placed on the store thread.
 */
#include "core/network/server/api_server.h"

#include "core/database/app_database.h"
#include "core/device/device_role.h"
#include "core/storage/app_paths.h"

#include <QDir>
#include <stdexcept>
#include <QThread>

namespace glimmerpad::network {

ApiServerHost::ApiServerHost(db::AppDatabase& database, ServerIdentity identity, const ApiServerOptions& options)
    : database_(database), identity_(std::move(identity)) {
    // Checked before build, because the accessors dereference these pointers without a test of
    // their own.
    if (!identity_.keypair || !identity_.roster || !identity_.lanAuth || !identity_.actionTokens)
        throw std::logic_error("a server needs its key pair, roster, LAN service and action tokens");
    build(options);
}

ApiServerHost::ApiServerHost(db::AppDatabase& database, const ApiServerOptions& options) : database_(database) {
    storage::makePrivateDirectory(options.dataDirectory);
    prefs_ = std::make_unique<device::FileDevicePreferences>(QDir(options.dataDirectory).filePath("device_prefs.ini"));
    secrets_ = storage::openDefaultSecureStore(options.dataDirectory);
    keypair_ = std::make_unique<DeviceKeypair>(*secrets_);
    keypair_->loadOrCreate();
    // The certificate has to exist before LanAuthService is made, which is given its fingerprint.
    identity_.cert = DeviceCertService(*secrets_).ensureCert();
    identity_.deviceId = device::loadOrCreateDeviceId(*prefs_);
    roster_ = std::make_unique<RosterStore>(*prefs_);
    lanAuth_ = std::make_unique<LanAuthService>(*keypair_, *roster_, identity_.cert.fingerprint);
    actionTokens_ = std::make_unique<ActionTokenService>();
    // identity_ only borrows: the unique_ptr members own these objects, and the destructor drops
    // the server before they go.
    identity_.keypair = keypair_.get();
    identity_.roster = roster_.get();
    identity_.lanAuth = lanAuth_.get();
    identity_.actionTokens = actionTokens_.get();
    build(options);
}

void ApiServerHost::build(const ApiServerOptions& options) {
    // The pipeline's stages and handlers touch the one connection: they run on its thread.
    storeContext_ = new QObject;
    // moveToThread has to be called from the thread the object lives on, here the constructing
    // one. With no store thread, or when already on it, the object stays where it was made.
    if (QThread* thread = database_.storeThread(); thread && thread != QThread::currentThread())
        storeContext_->moveToThread(thread);

    configuredPort_ = options.settings.port;
    ServerDeps deps;
    deps.database = &database_;
    deps.actionTokens = identity_.actionTokens;
    deps.lanAuth = identity_.lanAuth;
    deps.roster = identity_.roster;
    deps.deviceId = identity_.deviceId;
    deps.cert = identity_.cert;
    deps.syncNow = options.syncNow;
    deps.ownerCloudCheck = options.ownerCloudCheck ? options.ownerCloudCheck : cloudOwnerCheckFromStore(database_);
    deps.pinAttempts = &pinAttempts_;
    deps.cloudBridges = options.cloudBridges;
    deps.obsIntake = options.obsIntake;
    deps.seedDemoData = options.seedDemoData;
    deps.bookingOutboxPull = options.bookingOutboxPull;
    deps.onRejectBooking = options.onRejectBooking;
    deps.onCustomerRequestAnswered = options.onCustomerRequestAnswered;
    deps.refreshCustomerRequests = options.refreshCustomerRequests;
    deps.egiftService = options.egiftService;
    deps.egiftCloud = options.egiftCloud;
    deps.bookingDeposits = options.bookingDeposits;
    deps.port = options.settings.port;
    deps.obsLogger = options.obsLogger;
    server_ = std::make_unique<LocalServer>(std::move(deps), options.settings, storeContext_, options.extraRoutes);
}

std::uint16_t ApiServerHost::apiPort() const {
    // Port 0 asks the system for any free port, so the real number comes from the bound listener,
    // and until there is one this returns 0. A configured 8080 is returned as it stands, bound or
    // not.
    if (configuredPort_ == 0)
        if (auto bound = server_->boundPort())
            return *bound;
    return configuredPort_;
}

ApiServerHost::~ApiServerHost() {
    // The server was given storeContext_ as a raw pointer, so it goes first.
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
    // If start throws, host is destroyed on the way out and the caller gets no stopped server
    // back.
    host->server().start();
    return host;
}

} // namespace glimmerpad::network
