/*
 * Turns breadcrumbs and error drafts into JSON records and files them without making the caller
 * wait for the disk. Under one mutex a record gets its time and sequence number and is handed to
 * the ring; waiting for that write, and for errors also the queue append and the upload hook,
 * happens in a job on the filing executor. Ring results come back through onRingResult(), which
 * reports a failing ring as an error of its own.
 */
#include "core/observability/obs_logger.h"

#include "core/device/device_preferences.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_log_level_store.h"
#include "core/observability/obs_seq.h"
#include "core/observability/pending_event_queue.h"
#include "core/utils/redaction.h"
#include "core/observability/ring_buffer_store.h"
#include "core/observability/serial_executor.h"

#include <QDir>

namespace glimmerpad::obs {

namespace {
constexpr std::size_t kTextCut = 8192;
constexpr std::size_t kCrumbTextIn = 4096;
constexpr std::size_t kCrumbTextOut = 200;
constexpr std::size_t kEventCrumbs = 50;
constexpr std::size_t kEventCrumbBytes = 12000;
constexpr auto kErrorWindow = std::chrono::seconds(60);

// Indent -1 keeps each record on one line, and the replace handler substitutes invalid UTF-8 where
// the default would throw.
std::string dumpLine(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

// The returned function holds a reference and reads the preference on each call, so prefs must
// outlive it. A failed read or an unknown value gives primary.
RoleSource roleSourceFromPreferences(device::DevicePreferences& prefs) {
    return [&prefs]() -> std::string {
        std::optional<std::string> role;
        try {
            role = prefs.get("device_role");
        } catch (...) {
        }
        if (role == "secondary")
            return "secondary";
        if (role == "emergencyBuffer")
            return "emergency";
        return "primary";
    };
}

ObsLogger::ObsLogger(std::string deviceId, std::shared_ptr<ObsLogLevelStore> levels, std::shared_ptr<PendingEventQueue> queue,
                     std::shared_ptr<RingBufferStore> ring, RoleSource role, std::shared_ptr<ObsSeq> seq,
                     std::string sessionId, ObsClock clock)
    : deviceId_(std::move(deviceId)), levels_(std::move(levels)), queue_(std::move(queue)), ring_(std::move(ring)),
      role_(std::move(role)), seq_(std::move(seq)), sessionId_(std::move(sessionId)),
      clock_(clock ? std::move(clock) : ObsClock(systemNowMs)), filing_(std::make_unique<SerialExecutor>()) {}

// Filing jobs use the queue, the upload hook and the mutex of this object, so the executor must go
// while those members still exist.
ObsLogger::~ObsLogger() {
    filing_.reset();   // finishes the filing of reports already made
}

std::shared_ptr<ObsLogger> ObsLogger::open(const QString& dataDirectory, device::DevicePreferences& prefs,
                                           std::string deviceId, ObsClock clock) {
    if (!clock)
        clock = systemNowMs;
    const QDir dir(dataDirectory);
    auto levels = std::make_shared<ObsLogLevelStore>(prefs, clock);
    auto ring = std::make_shared<RingBufferStore>(dir.filePath(QStringLiteral("obs/ring")));
    auto queue = std::make_shared<PendingEventQueue>(dir.filePath(QStringLiteral("obs/pending/events.jsonl")), deviceId,
                                                     PendingEventQueue::kEventLimit, PendingEventQueue::kByteLimit, clock);
    auto seq = ObsSeq::load(prefs);
    return std::make_shared<ObsLogger>(std::move(deviceId), std::move(levels), std::move(queue), std::move(ring),
                                       roleSourceFromPreferences(prefs), std::move(seq), newUuid(), std::move(clock));
}

ObsLogLevel ObsLogger::level() const noexcept {
    return levels_ ? levels_->level() : ObsLogLevel::normal;
}

void ObsLogger::setUploadHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    uploadHook_ = std::move(hook);
}

void ObsLogger::setErrorCounterHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    errorCounterHook_ = std::move(hook);
}

std::vector<nlohmann::ordered_json> ObsLogger::recentBreadcrumbs() const {
    std::lock_guard lock(mutex_);
    return {crumbs_.begin(), crumbs_.end()};
}

void ObsLogger::flush() {
    // Filing jobs may queue further ring writes (and a report of a failing ring): settle both twice.
    for (int round = 0; round < 2; ++round) {
        filing_->drain();
        if (ring_)
            ring_->flush();
    }
}

void ObsLogger::breadcrumb(const std::string& kind, const nlohmann::ordered_json& data,
                           const std::optional<std::string>& text) noexcept {
    try {
        std::optional<std::string> shown;
        // The first cut bounds the work of scrubbing; the second comes after it, so that scrubbing
        // sees a value crossing the 200 limit whole and not just its first part.
        if (text)
            shown = truncate(scrubText(truncate(*text, kCrumbTextIn)), kCrumbTextOut);
        nlohmann::ordered_json redacted = redactBreadcrumb(kind, data.is_object() ? data : nlohmann::ordered_json::object());
        QFuture<void> written;
        {
            // One lock spans the sequence number and the ring append, so that numbers are given
            // out in the order in which lines are handed to the ring.
            std::lock_guard lock(mutex_);
            nlohmann::ordered_json crumb = nlohmann::ordered_json::object();
            crumb["t"] = clock_();
            crumb["seq"] = seq_ ? seq_->next() : 0;
            crumb["kind"] = kind;
            if (shown)
                crumb["text"] = *shown;
            crumb["data"] = std::move(redacted);
            const std::string line = dumpLine(crumb);
            crumbs_.push_back(std::move(crumb));
            while (crumbs_.size() > kBreadcrumbsKept)
                crumbs_.pop_front();
            if (!ring_)
                return;
            written = ring_->append(line);
        }
        filing_->run([this, written]() mutable {
            try {
                written.waitForFinished();
                onRingResult(nullptr);
            } catch (...) {
                onRingResult(std::current_exception());
            }
        });
    } catch (...) {
    }
}

// Call with mutex_ held: crumbs_ is read here without a lock, and locking again would deadlock.
// Walks back from the newest crumb until 50 are taken or the next would push the JSON past 12000
// bytes, then returns that run oldest first. Crumbs of 299 bytes cost 300 with their comma: 39
// make 11702, a 40th would make 12002, so 39 are kept.
std::vector<nlohmann::ordered_json> ObsLogger::eventCrumbs() const {
    const auto deduped = dedupTapsForEvent({crumbs_.begin(), crumbs_.end()});
    std::size_t total = 2;   // the array's brackets
    std::size_t first = deduped.size();
    while (first > 0 && deduped.size() - first < kEventCrumbs) {
        total += dumpLine(deduped[first - 1]).size() + 1;
        if (total > kEventCrumbBytes)
            break;
        --first;
    }
    return {deduped.begin() + static_cast<std::ptrdiff_t>(first), deduped.end()};
}

std::shared_future<void> ObsLogger::reportError(ObsEventDraft draft) noexcept {
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future().share();
    auto finish = [done] {
        try {
            done->set_value();
        } catch (...) {
        }
    };
    try {
        std::function<void()> counter;
        {
            std::lock_guard lock(mutex_);
            counter = errorCounterHook_;
        }
        // Runs outside the lock, so the hook may call the logger, and before the repeat check, so
        // dropped repeats are counted too.
        if (counter) {
            try {
                counter();
            } catch (...) {
            }
        }

        // The key is built from the scrubbed text, so messages of one type that differ only in
        // what scrubbing takes out count as repeats.
        const std::string message = scrubText(compactMessage(draft.message, draft.error));
        const std::string key = draft.type + "|" + std::to_string(std::hash<std::string>{}(message));

        nlohmann::ordered_json context = nlohmann::ordered_json::object();
        if (draft.error) {
            auto derived = describeError(draft.error);
            if (derived.is_object())
                context = std::move(derived);
        }
        // Entries of the draft come second and win over derived ones with the same name.
        if (draft.context.is_object())
            for (const auto& [k, v] : draft.context.items())
                context[k] = v;

        QFuture<void> written;
        nlohmann::ordered_json record = nlohmann::ordered_json::object();
        {
            std::lock_guard lock(mutex_);
            if (!errorDedup_)
                errorDedup_ = std::make_unique<DedupWindow>(kErrorWindow, clock_);
            // A dropped repeat uses no sequence number and leaves no ring line, but its future
            // must still become ready.
            if (!errorDedup_->allow(key)) {
                finish();
                return future;
            }
            const int suppressed = errorDedup_->takeSuppressed(key);
            if (suppressed > 0)
                context["suppressedPrior"] = suppressed;

            record["eventId"] = newUuid();
            record["type"] = draft.type;
            record["severity"] = severityText(draft.severity);
            record["occurredAt"] = clock_();
            record["seq"] = seq_ ? seq_->next() : 0;
            // Called with mutex_ held, so a role source must not call breadcrumb(), reportError()
            // or anything else that locks it.
            record["role"] = role_ ? role_() : std::string("primary");
            record["appVersion"] = kObsAppVersion;
            record["schemaVersion"] = kObsSchemaVersion;
            record["sessionId"] = sessionId_;
            record["message"] = truncate(message, kTextCut);
            if (draft.stack)
                record["stack"] = truncate(*draft.stack, kTextCut);
            record["context"] = redactContext(context);
            record["breadcrumbs"] = eventCrumbs();
            if (ring_)
                written = ring_->append(dumpLine(record));
        }
        const bool hasRing = static_cast<bool>(ring_);
        filing_->run([this, written, hasRing, record = std::move(record), finish]() mutable {
            try {
                // Without a ring there is no result to judge. A failed ring write is caught here
                // on its own, so that the event still goes on to the queue.
                if (hasRing) {
                    try {
                        written.waitForFinished();
                        onRingResult(nullptr);
                    } catch (...) {
                        onRingResult(std::current_exception());
                    }
                }
                if (queue_)
                    queue_->append(std::move(record), deviceId_).waitForFinished();
                // Reached only when the queue append did not throw. The hook is copied under the
                // lock and called after it, so it may report errors or replace itself.
                std::function<void()> hook;
                {
                    std::lock_guard lock(mutex_);
                    hook = uploadHook_;
                }
                if (hook)
                    hook();
            } catch (...) {
                // An event that cannot be queued keeps its ring line; nothing more can be done here.
            }
            // Comes after the catch, so waiters are released whether or not the event was queued.
            finish();
        });
    } catch (...) {
        finish();
    }
    return future;
}

// Only the first failure of a streak is reported, because the report is itself written to the ring
// and could fail and report again without end. A successful write clears the flag, and the next
// failure is reported anew.
void ObsLogger::onRingResult(std::exception_ptr failure) {
    if (!failure) {
        ringFailing_ = false;
        return;
    }
    if (ringFailing_.exchange(true))
        return;
    ObsEventDraft draft;
    draft.type = "error";
    draft.severity = ObsSeverity::warning;
    draft.message = "ring buffer write failed: " + failureText(failure);
    draft.error = failure;
    reportError(std::move(draft));
}

} // namespace glimmerpad::obs
