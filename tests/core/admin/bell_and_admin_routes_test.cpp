// The bell routes, the event and log intake from secondaries, and the administration route.

#include "core/catalogue/catalog_fixture.h"
#include "core/device/device_preferences.h"
#include "core/notifications/notification_service.h"
#include "core/observability/pending_event_queue.h"
#include "core/observability/remote_log_request_store.h"
#include "temp_dir.h"

#include <QCoro/QCoroFuture>
#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace glimmerpad;
using namespace glimmerpad::test;
using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

namespace {

// Writes one notification straight through the service, with a clock fixed at the given second. A
// test can thus give two rows the same time or set them far apart, and row ids follow the order of
// the calls.
void bell(db::AppDatabase& db, std::int64_t seconds, const std::string& type, const std::string& key) {
    notifications::NotificationService(db, [seconds] {
        return db::DateTime::fromSecsSinceEpoch(seconds);
    }).createForAppointment(1, key, "T", type);
}

// The history tests compare pages by id alone, in the order the route returned them, so a wrong
// sort fails as surely as a missing row.
std::vector<std::int64_t> ids(const ojson& items) {
    std::vector<std::int64_t> out;
    for (const auto& i : items)
        out.push_back(i["id"]);
    return out;
}

} // namespace

TEST(BellRoutes, InboxWithItsChangeKeys) {
    CatalogServer s;
    // With nothing stored, inboxKey is an empty string, but depositKey still has text. A client
    // must not read a filled depositKey as a sign that there is something to show.
    const Reply empty = s.get("/api/notifications");
    ASSERT_EQ(empty.status, 200);
    EXPECT_EQ(keysOf(empty.body), (std::vector<std::string>{"count", "items", "inboxKey", "depositKey"}));
    EXPECT_EQ(empty.body["count"], 0);
    EXPECT_EQ(empty.body["inboxKey"], "");
    EXPECT_FALSE(empty.body["depositKey"].get<std::string>().empty());

    // b7 is pending and b8 accepted, to show which of them counts towards inboxKey. The reschedule
    // requests go in as r2 then r1, yet the key below lists c:r1 before c:r2, so it does not
    // depend on insertion order.
    s.db->execute("INSERT INTO booking_requests (cloud_booking_id, requested_start, requested_end, services_json, "
                  "created_at, status) VALUES ('b7', 1741186800, 1741190400, '[]', 0, 'pending'), "
                  "('b8', 1741186800, 1741190400, '[]', 0, 'accepted')");
    s.db->execute("INSERT INTO customer_reschedule_requests (request_id, appointment_id, customer_id, original_start, "
                  "requested_start, expires_at, created_at) VALUES ('r2', 1, 1, 0, 0, 0, 0), ('r1', 1, 1, 0, 0, 0, 0)");
    // This row is stamped 800 seconds before the bell that follows, so it gets id 1 but comes
    // second in the list. That is why items[1] is the reschedule and items[0] the plain booking
    // request.
    notifications::NotificationService(*s.db, [] { return db::DateTime::fromSecsSinceEpoch(1741186000); })
        .createForBooking("Amy", 1, "b7", "Online booking reschedule request",
                          std::string("b7:rescheduled:2025-03-05T15:00:00.000Z"));
    bell(*s.db, 1741186800, "booking_request", "b9");
    const Reply inbox = s.get("/api/notifications");
    EXPECT_EQ(inbox.body["inboxKey"], "1@1741186800000,c:r1,c:r2");
    EXPECT_EQ(inbox.body["count"], 2);
    EXPECT_EQ(inbox.body["items"][1]["isReschedule"], true);
    EXPECT_EQ(inbox.body["items"][0]["isReschedule"], false);
    // The whole row is compared, so an added, renamed or missing field fails here. The stored
    // second 1741186800 comes out as UTC text with milliseconds, and the absent body as null, not
    // as a missing key.
    EXPECT_EQ(inbox.body["items"][0],
              ojson::parse(R"({"id":2,"type":"booking_request","title":"T","body":null,"relatedId":1,"isRead":false,)"
                           R"("isReschedule":false,"createdAt":"2025-03-05T15:00:00.000Z"})"));
}

