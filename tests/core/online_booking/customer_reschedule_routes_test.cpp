// The customer reschedule inbox at the front desk, through the whole pipeline in a pinned time zone:
// the waiting list, accepting (the move, its checks, force) and rejecting, each answer recorded for
// the cloud, and the inbox settling requests that lapsed.

#include "core/appointments/appointment_fixture.h"
#include "core/online_booking/customer_reschedule_inbox.h"
#include "support/scoped_time_zone.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace glimmerpad::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;

// A QCoro task runs as soon as it is called, so the count goes up before the caller awaits the
// result. The true lets the accept carry on at once.
QCoro::Task<bool> countedRefresh(int* calls) {
    ++*calls;
    co_return true;
}

// A refresh that holds its accept until the test opens the gate.
QCoro::Task<bool> gatedRefresh(int* calls, QFuture<void> gate) {
    // Counting before the wait lets a test see that an accept has reached its refresh while it is
    // still held there.
    ++*calls;
    // The future is taken by value, so the suspended coroutine keeps its own handle on the gate.
    co_await gate;
    co_return true;
}

// Builds the UTC text that the routes' JSON is compared with. Input is whole seconds, so the
// milliseconds are zeros: 0 gives 1970-01-01T00:00:00.000Z.
std::string rescheduleUtc(std::int64_t secs) {
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
}

// Runs each test against a store of its own, with the pipeline rebuilt so that refreshes and
// answers can be counted. Requests enter through queue(), straight into the database, and are then
// answered over the routes; the remaining helpers read back what was left in the tables.
struct Reschedules : ::testing::Test {
    // Declared before the store, so the zone is in force while the store is built and until it is
    // torn down.
    ScopedTimeZone zone{"America/New_York"};
    ApptStore s;
    std::string token;
    int refreshes = 0;
    int answered = 0;
    // Empty except in the race test. The refresh callback looks at it on each call, so a test can
    // set it after the pipeline is built.
    std::shared_ptr<QPromise<void>> gate;

