// The booking request and customer reschedule clients and the reads the inbox shares, against the
// in-process primary's booking request and customer reschedule routes (on a small store and on the
// demonstration store).

#include "core/data/changed_domains_interceptor.h"
#include "core/data/domain_bus.h"
#include "features/appointment/data/appointment_client_rig.h"
#include "features/appointment/data/booking_request_queries.h"
#include "features/appointment/data/booking_request_repository.h"
#include "json_view_of.h"
#include "core/admin/demo_sales.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/network/store_fixture.h"
#include "core/online_booking/customer_reschedule_inbox.h"
#include "temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace glimmerpad;
using appointment::BookingRequestDto;
using appointment::BookingRequestQueries;
using models::Json;

namespace {

// `extra` is spliced in after the services, so it has to begin with a comma. A key it repeats
// takes the later value: a test that passes its own `services` replaces the single line given
// here.
nlohmann::ordered_json requestJson(std::int64_t id, const char* extra = "") {
    return nlohmann::ordered_json::parse(
        "{\"id\":" + std::to_string(id) +
        R"(,"cloudBookingId":"bk_)" + std::to_string(id) +
        R"(","requestedStart":"2025-03-14T02:00:00.000Z","requestedEnd":"2025-03-14T03:00:00.000Z","status":"pending",)"
        R"("services":[{"serviceId":1,"staffId":2,"sortOrder":0,"guestIndex":0,"serviceName":"Cut","staffName":"Anna"}])" +
        extra + "}");
}

// The id is set after parsing, so the JSON library escapes whatever characters it holds; spliced
// into the text, a quote would break the body.
nlohmann::ordered_json rescheduleJson(const std::string& requestId) {
    auto j = nlohmann::ordered_json::parse(
        R"({"appointmentId":5,"customerName":"Online Guest","customerPhone":null,)"
        R"("originalStart":"2025-03-14T02:00:00.000Z","originalEnd":"2025-03-14T03:00:00.000Z",)"
        R"("requestedStart":"2025-03-15T02:00:00.000Z","requestedEnd":"2025-03-15T03:00:00.000Z",)"
        R"("expiresAt":"2025-03-13T02:00:00.000Z","services":[{"serviceName":"Cut","staffName":""}],"hasConflict":true})");
    j["requestId"] = requestId;
    return j;
}

// The primary in process with its booking request and customer reschedule routes; or a primary of
// an older release, which serves neither (its router's 404).
struct RequestRig {
    // Members are destroyed in reverse order, so the store outlives the front, the client and the
    // queries that reach into it.
    test::ApptStore store;
    std::shared_ptr<test::ApptScriptedFront> front;
    std::shared_ptr<network::ApiClient> client;
    // The client's interceptor and the queries both keep this bus's address. `queries` is declared
    // after it and so is gone before the bus is.
    data::DomainBus bus;
    std::shared_ptr<appointment::BookingRequestRepository> requests;
    std::shared_ptr<appointment::CustomerRescheduleRepository> reschedules;
    std::unique_ptr<BookingRequestQueries> queries;
    // The next reads of the reschedule list that fail with 500 before one is answered.
    int failReschedules = 0;

