// The refusals of online bookings on their way to the stand-in cloud, with manual timers for the
// calls' time limit and a clock the test moves: how many a pass sends, how a time-out, 409, 400 and
// 503 are retried or settled, and a reschedule that waits for its appointment's upload.

#include "core/admin/demo_sales.h"
#include "core/appointments/appointment_fixture.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/network/store_fixture.h"
#include "temp_dir.h"
#include "core/cloud/cloud_sync_config.h"
#include "core/observability/obs_test_logger.h"
#include "core/online_booking/booking_outbox_client.h"
#include "core/online_booking/booking_reject_queue.h"
#include "core/utils/detach.h"
#include "fakes/standin_cloud.h"
#include "manual_timers.h"
#include "standin_cloud/standin_test_support.h"
#include "support/scoped_time_zone.h"
#include "wait.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

namespace glimmerpad::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;
using online_booking::BookingRejectQueue;

// Two separate times are at work here. ManualTimers drives the time limit of a call, nowMs drives
// the waits between attempts, and moving one leaves the other where it is. The queue is declared
// last, so it goes before the database, timers and clock it refers to.
struct Rejects : ::testing::Test {
    ScopedTimeZone zone{"America/New_York"};
    ApptStore s;
    StandinCloud cloud;
    StandinCloud::Store store = cloud.createStore();
    ManualTimers timers;
    ObsTestLogger obs;
    std::int64_t nowMs = kApptNow.toMSecsSinceEpoch();
    std::unique_ptr<BookingRejectQueue> queue;

    Rejects() {
        for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
                 {"cloud_sync_endpoint", cloud.url()}, {"store_id", store.storeId}, {"cloud_sync_token", store.deviceToken}})
            s.db->execute("INSERT INTO app_settings (key, value) VALUES (?, ?)", {key, value});
        online_booking::BookingRejectQueueInputs in;
        in.database = s.db.get();
        in.config = std::make_shared<network::CloudSyncConfig>(*s.db, "");
        in.client = std::make_shared<online_booking::BookingOutboxClient>();
        in.logger = obs.logger;
        in.timers = timers.factory();
        // The clock reads nowMs at the time of each call, so later() takes effect on the existing
        // queue without building it again.
        in.clock = [this] { return db::DateTime::fromMsSinceEpoch(nowMs); };
        queue = std::make_unique<BookingRejectQueue>(std::move(in));
    }
    // Rejected requests bk-1 ... bk-n, marked one second apart (bk-1 first), a day after now.
    void rejected(int n, std::optional<std::int64_t> appointment = std::nullopt) {
        // The mark cloud_reject_pending_since rises by a second per row, and that gives the
        // expected sending order. With an appointment the row also becomes the refusal of a
        // reschedule; without one the column stays null.
        for (int i = 1; i <= n; ++i)
            s.db->execute("INSERT INTO booking_requests (cloud_booking_id, requested_start, requested_end, services_json, "
                          "status, created_at, cloud_reject_pending_since, reschedule_of_appointment_id) VALUES (?, ?, ?, "
                          "'[]', 'rejected', 0, ?, ?)",
                          {"bk-" + std::to_string(i), apptSecs(13, 10), apptSecs(13, 11), apptSecs(12, 7) + i,
                           appointment ? db::SqlValue(*appointment) : db::SqlValue(nullptr)});
    }
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        for (const auto& r : cloud.requestsTo("POST", "/v1/booking/reject"))
            out.push_back(ordered_json::parse(r.body)["cloudBookingId"].get<std::string>());
        return out;
    }
    // Rows that still carry the mark, which means the queue still owes the cloud their refusal.
    std::int64_t marked() {
        return s.integer("SELECT COUNT(*) FROM booking_requests WHERE cloud_reject_pending_since IS NOT NULL");
    }
    // Returns how many refusals the cloud accepted. A row settled by a 400 loses its mark but is
    // not counted, so the result and marked() have to be checked separately.
    int drain() { return test::waitFor(queue->drain(), 60000); }
    // Moves the queue's clock alone. A call that hangs is ended by timers.advance() instead.
    void later(std::chrono::seconds by) { nowMs += by.count() * 1000; }
    // Counts the logged events of one type; an event without a type is read as an empty string and
    // does not match.
    int events(const std::string& type) {
        int n = 0;
        for (const auto& e : obs.events())
            n += e.value("type", "") == type ? 1 : 0;
        return n;
    }
};