    Reschedules() {
        token = s.fx.tokens.mint({network::Permission::manageBookingRequests}, true, 8, 43200s).token;
        // Gives the three technicians a shift on each of the seven weekdays, from minute 540 to
        // minute 1080: 540 / 60 is 09:00 and 1080 / 60 is 18:00. Without these rows the requested
        // times would have no shift to be checked against.
        for (const std::int64_t staff : {s.anna, s.ben, s.cara})
            for (int day = 1; day <= 7; ++day)
                s.db->execute("INSERT INTO staff_schedules (staff_id, weekday, start_minute, end_minute, created_at) "
                              "VALUES (?, ?, 540, 1080, 0)",
                              {staff, std::int64_t(day)});
        network::ServerDeps deps = s.fx.deps();
        // The callbacks have to be set on deps before buildPipeline takes it below. They capture
        // this, so they count on the fixture of the running test.
        deps.refreshCustomerRequests = [this] {
            if (gate)
                return gatedRefresh(&refreshes, gate->future());
            return countedRefresh(&refreshes);
        };
        deps.onCustomerRequestAnswered = [this] { ++answered; };
        s.pipeline = network::buildPipeline(deps, s.fx.routes());
        // The accept writes this id into its receipt, where the accept test looks for it.
        s.db->execute("INSERT INTO app_settings (key, value) VALUES ('merchant_request_store_id', 'demo-store')");
    }
    // Makes a new inbox on each call, over the same database and test clock as the store, so what
    // it queues is there for the routes to find.
    online_booking::CustomerRescheduleInbox inbox() { return {*s.db, s.fx.clock.clock()}; }
    // Queues the customer's wish to move the appointment to `requested` (local seconds).
    void queue(const std::string& id, std::int64_t appointmentId, std::int64_t requested,
               std::int64_t expires = apptSecs(20, 9)) {
        // Reads the visit's customer and start as they stand now and queues them with the request.
        // A later change to either makes the request stale, so tests must queue first and change
        // the visit afterwards. The appointment has to exist, because row[0] is read unchecked.
        const auto row = s.db->select("SELECT customer_id, scheduled_at FROM appointments WHERE id = ?", {appointmentId});
        online_booking::MerchantRequest r;
        r.requestId = id;
        r.kind = "reschedule";
        r.appointmentId = appointmentId;
        r.expiresAt = QDateTime::fromSecsSinceEpoch(expires, Qt::UTC);
        inbox().queue(r, std::get<std::int64_t>(row[0][0]), db::DateTime::fromSecsSinceEpoch(std::get<std::int64_t>(row[0][1])),
                      db::DateTime::fromSecsSinceEpoch(requested));
    }
    // Sends the fixture's own token. Tests that need a call without it go to s.call directly with
    // an empty one.
    Reply call(const std::string& method, const std::string& target, const std::string& body = {},
               const std::map<std::string, std::string>& headers = {}) {
        return s.call(method, target, body, token, headers);
    }
    Reply accept(const std::string& id, const std::string& body = {}) {
        return call("POST", "/api/customer-reschedules/" + id + "/accept", body);
    }
    Reply reject(const std::string& id) { return call("POST", "/api/customer-reschedules/" + id + "/reject"); }
    std::int64_t startOf(std::int64_t id) { return s.integer("SELECT scheduled_at FROM appointments WHERE id = ?", {id}); }
    // Counts notifications of one type for one request; the dedup key is the request id.
    std::int64_t bells(const std::string& type, const std::string& key) {
        return s.integer("SELECT COUNT(*) FROM app_notifications WHERE type = ? AND dedup_key = ?", {type, key});
    }
    // Flattens the logged answer into kind/outcome/code/reported/appointment, with "-" for a null
    // code, so one comparison covers the whole row. An applied move of visit 7 reads
    // "reschedule/applied/-/0/7". Only the first row is read, so a duplicate would not show here.
    std::string logRow(const std::string& id) {
        const auto rows = s.db->select("SELECT kind, outcome, COALESCE(code, '-'), reported, appointment_id FROM "
                                       "merchant_request_log WHERE request_id = ?",
                                       {id});
        if (rows.empty())
            return "none";
        return std::get<std::string>(rows[0][0]) + "/" + std::get<std::string>(rows[0][1]) + "/" +
               std::get<std::string>(rows[0][2]) + "/" + std::to_string(std::get<std::int64_t>(rows[0][3])) + "/" +
               std::to_string(std::get<std::int64_t>(rows[0][4]));
    }
};