    // The front's script captures `this`, so a rig has to stay where it was built. With `served`
    // false, the paths of both request features answer 404 and everything else still reaches the
    // primary.
    explicit RequestRig(bool served = true) {
        store.pipeline = network::buildPipeline(store.fx.deps(), store.fx.routes());
        store.db->execute("INSERT INTO app_settings (key, value) VALUES ('merchant_request_store_id', 'demo-store')");
        // Everyone works 09:00 to 18:00 every day.
        for (const std::int64_t staff : {store.anna, store.ben, store.cara})
            for (int day = 1; day <= 7; ++day)
                store.db->execute("INSERT INTO staff_schedules (staff_id, weekday, start_minute, end_minute, created_at) "
                                  "VALUES (?, ?, 540, 1080, 0)",
                                  {staff, std::int64_t(day)});
        front = std::make_shared<test::ApptScriptedFront>(
            std::make_shared<network::InProcessTransport>(store.pipeline, store.fx.cert.fingerprint));
        // A reply returned here stands in for the primary's; `nullopt` lets the call go on to the
        // in-process transport.
        front->script = [this, served](const network::ApiRequest& r) -> std::optional<network::ApiReply> {
            // `rfind(prefix, 0) == 0` asks whether the path starts with the prefix, so the paths
            // of single requests and of their decisions count as well as the lists.
            const bool ours = r.path.rfind("/api/booking-requests", 0) == 0 || r.path.rfind("/api/customer-reschedules", 0) == 0;
            if (!served && ours)
                return test::apptReply(404, "Route not found");
            // The method and the whole path have to match, so an accept or a reject is not failed
            // by the counter. Each failure uses up one: with 1 set, the next list read gets the
            // 500 and the one after it is answered.
            if (r.method == "GET" && r.path == "/api/customer-reschedules" && failReschedules > 0) {
                --failReschedules;
                return test::apptReply(500, R"({"error":"internal"})");
            }
            return std::nullopt;
        };
        // One client serves every call of these tests, so its action token carries both
        // permissions: the tests decide requests and also move an appointment directly. 43200
        // seconds is twelve hours.
        const std::string token = store.fx.tokens
                                      .mint({network::Permission::manageBookingRequests, network::Permission::editOrderItems},
                                            true, 8, std::chrono::seconds(43200))
                                      .token;
        network::Headers headers;
        headers.set("Authorization", "Bearer " + store.lanToken);
        headers.set("X-Action-Token", token);
        client = std::make_shared<network::ApiClient>(front, headers);
        // The link between a write and the lists: the domains that a reply names go to the bus,
        // and the queries listen there. Without it no list would read again after an appointment
        // write.
        client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&bus));
        // The lambda holds its own shared pointer to the client instead of referring to the rig's
        // member.
        requests = std::make_shared<appointment::BookingRequestRepository>([c = client] { return c; });
        reschedules = std::make_shared<appointment::CustomerRescheduleRepository>([c = client] { return c; });
        queries = std::make_unique<BookingRequestQueries>(requests, reschedules, &bus);
    }
    // A pending request of a half-hour cut with Anna.
    std::int64_t request(const std::string& cloudId, std::int64_t start) {
        // Goes straight into the table, past the client, so the bus hears nothing and a list
        // already loaded stays as it was until something else makes it read again. Returns the row
        // id, which the routes take, and not the cloud id. The end is 1800 seconds after the
        // start.
        return store.insert("INSERT INTO booking_requests (cloud_booking_id, requested_start, requested_end, services_json, "
                            "customer_name, status, created_at) VALUES (?, ?, ?, ?, 'Ada Lane', 'pending', ?)",
                            {cloudId, start, start + 1800,
                             R"([{"serviceId":)" + std::to_string(store.cut) + R"(,"staffId":)" +
                                 std::to_string(store.anna) + R"(,"sortOrder":0}])",
                             test::apptSecs(12, 7)});
    }
    // The customer's wish, waiting in the primary's inbox, to move a visit of Chloe's to `requested`.
    std::int64_t reschedule(const std::string& requestId, const std::string& start, std::int64_t requested,
                            std::int64_t staff) {
        // The visit has to exist first, because the request refers to it by id. The visit's id is
        // also what this returns; the request is known by the `requestId` the caller chose.
        const std::int64_t visit = store.book(store.chloe, start, store.line(store.cut, staff));
        online_booking::MerchantRequest r;
        r.requestId = requestId;
        r.kind = "reschedule";
        r.appointmentId = visit;
        // Day 20 lies after the times the tests ask for, on days 14 and 15.
        r.expiresAt = QDateTime::fromSecsSinceEpoch(test::apptSecs(20, 9), Qt::UTC);
        // The original start is read back from the row just booked, so the queued wish and the
        // stored visit agree to the second.
        online_booking::CustomerRescheduleInbox(*store.db, store.fx.clock.clock())
            .queue(r, store.chloe, db::DateTime::fromSecsSinceEpoch(store.integer("SELECT scheduled_at FROM appointments "
                                                                                  "WHERE id = ?",
                                                                                  {visit})),
                   db::DateTime::fromSecsSinceEpoch(requested));
        return visit;
    }
    // Gives the outcome and the code as one text, such as "rejected/declined_by_store". In SQL,
    // joining text with NULL gives NULL, so a missing code becomes "-"; a request without a log
    // row gives "none".
    std::string answered(const std::string& requestId) {
        return store.text("SELECT outcome || '/' || COALESCE(code, '-') FROM merchant_request_log WHERE request_id = ?",
                          {requestId})
            .value_or("none");
    }
    // Compares the method and the whole path, so the read of a single request is not counted as a
    // read of the list. The sum binds before `==`, and that before `?:`, so each matching call
    // adds 1.
    int reads(const std::string& what) const {
        int n = 0;
        for (const auto& r : front->sent)
            n += r.method + " " + r.path == what ? 1 : 0;
        return n;
    }
};

