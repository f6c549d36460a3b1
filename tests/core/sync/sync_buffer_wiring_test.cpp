/*
 * Checks what the wired-up service does to the device around it: its role, its stored primary
 * address, the helpers it starts and the events it files. WiredDevice supplies the preferences,
 * the role notifier and callbacks that write their names into one shared list, so both the set and
 * the order of calls can be compared. A test adjusts the wiring, has `syncBufferServiceProvider`
 * build the service, calls `start` and then ticks by hand. One answered ping leads to the
 * reconnect path, and three failed ones lead to a search and a possible relocation.
 */
#include "ready_task.h"
#include "sync_buffer_fixture.h"
#include "core/sync/sync_buffer_wiring.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::network;
using namespace glimmerpad::sync;

namespace {
// The device side around the service: preferences with its role, and what each callback did.
struct WiredDevice {
    test::StoreFixture store;
    test::ClientStack client{store};
    test::PingBoard pings;
    device::InMemoryDevicePreferences prefs;
    std::unique_ptr<device::DeviceRoleNotifier> roles;
    std::vector<std::string> calls;
    std::vector<ClientEvent> events;
    std::optional<VerifiedPrimary> found;
    std::vector<std::string> searchedStores;

    // The role is stored before the notifier is built on these preferences, so the device begins
    // as an emergency buffer. Both addresses reach the same primary, and a test marks one as down
    // to simulate a move.
    WiredDevice() {
        prefs.set("device_role", "emergencyBuffer");
        prefs.set("primary_device_ip", "10.0.0.5");
        roles = std::make_unique<device::DeviceRoleNotifier>(prefs);
        pings.hosts["10.0.0.5"] = store.pipeline;
        pings.hosts["10.0.0.9"] = store.pipeline;
    }

    // Leaves `locator` unset, so tests that expect a search add their own. The callbacks capture
    // `this`, so the device must outlive the service.
    SyncBufferWiring wiring() {
        SyncBufferWiring w;
        w.database = client.localDb.get();
        w.clientSource = [this] { return client.api; };
        w.pingClients = pings.source();
        w.storeId = [this]() -> QCoro::Task<std::optional<std::string>> {
            return test::ready<std::optional<std::string>>(std::optional<std::string>("store-9"));
        };
        w.roles = roles.get();
        // Reads the preference at the time of the call, so an address removed or changed after the
        // wiring was made is noticed.
        w.storedPrimaryAddress = [this] { return prefs.get("primary_device_ip"); };
        w.refreshPrimaryAddress = [this] { calls.push_back("refresh address"); };
        w.epochs = &client.epochs;
        w.startRosterRefresher = [this]() -> QCoro::Task<> {
            calls.push_back("roster refresher");
            return test::ready();
        };
        w.startPresencePinger = [this] { calls.push_back("presence pinger"); };
        w.startLogRelay = [this] { calls.push_back("log relay"); };
        w.resetAndWakeUploader = [this] { calls.push_back("uploader"); };
        w.triggerUnbookedCardReport = [this] { calls.push_back("unbooked card report"); };
        w.reportEvent = [this](const ClientEvent& e) { events.push_back(e); };
        w.maskPath = [](const std::string& p) { return p.substr(0, p.find("/ABC")) + "/***"; };
        return w;
    }
};

// A locator whose scan finds one host answering as this store's primary and takes it as verified.
std::shared_ptr<PrimaryLocator> locatorTo(WiredDevice&, const std::string& host) {
    // `host` is captured by value because the scanner runs after this function has returned. Every
    // other probed address gives nullopt, as if nobody answered there.
    auto scanner = std::make_shared<LanPrimaryScanner>([] { return std::optional<std::string>("10.0.0.20"); },
                                                       [host](std::string h) -> QCoro::Task<std::optional<nlohmann::json>> {
                                                           if (h != host)
                                                               return test::ready<std::optional<nlohmann::json>>(
                                                                   std::nullopt);
                                                           return test::ready<
                                                               std::optional<nlohmann::json>>(nlohmann::json::parse(
                                                               R"({"storeId": "store-9", "role": "primary", "deviceId": "dev-primary"})"));
                                                       });
    // Accepts the candidate without any handshake, since these tests are about what follows a
    // verified find.
    return std::make_shared<PrimaryLocator>(scanner, [](PrimaryCandidate c) -> QCoro::Task<std::optional<VerifiedPrimary>> {
        co_return VerifiedPrimary{c.host, 5};
    });
}
} // namespace