// Sorting by request id or by original start would put move-a first; only the requested start,
// 09:00 against 11:00, puts move-b ahead.
TEST_F(Reschedules, ListsTheWaitingRequestsByRequestedStartWithWhatTheDeskNeeds) {
    const std::int64_t chloes = s.book(s.chloe, apptAt(13, 10), s.line(s.cut, s.anna));
    // Dan's visit has no stored end and a line without a technician; his customer row is gone.
    const std::int64_t dans = s.book(s.dan, apptAt(13, 12), s.line(s.colour, s.ben));
    // With no stored end, the route has to work the end out from the visit's service lines.
    s.db->execute("UPDATE appointments SET end_at = NULL WHERE id = ?", {dans});
    s.db->execute("UPDATE appointment_services SET staff_id = 0 WHERE appointment_id = ?", {dans});
    // Customer 999 does not exist, so enforcement is lifted for this one update and restored
    // before the routes run.
    s.db->execute("PRAGMA foreign_keys = OFF");
    s.db->execute("UPDATE appointments SET customer_id = 999 WHERE id = ?", {dans});
    s.db->execute("PRAGMA foreign_keys = ON");
    const std::int64_t lapsing = s.book(s.chloe, apptAt(13, 15), s.line(s.cut, s.cara));
    queue("move-b", dans, apptSecs(14, 9));
    queue("move-a", chloes, apptSecs(14, 11));
    queue("move-c", lapsing, apptSecs(14, 16), apptSecs(12, 8)); // lapses as the store opens its inbox
    // Anna is busy when Chloe wants to come.
    s.book(s.dan, apptAt(14, 11), s.line(s.perm, s.anna));

    const Reply r = call("GET", "/api/customer-reschedules");
    ASSERT_EQ(r.status, 200) << r.raw;
    // Three were queued. The third expires exactly at the test clock's present, which already
    // counts as lapsed.
    ASSERT_EQ(r.body.size(), 2u) << r.raw;
    const ordered_json& first = r.body[0];
    // ordered_json keeps the members in the order they were written, so this comparison fixes
    // their order as well as their names.
    std::vector<std::string> members;
    for (auto it = first.begin(); it != first.end(); ++it)
        members.push_back(it.key());
    EXPECT_EQ(members, (std::vector<std::string>{"requestId", "appointmentId", "customerName", "customerPhone",
                                                 "originalStart", "originalEnd", "requestedStart", "requestedEnd",
                                                 "expiresAt", "services", "hasConflict"}));
    EXPECT_EQ(first["requestId"], "move-b");
    EXPECT_EQ(first["customerName"], "Online Guest");
    EXPECT_TRUE(first["customerPhone"].is_null());
    EXPECT_EQ(first["originalStart"], rescheduleUtc(apptSecs(13, 12)));
    EXPECT_EQ(first["originalEnd"], rescheduleUtc(apptSecs(13, 13))) << "the stored timeline's hour";
    // The move keeps the visit's length: 12:00 to 13:00 becomes 09:00 to 10:00.
    EXPECT_EQ(first["requestedEnd"], rescheduleUtc(apptSecs(14, 10)));
    // A line whose staff id is 0 stays in the list with an empty technician name.
    EXPECT_EQ(first["services"].dump(), R"([{"serviceName":"Colour","staffName":""}])");
    EXPECT_EQ(first["hasConflict"], false);
    const ordered_json& second = r.body[1];
    EXPECT_EQ(second["requestId"], "move-a");
    EXPECT_EQ(second["customerName"], "Chloe");
    EXPECT_EQ(second["customerPhone"], "5550100");
    EXPECT_EQ(second["requestedStart"], rescheduleUtc(apptSecs(14, 11)));
    // The cut takes 30 minutes, so 11:00 ends at 11:30. Anna's perm for Dan starts at 11:00 that
    // day, which gives the conflict expected below.
    EXPECT_EQ(second["requestedEnd"], rescheduleUtc(apptSecs(14, 11, 30)));
    EXPECT_EQ(second["expiresAt"], rescheduleUtc(apptSecs(20, 9)));
    EXPECT_EQ(second["services"].dump(), R"([{"serviceName":"Cut","staffName":"Anna"}])");
    EXPECT_EQ(second["hasConflict"], true);
    // The expired one is gone with its bell, and nothing is told the cloud about it.
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM customer_reschedule_requests WHERE request_id = 'move-c'"), 0);
    EXPECT_EQ(bells("customer_reschedule_request", "move-c"), 0);
    EXPECT_EQ(logRow("move-c"), "none");
    EXPECT_EQ(bells("customer_reschedule_request", "move-a"), 1);

    EXPECT_EQ(s.call("GET", "/api/customer-reschedules", {}, "").status, 401);
}

