// The replies other devices read, over the demonstration store at a fixed clock, compared with the
// golden files in golden/ beside this test: a ticket's detail, a page of the ticket list, a Z report, a
// revenue report, the appointment book and the settings. A change of any figure or member a peer reads
// shows in review as a difference of one of those files (GLIMMERPAD_UPDATE_GOLDEN=1 rewrites them).

#include "core/catalogue/catalog_fixture.h"
#include "core/database/demo/demo_fixture.h"
#include "golden_file.h"
#include "scoped_time_zone.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::ordered_json;

// The demonstration store as a secondary reads it, every permission granted, the server's clock at the
// store's "now". The time zone is fixed before the store is seeded: the data set is laid out in local
// days.
struct GoldenReplyStore {
    ScopedTimeZone zone{"UTC"};
    DemoStore store;
    PrimaryFixture fx;
    std::shared_ptr<network::Pipeline> pipeline;
    std::string lanToken;
    std::string allToken;

    GoldenReplyStore() {
        store.seed();
        *fx.clock.now = std::chrono::system_clock::time_point(std::chrono::milliseconds(kDemoNow.toMSecsSinceEpoch()));
        fx.database = &store.db();
        pipeline = network::buildPipeline(fx.deps(), fx.routes());
        lanToken = fx.sessionFor("dev-secondary").token;
        allToken = fx.tokens.mint(network::PermissionSet::all(), true, 1, std::chrono::hours(12)).token;
    }

    // The reply of a GET, which must succeed.
    ordered_json get(const std::string& target) {
        network::HttpRequest req = lanRequest("GET", target, {}, lanToken, allToken);
        const network::HttpResponse r = test::waitFor(pipeline->handle(req));
        EXPECT_EQ(r.status, 200) << target << ": " << r.body;
        return ordered_json::parse(r.body, nullptr, false);
    }
    std::int64_t id(const std::string& sql) { return store.integer(sql); }
};

QString goldenText(const ordered_json& reply) {
    return QString::fromStdString(reply.dump(2) + "\n");
}

void expectGoldenReply(const std::string& name, const ordered_json& reply) {
    expectGoldenFile(goldenFolder(QStringLiteral("core/network/server/golden"), __FILE__),
                     QString::fromStdString(name + ".json"), goldenText(reply));
}

TEST(PeerRepliesGolden, TheRepliesPeersReadOverTheDemonstrationStore) {
    GoldenReplyStore s;

    // Tickets of the kinds a detail shows: refunded, voided, discounted, with a card surcharge, with
    // products, with a tip and with a gift card sold.
    const std::pair<const char*, const char*> kinds[] = {
        {"refunded", "SELECT COALESCE(MIN(order_id), 0) FROM refunds"},
        {"voided", "SELECT COALESCE(MIN(id), 0) FROM tickets WHERE status = 'voided'"},
        {"discounted", "SELECT COALESCE(MIN(id), 0) FROM tickets WHERE discount_amount > 0"},
        {"surcharged", "SELECT COALESCE(MIN(id), 0) FROM tickets WHERE surcharge > 0"},
        {"withProducts", "SELECT COALESCE(MIN(ticket_id), 0) FROM ticket_products"},
        {"tipped", "SELECT COALESCE(MIN(id), 0) FROM tickets WHERE tip > 0"},
        {"giftCardSold", "SELECT COALESCE(MIN(ticket_id), 0) FROM ticket_gift_cards"},
    };
    ordered_json details = ordered_json::object();
    for (const auto& [kind, sql] : kinds) {
        const std::int64_t ticket = s.id(sql);
        EXPECT_GT(ticket, 0) << "the demonstration store has a ticket " << kind;
        details[kind] = s.get("/api/tickets/" + std::to_string(ticket));
    }
    expectGoldenReply("ticket_details", details);

    expectGoldenReply("ticket_list_page", s.get("/api/tickets?startDate=2025-03-10&endDate=2025-03-12"));

    // Yesterday's session, closed at the end of its day.
    const std::int64_t closed =
        s.id("SELECT id FROM business_sessions WHERE status = 'closed' ORDER BY business_date DESC LIMIT 1");
    ASSERT_GT(closed, 0);
    expectGoldenReply("z_report", s.get("/api/sessions/" + std::to_string(closed) + "/z-report"));

    expectGoldenReply("revenue_summary", s.get("/api/reports/revenue-summary?from=2025-01-11&to=2025-03-12"));

    expectGoldenReply("appointments_week",
                      s.get("/api/appointments?from=2025-03-10T00:00:00&to=2025-03-16T23:59:59"));

    // The settings a device reads: the store's profile and rules, and the device's own settings.
    expectGoldenReply("store_settings", s.get("/api/store-settings"));
    expectGoldenReply("settings", s.get("/api/settings"));
}

} // namespace
} // namespace glimmerpad::test