TEST_F(Rejects, APassSendsThirtyInTheOrderTheyWereMarked) {
    // One more than a pass sends, so the limit of 30 shows: one row is left for the second pass.
    rejected(31);
    EXPECT_EQ(drain(), 30);
    const auto first = sent();
    ASSERT_EQ(first.size(), 30u);
    // Three at a time, side by side: each group holds the next three marked, in whatever order they arrive.
    for (std::size_t g = 0; g < first.size(); g += 3) {
        // The size was asserted to be 30, a multiple of three, so begin + g + 3 never runs past
        // the end.
        std::vector<std::string> group(first.begin() + g, first.begin() + g + 3);
        // Sorted by the number after "bk-". Compared as text, bk-10 would come before bk-9 and the
        // group starting at g = 9 would not be the only one to depend on luck.
        std::sort(group.begin(), group.end(), [](const std::string& a, const std::string& b) {
            return std::stoi(a.substr(3)) < std::stoi(b.substr(3));
        });
        // For g = 0 the group is bk-1 to bk-3, for g = 27 it is bk-28 to bk-30. Order between
        // groups is fixed, order inside one is not.
        EXPECT_EQ(group, (std::vector<std::string>{"bk-" + std::to_string(g + 1), "bk-" + std::to_string(g + 2),
                                                    "bk-" + std::to_string(g + 3)}));
    }
    EXPECT_EQ(marked(), 1);
    EXPECT_EQ(drain(), 1);
    EXPECT_EQ(sent().back(), "bk-31");
    EXPECT_EQ(marked(), 0);
    const auto listed = ordered_json::parse(cloudCall("GET", cloud.url() + "/standin/online-booking/" + store.storeId).body);
    EXPECT_EQ(listed["rejects"].size(), 31u);
    // A plain refusal has no scope. The refusal of a reschedule does, as a later test shows.
    EXPECT_TRUE(listed["rejects"][0]["scope"].is_null());
    // With the marks cleared there is nothing to pick up, so another pass sends nothing.
    EXPECT_EQ(drain(), 0);
    EXPECT_EQ(sent().size(), 31u) << "nothing is sent twice";
}

