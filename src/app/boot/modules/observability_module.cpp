/*
 * Builds the logging services, then the relay and the command chain in later steps, because these
 * need what other modules publish in between. The order is build, publish, buildRelay and
 * buildCommands: the network module reads the logger and services published here, and buildRelay
 * in turn reads the network clients. What is published early reaches the later parts through the
 * command poll slot and a relay function that looks at relay_ when called. RootObjects keeps most
 * of the objects, and stop halts the poll and the relay without destroying them.
 */
#include "app/boot/modules/observability_module.h"

#include "core/device/device_role.h"
#include "core/network/lan/roster_store.h"
#include "core/network/providers/api_client_provider.h"
#include "core/network/providers/obs_wiring.h"
#include "app/capture/tap_capture.h"
#include "core/observability/capture/screen_names.h"
#include "core/observability/cloud_http_clients.h"
#include "core/observability/remote_log_request_store.h"
#include "core/observability/secondary_log_relay.h"
#include "app/boot/providers.h"
#include "core/cloud/cloud_sync_config.h"
#include "core/network/lan/lan_auth.h"
#include "core/observability/command_executor.h"
#include "core/observability/command_poll.h"
#include "core/observability/log_bundle.h"
#include "core/observability/obs_logger.h"
#include "core/sync/cloud_roster_workers.h"
#include "core/sync/roster_command.h"

#include <QDir>

