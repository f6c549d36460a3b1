/*
 * Assembles the HTTP clients a device uses to reach the API, either on this machine or at the
 * primary's LAN address. The role and the stored address choose the base URL and the certificate
 * pin; three clients then share one transport, and interceptors are added to the main one in a
 * fixed order. When a pin stops matching, a secondary can fetch the roster again through a probe
 * client and ask for a rebuild. A second builder makes a lighter bundle for relaying observability
 * data.
 */
#include "core/network/providers/api_client_builder.h"

#include "core/data/changed_domains_interceptor.h"
#include "core/network/lan/primary_discovery.h"

#include <QDebug>

namespace glimmerpad::network {

namespace {

Headers defaultHeaders(const std::string& deviceId) {
    Headers h;
    h.set("Content-Type", "application/json");
    h.set("X-Device-Id", deviceId);
    return h;
}

std::shared_ptr<HttpTransport> makeTransport(const ApiClientInputs& in, const std::string& base, PinGetter pin) {
    if (in.transport)
        return in.transport(base, std::move(pin));
    return std::make_shared<QtHttpTransport>(base, std::move(pin));
}

// Kept out of the coroutine below: GCC 12 mishandles temporaries of conditionals inside one.
std::string cachedPrimaryId(const ApiClientInputs& in) {
    const auto roster = in.roster ? in.roster->load() : std::nullopt;
    return roster && roster->primary ? roster->primary->deviceId : std::string();
}

ClientSource probeClientsOf(const ApiClientInputs& in) {
    if (in.probeClients)
        return in.probeClients;
    // Copies the port, so the returned source does not depend on the inputs staying alive.
    return [port = in.apiPort](const std::string& host) { return discoveryProbeClient(host, port); };
}

void reportRebootstrapFailure(const ApiClientInputs& in, const std::string& failure) {
    // Logged in any case; the event is filed only when a sink is set. A bootstrap that merely
    // returns false does not come here.
    qWarning().noquote() << "[apiClient] onTlsPinFailure bootstrap error:" << QString::fromStdString(failure);
    if (!in.reportEvent)
        return;
    ClientEvent event;
    event.type = "emergency_switch";
    event.severity = "error";
    event.message = "TLS pin re-bootstrap from Primary failed: " + failure;
    event.context["kind"] = "exception";
    in.reportEvent(event);
}

// Takes the inputs by value because the coroutine suspends: the copy lives in its frame, whatever
// becomes of the caller's object.
QCoro::Task<bool> rebootstrapPin(ApiClientInputs in) {
    std::optional<std::string> failure;
    bool refreshed = false;
    const std::string primaryId = cachedPrimaryId(in);
    // An empty id also covers a missing roster, so the dereference of in.roster below needs no
    // check of its own.
    if (primaryId.empty() || !in.keypair || !in.primaryAddress)
        co_return false;
    try {
        refreshed = co_await bootstrapRosterFromPrimary(in.deviceId, probeClientsOf(in), *in.keypair, primaryId,
                                                        *in.primaryAddress, *in.roster);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (failure) {
        reportRebootstrapFailure(in, *failure);
        co_return false;
    }
    // buildApiClient fixes the pin when it builds, so a newly saved fingerprint takes effect only
    // in a rebuilt bundle.
    if (refreshed && in.rebuild)
        in.rebuild();
    co_return refreshed;
}

} // namespace

void ApiClientBundle::close() {
    for (const auto& client : {api, handshake, plainRetry})
        if (client)
            client->close();
}

ApiClientBundle buildApiClient(const ApiClientInputs& in) {
    ApiClientBundle b;
    const bool usableAddress = device::isUsablePrimaryAddress(in.primaryAddress);
    b.loopback = in.role == device::DeviceRole::primary || !usableAddress;
    // The sandbox port changes only the URL; loopback, and with it the choice of pin, still
    // follows role and address.
    if (in.sandboxPort)
        b.baseUrl = apiBaseUrl("127.0.0.1", *in.sandboxPort);
    else
        b.baseUrl = b.loopback ? apiBaseUrl("127.0.0.1", in.loopbackPort.value_or(in.apiPort))
                               : apiBaseUrl(*in.primaryAddress, in.apiPort);
    std::optional<std::string> pin =
        b.loopback ? in.ownCertFingerprint : (in.roster ? in.roster->primaryCertFingerprint() : std::nullopt);
    // Without a known fingerprint the transport still gets a pin, the kUnsyncedFingerprint
    // constant, instead of none.
    b.pin = pin.value_or(kUnsyncedFingerprint);

    // One pinned transport shared by the three clients.
    auto transport = makeTransport(in, b.baseUrl, [p = b.pin] { return std::optional<std::string>(p); });
    const Headers defaults = defaultHeaders(in.deviceId);
    b.api = std::make_shared<ApiClient>(transport, defaults);
    b.handshake = std::make_shared<ApiClient>(transport, defaults);
    b.plainRetry = std::make_shared<ApiClient>(transport, defaults);

    std::function<std::string()> localMint;
    // Left empty off loopback, so a session with a remote primary gets no local mint.
    if (b.loopback && in.localMint)
        localMint = [mint = in.localMint, id = in.deviceId] { return mint(id); };
    // Roster and keypair are dereferenced here, so the caller must set both, even though the pin
    // lookup above accepts a missing roster.
    b.lanSessions = std::make_shared<LanSessionService>(b.handshake, *in.roster, *in.keypair, in.deviceId,
                                                        std::move(localMint));

    // First: it sees every refusal before another interceptor resends or settles it.
    if (in.domains) {
        auto domains = std::make_shared<data::ChangedDomainsInterceptor>(in.domains);
        b.api->addInterceptor(domains);
        // The same instance also goes on plainRetry, which gets no other interceptor, so replies
        // to those retries are seen too.
        b.plainRetry->addInterceptor(domains);
    }
    if (in.staff && in.safety && in.recovery)
        b.api->addInterceptor(std::make_shared<ActionTokenInterceptor>(*in.staff, *in.safety, *in.recovery,
                                                                       resendThrough(b.api)));
    b.api->addInterceptor(std::make_shared<LanSessionInterceptor>(b.lanSessions, b.plainRetry, in.safety));
    if (in.observability)
        b.api->addInterceptor(in.observability);

    EmergencyBufferWiring w;
    w.registry = in.registry;
    w.epochCache = in.epochs;
    w.database = in.database;
    if (StaffSessionPort* staff = in.staff)
        w.roleCan = [staff](const Permission& p) { return staff->can(p); };
    w.resend = resendThrough(b.api);
    const bool secondaryWithPrimary = in.role == device::DeviceRole::secondary && usableAddress;
    if (secondaryWithPrimary) {
        w.emergencySwitch = in.emergencySwitch;
        // Captures a copy of the inputs, since the interceptor keeps this callback after the build
        // has returned.
        w.pinRebootstrap = [in]() { return rebootstrapPin(in); };
    }
    b.api->addInterceptor(std::make_shared<EmergencyBufferInterceptor>(std::move(w)));
    return b;
}

ApiClientBundle buildObservabilityRelayClient(const ApiClientInputs& in) {
    ApiClientBundle b;
    const bool usableAddress = device::isUsablePrimaryAddress(in.primaryAddress);
    // The role plays no part here: a primary with a usable stored address relays to that address
    // as well.
    b.loopback = !usableAddress;
    b.baseUrl = usableAddress ? apiBaseUrl(*in.primaryAddress, in.apiPort)
                              : apiBaseUrl("127.0.0.1", in.loopbackPort.value_or(in.apiPort));
    RosterStore* roster = in.roster;
    // Reads the roster at each call, so a newly saved fingerprint is picked up without a rebuild.
    // On loopback it gives no pin.
    PinGetter pin = [roster, usableAddress]() -> std::optional<std::string> {
        if (!usableAddress || !roster)
            return std::nullopt;
        return roster->primaryCertFingerprint();
    };
    auto transport = makeTransport(in, b.baseUrl, pin);
    const Headers defaults = defaultHeaders(in.deviceId);
    b.api = std::make_shared<ApiClient>(transport, defaults, kRelayLimits);
    b.handshake = std::make_shared<ApiClient>(transport, defaults, kRelayLimits);
    b.plainRetry = std::make_shared<ApiClient>(transport, defaults, kRelayLimits);
    b.lanSessions = std::make_shared<LanSessionService>(b.handshake, *in.roster, *in.keypair, in.deviceId);
    // The only interceptor of this bundle, so relayed requests pass neither the emergency buffer
    // nor the observability interceptor.
    b.api->addInterceptor(std::make_shared<LanSessionInterceptor>(b.lanSessions, b.plainRetry));
    return b;
}

} // namespace glimmerpad::network
