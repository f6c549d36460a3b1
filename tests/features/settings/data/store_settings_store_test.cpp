/*
 * Drives the settings store and its freshness watcher against a fake primary whose replies can be
 * held back, failed or changed from elsewhere. The store tests pin down what reaches the snapshot
 * when reads overlap, when a patch is answered late, without an ETag or not at all, and when
 * background reads fail. The freshness tests move manual timers and feed in health probes to see
 * when a read is started. A held request is waited for before it is released, so the order of
 * replies doesn't hang on the event loop. The first load() is a GET too, and counts taken straight
 * from the primary include it.
 */
#include "features/settings/data/settings_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using namespace std::chrono_literals;
using settings::Json;
using Status = settings::StoreSettingsStore::Status;

// Used as a filter for hold and failing, so that patches are delayed or refused while reads carry
// on.
bool isPatch(const network::ApiRequest& r) { return r.method == "PATCH"; }

TEST(StoreSettingsStore, FiveReReadsAtOnceSendOneGet) {
    SettingsRig rig;
    rig.load();
    rig.primary->changeElsewhere("serviceTaxRate", 0.07);
    rig.primary->hold = [](const network::ApiRequest&) { return true; };
    std::vector<QCoro::Task<>> reads;
    for (int i = 0; i < 5; ++i)
        reads.push_back(rig.store->refresh(false));
    // All five reads have been started by now and no reply has been given, so a single waiting
    // request means they share it.
    ASSERT_TRUE(waitUntil([&] { return rig.primary->waiting() == 1; }));
    // Cleared before release(), so that later requests are not held as well.
    rig.primary->hold = {};
    rig.primary->release();
    for (auto& read : reads)
        test::waitFor(std::move(read));
    EXPECT_EQ(rig.primary->gets(), 2) << "the load, then one re-read for all five";
    EXPECT_EQ(rig.store->snapshot()->values.at("serviceTaxRate"), 0.07);
    // The re-read names the revision cached before the change, in the quotes an ETag has.
    EXPECT_EQ(rig.primary->requests.back().headers.value("If-None-Match"), "\"7:1\"");
}

TEST(StoreSettingsStore, AnUnchangedRowAnswers304AndNobodyIsTold) {
    SettingsRig rig;
    rig.primary->row = Json::parse(R"({"serviceTaxRate":0.06})");
    rig.load();
    const Json* before = &rig.store->snapshot()->values;
    // Attached after load(), so that whatever the first row announces is not counted.
    QSignalSpy told(rig.store.get(), &settings::StoreSettingsStore::changed);
    test::waitFor(rig.store->refreshInBackground());
    EXPECT_EQ(rig.primary->gets(), 2);
    EXPECT_EQ(told.count(), 0);
    EXPECT_EQ(&rig.store->snapshot()->values, before) << "the same snapshot, not a copy";
    EXPECT_EQ(rig.store->snapshot()->revision, "7:1");
    EXPECT_TRUE(rig.events.empty());
}

TEST(StoreSettingsStore, APatchAnsweredAfterARebuildIsDropped) {
    SettingsRig rig;
    rig.load();
    rig.primary->hold = isPatch;
    Json change = Json::object();
    change["serviceTaxRate"] = 0.09;
    // Not awaited yet, because its reply is held until the rebuilt row is in place.
    auto patch = rig.store->patch(change);
    ASSERT_TRUE(waitUntil([&] { return rig.primary->waiting() == 1; }));
    // The client was replaced (another primary): the store loads afresh and that load lands first.
    rig.primary->row["storeName"] = "Rebuilt";
    // Starts a new load while the patch is still out; the filter holds patches only, so this GET
    // gets its answer.
    rig.store->build();
    ASSERT_TRUE(waitUntil([&] { return rig.store->status() == Status::data; }));
    const std::optional<std::string> rebuilt = rig.store->snapshot()->revision;
    rig.primary->hold = {};
    rig.primary->release();
    // The patch still completes for its caller, although the row it brings is discarded.
    test::waitFor(std::move(patch));
    settle([&] { return rig.primary->waiting() == 0; });
    EXPECT_EQ(rig.store->snapshot()->revision, rebuilt) << "the late reply is not applied";
    EXPECT_FALSE(rig.store->snapshot()->values.contains("serviceTaxRate"));
    EXPECT_EQ(rig.primary->gets(), 2) << "and no extra read is started for it";
}

