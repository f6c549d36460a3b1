// The store's resources and their links to services, through the pipeline as a device calls them.

#include "core/catalogue/catalog_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;
using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

namespace {

// Adds shortcuts to the catalogue server for these tests. Resources are created through the route,
// so its checks run on them, while bookings and ticket lines are inserted straight into the
// tables, which lets a test set a status or a past time without going through a booking or ticket
// route.
struct ResourceStore : CatalogServer {
    std::int64_t resource(const json& body) {
        const Reply r = send("POST", "/api/resources", body);
        EXPECT_EQ(r.status, 200) << r.raw;
        return r.body.value("id", std::int64_t{-1});
    }
    std::int64_t nowSeconds() const {
        return std::chrono::duration_cast<std::chrono::seconds>(fx.clock.now->time_since_epoch()).count();
    }
    // A live booking of the resource from `fromMinutes` to `toMinutes` around now.
    void booking(std::int64_t resourceId, std::int64_t fromMinutes, std::int64_t toMinutes,
                 const std::string& status = "scheduled") {
        db->execute("INSERT INTO customers (name, created_at, updated_at) VALUES ('Ann', 0, 0)");
        // The row id has to be read before the next insert, which would replace it; the same holds
        // for the appointment below.
        const std::int64_t customer = db->connection().lastInsertRowid();
        db->execute("INSERT INTO appointments (customer_id, scheduled_at, end_at, status) VALUES (?, ?, ?, ?)",
                    {customer, nowSeconds() + fromMinutes * 60, nowSeconds() + toMinutes * 60, status});
        const std::int64_t appointment = db->connection().lastInsertRowid();
        db->execute("INSERT INTO appointment_resources (appointment_id, resource_id, start_at, end_at) VALUES (?, ?, ?, ?)",
                    {appointment, resourceId, nowSeconds() + fromMinutes * 60, nowSeconds() + toMinutes * 60});
    }
    // A ticket line of the service in the given status, naming `resourceId` when given.
    void ticketLine(std::int64_t serviceId, const std::string& status, std::optional<std::int64_t> resourceId = {},
                    const std::string& ticketStatus = "in_service") {
        // Each call opens a new ticket, so the line's status and the ticket's status can be
        // combined freely without touching an earlier line.
        db->execute("INSERT INTO tickets (status) VALUES (?)", {ticketStatus});
        const std::int64_t ticket = db->connection().lastInsertRowid();
        db->execute("INSERT INTO ticket_services (ticket_id, service_id, service_name, price, status, resource_id) "
                    "VALUES (?, ?, 'S', 40, ?, ?)",
                    {ticket, serviceId, status,
                     resourceId ? db::SqlValue(*resourceId) : db::SqlValue(nullptr)});
    }
    ojson busyFor(std::int64_t serviceId) {
        const Reply r = get("/api/resources/availability?serviceId=" + std::to_string(serviceId));
        EXPECT_EQ(r.status, 200) << r.raw;
        return r.body;
    }
};

} // namespace

