#include "core/network/providers/api_client_provider.h"

namespace glimmerpad::network {

ClientBundleProvider::~ClientBundleProvider() {
    if (current_)
        current_->close();
}

const ApiClientBundle& ClientBundleProvider::bundle() {
    if (!current_) {
        current_ = build_();
        ++builds_;
    }
    return *current_;
}

void ClientBundleProvider::invalidate() {
    // Taken out first: a listener or a cancelled request may ask for the client again.
    std::optional<ApiClientBundle> old = std::exchange(current_, std::nullopt);
    if (old)
        old->close();
    invalidated_.notify();
}

ApiClientProvider::ApiClientProvider(ApiClientProviderWiring wiring)
    : ClientBundleProvider([this] { return buildNow(); }), w_(std::move(wiring)),
      self_(std::make_shared<ApiClientProvider*>(this)) {
    if (w_.roles)
        roleWatch_ = w_.roles->onChanged([this](device::DeviceRole) { invalidate(); });
    if (w_.primaryAddress)
        addressWatch_ = w_.primaryAddress->onChanged([this] { invalidate(); });
}

void ApiClientProvider::setSandboxPort(std::optional<std::uint16_t> port) {
    if (port == sandboxPort_)
        return;
    sandboxPort_ = port;
    invalidate();
}

void ApiClientProvider::rewire(const std::function<void(ApiClientInputs&)>& change) {
    change(w_.inputs);
    invalidate();
}

ApiClientBundle ApiClientProvider::buildNow() {
    ApiClientInputs in = w_.inputs;
    in.role = w_.roles ? w_.roles->role() : device::DeviceRole::primary;
    in.primaryAddress = w_.primaryAddress ? w_.primaryAddress->address() : std::nullopt;
    in.sandboxPort = sandboxPort_;
    in.observability = w_.observability ? w_.observability() : nullptr;
    // After a successful pin re-bootstrap; the request that asked may outlive this provider.
    std::weak_ptr<ApiClientProvider*> weak = self_;
    in.rebuild = [weak] {
        if (auto self = weak.lock())
            (*self)->invalidate();
    };
    return buildApiClient(in);
}

ObsLanDioProvider::ObsLanDioProvider(ApiClientInputs inputs, device::DeviceRoleNotifier& roles,
                                     device::PrimaryAddressProvider& primaryAddress)
    : ClientBundleProvider([inputs, &roles, &primaryAddress]() mutable {
          inputs.role = roles.role();
          inputs.primaryAddress = primaryAddress.address();
          return buildObservabilityRelayClient(inputs);
      }) {
    roleWatch_ = roles.onChanged([this](device::DeviceRole) { invalidate(); });
    addressWatch_ = primaryAddress.onChanged([this] { invalidate(); });
}

NetworkProviders::NetworkProviders(Wiring w) : ownFingerprint_(std::move(w.ownCertFingerprint)) {
    lanProbe_ = w.lanProbeClient ? w.lanProbeClient() : makeLanProbeClient();
    ApiClientInputs in = std::move(w.inputs);
    in.registry = registry_.get();
    in.epochs = epochs_.get();
    in.ownCertFingerprint = ownFingerprint_;

    ApiClientProviderWiring api;
    api.inputs = in;
    api.roles = w.roles;
    api.primaryAddress = w.primaryAddress;
    api.observability = std::move(w.observability);
    apiClient_ = std::make_unique<ApiClientProvider>(std::move(api));
    obsLanDio_ = std::make_unique<ObsLanDioProvider>(in, *w.roles, *w.primaryAddress);
}

namespace {

// What a client of the device's own server takes from the server it serves with.
void takeServingInputs(ApiClientInputs& in, ApiServerHost& host) {
    in.deviceId = host.deviceId();
    in.roster = &host.roster();
    in.keypair = &host.keypair();
    LanAuthService* lan = &host.lanAuth();
    in.localMint = [lan](const std::string& deviceId) { return lan->mintSession(deviceId).token; };
    in.database = &host.database();
    in.apiPort = host.apiPort();
    in.loopbackPort = host.server().boundPort();
}

} // namespace

void NetworkProviders::followServingHost(ApiServerHost& host) {
    ownFingerprint_ = host.cert().fingerprint;
    const std::optional<std::string> fingerprint = ownFingerprint_;
    apiClient_->rewire([&host, fingerprint](ApiClientInputs& in) {
        takeServingInputs(in, host);
        in.ownCertFingerprint = fingerprint;
    });
}

NetworkProviders::Wiring servingDeviceWiring(ApiServerHost& host, device::DeviceRoleNotifier& roles,
                                             device::PrimaryAddressProvider& primaryAddress) {
    NetworkProviders::Wiring w;
    w.roles = &roles;
    w.primaryAddress = &primaryAddress;
    w.ownCertFingerprint = host.cert().fingerprint;
    takeServingInputs(w.inputs, host);
    return w;
}

} // namespace glimmerpad::network