TEST(StoreSettingsStore, APatchReplyWithoutEtagKeepsTheOldRowUntilTheForcedReadLands) {
    SettingsRig rig;
    rig.load();
    // With no ETag on the patch reply, the store doesn't take the row from it but starts a forced
    // GET. The filter below holds that GET, so the moment in between can be looked at.
    rig.primary->withEtag = false;
    rig.primary->hold = [](const network::ApiRequest& r) { return r.method == "GET"; };
    Json change = Json::object();
    change["loyaltyEnabled"] = true;
    auto patch = rig.store->patch(change);
    ASSERT_TRUE(waitUntil([&] { return rig.primary->waiting() == 1; }));
    EXPECT_FALSE(rig.store->snapshot()->values.contains("loyaltyEnabled")) << "the old row while the read runs";
    EXPECT_FALSE(rig.primary->requests.back().headers.has("If-None-Match")) << "forced: the whole row";
    rig.primary->hold = {};
    rig.primary->release();
    test::waitFor(std::move(patch));
    EXPECT_EQ(rig.store->snapshot()->values.at("loyaltyEnabled"), true);
}

TEST(StoreSettingsStore, AFailedPatchReachesTheCallerAndReReadsWhatThePrimaryStored) {
    SettingsRig rig;
    rig.load();
    // Only patches fail, so the read that follows the failure can succeed.
    rig.primary->failing = isPatch;
    Json change = Json::object();
    change["loyaltyEnabled"] = true;
    EXPECT_THROW(test::waitFor(rig.store->patch(change)), network::ApiError);
    // The caller has its error before this read is done, so the test has to wait for it: one GET
    // from load() and one from here.
    EXPECT_TRUE(waitUntil([&] { return rig.primary->gets() == 2; })) << "a forced background read follows";
    EXPECT_EQ(rig.store->status(), Status::data);
}

TEST(StoreSettingsStore, ThreeFailedBackgroundReadsFileOneEventUntilASuccess) {
    SettingsRig rig;
    rig.load();
    rig.primary->failing = [](const network::ApiRequest& r) { return r.method == "GET"; };
    for (int i = 0; i < 3; ++i)
        test::waitFor(rig.store->refreshInBackground());
    ASSERT_EQ(rig.events.size(), 1u);
    EXPECT_EQ(rig.events[0].type, "error");
    EXPECT_EQ(rig.events[0].severity, obs::ObsSeverity::warning);
    EXPECT_EQ(rig.events[0].message, "store settings refresh failed (ApiError)");
    EXPECT_EQ(rig.events[0].context.dump(), R"({"reason":"store_settings_refresh_failed","screen":"settings"})");
    EXPECT_EQ(rig.store->status(), Status::data) << "the cached row stays";
    rig.primary->failing = {};
    test::waitFor(rig.store->refreshInBackground());
    rig.primary->failing = [](const network::ApiRequest& r) { return r.method == "GET"; };
    // One failure is enough to file the second event, so it is the first failure of a run that
    // files and the later ones that stay silent.
    test::waitFor(rig.store->refreshInBackground());
    EXPECT_EQ(rig.events.size(), 2u) << "after a success the next failure is filed again";
}

TEST(StoreSettingsStore, ABackgroundReadGivesUpAfterThreeSecondsAndItsLateAnswerStillLands) {
    SettingsRig rig;
    rig.load();
    rig.primary->changeElsewhere("storeName", "Late");
    rig.primary->hold = [](const network::ApiRequest&) { return true; };
    bool done = false;
    // The lambda captures nothing and takes its pointers as parameters, which are copied into the
    // coroutine's frame. Captures would belong to the temporary lambda and be gone after this
    // statement, while the coroutine is still suspended.
    auto read = [](settings::StoreSettingsStore* store, bool* done) -> QCoro::Task<> {
        co_await store->refreshInBackground();
        *done = true;
    }(rig.store.get(), &done);
    ASSERT_TRUE(waitUntil([&] { return rig.primary->waiting() == 1; }));
    // The limit is 3 s on the manual timers: at 2999 ms the reader is still waiting, and one more
    // millisecond ends the wait.
    rig.timers.advance(2999ms);
    EXPECT_FALSE(done);
    rig.timers.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_EQ(rig.events.size(), 1u);
    EXPECT_EQ(rig.events[0].message, "store settings refresh failed (StoreSettingsTimeout)");
    rig.primary->hold = {};
    // The timeout ends the wait, not the request: the GET is still held and its reply, once
    // released, replaces the row.
    rig.primary->release();
    EXPECT_TRUE(waitUntil([&] { return rig.store->snapshot()->values.value("storeName", "") == "Late"; }));
}

TEST(StoreSettingsStore, AFailedFirstLoadIsAnErrorUntilAReaderForcesARead) {
    SettingsRig rig;
    rig.primary->failing = [](const network::ApiRequest&) { return true; };
    rig.load();
    EXPECT_EQ(rig.store->status(), Status::error);
    // With the store in error, a reader forces a read of its own and gets that failure instead of
    // a default rate.
    EXPECT_THROW(test::waitFor(rig.repo->getServiceTaxRate()), network::ApiError);
    rig.primary->failing = {};
    rig.primary->row["serviceTaxRate"] = 0.05;
    EXPECT_EQ(test::waitFor(rig.repo->getServiceTaxRate()), 0.05);
    EXPECT_EQ(rig.store->status(), Status::data);
}