TEST_F(Rejects, ATimeOutEndsThePassAfterItsGroupAndFailuresBackOff) {
    // Four rows make one full group of three and a second group of one, which must not start after
    // the first has timed out.
    rejected(4);
    standin::ScriptedAnswer silent;
    silent.method = "POST";
    silent.path = "/v1/booking/reject";
    silent.action = standin::ScriptedAnswer::Action::silence;
    // Three silent answers, one for each call of the first group. bk-4 is not meant to use any of
    // them.
    silent.times = 3;
    cloud.script(silent);
    // The pass's calls reach the cloud, then their 30 s run out.
    auto running = std::make_shared<std::optional<int>>();
    // The pass is started without waiting, because the test has to move the timers while it runs;
    // drain() would block here. Pointer and result are passed as parameters and not captured: the
    // coroutine keeps its parameters, while the captures of a temporary lambda would be gone once
    // this statement ends.
    utils::detach([](BookingRejectQueue* q, std::shared_ptr<std::optional<int>> out) -> QCoro::Task<> {
        *out = co_await q->drain();
    }(queue.get(), running), {});
    // The timers may move only after all three calls have arrived. Advanced earlier, they could
    // pass a time limit that has not been set yet.
    ASSERT_TRUE(waitUntil([&] { return sent().size() == 3; }, 30000)) << sent().size();
    EXPECT_FALSE(running->has_value());
    timers.advance(30s);
    ASSERT_TRUE(waitUntil([&] { return running->has_value(); }, 30000));
    // No call got an answer, so none counts as accepted.
    EXPECT_EQ(**running, 0);
    // The group's three calls run side by side, so they reach the cloud in any order.
    std::vector<std::string> group = sent();
    std::sort(group.begin(), group.end());
    EXPECT_EQ(group, (std::vector<std::string>{"bk-1", "bk-2", "bk-3"})) << "the later group waits for the next pass";

    // From here the cloud fails at once; each row waits 30, 60, then 120 s after its failures.
    cloud.script("POST", "/v1/booking/reject", 503, "{}", std::nullopt);
    // The wait is counted from the step before, and sent is the running total since the test
    // began, the three silent calls included.
    struct Step {
        std::chrono::seconds wait;
        std::size_t sent;
    };
    // The time-out did not move nowMs, so bk-1 to bk-3 failed at +0 and are due at +30, +90 and
    // +210. bk-4 first fails at +1, so it runs one second behind: +31 and +91. Its next attempt
    // would be at +211, after the table ends, which is why the last total is 15 and not 16.
    for (const Step& step : std::vector<Step>{
             {1s, 4},    // bk-4, never tried
             {28s, 4},   // +29: nothing due
             {1s, 7},    // +30: bk-1 to bk-3, their second attempt
             {1s, 8},    // +31: bk-4's second
             {58s, 8},   // +89
             {1s, 11},   // +90: 60 s after the second attempt
             {1s, 12},   // +91
             {118s, 12}, // +209
             {1s, 15},   // +210: 120 s after the third
         }) {
        later(step.wait);
        EXPECT_EQ(drain(), 0);
        EXPECT_EQ(sent().size(), step.sent) << "at +" << (nowMs - kApptNow.toMSecsSinceEpoch()) / 1000 << " s";
    }
    // However often the sending fails, the marks stay, and with them the duty to tell the cloud.
    EXPECT_EQ(marked(), 4);
}

TEST_F(Rejects, TheCloudsAnswersDecideWhatStays) {
    struct Case {
        const char* name;
        int status;
        bool cleared;
        std::chrono::seconds retry; // 0: never again
        const char* event;
    };
    for (const Case& c : std::vector<Case>{
             {"409: slowly, every 300 s", 409, false, 300s, "booking_reject_failed"},
             {"400: settled for good", 400, true, 0s, "booking_reject_dropped"},
             {"503: backs off", 503, false, 30s, "booking_reject_failed"},
         }) {
        SCOPED_TRACE(c.name);
        // Each case starts with four fresh rows under the same ids bk-1 to bk-4, and without the
        // last case's unlimited answer.
        s.db->execute("DELETE FROM booking_requests");
        cloud.clearScripts();
        const std::size_t before = sent().size();
        obs.advance(3600000); // the logger files one event of a kind at a time
        const int eventsBefore = events(c.event);
        rejected(4);
        cloud.script("POST", "/v1/booking/reject", c.status, "{}", std::nullopt);
        EXPECT_EQ(drain(), 0);
        // With 409 and 400 both groups go out, three and one. With 503 the pass stops after the
        // first group, so bk-4 has not been tried.
        EXPECT_EQ(sent().size() - before, c.status == 503 ? 3u : 4u) << "only a failure of the cloud ends the pass";
        EXPECT_EQ(marked(), c.cleared ? 0 : 4);
        // Four failures may be logged as fewer events, as the logger holds back repeats, so the
        // test asks for more than before and not for four.
        EXPECT_GT(events(c.event), eventsBefore);
        if (c.retry.count() > 0) {
            const std::size_t tried = sent().size();
            // For 503 one second is enough to send bk-4, and 29 more bring bk-1 to bk-3 to their
            // 30 s: 1, then 4 in total. For 409 nothing goes after 299 s, and all four go one
            // second later.
            if (c.status == 503)
                later(1s); // the fourth, never tried, goes now
            else
                later(c.retry - 1s);
            drain();
            EXPECT_EQ(sent().size(), tried + (c.status == 503 ? 1u : 0u));
            later(c.status == 503 ? 29s : 1s);
            drain();
            EXPECT_EQ(sent().size(), tried + (c.status == 503 ? 4u : 4u));
        }
        // An hour is longer than the waits tested here, so a wait left by this case cannot hold
        // back the same ids in the next.
        later(3600s);
    }
}

