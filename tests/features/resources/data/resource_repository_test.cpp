// The resource client: its reads over the primary in process and over scripted replies, the request
// each write sends, and a primary that does not serve the resource routes.

#include "features/resources/data/resource_repository.h"

#include "core/network/client/api_client.h"
#include "core/network/store_fixture.h"
#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <map>

namespace glimmerpad::resources {
namespace {

using nlohmann::ordered_json;

// Answers each request with the reply scripted for its method and path (404 with the router's own
// text otherwise) and keeps what was sent.
class ScriptedResourcePeer : public network::HttpTransport {
public:
    // A copy of one request, taken at the moment of sending, so a test can still look at it after
    // the client's own request object is gone.
    struct Sent {
        std::string method;
        std::string path;
        ordered_json query;
        std::optional<ordered_json> body;
    };
    // The key is the method, one space and the path without its query. A list asked for with
    // includeInactive therefore gets the same reply as one without, and the query has to be
    // checked through sent.
    std::map<std::string, std::pair<int, std::string>> replies; // "GET /api/resources" -> status, body
    std::vector<Sent> sent;

    // The request is recorded before the lookup, so one that ends in a 404 can still be found in
    // sent. The 404 body is plain text with no JSON error member, and the repository tells such a
    // reply apart from a refusal by a served route.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        sent.push_back({request.method, request.path, request.queryParameters, request.body});
        network::ApiReply reply;
        const auto found = replies.find(request.method + " " + request.path);
        reply.status = found == replies.end() ? 404 : found->second.first;
        reply.body = found == replies.end() ? std::string("Route not found") : found->second.second;
        return test::ready<network::ApiReply>(reply);
    }
};

// The members are built in the order they are declared: the client needs the peer, and the
// repository's function copies the client. The peer stays shared, so a test can change replies and
// read what was sent while the client is in use.
struct ScriptedResources {
    std::shared_ptr<ScriptedResourcePeer> peer = std::make_shared<ScriptedResourcePeer>();
    std::shared_ptr<network::ApiClient> client = std::make_shared<network::ApiClient>(peer);
    // The repository is given a function that returns the client, not the client itself. The
    // capture is by value, so the function holds its own share of the client.
    ResourceRepository repo{[c = client] { return c; }};
    // Scripting a route again replaces its earlier reply, which lets one test take the same route
    // through several bodies.
    void script(const std::string& route, int status, std::string body) { peer->replies[route] = {status, std::move(body)}; }
};

// Goes through the primary's real pipeline and database. The ids the assertions use follow from
// the order of insertion: Gel is service 1 and Pedicure 2; the chair is resource 1, the lamp 2 and
// the old room 3.
TEST(ResourceClient, ReadsTheResourceRoutesOfThePrimary) {
    test::StoreFixture primary;
    auto& db = *primary.db;
    db.execute("INSERT INTO categories (name, type) VALUES ('Nails', 'service')");
    db.execute("INSERT INTO services (name, price, category_id, estimated_minutes) VALUES ('Gel', 40, 1, 45), "
               "('Pedicure', 50, 1, 60)");
    // The sort orders 2, 1, 0 run against the ids 1, 2, 3, so a list returned by id instead of by
    // sort order would fail the checks below.
    db.execute("INSERT INTO resources (name, type, capacity, sort_order, created_at) VALUES ('Pedicure chair', 'chair', 1, 2, 0), "
               "('Lamp', 'equipment', 3, 1, 0), ('Old room', 'room', 1, 0, 0)");
    // The old room has the lowest sort order, so it must come first once inactive resources are
    // asked for, and its absence from the active list cannot be missed.
    db.execute("UPDATE resources SET is_active = 0 WHERE name = 'Old room'");
    // Gel uses the chair and the lamp, Pedicure only the lamp. The lamp's two links are what the
    // usage count at the end adds up.
    db.execute("INSERT INTO service_resources (service_id, resource_id) VALUES (1, 1), (2, 2), (1, 2)");
    db.execute("INSERT INTO tickets (status) VALUES ('in_service')");
    // One line in service holds resource 1. The chair has a capacity of 1, so this single use
    // fills it; it is also the one active assignment expected below.
    db.execute("INSERT INTO ticket_services (ticket_id, service_id, service_name, price, status, resource_id) "
               "VALUES (1, 1, 'Gel', 40, 'in_service', 1)");
    network::Headers headers;
    headers.set("Authorization", "Bearer " + primary.lanToken);
    auto client = std::make_shared<network::ApiClient>(
        std::make_shared<network::InProcessTransport>(primary.pipeline, primary.fx.cert.fingerprint), headers);
    ResourceRepository repo([client] { return client; });

    const auto active = test::waitFor(repo.fetchAll());
    ASSERT_EQ(active.size(), 2u) << "the deactivated room is left out";
    // The members are, in order, id, name, type, capacity, active flag and sort order.
    EXPECT_EQ(active[0], (ResourceDto{2, "Lamp", "equipment", 3, true, 1})) << "in sort order";
    EXPECT_EQ(active[1].name, "Pedicure chair");
    const auto all = test::waitFor(repo.fetchAll(true));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].name, "Old room");
    EXPECT_FALSE(all[0].isActive);

    // The service's resources also come in sort order: the lamp (1) precedes the chair (2),
    // although the chair has the lower id and was linked first.
    const auto forGel = test::waitFor(repo.fetchForService(1));
    ASSERT_EQ(forGel.size(), 2u);
    EXPECT_EQ(forGel[0].name, "Lamp");
    EXPECT_TRUE(forGel[1].isActive) << "the service's list carries no active flag";
    EXPECT_EQ(test::waitFor(repo.fetchAllServiceLinks()),
              (ServiceResourceMap{{1, {1, 2}}, {2, {2}}}));
    EXPECT_EQ(test::waitFor(repo.fetchActiveTicketAssignments()), (std::set<std::int64_t>{1}));
    // The argument is the service's id, not a resource's. The false is the appointment flag: the
    // chair is taken by a ticket, and no appointment was inserted.
    EXPECT_EQ(test::waitFor(repo.fetchBusyResources(1)), (std::vector<BusyResource>{{"Pedicure chair", false}}))
        << "the lamp takes three at once";
    const auto usage = test::waitFor(repo.fetchUsage(2));
    EXPECT_EQ(usage.serviceCount, 2);
    EXPECT_EQ(usage.upcomingAppointmentCount, 0);
}

