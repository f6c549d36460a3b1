/*
 * Follows appointments through their life on the seeded demonstration data: read from the day's
 * book, checked in to a ticket, served and finished, with the booked resource tracked along the
 * way. DemoApptServer seeds the store and sends each request through the full pipeline with both a
 * session token and an action token. The tests do not hard-code ids; they look up a suitable
 * scheduled appointment first, then change it with PATCH and read it back through GET routes or
 * SQL. They therefore depend on what the seed contains, such as at least six appointments today
 * and one scheduled booking that holds a resource.
 */
#include "core/catalogue/catalog_fixture.h"
#include "core/database/demo/demo_fixture.h"
#include "core/booking/resource_holds.h"
#include "core/network/server/local_server.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::json;

// The demonstration store served as a secondary sees it, its clock at the store's "now".
struct DemoApptServer : DemoStore {
    // Members are destroyed in reverse order and the DemoStore base last, so the pipeline goes
    // before the fixture it was built from, and both go before the base.
    PrimaryFixture fx;
    std::shared_ptr<network::Pipeline> pipeline;
    std::string lanToken;
    std::string deskToken;

    DemoApptServer() {
        // The seeded database and the clock are in place before the pipeline is built from
        // fx.deps(), so keep this order when adding setup.
        seed();
        *fx.clock.now = std::chrono::system_clock::time_point(std::chrono::milliseconds(kDemoNow.toMSecsSinceEpoch()));
        fx.database = &db();
        pipeline = network::buildPipeline(fx.deps(), fx.routes());
        lanToken = fx.sessionFor("dev-secondary").token;
        // Besides editing orders, this token carries accessReports, which goes with the
        // resource-utilization report read in the last test.
        deskToken = fx.tokens
                        .mint({network::Permission::editOrderItems, network::Permission::accessReports}, true, 2,
                              std::chrono::hours(12))
                        .token;
    }
    // Sends one request and waits for its answer. A null body sends no body at all, which is what
    // the GET calls rely on through the default argument.
    Reply call(const std::string& method, const std::string& target, const json& body = nullptr) {
        network::HttpRequest req;
        req.method = method;
        // Splits the target at the first '?': "/api/tickets?status=waiting" becomes the path
        // "/api/tickets" and the query "status=waiting". With no '?', find gives npos and
        // substr(0, npos) keeps the whole target as the path.
        const auto q = target.find('?');
        req.path = target.substr(0, q);
        if (q != std::string::npos)
            req.query = target.substr(q + 1);
        if (!body.is_null())
            req.body = body.dump();
        req.headers.set("Authorization", "Bearer " + lanToken);
        req.headers.set("X-Action-Token", deskToken);
        const network::HttpResponse r = test::waitFor(pipeline->handle(req));
        // Parsing with exceptions off turns a body that is not JSON into a discarded value instead
        // of a throw, and the raw text is kept beside it for failure messages.
        return {r.status, nlohmann::ordered_json::parse(r.body, nullptr, false), r.body, r.headers};
    }
};

TEST(AppointmentsOnTheDemoStore, TodaysBookReadsBackAndACheckInReachesTheTicketList) {
    DemoApptServer store;
    // The day comes from kDemoNow, not from the machine's date, so the query matches the seeded
    // book whenever the test runs.
    const std::string day = kDemoNow.date().toString(Qt::ISODate).toStdString();
    const Reply today = store.call("GET", "/api/appointments?from=" + day + "T00:00:00&to=" + day + "T23:59:59");
    ASSERT_EQ(today.status, 200) << today.raw;
    ASSERT_GE(today.body.size(), 6u);
    std::optional<std::int64_t> scheduled;
    for (const auto& a : today.body) {
        // The first ten characters of the timestamp are its yyyy-MM-dd part, which must be the
        // requested day.
        EXPECT_EQ(a["scheduledAt"].get<std::string>().substr(0, 10), day);
        ASSERT_FALSE(a["services"].empty()) << a.dump();
        for (const auto& line : a["services"]) {
            EXPECT_FALSE(line["serviceName"].get<std::string>().empty());
            EXPECT_TRUE(line["staffName"].is_string()) << line.dump();
        }
        EXPECT_TRUE(a["customerName"].is_string());
        // Keeps the first scheduled appointment for the check-in below, while the loop goes on
        // checking the remaining entries.
        if (a["status"] == "scheduled" && !scheduled)
            scheduled = a["id"].get<std::int64_t>();
    }
    ASSERT_TRUE(scheduled);

    const Reply in = store.call("PATCH", "/api/appointments/" + std::to_string(*scheduled), {{"status", "checked_in"}});
    ASSERT_EQ(in.status, 200) << in.raw;
    const auto ticketId = in.body["ticketId"].get<std::int64_t>();
    EXPECT_TRUE(in.body["orderNumber"].is_number_integer()) << "today's session is open";
    const Reply tickets = store.call("GET", "/api/tickets?status=waiting");
    ASSERT_EQ(tickets.status, 200) << tickets.raw;
    const auto listed = std::find_if(tickets.body.begin(), tickets.body.end(),
                                     [&](const auto& t) { return t["id"] == ticketId; });
    // Has to stop the test here, since the next line dereferences the iterator.
    ASSERT_NE(listed, tickets.body.end());
    EXPECT_EQ((*listed)["orderNumber"], in.body["orderNumber"]);
    // Reads the appointment again, to show that the new status was stored and not merely echoed in
    // the PATCH reply.
    EXPECT_EQ(store.call("GET", "/api/appointments/" + std::to_string(*scheduled)).body["status"], "checked_in");
}

