/*
 * Keeps a secondary in touch with its primary through two timed jobs: one fetches the roster and
 * saves it locally, the other posts a presence ping. Each class is a thin handle on a shared State
 * that its coroutines hold, so a request under way can finish after the handle is destroyed, while
 * timer callbacks hold it weakly. The refresher arms its timer anew after each pass, with a varied
 * wait, and uses a generation number to drop passes from before a stop or restart. The pinger
 * starts one timer for all its pings.
 */
#include "core/sync/roster_workers.h"

#include "core/observability/error_summary.h"

#include <QDebug>

#include <cmath>
#include <cstdlib>
#include <cxxabi.h>
#include <random>
#include <typeinfo>

namespace glimmerpad::sync {

std::chrono::milliseconds jitteredDelay(std::chrono::milliseconds period, double u) {
    return std::chrono::milliseconds(std::llround((0.9 + 0.2 * u) * static_cast<double>(period.count())));
}

namespace {
// The error text is appended as it is, so the message passed in has to end with its own separator.
network::ClientEvent syncFailure(const std::string& message, const std::exception& error) {
    network::ClientEvent event;
    event.type = "sync_failure";
    event.severity = "warning";
    event.message = message + error.what();
    event.context["kind"] = obs::errorTypeName(error);
    return event;
}

// A reply body read as a JSON object; throws when it is not one.
nlohmann::json replyObject(const network::ApiReply& reply) {
    nlohmann::json body = nlohmann::json::parse(reply.body);
    // The body may be JSON text wrapped in a JSON string; then the first parse yields only that
    // string, and a second one is needed to reach the object.
    if (body.is_string())
        body = nlohmann::json::parse(body.get<std::string>());
    if (!body.is_object())
        throw std::invalid_argument("roster reply is not a JSON object");
    return body;
}
} // namespace

// ---- roster refresher ----

struct SecondaryRosterRefresher::State {
    LanClientSource client;
    network::RosterStore* roster = nullptr;
    std::function<void(const network::ClientEvent&)> report;
    Options options;
    std::unique_ptr<utils::Timer> timer;
    // Raised by start() and stop(). A pass carries the number it began with and may arm the timer
    // only while the two are equal.
    std::uint64_t generation = 0;
};

namespace {
using RefresherState = SecondaryRosterRefresher::State;

// False has two meanings: the primary has no roster yet, which is not reported, or the request,
// parsing or saving failed, which is.
QCoro::Task<bool> refreshRoster(std::shared_ptr<RefresherState> s) {
    try {
        std::shared_ptr<network::ApiClient> client = s->client();
        const network::ApiReply reply = co_await client->get("/api/lan/roster");
        const nlohmann::json body = replyObject(reply);
        // A primary without a roster of its own answers version 0 and no primary: keep ours.
        if (!body.contains("primary") || body["primary"].is_null())
            co_return false;
        s->roster->save(network::RosterResult::fromJson(body));
        co_return true;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[SecondaryRosterRefresher] refresh failed:" << e.what();
        if (s->report)
            s->report(syncFailure("secondary roster refresh failed: ", e));
    }
    co_return false;
}

void schedule(std::shared_ptr<RefresherState> s, std::uint64_t generation);

QCoro::Task<> scheduledPass(std::shared_ptr<RefresherState> s, std::uint64_t generation) {
    try {
        co_await refreshRoster(s);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[SecondaryRosterRefresher] refreshOnce threw:" << e.what();
        if (s->report)
            s->report(syncFailure("secondary roster refreshOnce threw: ", e));
    }
    // Reached after a failed pass too, so one lost answer does not end the refreshing.
    schedule(s, generation);
}

void schedule(std::shared_ptr<RefresherState> s, std::uint64_t generation) {
    // Example: start() makes the generation 1 and awaits its refresh; a stop() meanwhile makes it
    // 2, and schedule(s, 1) then arms nothing.
    if (s->generation != generation)
        return;
    // State owns the timer and the timer its callback, so a strong pointer here would form a cycle
    // and State would never be freed.
    std::weak_ptr<RefresherState> weak = s;
    // Armed only once a pass has ended, so the wait counts from there and a slow answer cannot
    // make scheduled passes overlap.
    s->timer->start(jitteredDelay(s->options.period, s->options.jitter()), [weak, generation] {
        if (auto state = weak.lock(); state && state->generation == generation)
            scheduledPass(state, generation);
    });
}
} // namespace

SecondaryRosterRefresher::SecondaryRosterRefresher(LanClientSource client, network::RosterStore& roster,
                                                   std::function<void(const network::ClientEvent&)> reportEvent)
    : SecondaryRosterRefresher(std::move(client), roster, std::move(reportEvent), Options{}) {}

SecondaryRosterRefresher::SecondaryRosterRefresher(LanClientSource client, network::RosterStore& roster,
                                                   std::function<void(const network::ClientEvent&)> reportEvent,
                                                   Options options)
    : state_(std::make_shared<State>()) {
    state_->client = std::move(client);
    state_->roster = &roster;
    state_->report = std::move(reportEvent);
    state_->options = std::move(options);
    if (!state_->options.jitter) {
        // Shared because std::function needs a copyable callable; copies of the jitter function
        // then draw from one engine instead of repeating the same numbers.
        auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
        state_->options.jitter = [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
    }
    state_->timer = utils::orEventLoopTimers(state_->options.timers)();
}

// A refresh under way still saves through the plain roster pointer afterwards, so the roster store
// must outlive it, not just this object.
SecondaryRosterRefresher::~SecondaryRosterRefresher() { stop(); }

QCoro::Task<> SecondaryRosterRefresher::start() {
    // The local copy keeps State alive if the refresher is destroyed during the first refresh;
    // after the await only s is used, not this.
    std::shared_ptr<State> s = state_;
    s->timer->stop();
    const std::uint64_t generation = ++s->generation;
    co_await refreshRoster(s);
    schedule(s, generation);
}

void SecondaryRosterRefresher::stop() {
    ++state_->generation;
    state_->timer->stop();
}

// Leaves the timer and the generation alone, so the planned passes go on as before.
QCoro::Task<bool> SecondaryRosterRefresher::refreshOnce() { return refreshRoster(state_); }

bool SecondaryRosterRefresher::scheduled() const { return state_->timer->isActive(); }

// ---- presence pinger ----

struct SecondaryPresencePinger::State {
    LanClientSource client;
    std::chrono::milliseconds period;
    std::unique_ptr<utils::Timer> timer;
};

namespace {
QCoro::Task<bool> sendPresence(std::shared_ptr<SecondaryPresencePinger::State> s) {
    // Stays 0 when no answer came, so a failed request gives false just like any status other than
    // 200.
    int status = 0;
    try {
        std::shared_ptr<network::ApiClient> client = s->client();
        network::ApiRequest request = network::ApiClient::make("POST", "/api/lan/presence", std::nullopt);
        // Liveness only: never held for replay, never a reason to leave the secondary role, and it
        // must not spend a held elevation.
        request.setFlag("noEmergencyBuffer");
        request.setFlag("skipElevationToken");
        const network::ApiReply reply = co_await client->send(request);
        status = reply.status;
    } catch (const std::exception& e) {
        // A failed ping is only logged, by its error type; the next tick is the retry.
        qDebug().noquote() << "[SecondaryPresencePinger] ping failed:" << QString::fromStdString(obs::errorTypeName(e));
    }
    co_return status == 200;
}
} // namespace

SecondaryPresencePinger::SecondaryPresencePinger(LanClientSource client, std::chrono::milliseconds period,
                                                 utils::TimerFactory timers)
    : state_(std::make_shared<State>()) {
    state_->client = std::move(client);
    state_->period = period;
    state_->timer = utils::orEventLoopTimers(std::move(timers))();
}

SecondaryPresencePinger::~SecondaryPresencePinger() { stop(); }

void SecondaryPresencePinger::start() {
    // Makes a second start() replace the running timer's schedule. The first ping then goes out at
    // once instead of a period later.
    stop();
    sendPresence(state_);
    std::weak_ptr<State> weak = state_;
    // Started once for all pings, unlike the refresher's timer: a tick does not wait for the
    // previous ping's answer, so two can be under way together.
    state_->timer->start(state_->period, [weak] {
        if (auto s = weak.lock())
            sendPresence(s);
    }, true);
}

void SecondaryPresencePinger::stop() { state_->timer->stop(); }

QCoro::Task<bool> SecondaryPresencePinger::pingOnce() { return sendPresence(state_); }

bool SecondaryPresencePinger::scheduled() const { return state_->timer->isActive(); }

} // namespace glimmerpad::sync