TEST(BookingRequestDto, ReadsPartiesAndLenientFlags) {
    struct Case {
        const char* name;
        const char* extra;
        std::int64_t partySize;
    };
    // The guest indexes 0, 1, 1 and 3 are three different guests, so the size is 3: neither the
    // four lines nor the highest index plus one. The 3.0 counts as a whole number. Without lines
    // the size is 1, a sent 0 does not stand, and 4.9 is cut to 4.
    for (const Case& c : std::vector<Case>{
             {"lines of guests 0, 1, 1 and 3",
              R"(,"services":[{"serviceId":1,"staffId":2,"guestIndex":0},{"serviceId":1,"staffId":2,"guestIndex":1},)"
              R"({"serviceId":1,"staffId":2,"guestIndex":1},{"serviceId":1,"staffId":2,"guestIndex":3.0}])",
              3},
             {"no lines", R"(,"services":[])", 1},
             {"a sent size of 0", R"(,"partySize":0)", 1},
             {"a sent size", R"(,"partySize":4.9)", 4},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BookingRequestDto::fromJson(glimmerpad::test::jsonView(requestJson(1, c.extra))).partySize(), c.partySize);
    }
    // Fields a request can do without give way when they are malformed: the text "true" is not a
    // true flag, null is false, the guest entry 3 is dropped while Bo stays, and an unreadable
    // original start is left empty.
    const auto lenient = BookingRequestDto::fromJson(glimmerpad::test::jsonView(requestJson(
        1, R"(,"isReschedule":"true","hasConflict":null,"guests":[{"guestIndex":1,"name":"Bo"},3],"originalStart":"later")")));
    EXPECT_FALSE(lenient.isReschedule);
    EXPECT_FALSE(lenient.hasConflict);
    ASSERT_EQ(lenient.guests.size(), 1u);
    EXPECT_EQ(lenient.guests[0].name, "Bo");
    EXPECT_FALSE(lenient.originalStart);
    EXPECT_EQ(lenient.requestedStart, QDateTime(QDate(2025, 3, 14), QTime(2, 0), Qt::UTC));
    EXPECT_TRUE(BookingRequestDto::fromJson(glimmerpad::test::jsonView(requestJson(1))).guests.empty());
    // The id and the cloud id are not lenient: a body without them in the right form has to throw,
    // not give a half-filled request.
    for (const char* bad : {R"({"id":1})", R"({"id":"1","cloudBookingId":"x"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(BookingRequestDto::fromJson(glimmerpad::test::jsonView(Json::parse(bad))), models::JsonDecodeError);
    }
    // Spoils a single field of a body that otherwise decodes, so the throw comes from the
    // requested start. The same kind of bad text in `originalStart` was accepted above.
    auto noStart = requestJson(1);
    noStart["requestedStart"] = "soon";
    EXPECT_THROW(BookingRequestDto::fromJson(glimmerpad::test::jsonView(noStart)), models::JsonDecodeError);
    // The line keeps its service name and loses the staff key altogether, which is a different
    // case from the empty name that `rescheduleJson` sends.
    auto staffless = rescheduleJson("r1");
    staffless["services"][0].erase("staffName");
    EXPECT_THROW(appointment::CustomerRescheduleDto::fromJson(glimmerpad::test::jsonView(staffless)), models::JsonDecodeError);
}

TEST(BookingRequestRepository, AnIdFromTheCloudReachesTheRouteAsOneSegment) {
    RequestRig rig;
    auto& s = rig.store;
    // Slashes, dots, a question mark and a hash all have a meaning in a URL. Put into the path as
    // they are, they would split the id into segments or start a query, and the path would name
    // another route.
    const std::string hostile = "r/../../api/booking-requests/1/accept?x=1#y";
    // Anna is free at the wished time, so this one has no conflict. It is queued first and asks
    // for 11:00 against the other's 12:00; the checks below expect it first in the list.
    const std::int64_t moved = rig.reschedule(hostile, test::apptAt(13, 10), test::apptSecs(14, 11), s.anna);
    rig.reschedule("plain", test::apptAt(13, 12), test::apptSecs(14, 12), s.ben);
    s.book(s.dan, test::apptAt(14, 12), s.line(s.cut, s.ben)); // Ben is busy when the second one asks to come
    const auto pending = test::waitFor(rig.reschedules->fetchPending());
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].requestId.toStdString(), hostile);
    EXPECT_FALSE(pending[0].hasConflict);
    EXPECT_EQ(pending[1].requestId.toStdString(), "plain");
    EXPECT_TRUE(pending[1].hasConflict);

    // `force` is false, which is enough here because the wish has no conflict.
    test::waitFor(rig.reschedules->accept(pending[0].requestId, false));
    EXPECT_EQ(rig.answered(hostile), "applied/-") << "the whole id, decoded, named the request";
    EXPECT_EQ(s.integer("SELECT scheduled_at FROM appointments WHERE id = ?", {moved}), test::apptSecs(14, 11));
    // `sent.back()` is the accept only until the next call goes out, so its body, flag and path
    // are checked before the reject.
    EXPECT_EQ(rig.front->sent.back().body->dump(), R"({"force":false})");
    EXPECT_TRUE(rig.front->sent.back().flag("noEmergencyBuffer"));
    // The question mark inside the id must have been escaped; a bare one would cut the path short.
    EXPECT_EQ(rig.front->sent.back().path.find('?'), std::string::npos);
    test::waitFor(rig.reschedules->reject(QStringLiteral("plain")));
    EXPECT_TRUE(rig.front->sent.back().flag("neverBuffer"));
    EXPECT_EQ(rig.answered("plain"), "rejected/declined_by_store");
    // Both ways of deciding take the wish out of the inbox table; what remains of it is the
    // outcome in the log that `answered` reads.
    EXPECT_EQ(s.count("customer_reschedule_requests"), 0);
    for (const auto& sent : rig.front->sent) {
        if (sent.method == "POST") {
            EXPECT_EQ(sent.path.rfind("/api/customer-reschedules/", 0), 0u) << sent.path << ": no decision reached another route";
        }
    }
}

