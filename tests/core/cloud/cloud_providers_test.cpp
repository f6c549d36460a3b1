/*
 * Checks two small providers that answer a question anew at each call: which cloud address to use,
 * and whether the device is online. The address provider combines the stored setting with the
 * device's role and falls back to the built-in address. The online check only judges the
 * connection kinds it is handed.
 */
#include "core/cloud/cloud_providers.h"
#include "core/database/app_database.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::network {
namespace {

TEST(CloudProviders, ThePrimaryCallsTheStoresAddressAndOtherDevicesTheBuiltInOne) {
    auto db = db::AppDatabase::inMemory(false);
    auto config = std::make_shared<CloudSyncConfig>(*db, "https://cloud.glimmerpad.example");
    bool primary = true;
    // The lambda captures primary by reference, so flipping the flag changes the next answer
    // without building a new provider.
    const CloudEndpointSource endpoint = cloudEndpointProvider(config, [&] { return primary; });
    EXPECT_EQ(test::waitFor(endpoint()), "https://cloud.glimmerpad.example") << "nothing stored";
    db->execute("INSERT OR REPLACE INTO app_settings (key, value) VALUES ('cloud_sync_endpoint', ?)",
                {std::string("http://127.0.0.1:8787")});
    EXPECT_EQ(test::waitFor(endpoint()), "http://127.0.0.1:8787");
    primary = false;
    EXPECT_EQ(test::waitFor(endpoint()), "https://cloud.glimmerpad.example");
    primary = true;
    db->execute("INSERT OR REPLACE INTO app_settings (key, value) VALUES ('cloud_sync_endpoint', ?)",
                {std::string("http://cloud.example.com")});
    EXPECT_EQ(test::waitFor(endpoint()), "https://cloud.glimmerpad.example") << "a refused address counts as none";
}

TEST(CloudProviders, OnlineUnlessThePlatformReportsNoNetwork) {
    using K = ConnectionKind;
    struct Case {
        const char* name;
        std::vector<K> kinds;
        bool online;
    };
    // One K::none entry is enough for offline, even beside wifi, while an empty list counts as
    // online.
    const Case cases[] = {
        {"no connection", {K::none}, false},
        {"wifi beside none", {K::wifi, K::none}, false},
        {"wired", {K::ethernet}, true},
        {"wifi", {K::wifi}, true},
        {"nothing reported", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OnlineCheck check = onlineCheckProvider([kinds = c.kinds] { return kinds; });
        EXPECT_EQ(test::waitFor(check()), c.online);
    }
}

} // namespace
} // namespace glimmerpad::network
