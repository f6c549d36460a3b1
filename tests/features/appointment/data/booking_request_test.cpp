// The booking request and customer reschedule clients and the reads the inbox shares, against the
// scripted routes mounted beside the in-process primary's own.

#include "core/data/changed_domains_interceptor.h"
#include "core/data/domain_bus.h"
#include "fakes/fake_booking_request_routes.h"
#include "features/appointment/data/appointment_client_rig.h"
#include "features/appointment/data/booking_request_queries.h"
#include "features/appointment/data/booking_request_repository.h"
#include "json_view_of.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using appointment::BookingRequestDto;
using appointment::BookingRequestQueries;
using models::Json;

namespace {

nlohmann::ordered_json requestJson(std::int64_t id, const char* extra = "") {
    return nlohmann::ordered_json::parse(
        "{\"id\":" + std::to_string(id) +
        R"(,"cloudBookingId":"bk_)" + std::to_string(id) +
        R"(","requestedStart":"2025-03-14T02:00:00.000Z","requestedEnd":"2025-03-14T03:00:00.000Z","status":"pending",)"
        R"("services":[{"serviceId":1,"staffId":2,"sortOrder":0,"guestIndex":0,"serviceName":"Cut","staffName":"Anna"}])" +
        extra + "}");
}

nlohmann::ordered_json rescheduleJson(const std::string& requestId) {
    auto j = nlohmann::ordered_json::parse(
        R"({"appointmentId":5,"customerName":"Online Guest","customerPhone":null,)"
        R"("originalStart":"2025-03-14T02:00:00.000Z","originalEnd":"2025-03-14T03:00:00.000Z",)"
        R"("requestedStart":"2025-03-15T02:00:00.000Z","requestedEnd":"2025-03-15T03:00:00.000Z",)"
        R"("expiresAt":"2025-03-13T02:00:00.000Z","services":[{"serviceName":"Cut","staffName":""}],"hasConflict":true})");
    j["requestId"] = requestId;
    return j;
}

// The primary in process with the request routes scripted beside its own (or without them).
struct RequestRig {
    test::ApptStore store;
    std::shared_ptr<test::FakeBookingRequestState> fake = std::make_shared<test::FakeBookingRequestState>();
    std::shared_ptr<test::ApptScriptedFront> front;
    std::shared_ptr<network::ApiClient> client;
    data::DomainBus bus;
    std::shared_ptr<appointment::BookingRequestRepository> requests;
    std::shared_ptr<appointment::CustomerRescheduleRepository> reschedules;
    std::unique_ptr<BookingRequestQueries> queries;

    explicit RequestRig(bool served = true) {
        if (served) {
            auto state = fake;
            store.fx.extraMounts.push_back([state](network::Router& r) { test::FakeBookingRequestRoutes(state).mount(r); });
            store.pipeline = network::buildPipeline(store.fx.deps(), store.fx.routes());
        }
        front = std::make_shared<test::ApptScriptedFront>(
            std::make_shared<network::InProcessTransport>(store.pipeline, store.fx.cert.fingerprint));
        network::Headers headers;
        headers.set("Authorization", "Bearer " + store.lanToken);
        headers.set("X-Action-Token", store.deskToken);
        client = std::make_shared<network::ApiClient>(front, headers);
        client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&bus));
        requests = std::make_shared<appointment::BookingRequestRepository>([c = client] { return c; });
        reschedules = std::make_shared<appointment::CustomerRescheduleRepository>([c = client] { return c; });
        queries = std::make_unique<BookingRequestQueries>(requests, reschedules, &bus);
    }
    int reads(const std::string& what) const {
        int n = 0;
        for (const auto& r : fake->requests)
            n += r == what ? 1 : 0;
        return n;
    }
};

TEST(BookingRequestDto, ReadsPartiesAndLenientFlags) {
    struct Case {
        const char* name;
        const char* extra;
        std::int64_t partySize;
    };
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
    const auto lenient = BookingRequestDto::fromJson(glimmerpad::test::jsonView(requestJson(
        1, R"(,"isReschedule":"true","hasConflict":null,"guests":[{"guestIndex":1,"name":"Bo"},3],"originalStart":"later")")));
    EXPECT_FALSE(lenient.isReschedule);
    EXPECT_FALSE(lenient.hasConflict);
    ASSERT_EQ(lenient.guests.size(), 1u);
    EXPECT_EQ(lenient.guests[0].name, "Bo");
    EXPECT_FALSE(lenient.originalStart);
    EXPECT_EQ(lenient.requestedStart, QDateTime(QDate(2025, 3, 14), QTime(2, 0), Qt::UTC));
    EXPECT_TRUE(BookingRequestDto::fromJson(glimmerpad::test::jsonView(requestJson(1))).guests.empty());
    for (const char* bad : {R"({"id":1})", R"({"id":"1","cloudBookingId":"x"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(BookingRequestDto::fromJson(glimmerpad::test::jsonView(Json::parse(bad))), models::JsonDecodeError);
    }
    auto noStart = requestJson(1);
    noStart["requestedStart"] = "soon";
    EXPECT_THROW(BookingRequestDto::fromJson(glimmerpad::test::jsonView(noStart)), models::JsonDecodeError);
    auto staffless = rescheduleJson("r1");
    staffless["services"][0].erase("staffName");
    EXPECT_THROW(appointment::CustomerRescheduleDto::fromJson(glimmerpad::test::jsonView(staffless)), models::JsonDecodeError);
}

TEST(BookingRequestRepository, AnIdFromTheCloudReachesTheRouteAsOneSegment) {
    RequestRig rig;
    const std::string hostile = "r/../../api/booking-requests/1/accept?x=1#y";
    rig.fake->reschedules.push_back(rescheduleJson(hostile));
    rig.fake->reschedules.push_back(rescheduleJson("plain"));
    const auto pending = test::waitFor(rig.reschedules->fetchPending());
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].requestId.toStdString(), hostile);
    EXPECT_TRUE(pending[0].hasConflict);

    test::waitFor(rig.reschedules->accept(pending[0].requestId, false));
    ASSERT_EQ(rig.fake->rescheduleDecisions.size(), 1u);
    EXPECT_EQ(rig.fake->rescheduleDecisions[0].requestId, hostile);
    EXPECT_EQ(rig.fake->rescheduleDecisions[0].body, R"({"force":false})");
    EXPECT_TRUE(rig.front->sent.back().flag("noEmergencyBuffer"));
    EXPECT_EQ(rig.front->sent.back().path.find('?'), std::string::npos);
    test::waitFor(rig.reschedules->reject(QStringLiteral("plain")));
    EXPECT_TRUE(rig.front->sent.back().flag("neverBuffer"));
    EXPECT_EQ(rig.fake->rescheduleDecisions.back().what, "reject");
    EXPECT_TRUE(rig.fake->bookingDecisions.empty()) << "no decision reached another route";
}