// Follows one set of resources through create, reorder, delete, restore and edit. The steps build
// on each other: the ids 1 to 4 in the expected lists come from the order of the creates, and the
// refused ones use none up.
TEST(ResourceRoutes, NamesTypesAndCapacityAsTheListShowsThem) {
    ResourceStore s;
    const std::int64_t room = s.resource({{"name", "  Room 1  "}, {"type", "room"}, {"capacity", 2}});
    EXPECT_EQ(s.text("SELECT device_id FROM resources WHERE id = ?", {room}), "dev-secondary");

    struct Case {
        const char* name;
        std::string body;
        int status;
        ojson error;
    };
    // Room 1 already exists, so the first case clashes with it once case is ignored. A name that
    // is missing or blank gets a bare name_required, while one of the wrong kind also names its
    // field. A name of 81 characters is already too long.
    const Case refused[] = {
        {"same name, other case", R"({"name":"room 1"})", 400, {{"error", "duplicate_name"}}},
        {"blank name", R"({"name":"   "})", 400, {{"error", "name_required"}}},
        {"no name", R"({"type":"room"})", 400, {{"error", "name_required"}}},
        {"a number for a name", R"({"name":5})", 400, {{"error", "name_required"}, {"field", "name"}}},
        {"a type in other case", R"({"name":"Sink","type":"Room"})", 400, {{"error", "invalid_type"}}},
        {"a type that is no text", R"({"name":"Sink","type":1})", 400, {{"error", "invalid_type"}, {"field", "type"}}},
        {"capacity as text", R"({"name":"Sink","capacity":"2"})", 400, {{"error", "invalid_body"}, {"field", "capacity"}}},
        {"capacity past any count", R"({"name":"Sink","capacity":1e300})", 400,
         {{"error", "invalid_body"}, {"field", "capacity"}}},
        {"a name too long", R"({"name":")" + std::string(81, 'x') + R"("})", 400,
         {{"error", "invalid_data"}, {"field", "name"}}},
        {"not an object", "[]", 400, {{"error", "invalid_json"}}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const Reply r = s.call("POST", "/api/resources", c.body);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.error);
    }
    EXPECT_EQ(s.count("resources"), 1) << "a refused resource is not written";

    const std::int64_t chair = s.resource({{"name", "Chair"}, {"capacity", nullptr}});
    const std::int64_t sink = s.resource({{"name", "Sink"}, {"capacity", 0}});
    const std::int64_t lamp = s.resource({{"name", "Lamp"}, {"capacity", 2.9}});
    // Room 1 and Chair both get 1, which leaves their order to the name: Chair before Room 1,
    // although Room 1 has the lower id and comes first in the request.
    ASSERT_EQ(s.send("PATCH", "/api/resources/reorder",
                     {{{"id", lamp}, {"sortOrder", 0}}, {{"id", room}, {"sortOrder", 1}},
                      {{"id", chair}, {"sortOrder", 1}}, {{"id", sink}, {"sortOrder", 2}}})
                  .status,
              200);
    EXPECT_EQ(s.get("/api/resources").body,
              ojson::parse(R"([{"id":4,"name":"Lamp","type":"equipment","capacity":2,"isActive":true,"sortOrder":0},)"
                           R"({"id":2,"name":"Chair","type":"equipment","capacity":1,"isActive":true,"sortOrder":1},)"
                           R"({"id":1,"name":"Room 1","type":"room","capacity":2,"isActive":true,"sortOrder":1},)"
                           R"({"id":3,"name":"Sink","type":"equipment","capacity":0,"isActive":true,"sortOrder":2}])"))
        << "by sort order, then name; capacity 1 when absent or null, 0 kept, a fraction dropped";

    // A deleted resource leaves the list and frees its name; an edit brings it back as it was.
    ASSERT_EQ(s.call("DELETE", "/api/resources/" + std::to_string(room)).raw, "{}");
    // The delete keeps the row and marks it inactive: the plain list falls from four to three, and
    // includeInactive still shows four.
    EXPECT_EQ(s.get("/api/resources").body.size(), 3u);
    EXPECT_EQ(s.get("/api/resources?includeInactive=true").body.size(), 4u);
    // The deleted row still holds "Room 1", so this create passes because the duplicate check
    // looks at active resources.
    const std::int64_t second = s.resource({{"name", "room 1"}});
    ASSERT_EQ(s.send("PUT", "/api/resources/" + std::to_string(second), {{"name", "Room 2"}}).status, 200);
    // The body carries isActive alone; name, type, capacity 2 and sort order 1 must come back from
    // the kept row.
    ASSERT_EQ(s.send("PUT", "/api/resources/" + std::to_string(room), {{"isActive", true}}).raw, "{}");
    ojson restored;
    for (const auto& item : s.get("/api/resources").body)
        if (item["id"] == room)
            restored = item;
    EXPECT_EQ(restored,
              ojson::parse(R"({"id":1,"name":"Room 1","type":"room","capacity":2,"isActive":true,"sortOrder":1})"));

    const std::string chairPath = "/api/resources/" + std::to_string(chair);
    const Case edits[] = {
        {"its own name in other case", R"({"name":"  chair "})", 200, ojson::object()},
        {"another active resource's name", R"({"name":"ROOM 2"})", 400, {{"error", "duplicate_name"}}},
        {"a blank name", R"({"name":" "})", 400, {{"error", "name_required"}}},
        {"a null type", R"({"type":null})", 400, {{"error", "invalid_type"}}},
        {"isActive as text", R"({"isActive":"yes"})", 400, {{"error", "invalid_body"}, {"field", "isActive"}}},
        {"capacity null", R"({"capacity":null})", 200, ojson::object()},
    };
    // The chair already has capacity 1, so it is raised to 5 first; otherwise the null edit, which
    // resets it to 1, would look the same as one that did nothing.
    s.db->execute("UPDATE resources SET capacity = 5 WHERE id = ?", {chair});
    for (const auto& c : edits) {
        SCOPED_TRACE(c.name);
        const Reply r = s.call("PUT", chairPath, c.body);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.error);
    }
    EXPECT_EQ(s.text("SELECT name FROM resources WHERE id = ?", {chair}), "chair") << "stored trimmed";
    EXPECT_EQ(s.integer("SELECT capacity FROM resources WHERE id = ?", {chair}), 1);

    // An id without a row gets the same empty object as a write that found its row, whereas an id
    // that is not a number is refused.
    EXPECT_EQ(s.call("PUT", "/api/resources/99", R"({"name":"Ghost"})").raw, "{}");
    EXPECT_EQ(s.call("DELETE", "/api/resources/99").raw, "{}");
    EXPECT_EQ(s.call("PUT", "/api/resources/abc", "{}").body, (ojson{{"error", "invalid_id"}, {"field", "id"}}));
    EXPECT_EQ(s.call("POST", "/api/resources", R"({"name":"Desk"})", s.cashierToken).status, 403);
    EXPECT_EQ(s.call("DELETE", chairPath, "", std::string()).status, 401);
    EXPECT_EQ(s.count("resources WHERE name = 'Desk'"), 0);
}

