/*
 * Turns text rows of the app settings into typed cloud settings. The methods ending in Now look
 * their key up through AppSettingsStore at each call, so they belong on the store thread; the
 * coroutines of the same names hand those methods to database_.run() and await the result.
 * Endpoints pass one more test before they are given out. No setting is cached; the one thing
 * remembered between calls is the last refused address, kept under a mutex so that its warning is
 * not repeated.
 */
#include "core/cloud/cloud_sync_config.h"

#include "core/cloud/cloud_http.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/database/ops/app_settings_store.h"

#include <QLoggingCategory>

#include <charconv>

Q_LOGGING_CATEGORY(lcCloudConfig, "glimmerpad.cloud.config")

namespace glimmerpad::network {

namespace {

// The whole text has to be a number that fits an int: "45" gives 45, while "45s" stops at the s,
// before end, and gives none. An empty text, a leading space and "99999999999" give none as well.
// "-5" does parse, so callers check the range themselves.
std::optional<int> decimal(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    int value = 0;
    const char* end = text->data() + text->size();
    const auto [at, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

} // namespace

CloudSyncConfig::CloudSyncConfig(db::AppDatabase& database, std::string defaultEndpoint)
    : database_(database), defaultEndpoint_(std::move(defaultEndpoint)) {}

std::optional<std::string> CloudSyncConfig::text(const char* key) const {
    return db::AppSettingsStore(database_).get(db::TextSetting{key});
}

std::optional<std::string> CloudSyncConfig::accepted(std::optional<std::string> address) const {
    if (!address || address->empty())
        return std::nullopt;
    if (isAcceptedCloudEndpoint(*address))
        return address;
    // The getters are const yet change lastRefused_, so the lock keeps the comparison and the
    // write one step.
    std::lock_guard lock(refusedMutex_);
    // One address is remembered, not a list: reading A, A logs once, but A, B, A logs three times.
    if (lastRefused_ != *address) {
        lastRefused_ = *address;
        qCWarning(lcCloudConfig) << "[CloudSyncConfig] the cloud address is neither https nor this machine's; no cloud "
                                    "is used";
    }
    return std::nullopt;
}

bool CloudSyncConfig::isEnabledNow() const {
    const auto stored = text("cloud_sync_enabled");
    // The comparison is exact, so "TRUE" and "1" switch the upload off just as "false" does.
    return !stored || *stored == "true";
}

std::optional<std::string> CloudSyncConfig::endpointNow() const {
    auto stored = text("cloud_sync_endpoint");
    if (!stored)
        stored = defaultEndpoint_.empty() ? std::nullopt : std::optional<std::string>(defaultEndpoint_);
    // The built-in address goes through the same test as a stored one.
    return accepted(std::move(stored));
}

std::optional<std::string> CloudSyncConfig::tokenNow() const {
    return text("cloud_sync_token");
}

std::optional<std::string> CloudSyncConfig::storeIdNow() const {
    return text("store_id");
}

int CloudSyncConfig::intervalSecondsNow() const {
    const auto value = decimal(text("cloud_sync_interval_seconds")).value_or(kDefaultIntervalSeconds);
    // A number below 1 gives the default rather than being raised to 1: "0" and "-5" both become
    // 30, "45" stays 45. There is no upper limit.
    return value < 1 ? kDefaultIntervalSeconds : value;
}

int CloudSyncConfig::batchSizeNow() const {
    const auto value = decimal(text("cloud_sync_batch_size")).value_or(kDefaultBatchSize);
    return value < 1 ? kDefaultBatchSize : value;
}

CloudSyncSettings CloudSyncConfig::readNow() const {
    CloudSyncSettings s;
    s.enabled = isEnabledNow();
    s.endpoint = endpointNow();
    s.token = tokenNow();
    s.storeId = storeIdNow();
    s.intervalSeconds = intervalSecondsNow();
    s.batchSize = batchSizeNow();
    return s;
}

// Each getter makes its task in a statement of its own before awaiting it: GCC 12 destroys the
// temporaries of a co_await expression twice.
QCoro::Task<bool> CloudSyncConfig::isEnabled() const {
    // The lambda holds this, so the configuration must outlive the task. As a named local it stays
    // in the coroutine's frame until the read is done.
    const auto read = [this](db::AppDatabase&) { return isEnabledNow(); };
    auto reading = database_.run(read);
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<std::string>> CloudSyncConfig::endpoint() const {
    const auto read = [this](db::AppDatabase&) { return endpointNow(); };
    auto reading = database_.run(read);
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<std::string>> CloudSyncConfig::token() const {
    const auto read = [this](db::AppDatabase&) { return tokenNow(); };
    auto reading = database_.run(read);
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<std::string>> CloudSyncConfig::storeId() const {
    const auto read = [this](db::AppDatabase&) { return storeIdNow(); };
    auto reading = database_.run(read);
    co_return co_await std::move(reading);
}

QCoro::Task<int> CloudSyncConfig::intervalSeconds() const {
    const auto read = [this](db::AppDatabase&) { return intervalSecondsNow(); };
    auto reading = database_.run(read);
    co_return co_await std::move(reading);
}

QCoro::Task<int> CloudSyncConfig::batchSize() const {
    const auto read = [this](db::AppDatabase&) { return batchSizeNow(); };
    auto reading = database_.run(read);
    co_return co_await std::move(reading);
}

QCoro::Task<CloudSyncSettings> CloudSyncConfig::read() const {
    // All six values come from one visit to the store thread; awaiting the six getters in turn
    // would let a setting change between two of them.
    const auto read = [this](db::AppDatabase&) { return readNow(); };
    auto reading = database_.run(read);
    co_return co_await std::move(reading);
}

} // namespace glimmerpad::network