TEST(BookingRequestRepository, SendsWhatTheCallerSawAndKnowsAnUnknownRequest) {
    RequestRig rig;
    auto& s = rig.store;
    // `seven` and `eight` are named after the cloud ids bk_7 and bk_8; they hold row ids, which
    // may be other numbers.
    const std::int64_t seven = rig.request("bk_7", test::apptSecs(14, 10));
    const std::int64_t booked = s.book(s.chloe, test::apptAt(13, 10), s.line(s.cut, s.ben));
    // The booked visit gets the same cloud id as the second request, as a visit that once came
    // from that online booking would have.
    s.db->execute("UPDATE appointments SET cloud_booking_id = 'bk_8' WHERE id = ?", {booked});
    const std::int64_t eight = rig.request("bk_8", test::apptSecs(14, 12));
    // Pointing the row at the visit makes it a reschedule. The original start checked below
    // belongs to such a request, and accepting it moves this visit.
    s.db->execute("UPDATE booking_requests SET reschedule_of_appointment_id = ? WHERE id = ?", {booked, eight});

    const auto shown = test::waitFor(rig.requests->fetchById(seven));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->cloudBookingId, "bk_7");
    // An unknown id on a primary that has the route gives an empty optional, not an error. The
    // test of the older release shows the other 404, which is passed on as a failure.
    EXPECT_FALSE(test::waitFor(rig.requests->fetchById(99))) << "the primary does not know it";

    // The start that was shown goes back with the decision as `expectedStart`, so the primary is
    // told which version of the request the caller saw.
    const auto made = test::waitFor(rig.requests->accept(seven, false, shown->requestedStart));
    ASSERT_TRUE(made);
    // The body is compared as text, so the order of the keys counts, and so does the absence of
    // the customer keys when no customer was chosen.
    EXPECT_EQ(rig.front->sent.back().body->dump(),
              R"({"force":false,"expectedStart":")" + appointment::requestInstantText(shown->requestedStart) + R"("})");
    EXPECT_EQ(s.text("SELECT cloud_booking_id FROM appointments WHERE id = ?", {*made}), "bk_7");
    EXPECT_EQ(s.text("SELECT status FROM booking_requests WHERE id = ?", {seven}), "accepted");

    const auto reschedule = test::waitFor(rig.requests->fetchById(eight));
    ASSERT_TRUE(reschedule && reschedule->originalStart);
    // Takes the whole request and not just its id, because both the requested and the original
    // start are sent along.
    const auto moved = test::waitFor(rig.requests->acceptReschedule(*reschedule, true, 12, true));
    // The id that comes back is that of the visit booked above: it was moved, and no second
    // appointment was made.
    EXPECT_EQ(moved, std::optional<std::int64_t>(booked));
    EXPECT_EQ(rig.front->sent.back().body->dump(),
              R"({"force":true,"customerId":12,"createNewCustomer":true,"expectedStart":")" +
                  appointment::requestInstantText(reschedule->requestedStart) + R"(","expectedOriginalStart":")" +
                  appointment::requestInstantText(*reschedule->originalStart) + R"("})");
    EXPECT_EQ(s.integer("SELECT scheduled_at FROM appointments WHERE id = ?", {booked}), test::apptSecs(14, 12));
    EXPECT_EQ(s.integer("SELECT customer_id FROM appointments WHERE id = ?", {booked}), s.chloe)
        << "a reschedule keeps its customer";

    // The values given here are placeholders: `apptAs` overwrites the object with the failure it
    // was handed. Request `seven` was accepted above, so rejecting it now has to be refused.
    network::ApiError refused(network::ApiErrorKind::unknown, {}, std::nullopt, "");
    EXPECT_TRUE(test::apptAs(test::apptFailureOf(rig.requests->reject(seven)), refused));
    EXPECT_EQ(refused.errorCode(), "not_pending");
}