TEST(BookingRequestRepository, SendsWhatTheCallerSawAndKnowsAnUnknownRequest) {
    RequestRig rig;
    rig.fake->pending.push_back(requestJson(7));
    auto reschedule = requestJson(8, R"(,"isReschedule":true,"appointmentId":5)");
    rig.fake->pending.push_back(reschedule);
    const auto seven = test::waitFor(rig.requests->fetchById(7));
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->cloudBookingId, "bk_7");
    EXPECT_FALSE(test::waitFor(rig.requests->fetchById(99))) << "the primary does not know it";

    test::waitFor(rig.requests->accept(7, false, seven->requestedStart));
    EXPECT_EQ(rig.fake->bookingDecisions.at(0).body, R"({"force":false,"expectedStart":"2025-03-14T02:00:00.000Z"})");
    const auto eight = BookingRequestDto::fromJson(glimmerpad::test::jsonView(reschedule));
    test::waitFor(rig.requests->acceptReschedule(eight, true, 12, true));
    EXPECT_EQ(rig.fake->bookingDecisions.at(1).body,
              R"({"force":true,"customerId":12,"createNewCustomer":true,"expectedStart":"2025-03-14T02:00:00.000Z"})")
        << "no original start: none expected";
    network::ApiError refused(network::ApiErrorKind::unknown, {}, std::nullopt, "");
    EXPECT_TRUE(test::apptAs(test::apptFailureOf(rig.requests->reject(7)), refused));
    EXPECT_EQ(refused.errorCode(), "not_pending");
}

TEST(BookingRequestQueries, CountsWhatWaitsAndReadsAgainOnAnAppointmentWrite) {
    RequestRig rig;
    rig.fake->pending = {requestJson(1), requestJson(2)};
    rig.fake->reschedules = {rescheduleJson("r1")};
    {
        appointment::PendingRequestCount count(*rig.queries);
        ASSERT_TRUE(test::waitUntil([&] { return count.count() == 3; })) << count.count();
    }
    EXPECT_EQ(rig.queries->lists().liveKeys(), 0u) << "nothing watches the lists any more";

    rig.fake->failReschedules = 1;
    appointment::PendingRequestCount count(*rig.queries);
    ASSERT_TRUE(test::waitUntil([&] { return rig.queries->reschedules().failure(BookingRequestQueries::pendingKey()) &&
                                             rig.queries->lists().value(BookingRequestQueries::pendingKey()); }));
    EXPECT_EQ(count.count(), 2) << "the reschedule list failed its first load";

    // An appointment write: the primary names the appointments domain, and the request lists read again.
    auto closed = rig.queries->lists().watch(BookingRequestQueries::closedKey());
    ASSERT_TRUE(test::waitUntil([&] { return rig.queries->lists().value(BookingRequestQueries::closedKey()).has_value(); }));
    rig.fake->pending.push_back(requestJson(3));
    const int pendingReads = rig.reads("GET /api/booking-requests");
    auto& s = rig.store;
    s.book(s.chloe, test::apptAt(12, 10), s.line(s.cut, s.anna)); // not through the client: nothing told
    appointment::AppointmentRepository appointments([c = rig.client] { return c; });
    const std::int64_t id = s.integer("SELECT MAX(id) FROM appointments");
    test::waitFor(appointments.reschedule(id, QDateTime(QDate(2025, 3, 12), QTime(11, 0), Qt::LocalTime)));
    ASSERT_TRUE(test::waitUntil([&] { return count.count() == 4; })) << count.count();
    ASSERT_TRUE(test::settle([&] { return !rig.queries->lists().loading(BookingRequestQueries::closedKey()); }));
    EXPECT_EQ(rig.reads("GET /api/booking-requests"), pendingReads + 2) << "the pending and the closed list, once each";
}

TEST(BookingRequestQueries, APrimaryWithoutTheRoutesHasNoRequests) {
    RequestRig rig(false);
    EXPECT_TRUE(test::waitFor(rig.requests->fetchPending()).empty());
    EXPECT_TRUE(test::waitFor(rig.requests->fetchClosed()).empty());
    EXPECT_TRUE(test::waitFor(rig.reschedules->fetchPending()).empty());
    appointment::PendingRequestCount count(*rig.queries);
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

} // namespace
