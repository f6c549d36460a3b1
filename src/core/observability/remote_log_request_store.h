#pragma once

// The cloud's requests, recorded on the primary, for the log of another device of the store; that
// device learns of them through the primary and uploads its bundle there, which is kept in a file
// until a command run sends it on. Requests live in the device preferences (oldest first), their
// bundles in one directory.

#include "core/device/device_preferences.h"
#include "core/observability/obs_event.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::obs {

struct RemoteLogRequest {
    std::string commandId;
    std::string deviceId;
    std::optional<std::int64_t> fromTs;
    std::optional<std::int64_t> toTs;
    std::int64_t createdAtMs = 0;
    bool received = false;
    std::optional<std::int64_t> actualFromTs;
    std::optional<std::int64_t> actualToTs;

    nlohmann::ordered_json toJson() const;
    // None for an entry of the wrong shape.
    static std::optional<RemoteLogRequest> fromJson(const nlohmann::json& json);
    bool operator==(const RemoteLogRequest&) const = default;
};

class RemoteLogRequestStore {
public:
    static constexpr const char* kPreferenceKey = "obs_remote_log_requests";
    static constexpr int kMaxRequests = 50;
    static constexpr std::int64_t kMaxAgeMs = 86'400'000;
    static constexpr std::int64_t kWaitingMaxAgeMs = 108'000'000; // one that never arrived: 30 hours

    RemoteLogRequestStore(device::DevicePreferences& preferences, QString directory, ObsClock clock = systemNowMs)
        : preferences_(preferences), directory_(std::move(directory)), clock_(std::move(clock)) {}

    std::vector<RemoteLogRequest> all() const;
    std::optional<RemoteLogRequest> find(const std::string& commandId) const;
    // The device's requests neither received nor expired, in stored order.
    std::vector<RemoteLogRequest> pendingFor(const std::string& deviceId) const;
    bool isExpired(const RemoteLogRequest& request) const;
    // Records a request (a known command id gives the request already kept); drops requests of
    // other commands older than a day and the oldest beyond 50, with their files.
    RemoteLogRequest registerRequest(const std::string& commandId, const std::string& deviceId,
                                     std::optional<std::int64_t> fromTs, std::optional<std::int64_t> toTs);
    // Stores the bundle of a waiting request of that device and marks it received; false, leaving
    // no file, for an unknown, foreign or already received request.
    bool storeBytes(const std::string& commandId, const std::string& deviceId, const QByteArray& bytes,
                    std::optional<std::int64_t> actualFromTs, std::optional<std::int64_t> actualToTs);
    // Drops expired requests with their files, then every ".gz" file that no request names.
    void pruneExpired();
    // The stored bundle of the request; none when its file (or the directory) is missing.
    std::optional<QByteArray> readBytes(const std::string& commandId) const;
    // The request waits again for its device (not received, no actual times).
    void reopen(const std::string& commandId);
    // The request and its file are gone.
    void remove(const std::string& commandId);

    // The bundle file of a command id (characters outside A-Z, a-z, 0-9, "_" and "-" become "_").
    QString filePathFor(const std::string& commandId) const;

private:
    void write(const std::vector<RemoteLogRequest>& requests);

    device::DevicePreferences& preferences_;
    QString directory_;
    ObsClock clock_;
    // The primary's routes (on the store thread) and the command runs (on the event loop) both
    // read and rewrite the list.
    mutable std::recursive_mutex mutex_;
};

} // namespace glimmerpad::obs
