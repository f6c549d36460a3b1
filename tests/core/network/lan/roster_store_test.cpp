/*
 * Checks how RosterStore reads the roster JSON kept in the device preferences under
 * device_roster_cache. Each test stores a roster as text, then asks the store for the parsed
 * roster, a device's key or a device's name. A bad entry in the devices list costs just that
 * entry, while text that lacks or garbles the parts around the list costs the whole roster.
 * Lookups follow the stored text as it changes, so a test may set it after building the store.
 */
#include "core/device/device_preferences.h"
#include "core/network/lan/roster_store.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::network;
using json = nlohmann::json;

namespace {

// The key is derived from the id, so dev-a gets key-dev-a and a lookup that returned another
// device's key would show.
json rosterTestDevice(const std::string& id) {
    return {{"deviceId", id}, {"publicKey", "key-" + id}, {"name", "Front desk"}, {"role", "secondary"}, {"lastSeenAt", 5}};
}

} // namespace

TEST(RosterStore, OneMalformedDeviceEntryKeepsTheOtherDevices) {
    struct Case {
        const char* name;
        json entry;
        const char* reason;
    };
    const Case cases[] = {
        {"device id a number", {{"deviceId", 42}, {"publicKey", "k"}}, "deviceId is missing or not text"},
        {"device id null", {{"deviceId", nullptr}, {"publicKey", "k"}}, "deviceId is missing or not text"},
        {"device id missing", {{"publicKey", "k"}}, "deviceId is missing or not text"},
        {"device id empty", {{"deviceId", ""}, {"publicKey", "k"}}, "deviceId is empty"},
        {"not an object", json::array({1, 2}), "not an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device::InMemoryDevicePreferences prefs;
        // The bad entry sits between two good ones, so a reader that stopped at it would lose
        // dev-b.
        const json cached = {{"rosterVersion", 7},
                             {"primary", {{"deviceId", "dev-primary"}, {"certFingerprint", "AB:CD"}}},
                             {"devices", json::array({rosterTestDevice("dev-a"), c.entry, rosterTestDevice("dev-b")})}};
        prefs.set("device_roster_cache", cached.dump());
        RosterStore store(prefs);

        const auto roster = store.load();
        ASSERT_TRUE(roster.has_value()) << "the roster is kept";
        EXPECT_EQ(roster->rosterVersion, 7);
        ASSERT_EQ(roster->devices.size(), 2u);
        EXPECT_EQ(roster->devices[0].deviceId, "dev-a");
        EXPECT_EQ(roster->devices[1].deviceId, "dev-b");
        ASSERT_EQ(roster->rejectedDevices.size(), 1u);
        // The index counts positions in the stored list, not in the kept one: the bad entry is 1,
        // though devices[1] is dev-b, stored at 2.
        EXPECT_EQ(roster->rejectedDevices[0].index, 1u);
        EXPECT_EQ(roster->rejectedDevices[0].reason, c.reason);

        EXPECT_EQ(store.publicKeyFor("dev-a"), "key-dev-a");
        EXPECT_EQ(store.publicKeyFor("dev-b"), "key-dev-b") << "a device after the bad entry still signs in";
        EXPECT_EQ(store.primaryCertFingerprint(), "AB:CD");
    }
}

TEST(RosterStore, AnUnreadableRosterIsNoRoster) {
    // Broken JSON, a roster with neither version nor primary, and a primary whose id is a number.
    const char* texts[] = {"{", R"({"devices":[]})", R"({"rosterVersion":1,"primary":{"deviceId":3}})"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        device::InMemoryDevicePreferences prefs;
        prefs.set("device_roster_cache", text);
        RosterStore store(prefs);
        EXPECT_FALSE(store.load().has_value());
        EXPECT_EQ(store.publicKeyFor("dev-a"), std::nullopt);
    }
}

TEST(RosterStore, NamesADeviceByItsFirstNonEmptyRosterName) {
    device::InMemoryDevicePreferences prefs;
    RosterStore store(prefs);
    EXPECT_EQ(store.nameFor("dev-a"), std::nullopt) << "no roster yet";
    json unnamed = rosterTestDevice("dev-a");
    unnamed["name"] = "";
    json numbered = rosterTestDevice("dev-c");
    numbered["name"] = 12;
    // A second entry for dev-a: the lookup must go past the first one, whose name is empty, to
    // reach this name.
    json second = rosterTestDevice("dev-a");
    second["name"] = "Back bar";
    prefs.set("device_roster_cache",
              json{{"rosterVersion", 3},
                   {"primary", {{"deviceId", "dev-primary"}, {"certFingerprint", "AB"}}},
                   {"devices", json::array({unnamed, second, rosterTestDevice("dev-b"), numbered})}}
                  .dump());
    EXPECT_EQ(store.nameFor("dev-a"), "Back bar") << "an empty name is skipped";
    EXPECT_EQ(store.nameFor("dev-b"), "Front desk");
    EXPECT_EQ(store.nameFor("dev-c"), std::nullopt) << "a name that is no text";
    EXPECT_EQ(store.nameFor("dev-x"), std::nullopt);
    prefs.set("device_roster_cache", "{");
    EXPECT_EQ(store.nameFor("dev-b"), std::nullopt) << "an unreadable roster names nobody";
}