TEST_F(Rejects, ARescheduleWaitsForItsAppointmentsUploadAndAWholeBookingDeclineRaisesTheBell) {
    // Inserting the appointment also leaves a row for it in sync_outbox, which the assertion below
    // makes sure of. That row is what the refusal has to wait for.
    const std::int64_t appointment = s.insert("INSERT INTO appointments (customer_id, scheduled_at, end_at, status, "
                                              "cloud_booking_id) VALUES (?, ?, ?, 'checked_in', 'bk-1')",
                                              {s.chloe, apptSecs(12, 9), apptSecs(12, 10)});
    s.db->execute("UPDATE booking_requests SET status = 'rejected'"); // nothing yet
    rejected(1, appointment);
    // The request is no longer 'rejected' and must still be sent: the mark decides, not the
    // status.
    s.db->execute("UPDATE booking_requests SET status = 'superseded'");
    ASSERT_GT(s.integer("SELECT COUNT(*) FROM sync_outbox WHERE table_name = 'appointments' AND row_pk = ?",
                        {std::to_string(appointment)}),
              0)
        << "the check-in is not uploaded yet";
    // While the appointment is in sync_outbox the refusal is held back without a call, and this is
    // not treated as a failure.
    EXPECT_EQ(drain(), 0);
    EXPECT_TRUE(sent().empty());
    // Emptying the outbox stands for a finished upload.
    s.db->execute("DELETE FROM sync_outbox");
    cloud.script("POST", "/v1/booking/reject", 200, R"({"ok":true,"outcome":"booking_declined"})");
    // The clock has not moved since the pass that held the row back. Had that pass recorded a
    // failed attempt, the row would still be waiting 30 s and the result would be 0.
    EXPECT_EQ(drain(), 1) << "no backoff was kept while it waited";
    const auto body = ordered_json::parse(cloud.requestsTo("POST", "/v1/booking/reject").at(0).body);
    EXPECT_EQ(body["scope"], "reschedule");
    EXPECT_TRUE(body.contains("requestedStart"));
    // The notification belongs to the appointment but shows the start the customer had asked for,
    // 13 March at 10:00 in the store's time zone, not the appointment's own 9:00 on the 12th.
    EXPECT_EQ(s.text("SELECT body FROM app_notifications WHERE type = 'booking_reschedule_cloud_declined' AND related_id = ?",
                     {appointment}),
              "3/13 10:00 AM");
    EXPECT_EQ(events("booking_reject_cloud_declined"), 1);
}

TEST_F(Rejects, NothingGoesWithoutTheCloud) {
    rejected(2);
    s.db->execute("UPDATE app_settings SET value = 'false' WHERE key = 'cloud_sync_enabled'");
    // The update above changes nothing if the setting has no row; this statement writes it in
    // either case. The config object was built earlier, in the fixture, so the switch must be read
    // when the pass runs.
    s.db->execute("INSERT OR REPLACE INTO app_settings (key, value) VALUES ('cloud_sync_enabled', 'false')");
    EXPECT_EQ(drain(), 0);
    EXPECT_TRUE(sent().empty());
    // Switched off means postponed: both rows keep their marks and can go once the cloud is on
    // again.
    EXPECT_EQ(marked(), 2);
}