TEST_F(Reschedules, AcceptMovesTheVisitAndRecordsTheAnswerForTheCloud) {
    const std::int64_t visit = s.book(s.chloe, apptAt(13, 10), s.line(s.cut, s.anna));
    queue("move-1", visit, apptSecs(14, 11));

    const Reply r = accept("move-1");
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body, (ordered_json{{"appointmentId", visit}}));
    EXPECT_EQ(startOf(visit), apptSecs(14, 11));
    EXPECT_EQ(refreshes, 1) << "the inbox is brought up to date first";
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(logRow("move-1"), "reschedule/applied/-/0/" + std::to_string(visit));
    // An accept leaves a receipt in the idempotency table, keyed by the prefix and the request id,
    // holding the answer as JSON.
    EXPECT_EQ(s.text("SELECT response_json FROM idempotency_keys WHERE key = 'merchant_request:move-1'"),
              R"({"status":"applied","code":null,"appointmentId":)" + std::to_string(visit) + "}");
    EXPECT_EQ(s.text("SELECT store_id FROM idempotency_keys WHERE key = 'merchant_request:move-1'"), "demo-store");
    // Joins both audit columns with a space, so one comparison checks the old start, the new start
    // and the forced flag.
    EXPECT_EQ(s.text("SELECT before_json || ' ' || after_json FROM audit_log WHERE action = 'customer_reschedule_accepted' "
                     "AND entity_type = 'appointment' AND entity_id = ?",
                     {visit}),
              R"({"scheduledAt":")" + rescheduleUtc(apptSecs(13, 10)) + R"("} {"scheduledAt":")" + rescheduleUtc(apptSecs(14, 11)) +
                  R"(","forced":false})");
    // The answered request goes along with its bell, and a bell of another type reports the move
    // under the same request id.
    EXPECT_EQ(s.count("customer_reschedule_requests"), 0);
    EXPECT_EQ(bells("customer_reschedule_request", "move-1"), 0);
    EXPECT_EQ(bells("customer_appointment_rescheduled", "move-1"), 1);

    // The request row is gone, so a second accept finds nothing pending, and the answered callback
    // must not fire again.
    const Reply again = accept("move-1");
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.body, (ordered_json{{"error", "not_pending"}}));
    EXPECT_EQ(answered, 1);
}

TEST_F(Reschedules, RefusedAcceptsChangeNothing) {
    const std::int64_t visit = s.book(s.chloe, apptAt(13, 10), s.line(s.cut, s.anna));
    s.book(s.dan, apptAt(14, 11), s.line(s.cut, s.anna));
    queue("move-1", visit, apptSecs(14, 11));
    // Taken after the bookings and the queueing, so any difference later comes from the refused
    // accepts.
    const auto before = s.footprint();

    // Sent without a token. Getting 409 and not 401 shows that the replay check comes before the
    // permission check.
    const Reply replay = s.call("POST", "/api/customer-reschedules/move-1/accept", {}, "", {{"X-Command-Replay", "1"}});
    EXPECT_EQ(replay.status, 409);
    EXPECT_EQ(replay.body, (ordered_json{{"error", "replay_refused"}})) << "refused before the permission";
    EXPECT_EQ(accept("nobody").body, (ordered_json{{"error", "not_pending"}}));
    // An array is valid JSON but not the object the route wants, so it is a bad request and not an
    // accept without options.
    const Reply broken = accept("move-1", "[true]");
    EXPECT_EQ(broken.status, 400);
    EXPECT_EQ(broken.body["error"], "invalid_body");
    // Only a real boolean forces. The string "yes" is not refused as a bad body; it counts as not
    // forced, so Dan's booking with Anna at the same time still blocks the move.
    const Reply conflict = accept("move-1", R"({"force":"yes"})");
    EXPECT_EQ(conflict.status, 409);
    EXPECT_EQ(conflict.body, (ordered_json{{"error", "reschedule_conflict"}, {"reason", "staff_conflict"}}));
    EXPECT_EQ(s.footprint(), before);
    EXPECT_EQ(logRow("move-1"), "none");
    EXPECT_EQ(answered, 0);

    // Force overrides a clash in the calendar but not a technician who is inactive. She is made
    // active again below so that the forced accept can go through.
    s.db->execute("UPDATE staff SET is_active = 0 WHERE id = ?", {s.anna});
    EXPECT_EQ(accept("move-1", R"({"force":true})").body, (ordered_json{{"error", "no_staff"}}));
    s.db->execute("UPDATE staff SET is_active = 1 WHERE id = ?", {s.anna});

    const Reply forced = accept("move-1", R"({"force":true})");
    ASSERT_EQ(forced.status, 200) << forced.raw;
    EXPECT_EQ(startOf(visit), apptSecs(14, 11));
    // The audit entry shows that the desk overrode the conflict.
    EXPECT_NE(s.text("SELECT after_json FROM audit_log WHERE action = 'customer_reschedule_accepted'")->find(R"("forced":true)"),
              std::string::npos);
}

