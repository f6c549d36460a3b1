/*
 * Probes the primary on a timer and turns the outcomes into a connected or disconnected link. A
 * tick runs one probe under a time limit, counts failures in a shared state object and passes a
 * changed link to the breadcrumb sink, onChanged and the listeners, in that order. Starting
 * replaces the state object and disposing marks it, so a probe that ends late finds its own old
 * state and leaves the current watch alone.
 */
#include "core/network/lan/primary_link.h"

#include <QCoroFuture>
#include <QPromise>
#include <QTimer>

namespace glimmerpad::network {

const char* primaryLinkName(PrimaryLink link) { return link == PrimaryLink::connected ? "connected" : "disconnected"; }

PrimaryHealth primaryHealthOf(const ApiReply& reply) {
    PrimaryHealth h;
    const auto body = reply.json();
    if (body.is_object() && body.contains("settingsRevision") && body["settingsRevision"].is_string())
        h.settingsRevision = body["settingsRevision"].get<std::string>();
    return h;
}

QCoro::Task<std::optional<PrimaryHealth>> probePrimaryHealth(std::shared_ptr<ApiClient> probeClient,
                                                             std::optional<std::string> primaryAddress,
                                                             std::uint16_t port, std::chrono::milliseconds limit) {
    std::optional<PrimaryHealth> health;
    if (!device::isUsablePrimaryAddress(primaryAddress) || !probeClient)
        co_return health;
    ApiRequest request = ApiClient::make("GET", apiBaseUrl(*primaryAddress, port) + "/health", std::nullopt);
    request.sendTimeout = limit;
    request.receiveTimeout = limit;
    try {
        ApiReply reply = co_await probeClient->send(request);
        health = primaryHealthOf(reply);
    } catch (const std::exception&) {
    }
    co_return health;
}

QCoro::Task<bool> withinLimit(std::function<QCoro::Task<bool>()> probe, std::chrono::milliseconds limit) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    // The timer and the probe both call settle; the first decides and the flag turns the later
    // call into a no-op. Promise and flag are shared because the loser may still call after this
    // coroutine has returned.
    auto settled = std::make_shared<bool>(false);
    auto settle = [promise, settled](bool value) {
        if (*settled)
            return;
        *settled = true;
        promise->addResult(value);
        promise->finish();
    };
    QTimer::singleShot(limit, [settle] { settle(false); });
    // Probe and callback are parameters, not captures: parameters are copied into the coroutine
    // frame, while captures would die with this temporary closure. A timeout does not cancel the
    // probe, it only drops its answer.
    [](std::function<QCoro::Task<bool>()> p, std::function<void(bool)> done) -> QCoro::Task<> {
        bool ok = false;
        try {
            ok = co_await p();
        } catch (...) {
            ok = false;
        }
        done(ok);
    }(std::move(probe), settle);
    QFuture<bool> future = promise->future();
    co_await future;
    const bool ok = future.result();
    co_return ok;
}

PrimaryConnectionMonitor::PrimaryConnectionMonitor(std::function<device::DeviceRole()> role, Options options,
                                                   std::shared_ptr<PrimaryHealthLog> healthLog,
                                                   std::function<void(const nlohmann::json&)> breadcrumb)
    : role_(std::move(role)), options_(std::move(options)), healthLog_(std::move(healthLog)),
      breadcrumb_(std::move(breadcrumb)) {}

PrimaryConnectionMonitor::~PrimaryConnectionMonitor() { dispose(); }

void PrimaryConnectionMonitor::start() {
    // Marks the old state disposed before it is replaced, so a tick still awaiting its probe drops
    // the result.
    dispose();
    const int generation = state_->generation + 1;
    state_ = std::make_shared<State>();
    state_->generation = generation;
    if (role_() == device::DeviceRole::primary)
        return;
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(options_.interval);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { tick(); });
    timer_->start();
}

void PrimaryConnectionMonitor::dispose() {
    state_->disposed = true;
    timer_.reset();
}

QCoro::Task<> PrimaryConnectionMonitor::tick() { return runTick(this, state_); }

QCoro::Task<> PrimaryConnectionMonitor::runTick(PrimaryConnectionMonitor* self, std::shared_ptr<State> state) {
    // Skipping while a probe is in flight keeps the failure count at one probe at a time.
    if (state->disposed || state->inFlight || self->role_() == device::DeviceRole::primary)
        co_return;
    state->inFlight = true;
    const int generation = state->generation;
    // Shared because a probe that outlasts the limit still writes here afterwards. It stays empty
    // with a customProbe, so nothing is logged then.
    auto health = std::make_shared<std::optional<PrimaryHealth>>();
    std::function<QCoro::Task<bool>()> probe = self->options_.customProbe;
    if (!probe) {
        auto address = self->options_.primaryAddress ? self->options_.primaryAddress() : std::nullopt;
        const auto limit = self->options_.probeLimit;
        const std::uint16_t port = self->options_.apiPort;
        std::shared_ptr<ApiClient> client =
            self->options_.probeClient ? self->options_.probeClient() : makeLanProbeClient();
        probe = [client, address, port, limit, health]() {
            return [](std::decay_t<decltype(client)> client, std::decay_t<decltype(address)> address,
                      std::decay_t<decltype(port)> port, std::decay_t<decltype(limit)> limit,
                      std::decay_t<decltype(health)> health) -> QCoro::Task<bool> {
                std::optional<PrimaryHealth> h = co_await probePrimaryHealth(client, address, port, limit);
                *health = h;
                const bool ok = h.has_value();
                co_return ok;
            }(client, address, port, limit, health);
        };
    }
    const bool ok = co_await withinLimit(probe, self->options_.probeLimit);
    // A monitor disposed or rebuilt meanwhile has a new state: drop the result.
    if (state->disposed || state->generation != generation)
        co_return;
    state->inFlight = false;
    if (ok) {
        state->failures = 0;
        self->setLink(PrimaryLink::connected);
        if (*health && self->healthLog_)
            self->healthLog_->record(**health);
    } else {
        // With the default 10 s interval, 3 s limit and a silent primary, the tick at 10 s gives
        // up at 13 s with one failure and the link unchanged; the tick at 20 s gives up at 23 s
        // with two, and the link goes down.
        ++state->failures;
        if (state->failures >= 2)
            self->setLink(PrimaryLink::disconnected);
    }
}

void PrimaryConnectionMonitor::markUnreachable() {
    if (state_->disposed || role_() == device::DeviceRole::primary)
        return;
    // Starts at the threshold runTick uses, so a further failure keeps the link down and one
    // success resets it.
    state_->failures = 2;
    setLink(PrimaryLink::disconnected);
}

void PrimaryConnectionMonitor::setLink(PrimaryLink link) {
    if (state_->link == link)
        return;
    // Stored before anyone is told, so a listener that calls link() sees the new value.
    state_->link = link;
    if (breadcrumb_)
        breadcrumb_({{"kind", "lan"}, {"event", std::string("primary_link_") + primaryLinkName(link)}});
    if (onChanged)
        onChanged(link);
    linkListeners_.notify(link);
}

} // namespace glimmerpad::network
