/*
 * Polls the primary for log requests, answers each with a compressed bundle made from the ring,
 * and reports failures that go on for long. A timer leads to runScheduled, then poll, which
 * fetches the requests and answers them one by one; the next timer is armed when the poll ends.
 * The state lives in a shared State that running coroutines keep alive, so a poll can outlast the
 * relay object. It has no locks: timer callbacks and coroutines must all run on the event loop's
 * thread.
 */
#include "core/observability/secondary_log_relay.h"

#include "core/network/client/api_client.h"
#include "core/observability/capture_switch.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_logger.h"
#include "core/observability/obs_metrics.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>

#include <cmath>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <vector>

Q_LOGGING_CATEGORY(lcObsRelay, "glimmerpad.obs.relay")

namespace glimmerpad::obs {

namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;

// A bound that was not given stays absent down to buildLogBundle, so it is not confused with 0.
struct PendingLogRequest {
    std::string commandId;
    std::optional<std::int64_t> fromTs;
    std::optional<std::int64_t> toTs;
};

// A number of milliseconds cut to an integer; none for anything else.
std::optional<std::int64_t> wholeMillis(const ordered_json& item, const char* key) {
    auto it = item.find(key);
    if (it == item.end() || !it->is_number())
        return std::nullopt;
    // The parser stores non-negative integers as unsigned, so an ordinary time such as
    // 1700000000000 takes the double path below, which is exact up to 2^53. Negative integers
    // return here.
    if (it->is_number_integer() && !it->is_number_unsigned())
        return it->get<std::int64_t>();
    const double v = it->get<double>();
    // The limit lies just under 2^63, beyond which the cast to a 64-bit integer would be
    // undefined. Within it the fraction is dropped: 1500.9 becomes 1500.
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18)
        return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(v));
}

// Only an answer of the primary carries a status: time-outs and connection failures never do.
// A breadcrumb's data that only names what happened.
ordered_json relayNote(const char* note) { return ordered_json{{"note", note}}; }

template <class... Status>
bool isStatus(const std::exception_ptr& error, Status... statuses) {
    // Rethrowing is how the type behind an exception_ptr is examined. The pointer must not be
    // null; the callers pass one taken from a catch block.
    try {
        std::rethrow_exception(error);
    } catch (const network::ApiError& e) {
        if (!e.reply)
            return false;
        for (int s : {statuses...})
            if (e.reply->status == s)
                return true;
    } catch (...) {
    }
    return false;
}

ordered_json relayReplyBody(const std::string& text) {
    // Malformed text gives a discarded value instead of an exception, and fetchRequests then turns
    // it down because it is not an object.
    ordered_json body = ordered_json::parse(text, nullptr, false);
    // Some peers send the object as JSON text inside a JSON string.
    if (body.is_string())
        body = ordered_json::parse(body.get<std::string>(), nullptr, false);
    return body;
}

} // namespace

// Held by shared_ptr apart from the relay so that a coroutine suspended in a network call still
// has valid members after the relay is gone. The capability is a raw pointer and has to outlive
// such a poll.
struct SecondaryLogRelay::State : std::enable_shared_from_this<SecondaryLogRelay::State> {
    ObsPrimaryCapability* capability = nullptr;
    QPointer<ObsCaptureSwitch> captureSwitch;
    // The QPointer becomes null when the switch is destroyed; this flag keeps that case apart from
    // no switch having been given, where poll skips the capture check.
    bool hasCaptureSwitch = false;
    std::shared_ptr<network::ApiClient> client;
    std::shared_ptr<ObsLogger> logger;
    std::shared_ptr<RingBufferStore> ring;
    SecondaryLogRelayOptions options;

    // Raised by start and stop. A timer callback or poll that carries an older number can no
    // longer schedule anything.
    std::uint64_t generation = 0;
    std::optional<std::int64_t> failingSince;
    bool failureReported = false;
    bool unsupportedNoted = false;
    bool primaryLacksLogRequests = false;
    // Ids being answered right now. pollOnce can overlap a scheduled poll at a suspension point,
    // and this keeps both from uploading for the same id.
    std::set<std::string> answering;
    // Ids not to be tried again: the bundle was too large or the primary answered 404. A sent id
    // is not added, so it is uploaded again if the primary still lists it.
    std::set<std::string> finished;