TEST_F(Reschedules, AMoveOffTheTechniciansShiftIsRefusedUnlessForced) {
    const std::int64_t visit = s.book(s.chloe, apptAt(13, 10), s.line(s.cut, s.anna));
    // 19:00 is past the shift's last minute, 1080, with no other visit in the way, so the reason
    // must be the shift and not a staff conflict.
    queue("late", visit, apptSecs(14, 19)); // Anna works until 18:00
    const Reply r = accept("late");
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(r.body["reason"], "staff_off_shift");
    EXPECT_EQ(startOf(visit), apptSecs(13, 10));
}

TEST_F(Reschedules, RejectKeepsTheVisitAndTellsTheCloudTheStoreDeclined) {
    const std::int64_t visit = s.book(s.chloe, apptAt(13, 10), s.line(s.cut, s.anna));
    queue("move-1", visit, apptSecs(14, 11));
    const Reply r = reject("move-1");
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body, (ordered_json{{"ok", true}}));
    EXPECT_EQ(startOf(visit), apptSecs(13, 10));
    EXPECT_EQ(logRow("move-1"), "reschedule/rejected/declined_by_store/0/" + std::to_string(visit));
    // Unlike an accept, a reject is recorded in the request log alone and writes no receipt.
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM idempotency_keys WHERE key LIKE 'merchant_request:%'"), 0);
    // The audit keeps both the start that stands and the one that was turned down.
    EXPECT_EQ(s.text("SELECT after_json FROM audit_log WHERE action = 'customer_reschedule_rejected'"),
              R"({"scheduledAt":")" + rescheduleUtc(apptSecs(13, 10)) + R"(","declined":")" + rescheduleUtc(apptSecs(14, 11)) + R"("})");
    EXPECT_EQ(bells("customer_reschedule_request", "move-1"), 0);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(reject("move-1").body, (ordered_json{{"error", "not_pending"}}));
}

// The desk's accept waits on the inbox refresh while another desk rejects the same request: one
// answer stands, the other is refused, and the cloud hears only the one.
TEST_F(Reschedules, AnAcceptRacingARejectGivesOneAnswer) {
    const std::int64_t visit = s.book(s.chloe, apptAt(13, 10), s.line(s.cut, s.anna));
    queue("move-1", visit, apptSecs(14, 11));
    // The gate must be in place before the accept is sent, or the refresh would finish at once and
    // there would be no race.
    gate = std::make_shared<QPromise<void>>();
    gate->start();
    // Goes to the pipeline directly, because the call helper hands back a finished reply and this
    // accept has to stay suspended. The request is a named local, so it outlives the wait.
    network::HttpRequest request = lanRequest("POST", "/api/customer-reschedules/move-1/accept", {}, s.lanToken, token);
    QCoro::Task<network::HttpResponse> accepting = s.pipeline->handle(request);
    ASSERT_EQ(refreshes, 1) << "the accept is waiting on its refresh";

    // The reject has to answer while the gate is still shut, so it runs to its end and removes the
    // request before the accept resumes.
    const Reply rejected = reject("move-1");
    EXPECT_EQ(rejected.status, 200) << rejected.raw;
    // Lets the accept go on. It must look for the request again after its refresh; relying on what
    // it knew earlier would move a visit whose request was already declined.
    gate->finish();
    const network::HttpResponse accepted = test::waitFor(std::move(accepting));
    EXPECT_EQ(accepted.status, 409);
    // Parsing without exceptions turns a malformed body into a failed comparison instead of a
    // throw.
    EXPECT_EQ(ordered_json::parse(accepted.body, nullptr, false), (ordered_json{{"error", "not_pending"}}));
    EXPECT_EQ(startOf(visit), apptSecs(13, 10));
    EXPECT_EQ(logRow("move-1"), "reschedule/rejected/declined_by_store/0/" + std::to_string(visit));
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM idempotency_keys WHERE key LIKE 'merchant_request:%'"), 0);
    // No receipt, no bell for a move and a single callback: the losing accept leaves no trace.
    EXPECT_EQ(bells("customer_appointment_rescheduled", "move-1"), 0);
    EXPECT_EQ(answered, 1);
}

