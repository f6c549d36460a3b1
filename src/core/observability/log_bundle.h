#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>

#include "core/observability/obs_cloud_settings.h"

#include <cstddef>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace glimmerpad::obs {

class ObsClient;
class RingBufferStore;

// Larger bundles are not built: neither the primary nor the cloud takes them.
inline constexpr std::size_t kMaxLogBundleBytes = 33554432;
inline constexpr std::int64_t kDefaultLogBundleSpanMs = 86400LL * 1000;

// A device's recent diagnostic history as a gzip stream of readable lines.
struct LogBundle {
    QByteArray gzipBytes;
    std::int64_t fromTs = 0;              // time of the first line, or the requested start
    std::optional<std::int64_t> toTs;     // time of the last line; none when no line carries one
};

struct LogBundleWindow {
    std::int64_t fromTs = 0;
    std::optional<std::int64_t> toTs;
};

// The ring lines since fromTs (default: the last day) up to toTs (default: no end), readable and
// compressed off the calling thread. None when the compressed bytes exceed maxBytes.
QCoro::Task<std::optional<LogBundle>> buildLogBundle(RingBufferStore& ring, std::optional<std::int64_t> fromTs,
                                                     std::optional<std::int64_t> toTs,
                                                     std::size_t maxBytes = kMaxLogBundleBytes);

// The same from ring text already read since `start`.
QCoro::Task<std::optional<LogBundle>> logBundleFromRingText(std::string text, std::int64_t start,
                                                            std::optional<std::int64_t> toTs,
                                                            std::size_t maxBytes = kMaxLogBundleBytes);

// The times of the first and last line of ring text (fromTs when the first line has none).
LogBundleWindow logBundleWindow(std::string_view text, std::int64_t fromTs);

// One line "yyyy-MM-dd HH:mm:ss.SSS [LEVEL] words | key=value ..." per readable ring record, in
// the device's local time; records that cannot be read are left out.
std::string formatReadableLog(std::string_view text);

// gzip framing at the given level; none as soon as the output grows beyond maxBytes.
std::optional<QByteArray> gzipCompress(std::string_view data, int level, std::size_t maxBytes);

// Uploads log bundles to the cloud as the file "device.log.gz": this device's own, or one that a
// secondary built and handed to its primary.
class BundleUploader {
public:
    using Delay = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    struct Inputs {
        std::shared_ptr<RingBufferStore> ring;
        std::shared_ptr<ObsClient> client;
        ObsCloudSettings cloud;  // read at each upload
        std::string deviceId;
        std::size_t maxBytes = kMaxLogBundleBytes;
        int attempts = 1;
        Delay delay;   // the event loop's timer when empty
    };

    explicit BundleUploader(Inputs inputs);

    // Builds this device's bundle from fromTs (default: the last day) up to now and uploads it.
    QCoro::Task<bool> upload(std::string commandId, std::optional<std::int64_t> fromTs);
    QCoro::Task<bool> uploadPrebuilt(std::string commandId, std::string deviceId, std::optional<std::int64_t> fromTs,
                                     QByteArray gzipBytes, std::optional<std::int64_t> toTs);

private:
    QCoro::Task<bool> send(const ObsCloudTarget& target, std::string commandId, std::string deviceId,
                           std::optional<std::int64_t> fromTs, QByteArray gzipBytes, std::optional<std::int64_t> toTs);

    Inputs in_;
};

} // namespace glimmerpad::obs