TEST(BellRoutes, HistoryPagesByCursorAndMarksAndClears) {
    CatalogServer s;
    // The rows get ids 1 to 4 at seconds 1000, 2000, 2000 and 3000. Ids 2 and 3 share a second on
    // purpose, so that a page of two ends between them.
    bell(*s.db, 1000, "merchant_appointment_created", "m1");
    bell(*s.db, 2000, "merchant_appointment_created", "m2");
    bell(*s.db, 2000, "customer_reschedule_request", "r1");
    bell(*s.db, 3000, "merchant_appointment_edited", "m3");

    const Reply first = s.get("/api/notifications?all=true&limit=2");
    EXPECT_EQ(ids(first.body["items"]), (std::vector<std::int64_t>{4, 3}));
    EXPECT_EQ(first.body["hasMore"], true);
    // The cursor is the time and the id of the last row shown, here second 2000 and id 3. Page two
    // then starts with id 2, which has the same time but a lower id, and goes on to id 1.
    const auto& last = first.body["items"][1];
    const std::string cursor =
        "&before=" + last["createdAt"].get<std::string>() + "&beforeId=" + std::to_string(last["id"].get<int>());
    const Reply second = s.get("/api/notifications?all=true&limit=2" + cursor);
    EXPECT_EQ(ids(second.body["items"]), (std::vector<std::int64_t>{2, 1})) << "the row of the same second comes once";
    EXPECT_EQ(second.body["hasMore"], false);
    // Without beforeId the time is a strict bound: both rows at second 2000 are left out and id 1
    // alone remains. Paging by time alone would therefore lose row 2.
    const Reply noId = s.get("/api/notifications?all=true&before=" + last["createdAt"].get<std::string>());
    EXPECT_EQ(ids(noId.body["items"]), (std::vector<std::int64_t>{1}));
    // A limit that is not a number is ignored instead of refused, and all four rows come back.
    EXPECT_EQ(s.get("/api/notifications?all=true&limit=x").body["items"].size(), 4u);

    // An id that is not a number gets 400 with no body at all, while a well-formed id that matches
    // no row, 99, still answers ok.
    const Reply bad = s.call("POST", "/api/notifications/abc/read");
    EXPECT_EQ(bad.status, 400);
    EXPECT_TRUE(bad.raw.empty());
    EXPECT_EQ(s.call("POST", "/api/notifications/99/read").body, (ojson{{"ok", true}}));
    EXPECT_EQ(s.call("POST", "/api/notifications/2/read").body, (ojson{{"ok", true}}));
    // Row 2 was marked just above, so read-all changes the three others. Clearing also reports
    // three, but for another reason: it spares the customer_reschedule_request row, even though
    // that one is now read.
    EXPECT_EQ(s.call("POST", "/api/notifications/read-all").body, (ojson{{"updated", 3}}));
    EXPECT_EQ(s.call("DELETE", "/api/notifications").body, (ojson{{"deleted", 3}}));
    EXPECT_EQ(s.text("SELECT type FROM app_notifications"), "customer_reschedule_request");
}