// After the third failed ping the search succeeds, and the device takes up the new address as a
// secondary.
TEST(SyncBufferWiring, RelocationMakesTheDeviceASecondaryOfTheNewPrimary) {
    WiredDevice d;
    d.pings.down.insert("10.0.0.5");
    SyncBufferWiring w = d.wiring();
    w.locator = [&d] { return locatorTo(d, "10.0.0.9"); };
    auto service = syncBufferServiceProvider(w);
    service->start("10.0.0.5");
    for (int i = 0; i < 3; ++i)
        test::waitFor(service->tick());
    EXPECT_EQ(d.roles->role(), device::DeviceRole::secondary);
    EXPECT_EQ(d.prefs.get("device_role"), "secondary");
    EXPECT_EQ(d.prefs.get("primary_device_ip"), "10.0.0.9");
    // The order matters here: the address is refreshed before the helpers start. The card report
    // is missing because it belongs to the reconnect path.
    EXPECT_EQ(d.calls, (std::vector<std::string>{"refresh address", "roster refresher", "presence pinger", "log relay", "uploader"}));
    EXPECT_EQ(service->primaryAddress(), "10.0.0.9");
    // start() began a purge that nothing here awaited; the store runs its jobs in order, so once a
    // second purge has ended the first has too, and no suspended purge outlives the test.
    test::waitFor(service->purgeNeverBufferedRows());
}

// Without a store id a search has nothing to match against, so the locator is not even built and
// the role stays as it was. Once the setting exists, the same running service finds the primary.
TEST(SyncBufferWiring, NoStoreIdMeansNoSearch) {
    WiredDevice d;
    d.pings.down.insert("10.0.0.5");
    SyncBufferWiring w = d.wiring();
    w.storeId = {};   // falls back to the app setting, which is absent
    // Counts how often the wiring asks for a locator, which tells a search that was skipped from
    // one that found nobody.
    int built = 0;
    w.locator = [&] {
        ++built;
        return locatorTo(d, "10.0.0.9");
    };
    auto service = syncBufferServiceProvider(w);
    service->start("10.0.0.5");
    for (int i = 0; i < 3; ++i)
        test::waitFor(service->tick());
    EXPECT_EQ(built, 0);
    EXPECT_EQ(d.roles->role(), device::DeviceRole::emergencyBuffer);

    // The id is looked up again for each search and not fixed when the service is built. Three
    // more failed pings are needed, as the count began anew after the skipped search.
    d.client.localDb->execute("INSERT INTO app_settings (key, value) VALUES ('store_id', 'store-9')");
    for (int i = 0; i < 3; ++i)
        test::waitFor(service->tick());
    EXPECT_EQ(built, 1);
    EXPECT_EQ(d.roles->role(), device::DeviceRole::secondary);
}

// One tick covers the ping, the refused replay and the return to the secondary role. The primary
// answers the gift card load with 404, and that refusal does not keep the device in its emergency
// role.
TEST(SyncBufferWiring, ReconnectingReturnsToTheStoredPrimaryAndFilesRefusals) {
    WiredDevice d;
    test::bufferRow(*d.client.localDb,
                    R"({"method":"POST","path":"/api/gift-cards/ABC123/load","body":{"amount":5},"queryParameters":{}})", 1,
                    "k-gift");
    // Emptied first, so the epoch found afterwards must have come from the health reply.
    d.client.epochs.clear();
    auto service = syncBufferServiceProvider(d.wiring());
    service->start("10.0.0.5");
    test::waitFor(service->tick());

    EXPECT_EQ(d.client.epochs.epoch(), d.store.epoch()) << "the health reply's epoch reaches the API client";
    EXPECT_EQ(d.roles->role(), device::DeviceRole::secondary);
    EXPECT_EQ(d.prefs.get("primary_device_ip"), "10.0.0.5");
    // Unlike a relocation, a reconnect neither refreshes the address nor starts the roster,
    // presence and log helpers.
    EXPECT_EQ(d.calls, (std::vector<std::string>{"uploader", "unbooked card report"}));
    ASSERT_EQ(d.events.size(), 1u);
    EXPECT_EQ(d.events[0].type, "emergency_buffer_row_rejected");
    EXPECT_EQ(d.events[0].severity, "error");
    // The masked path keeps the card number out of the message, while the key in the context still
    // identifies the row.
    EXPECT_EQ(d.events[0].message,
              "buffered POST /api/gift-cards/*** permanently rejected (404) on replay; skipped, left un-uploaded");
    EXPECT_EQ(d.events[0].context.value("idempotencyKey", ""), "k-gift");
    EXPECT_EQ(d.client.buffered().size(), 1u) << "a refused plain write stays for a later pass";
    EXPECT_FALSE(service->running());
}

TEST(SyncBufferWiring, ReconnectWithoutAStoredAddressUsesTheAnyAddress) {
    WiredDevice d;
    d.prefs.remove("primary_device_ip");
    auto service = syncBufferServiceProvider(d.wiring());
    service->start("10.0.0.5");
    test::waitFor(service->tick());
    EXPECT_EQ(d.prefs.get("primary_device_ip"), "0.0.0.0");
    EXPECT_EQ(d.roles->role(), device::DeviceRole::secondary);
}