// The front desk rejects a waiting request of the demonstration store; the drain the reject route
// starts takes it to the cloud.
TEST(DemonstrationRejects, ARejectAtTheDeskReachesTheStandIn) {
    TempDir dir;
    StoreFixture primary;
    {
        // The block ends the life of the QFile, which closes it and writes out what is buffered,
        // before the seeding below is given the same path.
        QFile config(dir.file(QStringLiteral("first_run.json")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(R"({"defaultStaffPins": ["2468", "1357", "8642", "9753", "3141", "2718"]})");
    }
    // A fixed seed makes the same demonstration data on each run.
    db::DemoRandom random(7);
    db::seedAllDemoData(*primary.db, true,
                        db::DemoSeedInputs{QDateTime::currentDateTime().addSecs(-1), &random,
                                           dir.file(QStringLiteral("first_run.json")), network::seedDemoSalesIfMissing});
    StandinCloud cloud;
    const StandinCloud::Store store = cloud.createStore();
    // Replaces as well as inserts, so it works whether or not the seeding has already stored one
    // of these keys.
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"cloud_sync_endpoint", cloud.url()}, {"store_id", store.storeId}, {"cloud_sync_token", store.deviceToken}})
        primary.db->execute("INSERT OR REPLACE INTO app_settings (key, value) VALUES (?, ?)", {key, value});
    // No timers, clock or logger are handed over, so this queue runs on its defaults, unlike the
    // one in the fixture.
    online_booking::BookingRejectQueueInputs in;
    in.database = primary.db.get();
    in.config = std::make_shared<network::CloudSyncConfig>(*primary.db, "");
    in.client = std::make_shared<online_booking::BookingOutboxClient>();
    BookingRejectQueue queue(std::move(in));
    int kicks = 0;
    network::ServerDeps deps = primary.fx.deps();
    // The kick is counted and starts nothing. The test drains the queue itself further down, so
    // the sending happens at a known point.
    deps.onRejectBooking = [&](const std::string&) { ++kicks; };
    const auto pipeline = network::buildPipeline(deps, primary.fx.routes());

    // The id is looked up because seeding assigns it. std::get throws if the value is not an
    // integer.
    const std::int64_t id = std::get<std::int64_t>(
        *primary.db->selectValue("SELECT id FROM booking_requests WHERE cloud_booking_id = 'demo-online-1004'"));
    network::HttpRequest reject;
    reject.method = "POST";
    reject.path = "/api/booking-requests/" + std::to_string(id) + "/reject";
    reject.headers.set("Authorization", "Bearer " + primary.lanToken);
    // The route asks for two things: the bearer token of the network and an action token that
    // carries the permission to manage booking requests.
    reject.headers.set("X-Action-Token",
                       primary.fx.tokens.mint({network::Permission::manageBookingRequests}, true, 7, 43200s).token);
    ASSERT_EQ(test::waitFor(pipeline->handle(reject)).status, 200);
    EXPECT_EQ(kicks, 1);
    // A result of 1 also shows that the demonstration data holds no other refusal that would go
    // out with this one.
    EXPECT_EQ(test::waitFor(queue.drainAfterPull(), 60000), 1);
    const auto listed = ordered_json::parse(cloudCall("GET", cloud.url() + "/standin/online-booking/" + store.storeId).body);
    ASSERT_EQ(listed["rejects"].size(), 1u);
    EXPECT_EQ(listed["rejects"][0]["cloudBookingId"], "demo-online-1004");
    // The mark goes once the cloud has accepted the refusal, so a later pass would not send it
    // again.
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(*primary.db->selectValue(
        "SELECT cloud_reject_pending_since FROM booking_requests WHERE cloud_booking_id = 'demo-online-1004'")));
}

} // namespace
} // namespace glimmerpad::test
