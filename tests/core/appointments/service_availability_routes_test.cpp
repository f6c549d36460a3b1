// The bookable windows of a service, through the pipeline as the catalogue screens and the booking
// form call them.

#include "core/catalogue/catalog_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;
using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// Windows are posted out of order, so a list that followed the ids would fail. The ids also matter
// later: 1 to 3 belong to Cut, 4 to Colour.
TEST(ServiceAvailabilityRoutes, WindowsAreListedByWeekdayThenStart) {
    CatalogServer s;
    const auto hair = s.category("Hair", "service");
    const std::int64_t cut = s.service(hair, "Cut");
    const std::int64_t colour = s.service(hair, "Colour");
    for (const auto& [weekday, start] : std::vector<std::pair<int, int>>{{3, 540}, {1, 600}, {1, 480}}) {
        // The two windows of weekday 1 overlap, 480 to 720 and 600 to 720, and both are accepted.
        const Reply r = s.send("POST", "/api/service-availability",
                               {{"serviceId", cut}, {"weekday", weekday}, {"startMinute", start}, {"endMinute", 720}});
        ASSERT_EQ(r.status, 201) << r.raw;
        EXPECT_TRUE(r.body["id"].is_number_integer());
    }
    // Belongs to the other service, so it must stay out of Cut's list; it is also the fourth row
    // in the count after the refused requests.
    ASSERT_EQ(s.send("POST", "/api/service-availability",
                     {{"serviceId", colour}, {"weekday", 2}, {"startMinute", 0}, {"endMinute", 60}})
                  .status,
              201);
    EXPECT_EQ(s.get("/api/service-availability?serviceId=" + std::to_string(cut)).body,
              ojson::parse(R"([{"id":3,"serviceId":1,"weekday":1,"startMinute":480,"endMinute":720},)"
                           R"({"id":2,"serviceId":1,"weekday":1,"startMinute":600,"endMinute":720},)"
                           R"({"id":1,"serviceId":1,"weekday":3,"startMinute":540,"endMinute":720}])"));
    EXPECT_EQ(s.get("/api/service-availability?serviceId=77").raw, "[]");

    struct Case {
        const char* name;
        std::string method, path, body;
        int status;
        ojson reply;
    };
    // A missing member and a null one share this message, which points at no single field; a
    // member of the wrong kind is answered with its field instead.
    const ojson windowRequired{{"error", "serviceId, weekday, startMinute, endMinute are required"}};
    const Case cases[] = {
        {"list without the service", "GET", "/api/service-availability", "", 400,
         {{"error", "serviceId query parameter is required"}}},
        {"list of service abc", "GET", "/api/service-availability?serviceId=abc", "", 400,
         {{"error", "serviceId query parameter is required"}}},
        {"no weekday", "POST", "/api/service-availability", R"({"serviceId":1,"startMinute":0,"endMinute":60})", 400,
         windowRequired},
        {"a null end", "POST", "/api/service-availability",
         R"({"serviceId":1,"weekday":2,"startMinute":0,"endMinute":null})", 400, windowRequired},
        {"the weekday as text", "POST", "/api/service-availability",
         R"({"serviceId":1,"weekday":"2","startMinute":0,"endMinute":60})", 400,
         {{"error", "invalid_body"}, {"field", "weekday"}}},
        {"not an object", "POST", "/api/service-availability", "[1]", 400, {{"error", "invalid_json"}}},
        {"remove window x", "DELETE", "/api/service-availability/x", "", 400, {{"error", "id must be an integer"}}},
        {"replace without rows", "PUT", "/api/service-availability/replace", R"({"serviceId":1})", 400,
         {{"error", "serviceId and rows are required"}}},
        {"replace whose second row has no end", "PUT", "/api/service-availability/replace",
         R"({"serviceId":1,"rows":[{"weekday":5,"startMinute":0,"endMinute":60},{"weekday":6,"startMinute":0}]})", 400,
         {{"error", "invalid_body"}, {"field", "rows[1].endMinute"}}},
        {"replace with rows that are no objects", "PUT", "/api/service-availability/replace",
         R"({"serviceId":1,"rows":[7]})", 400, {{"error", "invalid_body"}, {"field", "rows[0]"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = s.call(c.method, c.path, c.body);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.reply);
    }
    // Three windows of Cut and one of Colour. The replace with a bad second row must neither store
    // its valid first row, which would make a fifth, nor remove Cut's three beforehand.
    EXPECT_EQ(s.count("service_availability"), 4) << "a failed replace keeps the windows";

    // The body is one an allowed caller could post, so the 403 comes from the cashier's role; the
    // empty token below ends in 401.
    EXPECT_EQ(s.call("POST", "/api/service-availability", R"({"serviceId":1,"weekday":2,"startMinute":0,"endMinute":60})",
                     s.cashierToken)
                  .status,
              403);
    EXPECT_EQ(s.call("PUT", "/api/service-availability/replace", R"({"serviceId":1,"rows":[]})", std::string()).status,
              401);

    // The nested braces build a list holding one object. This row takes the place of Cut's three
    // windows, so the size is 1, not 4.
    ASSERT_EQ(s.send("PUT", "/api/service-availability/replace",
                     {{"serviceId", cut}, {"rows", {{{"weekday", 7}, {"startMinute", 600}, {"endMinute", 660}}}}})
                  .raw,
              R"({"ok":true})");
    const ojson replaced = s.get("/api/service-availability?serviceId=" + std::to_string(cut)).body;
    // The entry is read by index next, so the test has to stop here if the list is empty.
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0]["weekday"], 7);
    // The id is read from the list, since the replacing row got its own and the reply to the
    // replace does not give it.
    EXPECT_EQ(s.call("DELETE", "/api/service-availability/" + std::to_string(replaced[0]["id"].get<std::int64_t>())).raw,
              R"({"ok":true})");
    EXPECT_EQ(s.call("DELETE", "/api/service-availability/12").raw, R"({"ok":true})") << "no such window";
    // Cut has no window left after the delete, so clearing Colour's single one has to empty the
    // table.
    ASSERT_EQ(s.send("PUT", "/api/service-availability/replace", {{"serviceId", colour}, {"rows", json::array()}}).status,
              200);
    EXPECT_EQ(s.count("service_availability"), 0) << "an empty list leaves the service bookable at any time";
}
