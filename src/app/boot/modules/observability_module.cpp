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

#include <QDir>

namespace glimmerpad::boot {

void ObservabilityModule::build(const AppContext& c, std::uint16_t apiPort) {
    const QString dataDirectory = c.read(providers::dataDirectory);
    device::DevicePreferences* preferences = c.read(providers::sharedPreferences);
    obs::ObsServicesInputs o;
    o.dataDirectory = dataDirectory;
    o.preferences = preferences;
    o.deviceId = c.read(providers::deviceIdSync);
    o.cloud = obs::cloudSettingsFromConfig(c.read(providers::cloudSyncConfig), c.read(providers::secureStore));
    device::PrimaryAddressProvider* address = c.read(providers::primaryDeviceIp);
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
    // What the user taps and types, on the screen the router names, within 8 ms a tap.
    screens_ = objects_.keep(std::make_unique<obs::ObsScreenContext>());
    taps_ = objects_.keep(std::make_unique<capture::ObsTapCapture>(obs_->logger(), &obs_->captureSwitch(), *screens_));
    // The one accounts client: sign-in, enrolment, the roster, the heartbeat and the owner's PIN reset.
    accounts_ = obs::loggedAccountsClient(obs_->logger(), c.read(providers::cloudTrust));
}

void ObservabilityModule::buildRelay(const AppContext& c) {
    network::ObsLanDioProvider* relayClient = &c.read(providers::networkProviders)->obsLanDioProvider();
    obs_->setLanClientSource([relayClient] { return relayClient->client(); });
    relay_ = objects_.keep(std::make_unique<obs::SecondaryLogRelayKeeper>(*obs_, *relayClient, *c.read(providers::deviceRole)));
}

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
    // The relay is built after the network clients; the sync module starts it once the role is known.
    c.override(providers::startLogRelay, std::function<void()>([this] {
                   if (relay_)
                       relay_->start();
               }));
}

void ObservabilityModule::stop() {
    if (relay_ && relay_->relay())
        relay_->relay()->stop();
}

std::shared_ptr<obs::ObsLogger> ObservabilityModule::logger() const {
    return obs_ ? obs_->logger() : nullptr;
}

} // namespace glimmerpad::boot
