// An exchange on a discounted ticket of the demonstration store, through the whole pipeline as the
// till sends it: the ticket read back, and its receipt, add up to what the ticket sold for and what
// the exchange collected, and the store, which has no cash discount, shows none.

#include "core/catalogue/catalog_fixture.h"
#include "core/receipt/escpos_text_fixture.h"

#include "demo_fixture.h"

#include <cmath>

namespace glimmerpad::test {
namespace {

using nlohmann::json;
using Json = nlohmann::ordered_json;

// The store is the base and the pipeline a member, so the pipeline and the fixture it was built
// from are destroyed before the database they point at. A member that uses the database must stay
// in this struct, not move above it.
struct DemoExchangeServer : DemoStore {
    PrimaryFixture fx;
    std::shared_ptr<network::Pipeline> pipeline;
    std::string lanToken;
    std::string exchanger;

    // The order matters: the store is seeded, the fixture's clock is moved to the same instant and
    // its database pointer set, and only then are the pipeline, the session and the exchange token
    // made from the fixture.
    DemoExchangeServer() {
        seed(kDemoNow);
        *fx.clock.now = std::chrono::system_clock::time_point(std::chrono::milliseconds(kDemoNow.toMSecsSinceEpoch()));
        fx.database = &db();
        pipeline = network::buildPipeline(fx.deps(), fx.routes());
        lanToken = fx.sessionFor("dev-secondary").token;
        // The token carries the exchange permission alone, so the requests below show that no
        // other permission is needed with it.
        exchanger = fx.tokens.mint({network::Permission::exchangeOrder}, true, 2, std::chrono::hours(12)).token;
    }
    // A null body is sent as an empty string, because dumping it would send the text "null".
    Reply call(const std::string& method, const std::string& target, const json& body = nullptr) {
        network::HttpRequest req =
            lanRequest(method, target, body.is_null() ? std::string() : body.dump(), lanToken, exchanger);
        const network::HttpResponse r = test::waitFor(pipeline->handle(req));
        // Parsing does not throw: a reply that is not JSON, such as the printed receipt, leaves a
        // discarded value in the parsed body, and the test reads the raw bytes instead.
        return {r.status, Json::parse(r.body, nullptr, false), r.body, r.headers};
    }
    // Hides the reader of the base, which fails the test when there is no integer. This one
    // returns -1, so the caller can assert on the result with its own message.
    std::int64_t integer(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        const auto v = db().selectValue(sql, binds);
        return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : -1;
    }
};

// Rounds instead of truncating: 19.99 * 100 is 1998.999... in binary floating point, which a cast
// would turn into 1998 cents instead of 1999.
std::int64_t centsOf(const Json& v) { return std::llround(v.get<double>() * 100); }

TEST(DemoExchange, ADiscountedTicketAddsUpAfterAnExchangeThatCollects) {
    DemoExchangeServer s;
    // A discounted sale paid in cash alone, nothing taken back yet, with a product that has a dearer
    // one on the shelf.
    const std::int64_t line = s.integer(
        "SELECT p.id FROM ticket_products p JOIN tickets t ON t.id = p.ticket_id "
        "WHERE t.status = 'completed' AND COALESCE(t.discount_amount, 0) > 0 AND COALESCE(t.cash_discount, 0) = 0 "
        "AND COALESCE(t.surcharge, 0) = 0 AND p.quantity >= 1 "
        "AND EXISTS (SELECT 1 FROM products x WHERE x.is_active = 1 AND x.price_type = 'fixed' AND x.price > p.price) "
        "AND NOT EXISTS (SELECT 1 FROM payments x WHERE x.ticket_id = t.id AND x.method <> 'cash') "
        "AND NOT EXISTS (SELECT 1 FROM refunds x WHERE x.order_id = t.id) "
        "AND NOT EXISTS (SELECT 1 FROM exchanges x WHERE x.order_id = t.id) "
        "AND NOT EXISTS (SELECT 1 FROM ticket_gift_cards x WHERE x.ticket_id = t.id) "
        "AND NOT EXISTS (SELECT 1 FROM ticket_vouchers x WHERE x.ticket_id = t.id) "
        "AND NOT EXISTS (SELECT 1 FROM ticket_packages x WHERE x.ticket_id = t.id) "
        "ORDER BY t.id, p.id LIMIT 1");
    ASSERT_GT(line, 0) << "the demonstration store has a discounted sale of a product";
    const std::int64_t ticket = s.integer("SELECT ticket_id FROM ticket_products WHERE id = ?", {line});
    // The cheapest of the dearer products, with the id to break ties, so the same store gives the
    // same product each time.
    const std::int64_t dearer = s.integer(
        "SELECT id FROM products WHERE is_active = 1 AND price_type = 'fixed' AND "
        "price > (SELECT price FROM ticket_products WHERE id = ?) ORDER BY price, id LIMIT 1",
        {line});
    // A precondition of the zero cash discount expected below. A NULL setting fails here too,
    // since an empty optional equals no text.
    ASSERT_EQ(s.text("SELECT pricing_adjustment_mode FROM store_settings"), "none");
    const std::string path = "/api/tickets/" + std::to_string(ticket);

    const Reply before = s.call("GET", path);
    ASSERT_EQ(before.status, 200) << before.raw;
    const Json body{{"returns", Json::array({{{"sourceId", line}, {"quantity", 1}}})},
                    {"adds", Json::array({{{"productId", dearer}, {"quantity", 1}}})},
                    {"netCollectMethod", "cash"}};
    // The preview comes first because its figures are the yardstick: the ticket read after the
    // exchange must equal the ticket read before it plus what the preview announced.
    const Reply preview = s.call("POST", path + "/exchange-preview", body);
    ASSERT_EQ(preview.status, 200) << preview.raw;
    // Without a positive difference the exchange would collect nothing and the test would miss its
    // case.
    ASSERT_GT(centsOf(preview.body["netAmount"]), 0);
    const Reply done = s.call("POST", path + "/exchanges", body);
    ASSERT_EQ(done.status, 200) << done.raw;

    const Reply after = s.call("GET", path);
    ASSERT_EQ(after.status, 200) << after.raw;
    const Json& a = after.body;
    const Json& b = before.body;
    EXPECT_EQ(centsOf(a["currentCashDiscount"]), 0);
    EXPECT_EQ(centsOf(a["summaryCashDiscount"]), 0);
    EXPECT_EQ(centsOf(a["currentSurcharge"]), 0);
    // Taxes add up as cents: 8.00 before and 0.40 for the exchange must read back as 8.40.
    EXPECT_EQ(centsOf(a["currentTax"]), centsOf(b["currentTax"]) + centsOf(preview.body["exchangeTax"]));
    EXPECT_EQ(centsOf(a["currentTotal"]), centsOf(b["currentTotal"]) + centsOf(preview.body["netAmount"]));
    EXPECT_EQ(centsOf(a["currentAdjustableBase"]),
              centsOf(b["currentAdjustableBase"]) + centsOf(preview.body["billSpaceAmount"]));
    EXPECT_EQ(centsOf(a["displayAmount"]), centsOf(a["currentTotal"]));

    // The receipt prints the same total and no cash discount line.
    const Reply receipt = s.call("POST", path + "/receipt");
    ASSERT_EQ(receipt.status, 200);
    const QString text = renderEscPos(QByteArray::fromStdString(receipt.raw));
    EXPECT_FALSE(text.contains(QStringLiteral("Cash Discount"))) << text.toStdString();
    // Two decimals are forced, as a total of 45.5 has to be looked for as "45.50".
    const QString total = QString::number(a["currentTotal"].get<double>(), 'f', 2);
    EXPECT_TRUE(text.contains(total)) << text.toStdString();
}

} // namespace
} // namespace glimmerpad::test