// Covers the shapes of reply that decoding must accept, such as null and absent members, and then
// those it must refuse with a JsonDecodeError.
TEST(ResourceClient, ReadsScriptedRepliesAndFailsOnAMemberOfTheWrongKind) {
    ScriptedResources s;
    // A null isActive reads as active, and a sort order that is null, as in the first entry, or
    // absent, as in the second, reads as no value. The type is kept as it came, even one the
    // labels do not know.
    s.script("GET /api/resources", 200,
             R"([{"id":4,"name":"Room","type":"room","capacity":2,"isActive":null,"sortOrder":null},)"
             R"({"id":5,"name":"Spa","type":"sauna","capacity":1,"isActive":false}])");
    const auto list = test::waitFor(s.repo.fetchAll());
    EXPECT_EQ(list, (std::vector<ResourceDto>{{4, "Room", "room", 2, true, std::nullopt}, {5, "Spa", "sauna", 1, false, std::nullopt}}));
    EXPECT_TRUE(s.peer->sent.back().query.empty()) << "no query without includeInactive";
    test::waitFor(s.repo.fetchAll(true));
    // Query values travel as text: "true" here and "9" for the service id below, not a JSON
    // boolean or number.
    EXPECT_EQ(s.peer->sent.back().query, (ordered_json{{"includeInactive", "true"}}));

    // Missing bodies read as nothing.
    s.script("GET /api/services/9/resources", 200, "");
    s.script("GET /api/resources/availability", 200, "{}");
    s.script("GET /api/resources/3/usage", 200, "{}");
    // The links of service 2 stand on both sides of the one for service 1. They must be gathered
    // under one key as 7, 4, without sorting the resource ids.
    s.script("GET /api/service-resources", 200,
             R"([{"serviceId":2,"resourceId":7},{"serviceId":1,"resourceId":5},{"serviceId":2,"resourceId":4}])");
    EXPECT_TRUE(test::waitFor(s.repo.fetchForService(9)).empty());
    EXPECT_TRUE(test::waitFor(s.repo.fetchBusyResources(9)).empty()) << "an availability reply without \"busy\"";
    EXPECT_EQ(s.peer->sent.back().query, (ordered_json{{"serviceId", "9"}}));
    EXPECT_EQ(test::waitFor(s.repo.fetchUsage(3)), ResourceUsage{});
    EXPECT_EQ(test::waitFor(s.repo.fetchAllServiceLinks()), (ServiceResourceMap{{1, {5}}, {2, {7, 4}}}))
        << "links kept in the order served";
    // An entry without hasAppointment reads as false, and its id is not needed. The name is
    // required, as the table of bad replies shows.
    s.script("GET /api/resources/availability", 200, R"({"busy":[{"id":1,"name":"Chair","hasAppointment":true},{"name":"Lamp"}]})");
    EXPECT_EQ(test::waitFor(s.repo.fetchBusyResources(1)), (std::vector<BusyResource>{{"Chair", true}, {"Lamp", false}}));

    struct Bad {
        const char* name;
        const char* route;
        const char* body;
    };
    // Each row spoils one thing in a reply that arrives with status 200, so the error can only
    // come from decoding. The rules are strict about kind: 12.0 is refused as an id though its
    // value is whole, and 1 is refused as an active flag although null was accepted above.
    const Bad bad[] = {
        {"capacity as text", "GET /api/resources", R"([{"id":1,"name":"A","type":"room","capacity":"2"}])"},
        {"id 12.0", "GET /api/resources", R"([{"id":12.0,"name":"A","type":"room","capacity":2}])"},
        {"active flag as a number", "GET /api/resources", R"([{"id":1,"name":"A","type":"room","capacity":2,"isActive":1}])"},
        {"no type", "GET /api/resources", R"([{"id":1,"name":"A","capacity":2}])"},
        {"a list of numbers", "GET /api/resources", "[1]"},
        {"an assignment without its id", "GET /api/resources/active-ticket-assignments", R"([{"id":3}])"},
        {"busy without a name", "GET /api/resources/availability", R"({"busy":[{"hasAppointment":true}]})"},
        {"a usage count as text", "GET /api/resources/3/usage", R"({"serviceCount":"2"})"},
    };
    // The route decides which read is tried, and the last branch stands for the usage route. A row
    // for another route needs a branch of its own, or fetchUsage would be called for it and the
    // new reply would not be read at all.
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        s.script(b.route, 200, b.body);
        const std::string route = b.route;
        if (route == "GET /api/resources")
            EXPECT_THROW(test::waitFor(s.repo.fetchAll()), models::JsonDecodeError);
        else if (route == "GET /api/resources/active-ticket-assignments")
            EXPECT_THROW(test::waitFor(s.repo.fetchActiveTicketAssignments()), models::JsonDecodeError);
        else if (route == "GET /api/resources/availability")
            EXPECT_THROW(test::waitFor(s.repo.fetchBusyResources(1)), models::JsonDecodeError);
        else
            EXPECT_THROW(test::waitFor(s.repo.fetchUsage(3)), models::JsonDecodeError);
    }
}

