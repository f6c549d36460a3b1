/*
 * Runs one CloudSyncConfig over an in-memory database and changes the rows of app_settings beneath
 * it. The reads follow the rows, so a new value shows at the next call. A missing or unusable row
 * gives the default, except for a refused address, which gives no address at all.
 */
#include "core/cloud/cloud_sync_config.h"
#include "core/database/app_database.h"

#include <gtest/gtest.h>

namespace glimmerpad::network {
namespace {

TEST(CloudSyncConfig, ReadsEachSettingWithItsDefault) {
    auto db = db::AppDatabase::inMemory(false);
    CloudSyncConfig config(*db, "http://127.0.0.1:8787");
    const auto set = [&](const std::string& key, const std::string& value) {
        db->execute("INSERT OR REPLACE INTO app_settings (key, value) VALUES (?, ?)", {key, value});
    };
    EXPECT_TRUE(config.isEnabledNow()) << "no row";
    EXPECT_EQ(config.endpointNow(), "http://127.0.0.1:8787") << "the built-in address";
    EXPECT_EQ(config.storeIdNow(), std::nullopt);
    EXPECT_EQ(config.tokenNow(), std::nullopt);
    EXPECT_EQ(config.intervalSecondsNow(), 30);
    EXPECT_EQ(config.batchSizeNow(), 200);

    struct Case {
        const char* value;
        bool enabled;
    };
    // An empty value counts like a missing row and leaves sync on. The comparison is
    // case-sensitive: "true" turns it on, but "TRUE" turns it off just like "0".
    for (const Case c : {Case{"", true}, Case{"true", true}, Case{"false", false}, Case{"0", false}, Case{"TRUE", false}}) {
        set("cloud_sync_enabled", c.value);
        EXPECT_EQ(config.isEnabledNow(), c.enabled) << c.value;
    }
    set("cloud_sync_endpoint", "");
    EXPECT_EQ(config.endpointNow(), "http://127.0.0.1:8787") << "an empty address is none";
    set("cloud_sync_endpoint", "https://cloud.example.com");
    EXPECT_EQ(config.endpointNow(), "https://cloud.example.com");
    set("cloud_sync_endpoint", "http://cloud.example.com");
    // There is no fallback to the built-in address here, unlike for a missing or empty row.
    // Callers must therefore handle nullopt even when a built-in address was given.
    EXPECT_EQ(config.endpointNow(), std::nullopt) << "plain http elsewhere is refused, not used";
    EXPECT_EQ(config.endpointNow(), std::nullopt);
    set("cloud_sync_interval_seconds", "abc");
    set("cloud_sync_batch_size", "50");
    // "abc" is no number, so the interval stays at its default of 30, while the valid batch size
    // beside it is used.
    EXPECT_EQ(config.intervalSecondsNow(), 30);
    EXPECT_EQ(config.batchSizeNow(), 50);
    set("cloud_sync_batch_size", "0");
    EXPECT_EQ(config.batchSizeNow(), 200) << "a batch of nothing is no batch size";
    set("store_id", "s-1");
    set("cloud_sync_token", "tok");
    const CloudSyncSettings all = config.readNow();
    EXPECT_EQ(all.storeId, "s-1");
    EXPECT_EQ(all.token, "tok");

    // This config reads the same database, so the stored address has to be deleted before the
    // empty built-in one can show its effect.
    CloudSyncConfig none(*db, "");
    db->execute("DELETE FROM app_settings WHERE key = 'cloud_sync_endpoint'");
    EXPECT_EQ(none.endpointNow(), std::nullopt) << "no built-in address: no cloud";
}

} // namespace
} // namespace glimmerpad::network