    void scheduleNext(std::uint64_t g, std::optional<std::chrono::milliseconds> given) {
        if (g != generation)
            return;
        std::chrono::milliseconds delay;
        if (given) {
            delay = *given;
        } else {
            const auto base = primaryLacksLogRequests ? options.unsupportedPollInterval : options.pollInterval;
            // Spreads the polls of many devices by up to a tenth either way: 60000 ms becomes
            // 54000 to just under 66000. A delay passed in is used exactly.
            const double factor = 0.9 + 0.2 * options.random();
            delay = std::chrono::milliseconds(std::llround(static_cast<double>(base.count()) * factor));
        }
        // The timer belongs to options inside this State, so a strong reference in its callback
        // would form a cycle and keep the State from being freed.
        std::weak_ptr<State> weak = weak_from_this();
        options.timer->start(delay, [weak, g] {
            if (auto self = weak.lock())
                self->runScheduled(g);
        });
    }

    void runScheduled(std::uint64_t g) {
        // State and generation are passed as parameters because those are copied into the
        // coroutine's frame, whereas captures would die with the temporary lambda at the first
        // suspension. Scheduling after the await keeps timed polls from overlapping.
        [](std::shared_ptr<State> self, std::uint64_t g) -> QCoro::Task<> {
            co_await self->poll();
            self->scheduleNext(g, std::nullopt);
        }(shared_from_this(), g);
    }

    void markHealthy() {
        failingSince.reset();
        failureReported = false;
        unsupportedNoted = false;
        primaryLacksLogRequests = false;
    }

    void fail(const std::string& message, const std::exception_ptr& error) {
        qCDebug(lcObsRelay).noquote() << QString::fromStdString("[SecondaryLogRelay] " + message);
        const std::int64_t now = options.clock();
        if (!failingSince)
            failingSince = now;
        // With the default of 600000 ms, the first failure sets failingSince and returns, as do
        // those of the next ten minutes. The first failure after that is reported, and later ones
        // stay silent until markHealthy clears the streak.
        if (failureReported || now - *failingSince < options.failureReportAfter.count())
            return;
        failureReported = true;
        ObsEventDraft draft;
        draft.type = "sync_failure";
        draft.severity = ObsSeverity::warning;
        draft.message = message;
        draft.context = ordered_json{{"kind", errorTypeName(error)}};
        draft.error = error;
        logger->reportError(std::move(draft));
    }

    QCoro::Task<std::vector<PendingLogRequest>> fetchRequests() {
        network::ApiRequest request = network::ApiClient::make("GET", "/api/obs/log-requests", std::nullopt);
        request.sendTimeout = 10s;
        request.receiveTimeout = 10s;
        const network::ApiReply reply = co_await client->send(std::move(request));
        // Reached only when send did not throw, so any successful reply counts as support,
        // whatever its body holds.
        if (capability)
            capability->markSupported();
        const ordered_json body = relayReplyBody(reply.body);
        std::vector<PendingLogRequest> requests;
        // A reply that is not an object counts as no pending requests, not as a failure.
        if (!body.is_object())
            co_return requests;
        auto capture = body.find("captureEnabled");
        if (capture != body.end() && capture->is_boolean() && captureSwitch) {
            const bool enabled = capture->get<bool>();
            // Comparing first limits the breadcrumb to real changes. The switch is set before poll
            // makes its own capture check, so the new value already applies to the requests in
            // this same reply.
            if (enabled != captureSwitch->enabled()) {
                captureSwitch->set(enabled);
                logger->breadcrumb("obs", relayNote("capture_switch_changed"),
                                   enabled ? "Capture turned on" : "Capture turned off");
            }
        }
        auto list = body.find("requests");
        if (list != body.end() && list->is_array()) {
            for (const ordered_json& item : *list) {
                if (!item.is_object())
                    continue;
                auto id = item.find("commandId");
                if (id == item.end() || !id->is_string())
                    continue;
                requests.push_back({id->get<std::string>(), wholeMillis(item, "fromTs"), wholeMillis(item, "toTs")});
            }
        }
        co_return requests;
    }

    // Both references must stay valid across the await; answer keeps the id and the bundle in its
    // own frame until the upload ends.
    QCoro::Task<> upload(const std::string& commandId, const LogBundle& bundle) {
        std::string path = "/api/obs/log-upload?commandId=" +
                           QUrl::toPercentEncoding(QString::fromStdString(commandId)).toStdString() +
                           "&fromTs=" + std::to_string(bundle.fromTs);
        if (bundle.toTs)
            path += "&toTs=" + std::to_string(*bundle.toTs);
        network::ApiRequest request = network::ApiClient::make("POST", std::move(path), std::nullopt);
        request.rawBody = bundle.gzipBytes.toStdString();
        request.headers.set("content-length", std::to_string(bundle.gzipBytes.size()));
        request.headers.set("Content-Type", "application/gzip");
        request.sendTimeout = 60s;
        request.receiveTimeout = 30s;
        co_await client->send(std::move(request));
    }