namespace {

// A primary taking observability data from its secondaries into a queue and a log store on disk.
struct IntakeServer {
    // Members are built in this order and destroyed in reverse. The directory must come first,
    // because the queue and the log store write under it, and the server last, because it holds a
    // plain pointer to logs and callbacks that use this object.
    TempDir dir;
    // Milliseconds. The queue, the log store and the server read this field through their clocks
    // each time they ask, so one assignment moves time for all three.
    std::int64_t nowMs = 1'741'186'800'000;
    device::InMemoryDevicePreferences prefs;
    std::shared_ptr<obs::PendingEventQueue> queue = std::make_shared<obs::PendingEventQueue>(
        dir.path() + "/pending.jsonl", "dev-primary", 500, 2097152, [this] { return nowMs; });
    obs::RemoteLogRequestStore logs{prefs, dir.path() + "/remote_logs", [this] { return nowMs; }};
    int pokes = 0;
    int uploads = 0;
    CatalogServer s{[this](network::ServerDeps& deps) {
        network::ObsIntakeDeps intake;
        intake.queue = queue;
        intake.remoteLogs = &logs;
        intake.poke = [this] { ++pokes; };
        intake.afterUpload = [this] { ++uploads; };
        intake.captureEnabled = [] { return false; };
        deps.obsIntake = intake;
        deps.clock = [this] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(nowMs)); };
    }};

    // Looks at up to 100 events without removing them, so repeated calls see a growing list. The
    // small coroutine turns the QFuture into a task that waitFor can run. It takes the future as a
    // parameter, which lives in the coroutine frame, and captures nothing that could go out of
    // scope.
    std::vector<obs::QueuedEvent> queued() {
        auto read = [](QFuture<std::vector<obs::QueuedEvent>> f) -> QCoro::Task<std::vector<obs::QueuedEvent>> {
            co_return co_await f;
        };
        return test::waitFor(read(queue->peek(100)));
    }
};

} // namespace

TEST(ObsIntake, EventsAreQueuedUnderTheirTrueSource) {
    IntakeServer in;
    // The roster of the fixture: dev-primary (primary) and dev-secondary; the caller is dev-secondary.
    network::RosterResult roster = *in.s.fx.roster.load();
    // A second secondary is needed so that the caller can name a device that is on the roster but
    // is not itself.
    roster.devices.push_back({"dev-room3", "", "Room 3", "secondary", nullptr});
    in.s.fx.roster.save(roster);

    // The claimed deviceId is kept if it is the caller or another secondary of the roster, and in
    // the latter case the caller is recorded as forwarder. A name outside the roster, or that of
    // the primary, is replaced by the caller, with no forwarder.
    struct Case {
        const char* claimed;
        const char* source;
        std::optional<std::string> forwarder;
    };
    const Case cases[] = {
        {"dev-secondary", "dev-secondary", std::nullopt},
        {"dev-room3", "dev-room3", std::string("dev-secondary")},
        {"dev-stranger", "dev-secondary", std::nullopt},
        {"dev-primary", "dev-secondary", std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.claimed);
        const std::string id = "e" + std::to_string(++n);
        const Reply r = in.s.send("POST", "/api/obs/events",
                                  {{"deviceId", c.claimed}, {"events", {{{"eventId", id}, {"occurredAt", in.nowMs}}}}});
        EXPECT_EQ(r.raw, R"({"ok":true})");
        const auto events = in.queued();
        ASSERT_EQ(events.size(), static_cast<std::size_t>(n));
        EXPECT_EQ(events.back().eventId(), id);
        EXPECT_EQ(events.back().sourceDeviceId, c.source);
        EXPECT_EQ(events.back().forwardedBy, c.forwarder);
    }
    // One poke for each of the four posts accepted so far.
    EXPECT_EQ(in.pokes, 4);

    // Bad entries are skipped one by one and do not fail the batch. The event from eight days ago,
    // the empty id, the missing id and the bare 7 are dropped. A time that is text does not
    // disqualify an event, so odd-time joins the four from before and makes five.
    const Reply mixed = in.s.send("POST", "/api/obs/events",
                                  {{"events",
                                    {{{"eventId", "stale"}, {"occurredAt", in.nowMs - 8 * 86'400'000LL}},
                                     {{"eventId", ""}},
                                     {{"message", "no id"}},
                                     {{"eventId", "odd-time"}, {"occurredAt", "last week"}},
                                     7}}});
    EXPECT_EQ(mixed.raw, R"({"ok":true})");
    EXPECT_EQ(in.queued().back().eventId(), "odd-time");
    EXPECT_EQ(in.queued().size(), 5u);

    // Here the envelope itself is wrong: events is an object, events is missing, the top level is
    // an array, or the text is not JSON. Each refuses the whole request with 400.
    for (const char* bad : {R"({"events":{}})", R"({"deviceId":"x"})", "[]", "{"}) {
        SCOPED_TRACE(bad);
        const Reply r = in.s.call("POST", "/api/obs/events", bad);
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.raw, R"({"ok":false})");
    }
}