// A secondary: the announced revision decides, checked on the health cadence; manual timers.
struct Secondary {
    SettingsRig rig;
    std::optional<network::PrimaryHealth> health;
    device::DeviceRole role = device::DeviceRole::secondary;
    std::unique_ptr<settings::StoreSettingsFreshness> freshness;

    Secondary() {
        // The inputs are getters over this object, so a test can change role or health later and
        // the watcher sees the new value when it next asks. The row is loaded before build(), so a
        // cached revision is there to compare with once watching starts.
        settings::StoreSettingsFreshness::Inputs in;
        in.store = [this] { return rig.store.get(); };
        in.role = [this] { return role; };
        in.lastHealth = [this] { return health; };
        in.timers = rig.timers.factory();
        freshness = std::make_unique<settings::StoreSettingsFreshness>(std::move(in));
        rig.load();
        freshness->build();
    }
    // One successful probe of the primary.
    void probe(std::optional<std::string> revision) {
        // Stored before onHealth runs, so that lastHealth already gives this probe if the watcher
        // asks for it.
        health = network::PrimaryHealth{std::move(revision)};
        freshness->onHealth(*health);
        rig.settleAll();
    }
    int gets() const { return rig.primary->gets() - 1; }   // after the first load
};

TEST(StoreSettingsFreshness, ASecondaryReadsOnlyWhenTheAnnouncedRevisionDiffers) {
    Secondary s;
    for (int i = 0; i < 3; ++i) {
        // Announces the revision that is already cached; three rounds of this over 30 s must start
        // no read.
        s.probe(s.rig.primary->revision());
        s.rig.timers.advance(10s);
    }
    EXPECT_EQ(s.gets(), 0) << "the cached revision was announced";
    s.rig.primary->changeElsewhere("serviceTaxRate", 0.08);
    s.probe(s.rig.primary->revision());
    EXPECT_EQ(s.gets(), 1);
    EXPECT_EQ(s.rig.primary->requests.back().headers.value("If-None-Match"), "\"7:1\"") << "conditional";
    EXPECT_EQ(s.rig.store->snapshot()->values.at("serviceTaxRate"), 0.08);
    // The read has brought the cached revision level with the announced one, so the same probe now
    // starts nothing.
    s.probe(s.rig.primary->revision());
    EXPECT_EQ(s.gets(), 1);
}

TEST(StoreSettingsFreshness, APrimaryWithoutRevisionIsReadEveryThirtySecondsAfterTheFirstProbe) {
    Secondary s;
    s.rig.timers.advance(90s);
    s.rig.settleAll();
    EXPECT_EQ(s.gets(), 0) << "no successful probe yet";
    // The probe itself reads nothing but starts the 30 s count: no read at 29 s, the first at 30
    // s. Another 60 s then add two more, which makes three.
    s.probe(std::nullopt);
    EXPECT_EQ(s.gets(), 0);
    s.rig.timers.advance(29s);
    s.rig.settleAll();
    EXPECT_EQ(s.gets(), 0);
    s.rig.timers.advance(1s);
    s.rig.settleAll();
    EXPECT_EQ(s.gets(), 1);
    s.rig.timers.advance(60s);
    s.rig.settleAll();
    EXPECT_EQ(s.gets(), 3);
}

TEST(StoreSettingsFreshness, TheLinkComingBackReadsAndBecomingPrimarySwapsTheTimers) {
    Secondary s;
    s.freshness->onLink(network::PrimaryLink::disconnected);
    s.rig.settleAll();
    EXPECT_EQ(s.gets(), 0);
    // Regaining the link starts a read at once, with no probe needed.
    s.freshness->onLink(network::PrimaryLink::connected);
    s.rig.settleAll();
    EXPECT_EQ(s.gets(), 1);

    s.role = device::DeviceRole::primary;
    // Building again takes up the new role. The secondary's timers have to go, or more than one
    // would be active.
    s.freshness->build();
    EXPECT_EQ(s.freshness->activeTimers(), 1);
    // A revision the store doesn't hold, which would make a secondary read.
    s.probe(std::string("9:9"));
    EXPECT_EQ(s.gets(), 1) << "a primary does not follow announced revisions";
    s.rig.timers.advance(10s);
    s.rig.settleAll();
    EXPECT_EQ(s.gets(), 2) << "its own 10 s re-read";
    EXPECT_EQ(s.rig.primary->requests.back().headers.value("If-None-Match"), "\"7:1\"");
    s.freshness->dispose();
    EXPECT_EQ(s.freshness->activeTimers(), 0);
    s.rig.timers.advance(60s);
    s.rig.settleAll();
    EXPECT_EQ(s.gets(), 2) << "nothing after it stopped";
}

} // namespace
} // namespace glimmerpad::test
