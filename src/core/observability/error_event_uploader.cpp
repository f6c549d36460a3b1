#include "core/observability/error_event_uploader.h"

#include "core/network/client/api_client.h"
#include "core/observability/obs_client.h"
#include "core/observability/pending_event_queue.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QThread>

namespace glimmerpad::obs {

using nlohmann::ordered_json;

namespace {
std::optional<std::string> read(const TextSource& source) {
    if (!source)
        return std::nullopt;
    auto value = source();
    if (value && value->empty())
        return std::nullopt;
    return value;
}

} // namespace

std::chrono::seconds obsBackoffDelay(int failures) {
    if (failures < 1)
        return std::chrono::seconds(0);
    if (failures > 5)
        return std::chrono::seconds(1920);
    return std::chrono::seconds(60LL << (failures - 1));
}

QCoro::Task<SinkResult> CloudEventSink::send(std::vector<ordered_json> events, std::string sourceDeviceId) {
    const std::optional<ObsCloudTarget> target = co_await readCloudTarget(settings_);
    if (!target)
        co_return SinkResult::skippedResult();
    // Every send is its own batch, a resend too; the events keep their ids.
    const ObsEventsResult r = co_await client_->logEvents(newUuid(), sourceDeviceId, target->deviceToken,
                                                          target->endpoint, std::move(events), target->storeId);
    co_return SinkResult{r.ok, r.rejectedIds, r.retryAfterSeconds, false};
}

std::shared_ptr<network::ApiClient> PrimaryForwardSink::dedicatedClient(const std::string& address, const std::string& pin) {
    const std::string key = address + "|" + pin;
    if (!dedicated_ || dedicatedKey_ != key) {
        auto transport = std::make_shared<network::QtHttpTransport>(network::apiBaseUrl(address, sources_.apiPort),
                                                                    [pin] { return std::optional<std::string>(pin); });
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        dedicated_ = std::make_shared<network::ApiClient>(
            transport, headers, network::ClientLimits{std::chrono::milliseconds(5000), std::chrono::milliseconds(10000)});
        dedicatedKey_ = key;
    }
    return dedicated_;
}

QCoro::Task<SinkResult> PrimaryForwardSink::send(std::vector<ordered_json> events, std::string sourceDeviceId) {
    if (!sources_.primaryAcceptsEvents || !sources_.primaryAcceptsEvents())
        co_return SinkResult::skippedResult();
    const auto address = read(sources_.primaryAddress);
    if (!address || *address == "null")
        co_return SinkResult::skippedResult();
    std::shared_ptr<network::ApiClient> client = sources_.lanClient ? sources_.lanClient() : nullptr;
    if (!client) {
        // Without a roster pin nothing can match, so an unknown primary is never trusted.
        client = dedicatedClient(*address, read(sources_.primaryFingerprint).value_or("sha256:unsynced"));
    }
    ordered_json body = ordered_json::object();
    body["deviceId"] = sourceDeviceId;
    body["events"] = ordered_json::array();
    for (auto& e : events)
        body["events"].push_back(std::move(e));
    try {
        const network::ApiReply reply = co_await client->post("/api/obs/events", std::move(body));
        co_return reply.status == 200 ? SinkResult{true, {}, std::nullopt, false} : SinkResult::failed();
    } catch (const network::ApiError& e) {
        if (!e.reply)
            qWarning().noquote() << QString::fromStdString(std::string("[ObsForward] LAN forward failed (")
                                                           + network::apiErrorKindName(e.kind) + "): " + e.what());
        co_return SinkResult::failed();
    }
}

QCoro::Task<SinkResult> RoleAwareSink::send(std::vector<ordered_json> events, std::string sourceDeviceId) {
    const std::string role = read(role_).value_or("primary");
    if (role == "primary")
        co_return co_await cloud_->send(std::move(events), std::move(sourceDeviceId));
    if (role == "emergencyBuffer")
        co_return SinkResult::skippedResult();
    co_return co_await primary_->send(std::move(events), std::move(sourceDeviceId));
}

ErrorEventUploader::ErrorEventUploader(std::shared_ptr<PendingEventQueue> queue, std::shared_ptr<ObsEventSink> sink,
                                       ObsClock clock, QObject* parent)
    : ErrorEventUploader(std::move(queue), std::move(sink), Options(), std::move(clock), parent) {}

ErrorEventUploader::ErrorEventUploader(std::shared_ptr<PendingEventQueue> queue, std::shared_ptr<ObsEventSink> sink,
                                       Options options, ObsClock clock, QObject* parent)
    : QObject(parent), queue_(std::move(queue)), sink_(std::move(sink)), options_(options),
      clock_(clock ? std::move(clock) : ObsClock(systemNowMs)) {
    const utils::TimerFactory timers = utils::orEventLoopTimers(options_.timers);
    periodic_ = timers();
    pokeTimer_ = timers();
}

ErrorEventUploader::~ErrorEventUploader() {
    *alive_ = false;
}

void ErrorEventUploader::start() {
    periodic_->start(options_.period, [this] { runDrain(); }, true);
    runDrain();
}

void ErrorEventUploader::poke() {
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { poke(); }, Qt::QueuedConnection);
        return;
    }
    pokeTimer_->start(options_.pokeDelay, [this] { runDrain(); });
}