TEST(ObsIntake, LogRequestsAndUploads) {
    IntakeServer in;
    EXPECT_EQ(in.s.get("/api/obs/log-requests").body, ojson::parse(R"({"requests":[],"captureEnabled":false})"));
    // Two requests are for the caller and one for another device, which must not show up in the
    // caller's list. A bound that was not set is left out of the reply instead of being sent as
    // null.
    in.logs.registerRequest("cmd/1:a", "dev-secondary", 1000, std::nullopt);
    in.logs.registerRequest("cmd-2", "dev-secondary", std::nullopt, std::nullopt);
    in.logs.registerRequest("cmd-other", "dev-room3", std::nullopt, std::nullopt);
    EXPECT_EQ(in.s.get("/api/obs/log-requests").body["requests"],
              ojson::parse(R"([{"commandId":"cmd/1:a","fromTs":1000},{"commandId":"cmd-2"}])"));

    // 32 MiB, and the bound is inclusive: exactly this many bytes are stored further down, one
    // more gets 413. The refusal leaves the request open and no file behind, so the same command
    // can be uploaded again.
    const std::int64_t limit = 33'554'432;
    auto upload = [&](const std::string& query, std::string body, std::map<std::string, std::string> headers = {}) {
        return in.s.call("POST", "/api/obs/log-upload?" + query, std::move(body), std::nullopt, headers);
    };
    const Reply tooBig = upload("commandId=cmd-2", std::string(limit + 1, 'z'));
    EXPECT_EQ(tooBig.status, 413);
    EXPECT_EQ(tooBig.raw, R"({"ok":false})");
    EXPECT_FALSE(in.logs.find("cmd-2")->received);
    EXPECT_FALSE(QFile::exists(in.logs.filePathFor("cmd-2")));
    // The body is two bytes long, so the declared Content-Length alone is enough for the refusal.
    EXPECT_EQ(upload("commandId=cmd-2", "gz", {{"Content-Length", std::to_string(limit + 1)}}).status, 413);

    const Reply exact = upload("commandId=cmd-2&fromTs=500&toTs=100", std::string(limit, 'z'));
    EXPECT_EQ(exact.raw, R"({"ok":true})");
    const auto stored = in.logs.find("cmd-2");
    EXPECT_TRUE(stored->received);
    EXPECT_FALSE(stored->actualFromTs) << "an end before the start drops both";
    EXPECT_FALSE(stored->actualToTs);
    EXPECT_EQ(QFileInfo(in.logs.filePathFor("cmd-2")).size(), limit);
    EXPECT_EQ(in.uploads, 1);

    // The id arrives percent-encoded and is matched after decoding. In the file name the slash and
    // the colon become underscores, so cmd/1:a is stored as cmd_1_a.gz and makes no subdirectory.
    EXPECT_EQ(upload("commandId=cmd%2F1%3Aa&fromTs=10&toTs=20", "gzdata").raw, R"({"ok":true})");
    EXPECT_TRUE(in.logs.filePathFor("cmd/1:a").endsWith("/cmd_1_a.gz"));
    EXPECT_EQ(in.logs.find("cmd/1:a")->actualToTs, 20);

    // A missing or empty id is a malformed request. A request that belongs to another device
    // answers just like an unknown one. Repeating a finished upload succeeds, so a sender that
    // lost the first reply can try again.
    struct Case {
        const char* query;
        int status;
        const char* reply;
    };
    const Case cases[] = {
        {"", 400, R"({"ok":false})"},
        {"commandId=", 400, R"({"ok":false})"},
        {"commandId=unknown", 404, R"({"ok":false})"},
        {"commandId=cmd-other", 404, R"({"ok":false})"}, // another device's request
        {"commandId=cmd-2", 200, R"({"ok":true})"},      // already received: not read again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const Reply r = upload(c.query, "again");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.raw, c.reply);
    }
    // Still two, from cmd-2 and cmd/1:a: the repeated upload answered ok without running the
    // callback again.
    EXPECT_EQ(in.uploads, 2);

    in.logs.registerRequest("cmd-3", "dev-secondary", std::nullopt, std::nullopt);
    // One millisecond past a day after cmd-3 was registered. It can then no longer be uploaded and
    // is gone from the list as well.
    in.nowMs += 86'400'001;
    EXPECT_EQ(upload("commandId=cmd-3", "late").status, 404) << "expired";
    EXPECT_EQ(in.s.get("/api/obs/log-requests").body["requests"], ojson::array());
}

