// The till of the demonstration store against amounts no keypad makes: a pay-in beyond the largest
// single amount is refused, and an amount an older release stored that the figures cannot add up
// refuses the reports that would add it, never the close of its session nor the next day's sales.

#include "core/catalogue/catalog_fixture.h"
#include "core/database/demo/demo_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::json;
using Json = nlohmann::ordered_json;

// The demonstration store seeded at kDemoNow and served as a secondary sees it, every permission
// granted; the server's clock can be moved on.
struct DemoTill : DemoStore {
    PrimaryFixture fx;
    std::shared_ptr<network::Pipeline> pipeline;
    std::string lanToken;
    std::string allToken;
    std::int64_t session = 0;

    DemoTill() {
        seed(kDemoNow);
        setNow(kDemoNow);
        fx.database = &db();
        pipeline = network::buildPipeline(fx.deps(), fx.routes());
        lanToken = fx.sessionFor("dev-secondary").token;
        allToken = fx.tokens.mint(network::PermissionSet::all(), true, 1, std::chrono::hours(48)).token;
        session = integer("SELECT id FROM business_sessions WHERE status = 'open'");
    }
    void setNow(const QDateTime& now) {
        *fx.clock.now = std::chrono::system_clock::time_point(std::chrono::milliseconds(now.toMSecsSinceEpoch()));
    }
    Reply call(const std::string& method, const std::string& target, const json& body = nullptr) {
        network::HttpRequest req =
            lanRequest(method, target, body.is_null() ? std::string() : body.dump(), lanToken, allToken);
        const network::HttpResponse r = test::waitFor(pipeline->handle(req));
        return {r.status, Json::parse(r.body, nullptr, false), r.body, r.headers};
    }
    std::string sessionPath(const std::string& tail) const { return "/api/sessions/" + std::to_string(session) + tail; }
    // The next business day's first ticket, with one of the menu's services: its reply.
    Reply nextDaysFirstTicket() {
        setNow(kDemoNow.addDays(1).addSecs(-4 * 3600)); // 10:20 the next morning, past the 04:00 cut-off
        lanToken = fx.sessionFor("dev-secondary").token; // the device signs in again on a new day
        const std::int64_t service = integer("SELECT MIN(id) FROM services WHERE is_active = 1");
        const std::int64_t staff = integer("SELECT MIN(id) FROM staff WHERE is_active = 1");
        return call("POST", "/api/tickets", {{"services", {{{"serviceId", service}, {"staffId", staff}}}}});
    }
    std::string errorOf(const Reply& r) const {
        return r.body.is_object() ? r.body.value("error", std::string()) : std::string();
    }
};

TEST(DemoTillAmounts, APayInBeyondTheLargestIsRefusedTheSessionClosesAndTheNextDaySells) {
    DemoTill till;
    const std::int64_t movements = till.count("cash_movements");
    const Reply refused = till.call("POST", till.sessionPath("/cash-movements"), {{"type", "pay_in"}, {"amount", 1e13}});
    EXPECT_EQ(refused.status, 400) << refused.raw;
    EXPECT_EQ(refused.body.value("field", std::string()), "amount");
    EXPECT_EQ(till.count("cash_movements"), movements);

    const Reply closed = till.call("POST", till.sessionPath("/close"), {{"countedCash", 300}});
    ASSERT_EQ(closed.status, 200) << closed.raw;
    EXPECT_EQ(closed.body["status"], "closed");
    EXPECT_TRUE(closed.body["expectedCash"].is_number());
    EXPECT_EQ(till.call("GET", till.sessionPath("/z-report")).status, 200);

    const Reply ticket = till.nextDaysFirstTicket();
    ASSERT_EQ(ticket.status, 201) << ticket.raw;
    EXPECT_EQ(*till.text("SELECT business_date FROM business_sessions WHERE status = 'open'"), "2025-03-13");
}

// A pay-in of 1e13 dollars as an older release took it, and a ticket's tip of as much: the drawer's
// and the day's figures cannot be added up in the figures' exact arithmetic. The reports that would add
// them are refused (409 figures_out_of_range); the next day's first ticket closes the session itself
// and is created, and everything else about the session still reads.
TEST(DemoTillAmounts, AnOlderAmountTheFiguresCannotAddRefusesItsReportsNeverTheCloseNorTheNextDay) {
    DemoTill till;
    till.db().execute("INSERT INTO cash_movements (session_id, type, amount, created_at) VALUES (?, 'pay_in', 1e13, ?)",
                      {till.session, kDemoNow.addSecs(-600).toSecsSinceEpoch()});
    const std::int64_t tipped = till.integer("SELECT MAX(ticket_id) FROM payments WHERE session_id = ?", {till.session});
    till.db().execute("UPDATE tickets SET tip = 1e13, total = total + 1e13 WHERE id = ?", {tipped});

    for (const auto& [method, target] : std::vector<std::pair<std::string, std::string>>{
             {"GET", till.sessionPath("/z-report")},
             {"POST", till.sessionPath("/receipt")},
             {"GET", "/api/reports/revenue-summary?from=2025-03-12&to=2025-03-12"},
             {"GET", "/api/reports/staff-earnings?from=2025-03-12&to=2025-03-12"},
         }) {
        SCOPED_TRACE(target);
        const Reply r = till.call(method, target);
        EXPECT_EQ(r.status, 409) << r.raw;
        EXPECT_EQ(till.errorOf(r), "figures_out_of_range");
    }
    // Reports that add neither still answer.
    EXPECT_EQ(till.call("GET", "/api/reports/revenue-summary?from=2025-03-01&to=2025-03-11").status, 200);
    EXPECT_EQ(till.call("GET", till.sessionPath("/cash-movements")).status, 200);

    const Reply ticket = till.nextDaysFirstTicket();
    ASSERT_EQ(ticket.status, 201) << ticket.raw;
    EXPECT_EQ(*till.text("SELECT status FROM business_sessions WHERE id = ?", {till.session}), "closed");
    EXPECT_EQ(*till.text("SELECT close_trigger FROM business_sessions WHERE id = ?", {till.session}), "auto");
    EXPECT_EQ(*till.text("SELECT business_date FROM business_sessions WHERE status = 'open'"), "2025-03-13");

    // The closed session keeps no figures it could not make, and its report is still refused for what
    // it is; the list of sessions reads.
    const Reply list = till.call("GET", "/api/sessions");
    ASSERT_EQ(list.status, 200) << list.raw;
    bool found = false;
    for (const auto& s : list.body)
        if (s["id"] == till.session) {
            found = true;
            EXPECT_TRUE(s["expectedCash"].is_null());
            EXPECT_EQ(s["closeTrigger"], "auto");
        }
    EXPECT_TRUE(found);
    const Reply z = till.call("GET", till.sessionPath("/z-report"));
    EXPECT_EQ(z.status, 409) << z.raw;
    EXPECT_EQ(till.errorOf(z), "figures_out_of_range");

    // A second sale of the new day goes into the new session.
    EXPECT_EQ(till.nextDaysFirstTicket().status, 201);
}

} // namespace
} // namespace glimmerpad::test