// Request bodies are compared as dumped text. ordered_json keeps members in the order they were
// added, so these checks fix the order of the members as well as their values.
TEST(ResourceClient, WritesSendOnlyWhatWasGiven) {
    ScriptedResources s;
    // Each write needs a scripted success, because an unscripted route answers 404 and a write
    // does not pass over that as a read does.
    s.script("POST /api/resources", 201, R"({"id":11})");
    s.script("PUT /api/resources/11", 200, "{}");
    s.script("DELETE /api/resources/11", 200, "{}");
    s.script("PATCH /api/resources/reorder", 200, "{}");
    s.script("PUT /api/services/3/resources", 200, "{}");

    EXPECT_EQ(test::waitFor(s.repo.create("Room 1", "room", 2)), 11);
    EXPECT_EQ(s.peer->sent.back().body->dump(), R"({"name":"Room 1","type":"room","capacity":2})");
    // A change left unset must be absent from the body, not sent as null. Setting isActive to
    // false also shows that a set false is told apart from an unset one.
    ResourceChanges onlyActive;
    onlyActive.isActive = false;
    test::waitFor(s.repo.update(11, onlyActive));
    EXPECT_EQ(s.peer->sent.back().body->dump(), R"({"isActive":false})");
    ResourceChanges every{QStringLiteral("Room A"), QStringLiteral("chair"), 3, true};
    test::waitFor(s.repo.update(11, every));
    EXPECT_EQ(s.peer->sent.back().body->dump(), R"({"name":"Room A","type":"chair","capacity":3,"isActive":true})");
    test::waitFor(s.repo.remove(11));
    EXPECT_EQ(s.peer->sent.back().method, "DELETE");
    // The pairs are id and sort order, sent as a bare array; the links of a service, next, go as
    // an object around a list of ids.
    test::waitFor(s.repo.reorder({{11, 0}, {4, 1}}));
    EXPECT_EQ(s.peer->sent.back().body->dump(), R"([{"id":11,"sortOrder":0},{"id":4,"sortOrder":1}])");
    test::waitFor(s.repo.setServiceResources(3, {4, 11}));
    EXPECT_EQ(s.peer->sent.back().body->dump(), R"({"resourceIds":[4,11]})");

    // The status still says created, but the new id is read from the body, so an empty body has to
    // end in an error and not in an invented id.
    s.script("POST /api/resources", 201, "");
    EXPECT_THROW(test::waitFor(s.repo.create("Room 2", "room", 1)), models::JsonDecodeError)
        << "a created resource without its id";
}