TEST(BookingRequestQueries, CountsWhatWaitsAndReadsAgainOnAnAppointmentWrite) {
    RequestRig rig;
    rig.request("bk_1", test::apptSecs(14, 10));
    rig.request("bk_2", test::apptSecs(14, 11));
    rig.reschedule("r1", test::apptAt(13, 15), test::apptSecs(15, 15), rig.store.cara);
    {
        // Lives only inside these braces. Its end lets go of the lists, so the next count begins
        // with a first load, which can then be made to fail. The 3 are two bookings and one
        // reschedule.
        appointment::PendingRequestCount count(*rig.queries);
        ASSERT_TRUE(test::waitUntil([&] { return count.count() == 3; })) << count.count();
    }
    EXPECT_EQ(rig.queries->lists().liveKeys(), 0u) << "nothing watches the lists any more";

    // Has to be set before the count below is built, since building it starts the reads.
    rig.failReschedules = 1;
    appointment::PendingRequestCount count(*rig.queries);
    // Waits for the failure of one list and the value of the other. With just one of them settled,
    // the count could be read before the two bookings had arrived.
    ASSERT_TRUE(test::waitUntil([&] { return rig.queries->reschedules().failure(BookingRequestQueries::pendingKey()) &&
                                             rig.queries->lists().value(BookingRequestQueries::pendingKey()); }));
    EXPECT_EQ(count.count(), 2) << "the reschedule list failed its first load";

    // An appointment write: the primary names the appointments domain, and the request lists read again.
    auto closed = rig.queries->lists().watch(BookingRequestQueries::closedKey());
    // The first load of the closed list has to be over before the reads are counted, or its own
    // GET would be taken for one caused by the write.
    ASSERT_TRUE(test::waitUntil([&] { return rig.queries->lists().value(BookingRequestQueries::closedKey()).has_value(); }));
    rig.request("bk_3", test::apptSecs(14, 12));
    // The pending and the closed list are read from the same path, so this number covers both.
    const int pendingReads = rig.reads("GET /api/booking-requests");
    auto& s = rig.store;
    s.book(s.chloe, test::apptAt(12, 10), s.line(s.cut, s.anna)); // not through the client: nothing told
    appointment::AppointmentRepository appointments([c = rig.client] { return c; });
    // The visit just booked has the highest id, so this finds it.
    const std::int64_t id = s.integer("SELECT MAX(id) FROM appointments");
    // This write goes through the client, so its reply reaches the bus. The lists then find bk_3,
    // and the reschedule list, whose one failure is used up, is answered: from 2 the count goes to
    // 3 + 1 = 4.
    test::waitFor(appointments.reschedule(id, QDateTime(QDate(2025, 3, 12), QTime(11, 0), Qt::LocalTime)));
    ASSERT_TRUE(test::waitUntil([&] { return count.count() == 4; })) << count.count();
    // A count of 4 shows that the pending lists are in, but the closed one may still be loading.
    // The number of reads is final only when it is done too.
    ASSERT_TRUE(test::settle([&] { return !rig.queries->lists().loading(BookingRequestQueries::closedKey()); }));
    EXPECT_EQ(rig.reads("GET /api/booking-requests"), pendingReads + 2) << "the pending and the closed list, once each";
    EXPECT_EQ(count.count(), 4) << "the primary's three requests and its reschedule";
}