namespace glimmerpad::boot {

// Comes before every other step, since publish, buildRelay and buildCommands use obs_ without
// checking it.
void ObservabilityModule::build(const AppContext& c, std::uint16_t apiPort) {
    const QString dataDirectory = c.read(providers::dataDirectory);
    device::DevicePreferences* preferences = c.read(providers::sharedPreferences);
    obs::ObsServicesInputs o;
    o.dataDirectory = dataDirectory;
    o.preferences = preferences;
    o.deviceId = c.read(providers::deviceIdSync);
    o.cloud = obs::cloudSettingsFromConfig(c.read(providers::cloudSyncConfig), c.read(providers::secureStore));
    device::PrimaryAddressProvider* address = c.read(providers::primaryDeviceIp);
    // The address and, below, the certificate fingerprint are passed as functions, so a primary
    // that is paired or moved later is seen without rebuilding the services.
    o.primaryAddress = [address] { return address->address(); };
    network::RosterStore* roster = c.read(providers::rosterStore);
    o.primaryFingerprint = [roster] { return roster->primaryCertFingerprint(); };
    o.apiPort = apiPort;
    obs_ = objects_.keep(std::make_unique<obs::ObsServices>(std::move(o)));
    // The services' parts, each under its own name.
    for (const std::string& part : obs_->parts())
        objects_.listPart(part);
    // The log files the cloud asked of the store's devices, as the primary keeps them.
    remoteLogs_ = objects_.keep(std::make_unique<obs::RemoteLogRequestStore>(
        *preferences, QDir(dataDirectory).filePath(QStringLiteral("obs/remote_logs"))));
    // Requests that ended while the program was not running go at launch, with their files.
    try {
        // A failed prune is reported and start-up goes on. The report needs the logger, so this
        // has to stay below the creation of obs_.
        remoteLogs_->pruneExpired();
    } catch (const std::exception& e) {
        obs_->logger()->reportError(
            obs::failureEvent(std::string("remote log prune failed: ") + e.what(), std::current_exception()));
    }
    // What the user taps and types, on the screen the router names, within 8 ms a tap.
    screens_ = objects_.keep(std::make_unique<obs::ObsScreenContext>());
    // The capture takes the screen context by reference, so the context is made first and must
    // outlive it.
    taps_ = objects_.keep(std::make_unique<capture::ObsTapCapture>(obs_->logger(), &obs_->captureSwitch(), *screens_));
    // The one accounts client: sign-in, enrolment, the roster, the heartbeat and the owner's PIN reset.
    accounts_ = obs::loggedAccountsClient(obs_->logger(), c.read(providers::cloudTrust));
}

// Needs the network module to have published its providers. The services get a function that asks
// for the LAN client, not the client itself, so a client replaced after a role change is picked
// up.
void ObservabilityModule::buildRelay(const AppContext& c) {
    network::ObsLanDioProvider* relayClient = &c.read(providers::networkProviders)->obsLanDioProvider();
    obs_->setLanClientSource([relayClient] { return relayClient->client(); });
    // The keeper is built but not started here; that is left to the published startLogRelay
    // function.
    relay_ = objects_.keep(std::make_unique<obs::SecondaryLogRelayKeeper>(*obs_, *relayClient, *c.read(providers::deviceRole)));
}

// Builds from the bottom up: the uploader and the store of executed commands, then the executor
// that uses both, then the poll that feeds the executor.
void ObservabilityModule::buildCommands(const AppContext& c) {
    const std::shared_ptr<obs::ObsLogger> logger = obs_->logger();
    const std::shared_ptr<obs::ObsClient> client = obs_->client();
    // Derived afresh from the same configuration and secrets as in build, because the first copy
    // was moved into the services.
    const obs::ObsCloudSettings cloud =
        obs::cloudSettingsFromConfig(c.read(providers::cloudSyncConfig), c.read(providers::secureStore));
    const std::string deviceId = c.read(providers::deviceIdSync);

    obs::BundleUploader::Inputs b;
    b.ring = logger->ringStore();
    b.client = client;
    b.cloud = cloud;
    b.deviceId = deviceId;
    obs::BundleUploader* uploader = objects_.keep(std::make_unique<obs::BundleUploader>(std::move(b)));
    obs::ExecutedCommandStore* executed =
        objects_.keep(std::make_unique<obs::ExecutedCommandStore>(*c.read(providers::sharedPreferences)));

    network::RosterStore* roster = c.read(providers::rosterStore);
    network::LanAuthService* lan = c.read(providers::lanAuthService);
    sync::RosterService* rosters = c.read(providers::rosterServiceObject);
    obs::CommandExecutor::Inputs e;
    // The closures below hold shared pointers, copies or pointers to kept objects. None may
    // capture a local by reference, since they run long after this method has returned.
    e.acknowledge = [client, cloud, logger](std::string id, std::string status, std::optional<std::string> error) {
        return obs::acknowledgeCommand(client, cloud, logger, std::move(id), std::move(status), std::move(error));
    };
    e.captureSwitch = &obs_->captureSwitch();
    e.executed = executed;
    // The ids are read from the roster at each call, so a device that joins later is included.
    e.secondaryIds = [roster] { return sync::rosterSecondaryIds(*roster); };
    e.levels = logger->logLevelStore();
    e.logger = logger;
    // The same store that build pruned and publish hands out, so the executor and the other users
    // see one set of requests.
    e.remoteLogs = remoteLogs_;
    e.refreshRoster = [rosters, roster, lan, logger] {
        return sync::refreshRosterForCommand([rosters] { return rosters->pull(); }, roster, lan, logger);
    };
    e.deviceId = deviceId;
    e.upload = [uploader](std::string id, std::optional<std::int64_t> fromTs) {
        return uploader->upload(std::move(id), fromTs);
    };
    // Unlike upload, this takes finished bytes and the id of the device they belong to, so it can
    // send a bundle that was not made from this device's ring.
    e.uploadPrebuilt = [uploader](std::string id, std::string device, std::optional<std::int64_t> fromTs,
                                  QByteArray bytes, std::optional<std::int64_t> toTs) {
        return uploader->uploadPrebuilt(std::move(id), std::move(device), fromTs, std::move(bytes), toTs);
    };
    obs::CommandExecutor* executor = objects_.keep(std::make_unique<obs::CommandExecutor>(std::move(e)));

    obs::CommandPoll::Inputs p;
    p.client = client;
    p.cloud = cloud;
    p.executor = executor;
    p.logger = logger;
    // Made as a shared pointer because the slot below needs a weak one.
    const std::shared_ptr<obs::CommandPoll> poll = objects_.keep(std::make_shared<obs::CommandPoll>(std::move(p)));
    // The plain pointer is for stop, which runs while the kept objects still exist.
    poll_ = poll.get();
    // A weak hold: a poll asked for from the store thread may arrive after the objects are gone.
    commandPoll_.fill([weak = std::weak_ptr<obs::CommandPoll>(poll)] {
        // The lock also keeps the poll alive until start returns. If the poll is gone, the request
        // is dropped.
        if (const auto alive = weak.lock())
            alive->start();
    });
}

// Runs before the relay and the poll exist, so neither may be used directly here.
void ObservabilityModule::publish(AppContext& c) {
    c.override(providers::obsLogger, obs_->logger());
    c.override(providers::obsCaptureSwitch, &obs_->captureSwitch());
    c.override(providers::obsScreenContext, screens_);
    c.override(providers::tapCapture, taps_);
    c.override(providers::obsPrimaryCapability, &obs_->primaryCapability());
    c.override(providers::obsMetrics, &obs_->metrics());
    c.override(providers::errorEventUploader, &obs_->uploader());
    c.override(providers::obsServices, obs_);
    c.override(providers::remoteLogRequests, remoteLogs_);
    c.override(providers::accountsClient, accounts_);
    c.override(providers::commandPoll, commandPoll_);
    // The relay is built after the network clients; the sync module starts it once the role is known.
    c.override(providers::startLogRelay, std::function<void()>([this] {
                   // Read when called, not when published: a call before buildRelay does nothing,
                   // a later one finds the relay.
                   if (relay_)
                       relay_->start();
               }));
}

// Each part may be missing: poll_ is null without buildCommands, relay_ is null without
// buildRelay, and the keeper may hold no relay at the moment.
void ObservabilityModule::stop() {
    if (poll_)
        poll_->stop();
    if (relay_ && relay_->relay())
        relay_->relay()->stop();
}

// Null before build, so callers that may run that early have to check.
std::shared_ptr<obs::ObsLogger> ObservabilityModule::logger() const {
    return obs_ ? obs_->logger() : nullptr;
}

} // namespace glimmerpad::boot
