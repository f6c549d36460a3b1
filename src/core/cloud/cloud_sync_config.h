#pragma once

// The store's cloud settings, read from app_settings on every use so that a changed setting holds
// from the next call on: whether cloud upload is on, the cloud base address, the store id, the
// fallback bearer token, the cloud tick's interval and the batch size. Every cloud client and worker
// reads them here.

#include <QCoro/QCoroTask>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

struct CloudSyncSettings {
    bool enabled = true;
    std::optional<std::string> endpoint;
    std::optional<std::string> token;
    std::optional<std::string> storeId;
    int intervalSeconds = 30;
    int batchSize = 200;
};

class CloudSyncConfig {
public:
    static constexpr int kDefaultIntervalSeconds = 30;
    static constexpr int kDefaultBatchSize = 200;

    // `defaultEndpoint`: the program's built-in cloud address, used while the store keeps none
    // (empty: no cloud).
    CloudSyncConfig(db::AppDatabase& database, std::string defaultEndpoint);

    const std::string& defaultEndpoint() const { return defaultEndpoint_; }
    db::AppDatabase& database() const { return database_; }

    // On the store thread.
    // "cloud_sync_enabled": on when missing or empty, otherwise exactly when it is "true".
    bool isEnabledNow() const;
    // "cloud_sync_endpoint" when not empty, else the built-in address; an address the cloud client
    // would refuse (not https, nor plain http to this machine) counts as none, said once in the log.
    std::optional<std::string> endpointNow() const;
    // "cloud_sync_token": the fallback bearer when the device holds no token of its own.
    std::optional<std::string> tokenNow() const;
    std::optional<std::string> storeIdNow() const;
    // Decimal numbers; 30 and 200 when missing or not a number, and at least 1.
    int intervalSecondsNow() const;
    int batchSizeNow() const;
    CloudSyncSettings readNow() const;

    // From any thread: the same, read on the store thread.
    QCoro::Task<bool> isEnabled() const;
    QCoro::Task<std::optional<std::string>> endpoint() const;
    QCoro::Task<std::optional<std::string>> token() const;
    QCoro::Task<std::optional<std::string>> storeId() const;
    QCoro::Task<int> intervalSeconds() const;
    QCoro::Task<int> batchSize() const;
    QCoro::Task<CloudSyncSettings> read() const;

private:
    std::optional<std::string> text(const char* key) const;
    std::optional<std::string> accepted(std::optional<std::string> address) const;

    db::AppDatabase& database_;
    std::string defaultEndpoint_;
    mutable std::mutex refusedMutex_;
    mutable std::string lastRefused_;
};

} // namespace glimmerpad::network