TEST(AdminRoutes, TheDemonstrationDataSet) {
    {
        // Without a seedDemoData hook the route exists but answers 503.
        CatalogServer s;
        const Reply r = s.call("POST", "/api/admin/seed-demo");
        EXPECT_EQ(r.status, 503);
        EXPECT_EQ(r.body, (ojson{{"error", "demo_data_unavailable"}}));
    }
    int seeded = 0;
    bool fail = false;
    CatalogServer s([&](network::ServerDeps& deps) {
        // The insert comes before the throw, so the failing run has already written a row when it
        // stops. fail is captured by reference and can be switched on between requests.
        deps.seedDemoData = [&](db::AppDatabase& db) {
            ++seeded;
            db.execute("INSERT INTO categories (name, type) VALUES ('Demo', 'service')");
            if (fail)
                throw std::runtime_error("demo data failed");
        };
    });
    // Puts the database in the state of a running capture at event 7 and checkpoint 2. The old row
    // is deleted first, so the second call starts again under a new stream id. The trigger does
    // nothing; its name is what the count below looks for.
    auto openStream = [&](const std::string& stream) {
        s.db->execute("DELETE FROM rebooking_capture_state");
        s.db->execute(
            "INSERT INTO rebooking_capture_state (singleton, store_id, stream_id, event_seq, checkpoint_id, "
            "start_reason, coverage_start_at, baseline_end_seq) VALUES (1, 'local', ?, 7, 2, 'bootstrap', 0, 7)",
            {stream});
        s.db->execute("CREATE TRIGGER IF NOT EXISTS rebooking_capture_v2_appointments_ins AFTER INSERT ON appointments "
                      "BEGIN SELECT 1; END");
    };
    auto triggers = [&] {
        return s.integer(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'rebooking_capture%'");
    };

    openStream("st1");
    EXPECT_EQ(s.call("POST", "/api/admin/seed-demo", {}, std::string()).status, 401);
    EXPECT_EQ(s.call("POST", "/api/admin/seed-demo", {}, s.cashierToken).status, 403);
    // Neither refused call reached the hook, so sign-in and role are checked before any data is
    // written.
    EXPECT_EQ(seeded, 0);

    EXPECT_EQ(s.call("POST", "/api/admin/seed-demo").raw, R"({"ok":true})");
    EXPECT_EQ(seeded, 1);
    EXPECT_EQ(triggers(), 0);
    EXPECT_EQ(s.count("rebooking_capture_state"), 0);
    // The stream stood at checkpoint 2 and event 7, so the closing checkpoint is number 3 of st1,
    // recorded at sequence 7. Seeding thus ends the capture with a stated reason, besides removing
    // its triggers and state.
    EXPECT_EQ(s.text("SELECT kind || ':' || invalidation_reason || ':' || at_stream_seq FROM rebooking_checkpoints "
                     "WHERE evidence_key = 'st1:3'"),
              "invalidate:capture_incomplete:7");
    EXPECT_EQ(s.text("SELECT value FROM app_settings WHERE key = 'onboarding_complete'"), "true");

    // The successful run left this setting behind. It has to go, or the last check could not tell
    // whether the failed run had set it.
    s.db->execute("DELETE FROM app_settings WHERE key = 'onboarding_complete'");
    openStream("st2");
    fail = true;
    EXPECT_EQ(s.call("POST", "/api/admin/seed-demo").status, 500);
    EXPECT_EQ(s.count("rebooking_capture_state"), 0) << "cleared after a failure too";
    EXPECT_FALSE(s.text("SELECT value FROM app_settings WHERE key = 'onboarding_complete'"));
}