TEST_F(Reschedules, TheInboxAnswersRequestsThatNoLongerFit) {
    const std::int64_t moved = s.book(s.chloe, apptAt(13, 10), s.line(s.cut, s.anna));
    const std::int64_t soon = s.book(s.dan, apptAt(13, 12), s.line(s.cut, s.ben));
    queue("stale-1", moved, apptSecs(14, 11));
    queue("past-1", soon, apptSecs(12, 8)); // the asked-for time is now
    // The desk moved Chloe meanwhile.
    s.db->execute("UPDATE appointments SET scheduled_at = scheduled_at + 1800 WHERE id = ?", {moved});

    // Listing settles the inbox first, so both requests are answered and gone before the list is
    // built.
    EXPECT_EQ(call("GET", "/api/customer-reschedules").body, ordered_json::array());
    EXPECT_EQ(logRow("stale-1"), "reschedule/rejected/stale/0/" + std::to_string(moved));
    // The requested start equals the present moment, and that already counts as past.
    EXPECT_EQ(logRow("past-1"), "reschedule/rejected/past_start/0/" + std::to_string(soon));
    EXPECT_EQ(s.count("customer_reschedule_requests"), 0);
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM app_notifications WHERE type = 'customer_reschedule_request'"), 0);
}

// One settling of the inbox over every way a waiting request can lapse, each on a visit of its own:
// what the cloud is told, and whether the request and its bell are still there.
TEST_F(Reschedules, SettlingAnswersWhatNoLongerFitsAndDropsWhatLapsed) {
    struct Case {
        // Serves as the request id, the bell's key and the name shown in a failure, so it must be
        // unique among the cases.
        const char* id;
        std::int64_t requested; // local seconds
        std::int64_t expires;
        // The desk's change after queueing, on the visit's id.
        std::function<void(std::int64_t)> change;
        const char* told; // outcome/code recorded for the cloud, "none" or "kept" (the earlier answer)
        // Covers the request row and its bell together, since settling keeps or removes both.
        bool waits;
    };
    // Wraps a statement with a single placeholder, to which the visit's id is bound. Only the
    // pointer is kept, so pass string literals.
    const auto sql = [this](const char* statement) {
        return [this, statement](std::int64_t visit) { s.db->execute(statement, {visit}); };
    };
    // The combined cases fix the order of the checks. "past and moved" is told stale, so a changed
    // visit is noticed before a past start; "expired and moved" is told nothing, so expiry comes
    // before both. "answered" keeps its earlier answer and just leaves the inbox.
    const std::vector<Case> cases = {
        {"fits", apptSecs(14, 11), apptSecs(20, 9), nullptr, "none", true},
        {"moved", apptSecs(14, 11), apptSecs(20, 9), sql("UPDATE appointments SET scheduled_at = scheduled_at + 1800 WHERE id = ?"),
         "rejected/stale", false},
        {"cancelled", apptSecs(14, 11), apptSecs(20, 9), sql("UPDATE appointments SET status = 'cancelled' WHERE id = ?"),
         "rejected/stale", false},
        {"checked-in", apptSecs(14, 11), apptSecs(20, 9), sql("UPDATE appointments SET status = 'checked_in' WHERE id = ?"),
         "rejected/stale", false},
        {"another customer's", apptSecs(14, 11), apptSecs(20, 9),
         [this](std::int64_t visit) { s.db->execute("UPDATE appointments SET customer_id = ? WHERE id = ?", {s.dan, visit}); },
         "rejected/stale", false},
        {"past", apptSecs(12, 8), apptSecs(20, 9), nullptr, "rejected/past_start", false},
        {"past and moved", apptSecs(12, 7), apptSecs(20, 9),
         sql("UPDATE appointments SET scheduled_at = scheduled_at + 1800 WHERE id = ?"), "rejected/stale", false},
        {"expired", apptSecs(14, 11), apptSecs(12, 8), nullptr, "none", false},
        {"expired and moved", apptSecs(14, 11), apptSecs(12, 8),
         sql("UPDATE appointments SET scheduled_at = scheduled_at + 1800 WHERE id = ?"), "none", false},
        {"answered", apptSecs(14, 11), apptSecs(20, 9),
         [this](std::int64_t visit) {
             // The id written here must equal the case's own id, since that is how settling finds
             // the earlier answer.
             s.db->execute("INSERT INTO merchant_request_log (request_id, kind, outcome, code, reported, appointment_id, "
                           "created_at) VALUES ('answered', 'reschedule', 'rejected', 'declined_by_store', 0, ?, 0)",
                           {visit});
         },
         "rejected/declined_by_store", false},
    };
    std::map<std::string, std::int64_t> visits;
    int slot = 0;
    for (const Case& c : cases) {
        // Gives each case its own half hour with Anna: slot 0 is 09:00, slot 1 is 09:30 and slot 9
        // is 13:30. A cut lasts 30 minutes, so the visits do not overlap.
        const std::int64_t visit = s.book(s.chloe, apptAt(13, 9 + slot / 2, slot % 2 * 30), s.line(s.cut, s.anna));
        ++slot;
        visits[c.id] = visit;
        // Queued before the change runs, so the request holds the visit as it was before the desk
        // touched it.
        queue(c.id, visit, c.requested, c.expires);
        if (c.change)
            c.change(visit);
    }
    // One call handles all the cases, so an answer to one request must not stop or alter the
    // others.
    inbox().settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Completes the short form to what logRow returns: "rejected/stale" for visit 2 becomes
        // "reschedule/rejected/stale/0/2".
        const std::string told = std::string(c.told) == "none" ? "none"
                                                               : "reschedule/" + std::string(c.told) + "/0/" +
                                                                     std::to_string(visits[c.id]);
        EXPECT_EQ(logRow(c.id), told);
        // logRow reads just the first row, so the count is what proves that "answered" was not
        // logged a second time.
        EXPECT_EQ(s.integer("SELECT COUNT(*) FROM merchant_request_log WHERE request_id = ?", {std::string(c.id)}),
                  told == "none" ? 0 : 1);
        EXPECT_EQ(s.integer("SELECT COUNT(*) FROM customer_reschedule_requests WHERE request_id = ?", {std::string(c.id)}),
                  c.waits ? 1 : 0);
        EXPECT_EQ(bells("customer_reschedule_request", c.id), c.waits ? 1 : 0);
    }
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM idempotency_keys WHERE key LIKE 'merchant_request:%'"), 0)
        << "a refusal leaves no receipt";
}

// Accept receipts share the idempotency table with clients' keys, under this prefix. A client's
// key of that form could pass for a receipt, so the request is refused before an appointment or a
// key is stored.
TEST_F(Reschedules, AClientsIdempotencyKeyUnderTheReceiptPrefixIsRefused) {
    const Reply r = s.post("/api/appointments",
                           {{"customerId", s.chloe}, {"scheduledAt", apptAt(13, 10)}, {"services", {s.line(s.cut, s.anna)}}},
                           {{"Idempotency-Key", "merchant_request:R1"}});
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.body, (ordered_json{{"error", "invalid_idempotency_key"}}));
    EXPECT_EQ(s.count("appointments"), 0);
    EXPECT_EQ(s.count("idempotency_keys"), 0);
}

} // namespace
} // namespace glimmerpad::test