// The room or station a customer booked is theirs while they are here: a check-in keeps it on the
// booking, as the book and the detail sheet read it.
TEST(AppointmentsOnTheDemoStore, ACheckInKeepsTheBookedResource) {
    DemoApptServer store;
    // Picks the earliest scheduled appointment that holds a resource; the id breaks ties in time,
    // so every run takes the same row.
    const auto held = store.db().select(
        "SELECT a.id, r.resource_id FROM appointments a JOIN appointment_resources r ON r.appointment_id = a.id "
        "WHERE a.status = 'scheduled' ORDER BY a.scheduled_at, a.id LIMIT 1");
    ASSERT_EQ(held.size(), 1u) << "the demonstration book holds a booked resource";
    const std::int64_t id = std::get<std::int64_t>(held[0][0]);
    const std::int64_t resource = std::get<std::int64_t>(held[0][1]);
    const std::string path = "/api/appointments/" + std::to_string(id);
    // Fixes the starting state: exactly this one resource. Without it, the same list after the
    // check-in would not show that the booking was kept unchanged.
    ASSERT_EQ(store.call("GET", path).body["resourceIds"], json::array({resource}));

    const Reply in = store.call("PATCH", path, {{"status", "checked_in"}});
    ASSERT_EQ(in.status, 200) << in.raw;
    const Reply after = store.call("GET", path);
    EXPECT_EQ(after.body["status"], "checked_in");
    EXPECT_EQ(after.body["resourceIds"], json::array({resource}));
    // Looks at the table as well as the reply: one row means that the check-in neither removed the
    // hold nor added a second one.
    EXPECT_EQ(store.db().select("SELECT 1 FROM appointment_resources WHERE appointment_id = ?", {id}).size(), 1u);
}

// Served and finished, the visit still shows the room it used, and the resource report counts that
// use; the room itself is free again for whoever books it next.
TEST(AppointmentsOnTheDemoStore, AFinishedVisitKeepsItsResourceOnRecordAndFreesItForNewBookings) {
    DemoApptServer store;
    const auto held = store.db().select(
        "SELECT a.id, r.resource_id, r.start_at, r.end_at FROM appointments a JOIN appointment_resources r ON "
        "r.appointment_id = a.id WHERE a.status = 'scheduled' ORDER BY a.scheduled_at, a.id LIMIT 1");
    ASSERT_EQ(held.size(), 1u);
    const std::int64_t id = std::get<std::int64_t>(held[0][0]);
    const std::int64_t resource = std::get<std::int64_t>(held[0][1]);
    // The columns hold seconds and DateTime is built from milliseconds, hence the factor of 1000.
    const auto start = db::DateTime::fromMsSinceEpoch(std::get<std::int64_t>(held[0][2]) * 1000);
    const auto end = db::DateTime::fromMsSinceEpoch(std::get<std::int64_t>(held[0][3]) * 1000);
    const std::string path = "/api/appointments/" + std::to_string(id);
    // Counts the live bookings of this resource that overlap the visit's window. It queries the
    // database on each call, so it can be run before and after the visit.
    const auto usedBy = [&] {
        std::vector<std::int64_t> out;
        for (const auto& b : booking::liveResourceBookingsOverlapping(store.db(), start, end))
            if (b.resourceId == resource)
                out.push_back(b.resourceId);
        return out.size();
    };
    // The visit is still scheduled and counts itself, so one is taken off: if it is alone on the
    // room, 1 - 1 leaves 0. The type is unsigned, so this relies on the visit being among the live
    // bookings.
    const std::size_t othersHolding = usedBy() - 1;

    const Reply in = store.call("PATCH", path, {{"status", "checked_in"}});
    ASSERT_EQ(in.status, 200) << in.raw;
    const auto ticketId = in.body["ticketId"].get<std::int64_t>();
    // Completes every service line of the ticket. The appointment is not patched again: it reads
    // "completed" below because its ticket's work is done.
    for (const auto& line : store.db().select("SELECT id FROM ticket_services WHERE ticket_id = ? ORDER BY id", {ticketId})) {
        const Reply done = store.call("PATCH", "/api/tickets/" + std::to_string(ticketId) + "/complete-service",
                                      {{"ticketServiceId", std::get<std::int64_t>(line[0])}});
        ASSERT_EQ(done.status, 200) << done.raw;
    }
    const Reply after = store.call("GET", path);
    EXPECT_EQ(after.body["status"], "completed");
    EXPECT_EQ(after.body["resourceIds"], json::array({resource})) << "the sheet still names the room";
    EXPECT_EQ(usedBy(), othersHolding) << "a finished visit blocks no one";

    // Uses the visit's own local day, since the query above puts no limit on the date and the
    // visit need not fall on the demo store's today.
    const QDate day = QDateTime::fromMSecsSinceEpoch(start.msSinceEpoch()).date();
    const std::string from = day.toString(Qt::ISODate).toStdString();
    const Reply report = store.call("GET", "/api/reports/resource-utilization?from=" + from + "T00:00:00&to=" + from +
                                               "T23:59:59");
    ASSERT_EQ(report.status, 200) << report.raw;
    const auto row = std::find_if(report.body.begin(), report.body.end(), [&](const auto& r) { return r["id"] == resource; });
    ASSERT_NE(row, report.body.end());
    // At least one, not exactly one, because other bookings may have used the same resource that
    // day.
    EXPECT_GE((*row)["bookingCount"].get<std::int64_t>(), 1) << "the served visit counts as the room's use";
}

} // namespace
} // namespace glimmerpad::test