TEST(BookingRequestQueries, APrimaryWithoutTheRoutesHasNoRequests) {
    RequestRig rig(false);
    // For the lists, the missing route means there is nothing to show: they come back empty and do
    // not fail.
    EXPECT_TRUE(test::waitFor(rig.requests->fetchPending()).empty());
    EXPECT_TRUE(test::waitFor(rig.requests->fetchClosed()).empty());
    EXPECT_TRUE(test::waitFor(rig.reschedules->fetchPending()).empty());
    appointment::PendingRequestCount count(*rig.queries);
    // The count is 0 before anything has loaded as well, so the test first waits until both lists
    // hold a value; a failure would not satisfy it.
    ASSERT_TRUE(test::waitUntil([&] {
        return rig.queries->lists().value(BookingRequestQueries::pendingKey()) &&
               rig.queries->reschedules().value(BookingRequestQueries::pendingKey());
    }));
    EXPECT_EQ(count.count(), 0);
    // A single request is not "unknown" there: the failure is passed on.
    network::ApiError failed(network::ApiErrorKind::unknown, {}, std::nullopt, "");
    EXPECT_TRUE(test::apptAs(test::apptFailureOf(rig.requests->fetchById(7)), failed));
    EXPECT_EQ(failed.reply->status, 404);
}