// A 404 without an error code means the route is not there: reads then give an empty result and a
// write throws. A 404 that carries a code is an answer from the route itself and reaches the
// caller.
TEST(ResourceClient, APrimaryWithoutTheResourceRoutesGivesEmptyReadsAndRefusesWrites) {
    // The primary's own router with nothing mounted: every path is its own 404, without a code.
    auto router = std::make_shared<network::Router>();
    // The middleware list is empty, so requests go straight to the router and the client needs no
    // token.
    auto pipeline = std::make_shared<network::Pipeline>(std::vector<network::Middleware>{}, router);
    auto client = std::make_shared<network::ApiClient>(std::make_shared<network::InProcessTransport>(pipeline, "sha256:x"));
    ResourceRepository repo([client] { return client; });

    EXPECT_TRUE(test::waitFor(repo.fetchAll()).empty());
    EXPECT_TRUE(test::waitFor(repo.fetchAll(true)).empty());
    EXPECT_TRUE(test::waitFor(repo.fetchForService(1)).empty());
    EXPECT_TRUE(test::waitFor(repo.fetchAllServiceLinks()).empty());
    EXPECT_TRUE(test::waitFor(repo.fetchActiveTicketAssignments()).empty());
    EXPECT_TRUE(test::waitFor(repo.fetchBusyResources(1)).empty());
    // The result is the same default value that an empty JSON object gave in the scripted test.
    EXPECT_EQ(test::waitFor(repo.fetchUsage(1)), ResourceUsage{});
    EXPECT_THROW(test::waitFor(repo.create("Room", "room", 1)), network::ApiError) << "a write is never taken as done";

    // A served route's own refusals, and failures of other kinds, still reach the caller.
    ScriptedResources s;
    // Same status as the bare router's, but with an error member in the body: this is what makes
    // fetchUsage throw here and return an empty usage above.
    s.script("GET /api/resources/7/usage", 404, R"({"error":"not_found"})");
    s.script("GET /api/resources", 500, R"({"error":"internal"})");
    EXPECT_THROW(test::waitFor(s.repo.fetchUsage(7)), network::ApiError);
    EXPECT_THROW(test::waitFor(s.repo.fetchAll()), network::ApiError);
}

// The language is passed in, so the labels do not depend on the active language and the test has
// no shared state to set or restore.
TEST(ResourceClient, TypeLabelsInEachLanguage) {
    EXPECT_EQ(resourceTypeLabel(AppLanguage::English, "room"), "Room");
    EXPECT_EQ(resourceTypeLabel(AppLanguage::English, "chair"), "Chair");
    EXPECT_EQ(resourceTypeLabel(AppLanguage::English, "sauna"), "Equipment") << "an unknown type reads as equipment";
    EXPECT_EQ(resourceTypeLabel(AppLanguage::TraditionalChinese, "room"), QString::fromUtf8("房間"));
    EXPECT_EQ(resourceTypeLabel(AppLanguage::SimplifiedChinese, "equipment"), QString::fromUtf8("设备"));
}

} // namespace
} // namespace glimmerpad::resources
