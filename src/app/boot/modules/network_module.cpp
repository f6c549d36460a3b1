#include "app/boot/modules/network_module.h"

#include "app/boot/modules/device_module.h"
#include "app/boot/modules/identity_module.h"
#include "app/boot/modules/observability_module.h"
#include "app/boot/modules/server_module.h"
#include "app/boot/modules/sign_in_module.h"
#include "core/device/device_role.h"
#include "core/network/client/emergency_buffer.h"
#include "core/network/client/money_failure.h"
#include "core/network/lan/primary_link.h"
#include "core/network/providers/api_client_provider.h"
#include "core/network/providers/obs_wiring.h"
#include "core/observability/obs_interceptor.h"
#include "core/observability/obs_metrics.h"
#include "features/staff/data/staff_session_service.h"
#include "shared/boot/app_context.h"

#include <set>

namespace glimmerpad::boot {

void NetworkModule::build(const Inputs& in, DeviceModule& device, IdentityModule& identity, ObservabilityModule& obs,
                          ServerModule& server, SignInModule& signIn) {
    network::NetworkProviders::Wiring w;
    if (in.role == RoleStart::primary) {
        w = network::servingDeviceWiring(server.host(), device.roles(), device.primaryAddress());
    } else {
        w.roles = &device.roles();
        w.primaryAddress = &device.primaryAddress();
        w.inputs.deviceId = device.deviceId();
        w.inputs.apiPort = in.apiPort;
        w.inputs.roster = &identity.roster();
        w.inputs.keypair = &identity.keypair();
        w.inputs.database = &device.database();
    }
    w.inputs.staff = &signIn.session();
    w.inputs.safety = &signIn.safety();
    w.inputs.recovery = &signIn.recovery();
    std::shared_ptr<obs::ObsLogger> logger = obs.logger();
    w.inputs.reportEvent = obs::clientEventReporter(logger);
    w.observability = [logger]() -> std::shared_ptr<network::Interceptor> {
        return std::make_shared<obs::ObsInterceptor>(logger,
                                                     std::set<std::string>{"/api/notifications", "/api/lan/presence"});
    };
    // The address is read when the switch happens: it may have changed since the client was built.
    device::DeviceRoleNotifier* roles = &device.roles();
    device::PrimaryAddressProvider* address = &device.primaryAddress();
    obs::ObsServices* services = &obs.services();
    auto startBuffer = in.startBuffer;
    w.inputs.emergencySwitch = [roles, address, services, startBuffer] {
        const std::string primary = address->address().value_or(std::string());
        network::makeEmergencySwitch(
            *roles, primary, obs::clientEventReporter(services->logger()), [services] { services->metrics().incEmergencySwitchCount(); },
            [startBuffer](const std::string& at) {
                if (startBuffer)
                    startBuffer(at);
            })();
    };
    providers_ = objects_.keep(std::make_unique<network::NetworkProviders>(std::move(w)));

    // The link to the primary, for the banner of the main scaffold.
    network::PrimaryConnectionMonitor::Options link;
    link.primaryAddress = [address] { return address->address(); };
    link.apiPort = in.apiPort;
    network::NetworkProviders* providers = providers_;
    link.probeClient = [providers] { return providers->lanProbeClient(); };
    linkWatch_ = objects_.keep(
        std::make_unique<network::PrimaryConnectionMonitor>([roles] { return roles->role(); }, std::move(link)));
    network::PrimaryConnectionMonitor* watch = linkWatch_;
    roleWatch_ = device.roles().onChanged([watch](device::DeviceRole) { watch->start(); });
    moneyFailures_ = objects_.keep(std::make_unique<network::MoneyFailureNotifier>([watch] { watch->markUnreachable(); },
                                                                                   obs::clientEventReporter(logger)));
}

std::shared_ptr<network::ApiClient> NetworkModule::client() const {
    return providers_ ? providers_->apiClientProvider().client() : nullptr;
}

void NetworkModule::publish(AppContext& c) {
    c.override(providers::networkProviders, providers_);
    c.override(providers::moneyFailures, moneyFailures_);
    c.override(providers::primaryLink, linkWatch_);
}

void NetworkModule::stop() {
    roleWatch_.reset();
    if (linkWatch_)
        linkWatch_->dispose();
    if (providers_) {
        providers_->apiClientProvider().invalidate();
        providers_->obsLanDioProvider().invalidate();
        if (const auto probe = providers_->lanProbeClient())
            probe->close();
    }
}

} // namespace glimmerpad::boot
