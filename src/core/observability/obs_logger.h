#pragma once

#include "core/observability/obs_event.h"

#include <QString>

#include <atomic>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::device {
class DevicePreferences;
}

namespace glimmerpad::obs {

class ObsLogLevelStore;
class PendingEventQueue;
class RingBufferStore;
class ObsSeq;
class SerialExecutor;

inline constexpr const char* kObsAppVersion = "3.1.12-uat.6d7ede1d";
inline constexpr int kObsSchemaVersion = 138;

// The role text of an event: "primary", "secondary" or "emergency".
using RoleSource = std::function<std::string()>;
// Reads the device role preference: "secondary", "emergency" for the emergency buffer, else "primary".
RoleSource roleSourceFromPreferences(device::DevicePreferences& prefs);

// The one event logger of the process. Turns drafts into event records, keeps the newest
// breadcrumbs, and files both in the ring files and the upload queue. Callable from any thread;
// never throws; never waits on the network.
class ObsLogger {
public:
    static constexpr std::size_t kBreadcrumbsKept = 100;

    ObsLogger(std::string deviceId, std::shared_ptr<ObsLogLevelStore> levels, std::shared_ptr<PendingEventQueue> queue,
              std::shared_ptr<RingBufferStore> ring, RoleSource role, std::shared_ptr<ObsSeq> seq,
              std::string sessionId, ObsClock clock = systemNowMs);
    ~ObsLogger();
    ObsLogger(const ObsLogger&) = delete;
    ObsLogger& operator=(const ObsLogger&) = delete;

    // Builds the whole set over a data directory: the log level store and the sequence over the
    // preferences, the ring files under <dir>/obs/ring and the queue at <dir>/obs/pending/events.jsonl.
    static std::shared_ptr<ObsLogger> open(const QString& dataDirectory, device::DevicePreferences& prefs,
                                           std::string deviceId, ObsClock clock = systemNowMs);

    // Records one breadcrumb in memory and in the ring files; returns at once.
    void breadcrumb(const std::string& kind, const nlohmann::ordered_json& data = nlohmann::ordered_json::object(),
                    const std::optional<std::string>& text = std::nullopt) noexcept;

    // Files the event for upload, dropping a repeat of the same type and message within 60 s.
    // Returns at once; the future is ready when the event is written or dropped (never fails).
    std::shared_future<void> reportError(ObsEventDraft draft) noexcept;

    // The current log level (normal without a level store).
    ObsLogLevel level() const noexcept;
    ObsLogLevelStore* logLevelStore() const { return levels_.get(); }
    std::shared_ptr<RingBufferStore> ringStore() const { return ring_; }
    std::shared_ptr<PendingEventQueue> queue() const { return queue_; }
    std::shared_ptr<ObsSeq> seq() const { return seq_; }
    const std::string& deviceId() const { return deviceId_; }
    const std::string& sessionId() const { return sessionId_; }

    // Called after each filed event (the uploader's poke) and on every report (the error counter).
    void setUploadHook(std::function<void()> hook);
    void setErrorCounterHook(std::function<void()> hook);

    // The breadcrumbs in memory, oldest first.
    std::vector<nlohmann::ordered_json> recentBreadcrumbs() const;
    // Waits until every report and breadcrumb started before the call has been written.
    void flush();

private:
    std::vector<nlohmann::ordered_json> eventCrumbs() const;
    void fileRecord(const nlohmann::ordered_json& record, std::shared_ptr<std::promise<void>> done);
    void onRingResult(std::exception_ptr failure);

    std::string deviceId_;
    std::shared_ptr<ObsLogLevelStore> levels_;
    std::shared_ptr<PendingEventQueue> queue_;
    std::shared_ptr<RingBufferStore> ring_;
    RoleSource role_;
    std::shared_ptr<ObsSeq> seq_;
    std::string sessionId_;
    ObsClock clock_;

    mutable std::mutex mutex_;
    std::deque<nlohmann::ordered_json> crumbs_;
    std::unique_ptr<DedupWindow> errorDedup_;
    std::function<void()> uploadHook_;
    std::function<void()> errorCounterHook_;
    std::atomic<bool> ringFailing_{false};
    std::unique_ptr<SerialExecutor> filing_;   // waits for ring and queue writes off the caller's thread
};

} // namespace glimmerpad::obs