void ErrorEventUploader::resetBackoff() {
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { resetBackoff(); }, Qt::QueuedConnection);
        return;
    }
    failures_ = 0;
    notBefore_.reset();
}

void ErrorEventUploader::runDrain() {
    // Timers start drains without waiting for them; drainOnce keeps every failure to itself.
    [](ErrorEventUploader* self) -> QCoro::Task<> { co_await self->drainOnce(); }(this);
}

void ErrorEventUploader::fail(std::optional<int> retryAfterSeconds) {
    ++failures_;
    const std::int64_t delayMs = retryAfterSeconds ? std::int64_t(*retryAfterSeconds) * 1000
                                                   : std::int64_t(obsBackoffDelay(failures_).count()) * 1000;
    notBefore_ = clock_() + delayMs;
}

QCoro::Task<bool> ErrorEventUploader::drainOnce() {
    if (draining_)
        co_return false;
    if (notBefore_ && clock_() < *notBefore_)
        co_return false;
    draining_ = true;
    const std::shared_ptr<bool> alive = alive_;
    bool delivered = false;
    bool settled = false;
    try {
        for (int batch = 0; batch < options_.batchesPerDrain && !settled; ++batch) {
            const std::vector<QueuedEvent> head = co_await queue_->peek(400);
            if (!*alive)
                co_return delivered;
            if (head.empty())
                break;
            const std::string source = head.front().sourceDeviceId;
            std::vector<ordered_json> events;
            std::set<std::string> ids;
            std::size_t chars = 0;
            for (const auto& q : head) {
                if (q.sourceDeviceId != source)
                    continue;
                const std::size_t size = q.event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).size();
                if (static_cast<int>(events.size()) >= options_.batchEvents
                    || (!events.empty() && chars + size > options_.batchChars))
                    break;
                chars += size;
                events.push_back(q.event);
                ids.insert(q.eventId());
            }
            const SinkResult result = co_await sink_->send(std::move(events), source);
            if (!*alive)
                co_return delivered;
            if (result.skipped) {
                settled = true;
            } else if (!result.ok) {
                fail(result.retryAfterSeconds);
                settled = true;
            } else {
                co_await queue_->removeByEventIds(std::move(ids));
                if (!*alive)
                    co_return delivered;
                failures_ = 0;
                notBefore_.reset();
                delivered = true;
            }
        }
    } catch (...) {
        if (!*alive)
            co_return delivered;
        qWarning().noquote() << QString::fromStdString("[ObsUploader] Unexpected drain error: "
                                                       + failureText(std::current_exception()));
        fail(std::nullopt);
    }
    draining_ = false;
    emit drained(delivered);
    co_return delivered;
}

} // namespace glimmerpad::obs
