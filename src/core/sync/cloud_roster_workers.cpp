/*
 * Runs two repeating cloud jobs: one pulls the device roster into the local roster store, the
 * other sends a heartbeat with optional metrics and live device ids. For both, start() launches
 * one pass at once and arms a timer; when it fires, a pass runs and then arms the next. The
 * coroutines hold the working state by shared_ptr, so a pass waiting on the network can outlive
 * its service object. A generation number in that state, raised by start() and stop(), keeps a
 * pass of an earlier schedule from arming the timer again.
 */
#include "core/sync/cloud_roster_workers.h"

#include "core/observability/error_summary.h"
#include "core/sync/roster_workers.h"
#include "core/utils/detach.h"

#include <QDebug>

#include <random>

namespace glimmerpad::sync {

namespace {

// Prefix and error text are joined as they stand, so a caller's prefix ends with its own
// separator.
network::ClientEvent cloudWorkerFailure(const std::string& message, const std::exception& error) {
    network::ClientEvent event;
    event.type = "sync_failure";
    event.severity = "warning";
    event.message = message + error.what();
    event.context["kind"] = obs::errorTypeName(error);
    return event;
}

// The engine sits behind a shared_ptr so that copies of the returned function draw on one sequence
// instead of each repeating the same numbers.
std::function<double()> orUniformJitter(std::function<double()> jitter) {
    if (jitter)
        return jitter;
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

// Callers run this inside their catch blocks. An exception from the report is dropped, because
// there it would leave the coroutine and, in a timed pass, skip the arming of the next one.
void reportTo(const CloudEventReport& report, const network::ClientEvent& event) {
    if (!report)
        return;
    try {
        report(event);
    } catch (...) {
    }
}

} // namespace

// ---- roster service ----

struct RosterService::State {
    Inputs in;
    std::unique_ptr<utils::Timer> timer;
    // Number of the current schedule. After a first start() it is 1 and after stop() 2, so a pass
    // that began with 1 finds 2 when it ends and arms nothing.
    std::uint64_t generation = 0;
};

namespace {
using RosterState = RosterService::State;

// The settings are read afresh for each pull, so a changed one counts from the next pull on. A
// missing or empty one ends the pull as failed without an event; an exception is reported as well.
QCoro::Task<RosterPull> pullRoster(std::shared_ptr<RosterState> s) {
    try {
        const std::optional<std::string> storeId = co_await s->in.storeId();
        if (!storeId || storeId->empty())
            co_return RosterPull::failed;
        const std::optional<std::string> token = co_await s->in.deviceToken();
        if (!token || token->empty())
            co_return RosterPull::failed;
        const std::optional<std::string> endpoint = co_await s->in.endpoint();
        if (!endpoint || endpoint->empty())
            co_return RosterPull::failed;
        std::shared_ptr<network::AccountsClient> accounts = s->in.accounts;
        const network::RosterResult roster = co_await accounts->getRoster(*storeId, *token, *endpoint);
        // The stored roster is read after the answer has come, so the comparison is with what is
        // stored at that moment. Only equality matters: with version 7 stored, a received 6 is
        // saved too.
        const std::optional<network::RosterResult> cached = s->in.roster->load();
        if (cached && cached->rosterVersion == roster.rosterVersion)
            co_return RosterPull::unchanged;
        s->in.roster->save(roster);
        co_return RosterPull::saved;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[RosterService] pull failed:" << e.what();
        reportTo(s->in.report, cloudWorkerFailure("roster pull failed: ", e));
    }
    co_return RosterPull::failed;
}

// Declared ahead because the pass and the scheduling call each other.
void scheduleRoster(std::shared_ptr<RosterState> s, std::uint64_t generation);

// The next pass is armed only after this one has ended, failed or not, so timed passes of one
// schedule do not overlap and the delay counts from the end of the work.
QCoro::Task<> rosterPass(std::shared_ptr<RosterState> s, std::uint64_t generation) {
    try {
        co_await pullRoster(s);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[RosterService] pullOnce threw:" << e.what();
        reportTo(s->in.report, cloudWorkerFailure("roster pullOnce threw: ", e));
    }
    scheduleRoster(s, generation);
}

void scheduleRoster(std::shared_ptr<RosterState> s, std::uint64_t generation) {
    if (s->generation != generation)
        return;
    // The state owns the timer and the timer is given this callback, so a shared_ptr captured here
    // would form a cycle that could keep the state alive.
    std::weak_ptr<RosterState> weak = s;
    s->timer->start(jitteredDelay(s->in.period, s->in.jitter()), [weak, generation] {
        // Compared once more on firing, since the schedule may have been replaced after the timer
        // was armed.
        if (auto state = weak.lock(); state && state->generation == generation)
            utils::detach(rosterPass(state, generation), {});
    });
}
} // namespace

RosterService::RosterService(Inputs inputs) : state_(std::make_shared<State>()) {
    state_->in = std::move(inputs);
    // Filled in once here, so the scheduling can call the jitter without testing for an empty
    // function.
    state_->in.jitter = orUniformJitter(std::move(state_->in.jitter));
    state_->timer = utils::orEventLoopTimers(state_->in.timers)();
}

RosterService::~RosterService() { stop(); }

void RosterService::start() {
    state_->timer->stop();
    const std::uint64_t generation = ++state_->generation;
    // This first pull is detached and does not arm the timer itself; the schedule is set up next
    // to it and does not wait for its result.
    utils::detach(pullRoster(state_), {});
    scheduleRoster(state_, generation);
}

void RosterService::stop() {
    // Stopping the timer alone would not be enough: a timed pass under way would arm it again at
    // its end. The new number prevents that.
    ++state_->generation;
    state_->timer->stop();
}

namespace {
// Both an unchanged roster and a failed pull become false; pull() keeps them apart.
QCoro::Task<bool> savedBy(QCoro::Task<RosterPull> pulling) {
    const RosterPull outcome = co_await std::move(pulling);
    co_return outcome == RosterPull::saved;
}
} // namespace

QCoro::Task<bool> RosterService::pullOnce() { return savedBy(pullRoster(state_)); }

QCoro::Task<RosterPull> RosterService::pull() { return pullRoster(state_); }

bool RosterService::scheduled() const { return state_->timer->isActive(); }

// ---- heartbeat ----

struct HeartbeatScheduler::State {
    Inputs in;
    std::unique_ptr<utils::Timer> timer;
    std::uint64_t generation = 0;
};

namespace {
using BeatState = HeartbeatScheduler::State;

// Metrics are an extra: without a builder, or when it fails, the heartbeat goes out without them.
QCoro::Task<std::optional<nlohmann::ordered_json>> builtMetrics(std::shared_ptr<BeatState> s) {
    try {
        if (!s->in.buildMetrics)
            co_return std::nullopt;
        std::optional<nlohmann::ordered_json> metrics = co_await s->in.buildMetrics();
        co_return metrics;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[HeartbeatScheduler] buildMetrics failed:" << e.what();
        reportTo(s->in.report, cloudWorkerFailure("heartbeat buildMetrics failed: ", e));
    }
    co_return std::nullopt;
}

// No source or a failed one gives nullopt, while a source that finds no devices gives an empty
// list, so the request keeps "not known" apart from "none".
QCoro::Task<std::optional<std::vector<std::string>>> liveIds(std::shared_ptr<BeatState> s) {
    try {
        if (!s->in.liveDeviceIds)
            co_return std::nullopt;
        std::vector<std::string> ids = co_await s->in.liveDeviceIds();
        co_return ids;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[HeartbeatScheduler] liveDeviceIds failed:" << e.what();
        reportTo(s->in.report, cloudWorkerFailure("heartbeat liveDeviceIds failed: ", e));
    }
    co_return std::nullopt;
}

// The settings are read outside the try block, so a source that throws reaches the caller, which
// reports it. An exception from the request itself is handled here and gives false.
QCoro::Task<bool> beat(std::shared_ptr<BeatState> s) {
    const std::optional<std::string> storeId = co_await s->in.storeId();
    if (!storeId || storeId->empty())
        co_return false;
    const std::optional<std::string> token = co_await s->in.deviceToken();
    if (!token || token->empty())
        co_return false;
    const std::optional<std::string> endpoint = co_await s->in.endpoint();
    if (!endpoint || endpoint->empty())
        co_return false;
    network::HeartbeatRequest request;
    request.storeId = *storeId;
    request.metrics = co_await builtMetrics(s);
    request.liveDeviceIds = co_await liveIds(s);
    // Noted now because the request is moved into the call below and cannot be relied on
    // afterwards.
    const bool withMetrics = request.metrics.has_value();
    try {
        std::shared_ptr<network::AccountsClient> accounts = s->in.accounts;
        const network::HeartbeatResult result = co_await accounts->heartbeat(std::move(request), *token, *endpoint);
        if (!result.ok)
            co_return false;
        // Committed only after the cloud accepted a heartbeat that carried metrics; after a
        // refusal or an error they stay uncommitted.
        if (withMetrics && s->in.commitMetrics)
            s->in.commitMetrics();
        co_return true;
    } catch (const std::exception& e) {
        // An exception here goes to the failure callback, not to the event report, and the log
        // gets only its type.
        if (s->in.onFailure)
            s->in.onFailure();
        qDebug().noquote() << "[HeartbeatScheduler] heartbeat failed:"
                           << QString::fromStdString(obs::errorTypeName(e));
    }
    co_return false;
}

void scheduleBeat(std::shared_ptr<BeatState> s, std::uint64_t generation);

// Arms the next heartbeat even after a failed one, so a single error does not end the schedule.
QCoro::Task<> beatPass(std::shared_ptr<BeatState> s, std::uint64_t generation) {
    try {
        co_await beat(s);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[HeartbeatScheduler] tick threw:" << e.what();
        reportTo(s->in.report, cloudWorkerFailure("heartbeat tick threw: ", e));
    }
    scheduleBeat(s, generation);
}

void scheduleBeat(std::shared_ptr<BeatState> s, std::uint64_t generation) {
    if (s->generation != generation)
        return;
    // Weak for the same reason as in the roster schedule: the timer must not keep its own owner
    // alive.
    std::weak_ptr<BeatState> weak = s;
    s->timer->start(jitteredDelay(s->in.period, s->in.jitter()), [weak, generation] {
        if (auto state = weak.lock(); state && state->generation == generation)
            utils::detach(beatPass(state, generation), {});
    });
}

// A tick that throws past its own guards (a source that fails) is told like a scheduled one's.
QCoro::Task<bool> guardedBeat(std::shared_ptr<BeatState> s) {
    try {
        const bool ok = co_await beat(s);
        co_return ok;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[HeartbeatScheduler] tick threw:" << e.what();
        reportTo(s->in.report, cloudWorkerFailure("heartbeat tick threw: ", e));
    }
    co_return false;
}
} // namespace

HeartbeatScheduler::HeartbeatScheduler(Inputs inputs) : state_(std::make_shared<State>()) {
    state_->in = std::move(inputs);
    state_->in.jitter = orUniformJitter(std::move(state_->in.jitter));
    state_->timer = utils::orEventLoopTimers(state_->in.timers)();
}

HeartbeatScheduler::~HeartbeatScheduler() { stop(); }

void HeartbeatScheduler::start() {
    state_->timer->stop();
    const std::uint64_t generation = ++state_->generation;
    // The guarded form is used because beat() lets a failing settings source throw, and no caller
    // waits for this task.
    utils::detach(guardedBeat(state_), {});
    scheduleBeat(state_, generation);
}

void HeartbeatScheduler::stop() {
    // Raised so that a heartbeat under way can finish without arming the timer again.
    ++state_->generation;
    state_->timer->stop();
}

// Leaves timer and generation alone, so a heartbeat sent on demand does not shift the schedule.
QCoro::Task<bool> HeartbeatScheduler::tick() { return guardedBeat(state_); }

bool HeartbeatScheduler::scheduled() const { return state_->timer->isActive(); }

} // namespace glimmerpad::sync
