#pragma once

#include "core/observability/obs_event.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::obs {

class SerialExecutor;

// One event waiting for upload: made by sourceDeviceId, relayed by forwardedBy when that differs.
struct QueuedEvent {
    std::string sourceDeviceId;
    nlohmann::ordered_json event;
    std::optional<std::string> forwardedBy;

    // The event's "eventId" text; empty when it has none.
    std::string eventId() const;
};

// The events waiting for upload, one JSON line each in one file: this device's own and, on the
// primary, those its secondaries forwarded. Duplicates by event id are refused; the file stays
// within the event and byte limits by dropping the oldest forwarded events before its own.
// Every operation runs after the previous one has finished, so none of them interleave.
class PendingEventQueue {
public:
    static constexpr int kEventLimit = 500;
    static constexpr std::int64_t kByteLimit = 2097152;
    static constexpr std::int64_t kMaxAgeMs = 604800000;   // 7 days

    PendingEventQueue(QString filePath, std::string ownDeviceId, int eventLimit = kEventLimit,
                      std::int64_t byteLimit = kByteLimit, ObsClock clock = systemNowMs);
    ~PendingEventQueue();

    QFuture<int> append(nlohmann::ordered_json event, std::string sourceDeviceId);
    // Adds the events not already queued; gives the number added.
    QFuture<int> appendAll(std::vector<nlohmann::ordered_json> events, std::string sourceDeviceId,
                           std::optional<std::string> forwardedBy = std::nullopt);
    QFuture<std::vector<QueuedEvent>> peek(int n);
    QFuture<void> removeByEventIds(std::set<std::string> ids);
    QFuture<int> count();
    // Drops events older than 7 days and trims to the limits.
    QFuture<void> compact();
    // Starts compact() without waiting; a failure is only printed.
    static void compactOnStartup(const std::shared_ptr<PendingEventQueue>& queue);

    const QString& filePath() const { return path_; }
    const std::string& ownDeviceId() const { return ownDeviceId_; }

private:
    std::vector<QueuedEvent> readAllUnlocked() const;
    void rewriteUnlocked(const std::vector<std::string>& lines) const;
    std::vector<std::size_t> trimIndexes(const std::vector<QueuedEvent>& events,
                                         const std::vector<std::string>& lines) const;
    static std::string encode(const QueuedEvent& event);
    int appendAllUnlocked(std::vector<nlohmann::ordered_json> events, const std::string& source,
                          const std::optional<std::string>& forwardedBy);
    void compactUnlocked();

    QString path_;
    std::string ownDeviceId_;
    int eventLimit_;
    std::int64_t byteLimit_;
    ObsClock clock_;
    std::unique_ptr<SerialExecutor> chain_;
};

} // namespace glimmerpad::obs