// The demonstration store waits with four requests (a reschedule, a party of two, one in conflict)
// and a customer's wish to move a visit, and has two closed ones; the inbox reads them from the primary itself and decides them there.
TEST(BookingRequestQueries, TheDemonstrationStoreWaitsWithFourRequestsAndOneMove) {
    test::TempDir dir;
    test::StoreFixture primary;
    {
        // The braces close the file, and so write it out, before the seeding below is given its
        // path.
        QFile config(dir.file(QStringLiteral("first_run.json")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(R"({"defaultStaffPins": ["2468", "1357", "8642", "9753", "3141", "2718"]})");
    }
    // A fixed seed makes the random draws the same on each run.
    db::DemoRandom random(7);
    db::seedAllDemoData(*primary.db, true,
                        db::DemoSeedInputs{QDateTime::currentDateTime().addSecs(-1), &random,
                                           dir.file(QStringLiteral("first_run.json")), network::seedDemoSalesIfMissing});
    const std::string token =
        primary.fx.tokens.mint({network::Permission::manageBookingRequests}, true, 7, std::chrono::seconds(43200)).token;
    network::Headers headers;
    headers.set("Authorization", "Bearer " + primary.lanToken);
    headers.set("X-Action-Token", token);
    // There is no scripted front here: the calls go straight to the primary's pipeline.
    auto client = std::make_shared<network::ApiClient>(
        std::make_shared<network::InProcessTransport>(primary.pipeline, primary.fx.cert.fingerprint), headers);
    // Declared before the queries and the count, which are therefore destroyed while the bus still
    // exists.
    data::DomainBus bus;
    client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&bus));
    auto requests = std::make_shared<appointment::BookingRequestRepository>([client] { return client; });
    auto reschedules = std::make_shared<appointment::CustomerRescheduleRepository>([client] { return client; });
    BookingRequestQueries queries(requests, reschedules, &bus);
    appointment::PendingRequestCount count(queries);
    // Four online bookings and the customer's wish to move the two-stylist visit.
    ASSERT_TRUE(test::waitUntil([&] { return count.count() == 5; })) << count.count();
    const auto moves = test::waitFor(reschedules->fetchPending());
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].requestId.toStdString(), "demo-move-2001");

    // Keyed by cloud id, since neither the row ids nor the order of the list is part of what is
    // checked. The size of 4 together with the four names pins down the exact set.
    std::map<std::string, BookingRequestDto> pending;
    for (const auto& r : test::waitFor(requests->fetchPending()))
        pending.emplace(r.cloudBookingId.toStdString(), r);
    ASSERT_EQ(pending.size(), 4u);
    for (const char* id : {"demo-online-1002", "demo-online-1003", "demo-online-1004", "demo-online-1005"})
        EXPECT_TRUE(pending.count(id)) << id;
    EXPECT_TRUE(pending.at("demo-online-1002").isReschedule);
    EXPECT_TRUE(pending.at("demo-online-1002").originalStart.has_value());
    EXPECT_EQ(pending.at("demo-online-1004").partySize(), 2);
    EXPECT_TRUE(pending.at("demo-online-1005").hasConflict) << "its stylist serves the party then";
    EXPECT_FALSE(pending.at("demo-online-1003").hasConflict);
    std::set<std::string> closed;
    for (const auto& r : test::waitFor(requests->fetchClosed()))
        closed.insert(r.cloudBookingId.toStdString());
    EXPECT_EQ(closed, (std::set<std::string>{"demo-online-1001", "demo-online-1006"}));

    // A reference into `pending`, which is not changed after this point, so it stays valid.
    const auto& olivia = pending.at("demo-online-1003");
    const auto booked = test::waitFor(requests->accept(olivia.id, true, olivia.requestedStart));
    ASSERT_TRUE(booked);
    // Reads the new appointment over its own route, which shows that the id returned by the accept
    // is one the primary serves.
    const network::ApiReply appointment = test::waitFor(client->get("/api/appointments/" + std::to_string(*booked)));
    const auto shown = nlohmann::json::parse(appointment.body);
    EXPECT_EQ(shown.value("cloudBookingId", std::string()), "demo-online-1003");
    EXPECT_EQ(shown.value("status", std::string()), "scheduled");

    // The row is not deleted: it stays with the status rejected, and `cloud_reject_pending_since`
    // is filled.
    test::waitFor(requests->reject(pending.at("demo-online-1004").id));
    EXPECT_EQ(std::get<std::int64_t>(*primary.db->selectValue(
                  "SELECT COUNT(*) FROM booking_requests WHERE cloud_booking_id = 'demo-online-1004' AND status = "
                  "'rejected' AND cloud_reject_pending_since IS NOT NULL")),
              1);
    // Of the 5, one was accepted and one rejected. Nothing asks for a refresh here: both decisions
    // went through the client, whose interceptor tells the bus.
    ASSERT_TRUE(test::waitUntil([&] { return count.count() == 3; })) << "two bookings and the move wait: " << count.count();
}

} // namespace
