#pragma once

#include <QFuture>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimmerpad::obs {

class SerialExecutor;

// The device's recent history on disk: numbered segment files "seg_<n>.jsonl" of one JSON record
// per line, written strictly in order, rotated by size and pruned to a fixed number of segments.
class RingBufferStore {
public:
    static constexpr std::int64_t kSegmentBytes = 524288;
    static constexpr int kSegmentsKept = 16;

    struct Segment {
        std::int64_t number = 0;
        QString path;
    };

    explicit RingBufferStore(QString directory, std::int64_t segmentBytes = kSegmentBytes,
                             int segmentsKept = kSegmentsKept);
    ~RingBufferStore();

    // Queues the line (without its line end); the future fails with the write's failure.
    QFuture<void> append(std::string line);
    // The ring's segment files, ascending by number; empty when the directory does not exist.
    std::vector<Segment> segments() const;
    // Every line whose time is at or after the start, in file and line order, each ending in "\n".
    std::string readAll(std::int64_t sinceMs) const;
    // The time of an event or breadcrumb line in milliseconds, when it has one.
    static std::optional<std::int64_t> lineTimestamp(std::string_view line);

    const QString& directory() const { return directory_; }
    // Waits until every line queued before the call has been written or has failed.
    void flush();

    // The length of a file in bytes; replaceable so that tests can present full segments.
    std::function<std::int64_t(const QString&)> fileLength;

private:
    struct Cursor {
        std::int64_t bytes = 0;
        std::int64_t index = 1;
    };
    void writeLine(const std::string& text);
    void write(const std::string& text);
    void loadCursor();
    void prune();
    QString segmentPath(std::int64_t n) const;

    QString directory_;
    std::int64_t segmentBytes_;
    int segmentsKept_;
    std::optional<Cursor> cursor_;   // touched only by the write chain
    std::unique_ptr<SerialExecutor> chain_;
};

} // namespace glimmerpad::obs
