#include "app/boot/modules/observability_module.h"

#include "core/device/device_role.h"
#include "core/network/lan/roster_store.h"
#include "core/network/providers/api_client_provider.h"
#include "core/network/providers/obs_wiring.h"
#include "core/observability/remote_log_request_store.h"
#include "core/observability/secondary_log_relay.h"
#include "shared/boot/app_context.h"

#include <QDir>

namespace glimmerpad::boot {

void ObservabilityModule::build(const Inputs& in) {
    obs::ObsServicesInputs o;
    o.dataDirectory = in.dataDirectory;
    o.preferences = in.preferences;
    o.deviceId = in.deviceId;
    o.cloud = obs::cloudSettingsFromStore(*in.database, in.secrets);
    device::PrimaryAddressProvider* address = in.primaryAddress;
    o.primaryAddress = [address] { return address->address(); };
    network::RosterStore* roster = in.roster;
    o.primaryFingerprint = [roster] { return roster->primaryCertFingerprint(); };
    o.apiPort = in.apiPort;
    obs_ = objects_.keep(std::make_unique<obs::ObsServices>(std::move(o)));
    // The services' parts, each under its own name.
    for (const std::string& part : obs_->parts())
        objects_.listPart(part);
    // The log files the cloud asked of the store's devices, as the primary keeps them.
    remoteLogs_ = objects_.keep(std::make_unique<obs::RemoteLogRequestStore>(
        *in.preferences, QDir(in.dataDirectory).filePath(QStringLiteral("obs/remote_logs"))));
}

void ObservabilityModule::buildRelay(network::NetworkProviders& providers, device::DeviceRoleNotifier& roles) {
    network::ObsLanDioProvider* relayClient = &providers.obsLanDioProvider();
    obs_->setLanClientSource([relayClient] { return relayClient->client(); });
    relay_ = objects_.keep(std::make_unique<obs::SecondaryLogRelayKeeper>(*obs_, *relayClient, roles));
}

void ObservabilityModule::publish(AppContext& c) {
    c.override(providers::obsLogger, obs_->logger());
    c.override(providers::obsCaptureSwitch, &obs_->captureSwitch());
    c.override(providers::obsPrimaryCapability, &obs_->primaryCapability());
    c.override(providers::obsMetrics, &obs_->metrics());
    c.override(providers::errorEventUploader, &obs_->uploader());
}

void ObservabilityModule::stop() {
    if (relay_ && relay_->relay())
        relay_->relay()->stop();
}

std::shared_ptr<obs::ObsLogger> ObservabilityModule::logger() const {
    return obs_ ? obs_->logger() : nullptr;
}

void ObservabilityModule::reportWarning(std::string type, std::string message, nlohmann::ordered_json context,
                                        std::exception_ptr error) const {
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

std::function<void(obs::ObsEventDraft)> ObservabilityModule::reporter() const {
    std::shared_ptr<obs::ObsLogger> logger = this->logger();
    if (!logger)
        return {};
    return [logger](obs::ObsEventDraft draft) { logger->reportError(std::move(draft)); };
}

} // namespace glimmerpad::boot
