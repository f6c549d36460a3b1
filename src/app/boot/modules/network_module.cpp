/*
 * Builds the network clients from what earlier modules put in the context, then the link monitor
 * and the money failure notifier. publish hands out the pointers that build stored, so build has
 * to run first. RootObjects keeps the objects, while this module and its closures hold plain
 * pointers to them. A role change reaches the monitor through a subscription and the clients
 * through the published followDeviceRole function.
 */
#include "app/boot/modules/network_module.h"

#include "app/boot/providers.h"
#include "core/device/device_role.h"
#include "core/network/client/emergency_buffer.h"
#include "core/network/client/money_failure.h"
#include "core/network/lan/primary_link.h"
#include "core/network/providers/api_client_provider.h"
#include "core/network/providers/obs_wiring.h"
#include "core/network/lan/device_identity.h"
#include "core/network/lan/roster_store.h"
#include "core/observability/obs_interceptor.h"
#include "core/observability/obs_logger.h"
#include "core/observability/obs_metrics.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/staff_module.h"

#include <set>

namespace glimmerpad::boot {

// Until another module fills the slot, starting the buffer runs this empty function.
NetworkModule::NetworkModule(RootObjects& objects)
    : objects_(objects), startBuffer_("startEmergencyBuffer", [](const std::string&) {}) {}

void NetworkModule::build(const AppContext& c, const Inputs& in) {
    device::DeviceRoleNotifier* roles = c.read(providers::deviceRole);
    device::PrimaryAddressProvider* address = c.read(providers::primaryDeviceIp);
    network::NetworkProviders::Wiring w;
    // A primary is wired from its own server host. The other role gets the address, port, roster
    // and keypair it needs to reach a primary elsewhere.
    if (in.role == RoleStart::primary) {
        w = network::servingDeviceWiring(*c.read(providers::serverHost), *roles, *address);
    } else {
        w.roles = roles;
        w.primaryAddress = address;
        w.inputs.deviceId = c.read(providers::deviceIdSync);
        w.inputs.apiPort = in.apiPort;
        w.inputs.roster = c.read(providers::rosterStore);
        w.inputs.keypair = c.read(providers::deviceKeypair);
        w.inputs.database = c.read(providers::database);
    }
    w.inputs.domains = c.read(providers::domainBus);
    w.inputs.staff = c.read(providers::staffSessionService);
    w.inputs.safety = c.read(providers::sessionSafety);
    w.inputs.recovery = c.read(providers::authorizationRecovery);
    std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    w.inputs.reportEvent = obs::clientEventReporter(logger);
    // Each call makes a new interceptor, all of them over the same logger.
    w.observability = [logger]() -> std::shared_ptr<network::Interceptor> {
        return std::make_shared<obs::ObsInterceptor>(logger,
                                                     std::set<std::string>{"/api/notifications", "/api/lan/presence"});
    };
    // The address is read when the switch happens: it may have changed since the client was built.
    obs::ObsServices* services = c.read(providers::obsServices);
    // The reader is taken instead of the slot's present function, because the slot is filled after
    // this closure is made.
    const auto startBuffer = startBuffer_.reader();
    w.inputs.emergencySwitch = [roles, address, services, startBuffer] {
        const std::string primary = address->address().value_or(std::string());
        // This call returns a function, and the trailing parentheses run it at once. With no known
        // address it still runs, with an empty string.
        network::makeEmergencySwitch(
            *roles, primary, obs::clientEventReporter(services->logger()), [services] { services->metrics().incEmergencySwitchCount(); },
            startBuffer)();
    };
    // The wiring is moved away here, so anything to be added to it must be set above.
    providers_ = objects_.keep(std::make_unique<network::NetworkProviders>(std::move(w)));

    // The link to the primary, for the banner of the main scaffold.
    network::PrimaryConnectionMonitor::Options link;
    link.primaryAddress = [address] { return address->address(); };
    link.apiPort = in.apiPort;
    network::NetworkProviders* providers = providers_;
    link.probeClient = [providers] { return providers->lanProbeClient(); };
    // Every successful probe's health summary is kept and told to its listeners (the store
    // settings freshness compares the announced revision).
    linkWatch_ = objects_.keep(std::make_unique<network::PrimaryConnectionMonitor>(
        [roles] { return roles->role(); }, std::move(link), std::make_shared<network::PrimaryHealthLog>()));
    network::PrimaryConnectionMonitor* watch = linkWatch_;
    // The new role is ignored because the monitor asks for the role through its own function. The
    // subscription lasts as long as roleWatch_ holds it.
    roleWatch_ = roles->onChanged([watch](device::DeviceRole) { watch->start(); });
    // The notifier can mark the link unreachable, which is why the monitor is built before it.
    moneyFailures_ = objects_.keep(std::make_unique<network::MoneyFailureNotifier>([watch] { watch->markUnreachable(); },
                                                                                   obs::clientEventReporter(logger)));
}

// Null before build; afterwards the provider is asked at each call, so the answer can change
// between calls.
std::shared_ptr<network::ApiClient> NetworkModule::client() const {
    return providers_ ? providers_->apiClientProvider().client() : nullptr;
}

void NetworkModule::publish(AppContext& c) {
    c.override(providers::networkProviders, providers_);
    c.override(providers::moneyFailures, moneyFailures_);
    c.override(providers::primaryLink, linkWatch_);
    c.override(providers::startEmergencyBuffer, startBuffer_);
    // One client for the program's whole run: a role switch rewires it in place, so every module
    // that reads it at each call follows.
    network::NetworkProviders* providers = providers_;
    network::ApiServerHost* host = c.read(providers::serverHost);
    c.override(providers::followDeviceRole, std::function<void()>([providers, host] {
        // The port is checked at each call. With a bound port the clients follow the local server;
        // with no host or no bound port the current client is invalidated.
        if (host && host->server().boundPort())
            providers->followServingHost(*host);
        else
            providers->apiClientProvider().invalidate();
    }));
}

// The role subscription goes first, so that a late role change cannot start the monitor again
// after it was disposed. Both null checks let stop run on a module that was not built.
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