    // Returns false only when the failure should count against the poll and the request may be
    // tried again when it is next listed.
    QCoro::Task<bool> answer(PendingLogRequest request) {
        auto self = shared_from_this();
        const std::string id = request.commandId;
        // A repeated id returns true, so it does not keep the poll from counting as healthy.
        if (finished.count(id) || answering.count(id))
            co_return true;
        answering.insert(id);
        logger->breadcrumb("obs", relayNote("log request received"),
                           "Received a log request from the Primary");
        bool answered = true;
        std::exception_ptr failure;
        try {
            std::optional<LogBundle> bundle =
                co_await buildLogBundle(*ring, request.fromTs, request.toTs, options.maxBundleBytes);
            if (!bundle) {
                // Marked as finished so that the same request is not bundled and reported again at
                // the next poll.
                finished.insert(id);
                ObsEventDraft draft;
                draft.type = "error";
                draft.severity = ObsSeverity::warning;
                draft.message = "log request " + id + " skipped: bundle over 32 MiB";
                logger->reportError(std::move(draft));
            } else {
                co_await upload(id, *bundle);
                logger->breadcrumb("obs", relayNote("log sent"), "Sent this device's log to the Primary");
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (isStatus(failure, 404)) {
                // The primary no longer knows the request: asking again would be refused the same way.
                finished.insert(id);
            } else {
                fail("secondary log relay upload failed for " + id + ": " + summarizeError(failure), failure);
                answered = false;
            }
        }
        // Runs after success and failure alike because the exception was held instead of let out;
        // an id left in the set would be passed over from then on.
        answering.erase(id);
        co_return answered;
    }

    QCoro::Task<> poll() {
        auto self = shared_from_this();
        std::exception_ptr failure;
        try {
            std::vector<PendingLogRequest> requests = co_await fetchRequests();
            // Polling goes on while capture is off, since the reply is what can turn it on again.
            // The requests are dropped unanswered, and the poll counts as healthy.
            if (hasCaptureSwitch && !captureOn(captureSwitch.data())) {
                markHealthy();
                co_return;
            }
            bool all = true;
            for (auto& r : requests) {
                // Requests are answered in sequence, and one that fails does not stop those after
                // it; it only withholds markHealthy, so the failure streak goes on.
                const bool answered = co_await answer(std::move(r));
                if (!answered)
                    all = false;
            }
            if (all)
                markHealthy();
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            if (isStatus(failure, 404)) {
                if (capability)
                    capability->markUnsupported();
                // Makes scheduleNext use the long interval until a healthy poll clears it. A 401
                // or 403 does not set it.
                primaryLacksLogRequests = true;
            }
            // These refusals bypass fail, so they neither start nor end a failure streak, and the
            // breadcrumb is written once until the next healthy poll.
            if (isStatus(failure, 401, 403, 404)) {
                if (!unsupportedNoted) {
                    unsupportedNoted = true;
                    logger->breadcrumb("obs", relayNote("log_requests_unsupported"),
                                       "Primary does not support log requests yet");
                }
                co_return;
            }
            fail("secondary log relay poll failed: " + summarizeError(failure), failure);
        } catch (...) {
            // Observability never lets its own failures escape.
        }
    }
};

SecondaryLogRelay::SecondaryLogRelay(ObsPrimaryCapability* capability, ObsCaptureSwitch* captureSwitch,
                                     std::shared_ptr<network::ApiClient> client, std::shared_ptr<ObsLogger> logger,
                                     std::shared_ptr<RingBufferStore> ring, SecondaryLogRelayOptions options)
    : state_(std::make_shared<State>()) {
    state_->capability = capability;
    state_->captureSwitch = captureSwitch;
    state_->hasCaptureSwitch = captureSwitch != nullptr;
    state_->client = std::move(client);
    state_->logger = std::move(logger);
    state_->ring = std::move(ring);
    // The empty options are filled in before the move, because State calls random, clock and timer
    // without testing them.
    if (!options.random)
        options.random = [] { return QRandomGenerator::global()->generateDouble(); };
    if (!options.clock)
        options.clock = systemNowMs;
    if (!options.timer)
        options.timer = utils::makeEventLoopTimer();
    state_->options = std::move(options);
}

SecondaryLogRelay::~SecondaryLogRelay() { stop(); }

void SecondaryLogRelay::start() {
    // Dropping the pending timer and raising the generation keep a second start from leaving two
    // chains of polls running.
    state_->options.timer->stop();
    ++state_->generation;
    state_->scheduleNext(state_->generation, state_->options.firstPoll);
}

void SecondaryLogRelay::stop() {
    ++state_->generation;
    state_->options.timer->stop();
}

QCoro::Task<> SecondaryLogRelay::pollOnce() {
    // The local copy keeps State alive if the relay is destroyed while the poll is suspended.
    std::shared_ptr<State> state = state_;
    co_await state->poll();
}

} // namespace glimmerpad::obs