TEST(ResourceRoutes, AFailedReorderLeavesTheOrder) {
    ResourceStore s;
    for (const char* name : {"A", "B", "C"})
        s.resource({{"name", name}});
    // Sort orders become 10, 20 and 30 for A, B and C, so a value stored from the refused request
    // would show up in the sum.
    s.db->execute("UPDATE resources SET sort_order = id * 10");
    const int nudges = s.syncs;
    const Reply r =
        s.call("PATCH", "/api/resources/reorder", R"([{"id":3,"sortOrder":0},{"id":2,"sortOrder":1},{"id":1}])");
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.body, (ojson{{"error", "invalid_body"}, {"field", "[2].sortOrder"}}));
    EXPECT_EQ(s.get("/api/resources").body[0]["name"], "A");
    // 10 + 20 + 30 = 60. Had the first two elements been stored, it would be 10 + 1 + 0 = 11.
    EXPECT_EQ(s.integer("SELECT SUM(sort_order) FROM resources"), 60);
    EXPECT_EQ(s.syncs, nudges) << "a refused write does not nudge the sync";
    // A list may name some of the resources: C moves from 30 to 0 and so passes A, which is still
    // at 10.
    ASSERT_EQ(s.call("PATCH", "/api/resources/reorder", R"([{"id":3,"sortOrder":0}])").status, 200);
    EXPECT_EQ(s.get("/api/resources").body[0]["name"], "C");
    EXPECT_EQ(s.syncs, nudges + 1);
}

// Use is counted per resource against its capacity, over the span the service would take if it
// started now. Lines in service count through the links of their service, bookings through the
// resource they hold.
TEST(ResourceRoutes, BusyResourcesForAServiceAboutToStart) {
    ResourceStore s;
    const auto nails = s.category("Nails", "service");
    const std::int64_t gel = s.service(nails, "Gel", {{"estimatedMinutes", 60}});
    const std::int64_t pedi = s.service(nails, "Pedicure");
    const std::int64_t lonely = s.service(nails, "Polish");
    const std::int64_t pair = s.resource({{"name", "Pair station"}, {"capacity", 2}});
    const std::int64_t single = s.resource({{"name", "Single station"}});
    const std::int64_t other = s.resource({{"name", "Other"}});
    auto link = [&](std::int64_t service, json ids) {
        ASSERT_EQ(s.send("PUT", "/api/services/" + std::to_string(service) + "/resources", {{"resourceIds", ids}}).status,
                  200);
    };
    link(gel, {pair, single});
    link(pedi, {single});

    EXPECT_EQ(s.busyFor(gel), (ojson{{"busy", ojson::array()}}));
    EXPECT_EQ(s.busyFor(lonely), (ojson{{"busy", ojson::array()}})) << "no links";
    EXPECT_EQ(s.busyFor(999), (ojson{{"busy", ojson::array()}})) << "no such service";

    // A pedicure in service fills the single station, though its ticket names another resource.
    s.ticketLine(pedi, "in_service", other);
    s.ticketLine(pedi, "pending");
    EXPECT_EQ(s.busyFor(gel), ojson::parse(R"({"busy":[{"id":2,"name":"Single station","hasAppointment":false}]})"));

    // The pair station holds two: a gel in service alone leaves it free; a booking that starts
    // within the gel's hour fills it.
    s.ticketLine(gel, "in_service");
    s.booking(single, 90, 120); // after the gel's hour
    // Covers the present moment but is cancelled. If it counted, the pair station would stand at 2
    // of 2 with the gel and appear in the next check.
    s.booking(pair, -30, 5, "cancelled");
    EXPECT_EQ(s.busyFor(gel), ojson::parse(R"({"busy":[{"id":2,"name":"Single station","hasAppointment":false}]})"));
    // Starts at minute 50, inside the gel's 60, and ends after it; the overlap is enough. One gel
    // line plus this booking makes 2 of 2.
    s.booking(pair, 50, 80);
    EXPECT_EQ(s.busyFor(gel),
              ojson::parse(R"({"busy":[{"id":1,"name":"Pair station","hasAppointment":true},)"
                           R"({"id":2,"name":"Single station","hasAppointment":false}]})"));

    const Reply missing = s.get("/api/resources/availability");
    EXPECT_EQ(missing.status, 400);
    EXPECT_EQ(missing.body, (ojson{{"error", "serviceId_required"}}));
    EXPECT_EQ(s.get("/api/resources/availability?serviceId=abc").body,
              (ojson{{"error", "invalid_id"}, {"field", "serviceId"}}));
}

