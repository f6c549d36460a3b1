// The waitlist through the pipeline as the waitlist screen calls it, and the offer a cancellation
// makes through the one handler registry.

#include "core/appointments/appointment_fixture.h"
#include "core/observability/obs_test_logger.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;
using ojson = nlohmann::ordered_json;

namespace {

// Moves the clock the server reads; it stands still between calls, so a test can stop exactly on a
// deadline.
void waitlistClockTo(ApptStore& store, const QDateTime& at) {
    *store.fx.clock.now = std::chrono::system_clock::time_point(std::chrono::milliseconds(at.toMSecsSinceEpoch()));
}

std::vector<std::int64_t> waitlistIdsOf(const Reply& r) {
    std::vector<std::int64_t> out;
    for (const auto& e : r.body)
        out.push_back(e.value("id", std::int64_t{0}));
    return out;
}

} // namespace

TEST(WaitlistRoutes, AddListRemoveAndOfferByHand) {
    ApptStore store;
    const Reply added = store.post("/api/waitlist", {{"customerId", store.chloe},
                                                     {"preferredStaffIds", {store.anna}},
                                                     {"preferredServiceIds", nullptr},
                                                     {"preferredDateStart", apptAt(14, 9)},
                                                     {"preferredDateEnd", nullptr},
                                                     {"notes", "Mornings"}});
    ASSERT_EQ(added.status, 200) << added.raw;
    EXPECT_EQ(added.body, ojson({{"id", 1}}));
    // One minute on, so the two entries get different creation times, 8:00 and 8:01, and the list
    // shows them in that order.
    waitlistClockTo(store, kApptNow.addSecs(60));
    ASSERT_EQ(store.post("/api/waitlist", {{"customerId", store.dan}}).status, 200);

    // A null list of services and one that was left out both read back as an empty list, while
    // missing dates and notes come back as null. Priority and response time were not sent either,
    // so fifo and 0 are defaults.
    EXPECT_EQ(store.get("/api/waitlist").body,
              ojson::parse(R"([{"id":1,"customerId":)" + std::to_string(store.chloe) +
                           R"(,"preferredStaffIds":[)" + std::to_string(store.anna) +
                           R"(],"preferredServiceIds":[],"preferredDateStart":")" + apptAt(14, 9) +
                           R"(","preferredDateEnd":null,"priority":"fifo","maxResponseMin":0,"status":"waiting",)"
                           R"("offeredAt":null,"createdAt":")" + apptAt(12, 8) + R"(","notes":"Mornings"},)"
                           R"({"id":2,"customerId":)" + std::to_string(store.dan) +
                           R"(,"preferredStaffIds":[],"preferredServiceIds":[],"preferredDateStart":null,)"
                           R"("preferredDateEnd":null,"priority":"fifo","maxResponseMin":0,"status":"waiting",)"
                           R"("offeredAt":null,"createdAt":")" + apptAt(12, 8, 1) + R"(","notes":null}])"));

    ASSERT_EQ(store.call("POST", "/api/waitlist/2/offer").status, 200);
    const Reply offered = store.get("/api/waitlist?status=offered");
    EXPECT_EQ(waitlistIdsOf(offered), std::vector<std::int64_t>{2});
    // The clock still stands at 8:01, so the offer carries the same time as the entry's creation.
    EXPECT_EQ(offered.body[0]["offeredAt"], apptAt(12, 8, 1));

    const Reply removed = store.call("DELETE", "/api/waitlist/1");
    EXPECT_EQ(removed.status, 200);
    EXPECT_EQ(removed.raw, "{}");
    EXPECT_EQ(store.text("SELECT status FROM waitlist WHERE id = 1"), "cancelled") << "the row stays";
    EXPECT_EQ(store.call("POST", "/api/waitlist/1/offer").status, 200) << "a cancelled entry may be offered again";
    EXPECT_EQ(store.text("SELECT status FROM waitlist WHERE id = 1"), "offered");

    struct Case {
        const char* name;
        std::string method, path;
        int status;
        ojson reply;
    };
    // An id that is well formed but has no row gives 404 with an empty object; abc and 1.5 get 400
    // with the field named.
    const Case cases[] = {
        {"remove an id without a row", "DELETE", "/api/waitlist/99", 404, ojson::object()},
        {"offer an id without a row", "POST", "/api/waitlist/99/offer", 404, ojson::object()},
        {"remove a path id that is no id", "DELETE", "/api/waitlist/abc", 400, {{"error", "invalid_id"}, {"field", "id"}}},
        {"offer a path id that is no id", "POST", "/api/waitlist/1.5/offer", 400, {{"error", "invalid_id"}, {"field", "id"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = store.call(c.method, c.path);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.reply);
    }
}

TEST(WaitlistRoutes, MalformedEntriesAreRefusedWithTheMembersPath) {
    ApptStore store;
    struct Case {
        const char* name;
        std::string body;
        ojson reply;
    };
    // Builds the expected reply for a bad member. For a list the path points at the element,
    // counted from 0, so the x after 3 is preferredServiceIds[1].
    const auto field = [](const char* path) { return ojson{{"error", "invalid_body"}, {"field", path}}; };
    const Case cases[] = {
        {"not an object", "[1]", {{"error", "invalid_json"}}},
        {"no customer", R"({"notes":"x"})", field("customerId")},
        {"the customer as text", R"({"customerId":"1"})", field("customerId")},
        {"staff ids that are no list", R"({"customerId":1,"preferredStaffIds":"1,2"})", field("preferredStaffIds")},
        {"a service id that is no id", R"({"customerId":1,"preferredServiceIds":[3,"x"]})", field("preferredServiceIds[1]")},
        {"a start that does not parse", R"({"customerId":1,"preferredDateStart":"next week"})", field("preferredDateStart")},
        {"an end that is no text", R"({"customerId":1,"preferredDateEnd":20250314})", field("preferredDateEnd")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = store.call("POST", "/api/waitlist", c.body);
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.body, c.reply);
    }
    EXPECT_EQ(store.count("waitlist"), 0) << "a refused entry writes nothing";
}

TEST(WaitlistRoutes, AnOfferLapsesAfterItsDeadlineNotAtIt) {
    ApptStore store;
    // Written straight to the table to set the response time: entry 1 gets 30 minutes, entry 2
    // gets 0. They are created nearly a day before the offers, so a deadline counted from creation
    // would have passed long ago.
    for (const auto minutes : {30, 0})
        store.insert("INSERT INTO waitlist (customer_id, max_response_min, created_at) VALUES (?, ?, ?)",
                     {store.chloe, minutes, apptSecs(11, 9)});
    ASSERT_EQ(store.call("POST", "/api/waitlist/1/offer").status, 200);
    ASSERT_EQ(store.call("POST", "/api/waitlist/2/offer").status, 200);

    // 30 * 60 = 1800 seconds after the offer is the deadline itself and still counts as open; at
    // 1801 the offer has lapsed.
    waitlistClockTo(store, kApptNow.addSecs(30 * 60));
    EXPECT_EQ(waitlistIdsOf(store.get("/api/waitlist?status=offered")), (std::vector<std::int64_t>{1, 2})) << "at the deadline";
    waitlistClockTo(store, kApptNow.addSecs(30 * 60 + 1));
    EXPECT_EQ(waitlistIdsOf(store.get("/api/waitlist?status=offered")), std::vector<std::int64_t>{2})
        << "an offer without a response time never lapses";
    // The lapsed offer goes back to waiting with its offer time cleared. Nothing but the lists was
    // requested after the clock moved.
    const Reply waiting = store.get("/api/waitlist?status=waiting");
    ASSERT_EQ(waitlistIdsOf(waiting), std::vector<std::int64_t>{1});
    EXPECT_TRUE(waiting.body[0]["offeredAt"].is_null());
}

TEST(WaitlistRoutes, ACancellationOffersItsSlotToThePriorityEntryPastABadRow) {
    ApptStore store;
    ObsTestLogger log;
    network::ServerDeps deps = store.fx.deps();
    deps.obsLogger = log.logger;
    // The pipeline is built again with the test logger in its dependencies, and this has to happen
    // before the cancellation, or its warning would not reach log.
    store.pipeline = network::buildPipeline(deps, store.fx.routes());

    const auto add = [&](const std::string& staff, const std::string& priority, int createdDay) {
        return store.insert("INSERT INTO waitlist (customer_id, preferred_staff_ids, priority, created_at) "
                            "VALUES (?, ?, ?, ?)",
                            {store.dan, staff, priority, apptSecs(createdDay, 9)});
    };
    // The list holds a name where ids are expected. It is the oldest vip entry, so the search has
    // to get past it to reach a readable one.
    const auto unreadable = add(R"(["anna"])", "vip", 1);
    // Names no staff and is older than the entry that wins, so age alone would have picked it.
    const auto fifoOlder = add("[]", "fifo", 2);
    // A vip entry older than the winner too, but it asks for Ben while the freed slot is Anna's.
    const auto otherStaff = add("[" + std::to_string(store.ben) + "]", "vip", 3);
    const auto vipNewer = add("[" + std::to_string(store.anna) + "]", "vip", 4);

    const auto id = store.book(store.chloe, apptAt(13, 10), store.line(store.cut, store.anna));
    // The status change is what sets off the offer; no waitlist route is called in this test.
    ASSERT_EQ(store.patch(id, {{"status", "cancelled"}}).status, 200);

    const auto statusOf = [&](std::int64_t entry) { return store.text("SELECT status FROM waitlist WHERE id = ?", {entry}); };
    EXPECT_EQ(statusOf(vipNewer), "offered");
    EXPECT_EQ(store.integer("SELECT offered_at FROM waitlist WHERE id = ?", {vipNewer}), kApptNow.toSecsSinceEpoch());
    EXPECT_EQ(statusOf(unreadable), "waiting");
    EXPECT_EQ(statusOf(fifoOlder), "waiting");
    EXPECT_EQ(statusOf(otherStaff), "waiting");
    // The bad row is reported once, and the other three entries raise no such warning. An event
    // whose context has no reason reads as empty text and is passed over.
    int warnings = 0;
    for (const auto& event : log.events())
        if (event["context"].value("reason", "") == "waitlist_entry_unreadable")
            ++warnings;
    EXPECT_EQ(warnings, 1);
}