TEST(ResourceRoutes, UsageAssignmentsAndTheLinksOfAService) {
    ResourceStore s;
    const auto spa = s.category("Spa", "service");
    const std::int64_t facial = s.service(spa, "Facial");
    const std::int64_t massage = s.service(spa, "Massage");
    const std::int64_t room = s.resource({{"name", "Room"}, {"type", "room"}});
    const std::int64_t bed = s.resource({{"name", "Bed"}});
    const std::string links = "/api/services/" + std::to_string(facial) + "/resources";

    EXPECT_EQ(s.get(links).raw, "[]");
    // Four ids are sent: 1, 2, 1 and 77. Three distinct ones remain, and 77 is stored although no
    // resource has it.
    ASSERT_EQ(s.send("PUT", links, {{"resourceIds", {room, bed, room, 77}}}).raw, "{}");
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM service_resources WHERE service_id = ?", {facial}), 3)
        << "a repeated id is linked once; an unknown one is kept";
    ASSERT_EQ(s.send("PUT", "/api/services/" + std::to_string(massage) + "/resources", {{"resourceIds", {room}}}).status,
              200);
    // The link to 77 has no resource to show, so two entries come back, with Bed ahead of Room
    // despite the order in the request.
    EXPECT_EQ(s.get(links).body, ojson::parse(R"([{"id":2,"name":"Bed","type":"equipment","capacity":1},)"
                                              R"({"id":1,"name":"Room","type":"room","capacity":1}])"));

    // Both services link the room; switching massage off brings the service count from 2 to 1.
    s.db->execute("UPDATE services SET is_active = 0 WHERE id = ?", {massage});
    s.booking(room, 60, 120);
    s.booking(room, -120, -60); // over
    // The usage count reaches beyond today and takes checked_in as well as scheduled; with the
    // first booking that makes 2.
    s.booking(room, 24 * 60, 25 * 60, "checked_in");
    EXPECT_EQ(s.get("/api/resources/" + std::to_string(room) + "/usage").body,
              (ojson{{"serviceCount", 1}, {"upcomingAppointmentCount", 2}}));

    // The room is named by two lines yet listed once. The bed drops out twice over: first its line
    // is completed, then its ticket is, even with the line still in service.
    s.ticketLine(facial, "pending", room, "waiting");
    s.ticketLine(facial, "in_service", room);
    s.ticketLine(facial, "completed", bed);
    s.ticketLine(facial, "in_service", bed, "completed");
    EXPECT_EQ(s.get("/api/resources/active-ticket-assignments").body, ojson::parse(R"([{"resourceId":1}])"));

    ASSERT_EQ(s.call("DELETE", "/api/resources/" + std::to_string(bed)).status, 200);
    EXPECT_EQ(s.get("/api/resources/" + std::to_string(room) + "/usage").body["upcomingAppointmentCount"], 2);
    // The bed is deleted and 77 has no resource, so one link per service is left. Massage is
    // listed although it is inactive.
    EXPECT_EQ(s.get("/api/service-resources").body,
              ojson::parse(R"([{"serviceId":1,"resourceId":1},{"serviceId":2,"resourceId":1}])"))
        << "links of deleted resources are left out";

    // The index in the field path counts from 0, and the good id before the bad one is not stored
    // on its own: the three old links stay.
    const Reply bad = s.call("PUT", links, R"({"resourceIds":[1,"2"]})");
    EXPECT_EQ(bad.body, (ojson{{"error", "invalid_body"}, {"field", "resourceIds[1]"}}));
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM service_resources WHERE service_id = ?", {facial}), 3);
    EXPECT_EQ(s.call("PUT", links, R"({"resourceIds":[]})", s.cashierToken).status, 403);
    // The list sent replaces the whole set, so an empty one leaves the service without links.
    ASSERT_EQ(s.send("PUT", links, {{"resourceIds", json::array()}}).status, 200);
    EXPECT_EQ(s.get(links).raw, "[]");
    EXPECT_EQ(s.get("/api/services/x/resources").body, (ojson{{"error", "invalid_id"}, {"field", "serviceId"}}));
}
