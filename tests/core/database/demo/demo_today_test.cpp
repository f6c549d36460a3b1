// A demonstration store agrees with the desk: new sales are taxed at the rate of the history.

#include "core/catalogue/catalog_fixture.h"
#include "core/database/demo/demo_seeds.h"
#include "core/utils/cents_math.h"
#include "core/utils/money_format.h"

#include "demo_fixture.h"

#include <vector>

namespace glimmerpad::test {
namespace {

using nlohmann::json;
using Json = nlohmann::ordered_json;

// The demonstration store seeded at `now`, served as a secondary sees it with the server's clock at `now`.
struct DemoServer : DemoStore {
    PrimaryFixture fx;
    std::shared_ptr<network::Pipeline> pipeline;
    std::string lanToken;
    std::string deskToken;

    explicit DemoServer(const QDateTime& now) {
        seed(now);
        *fx.clock.now = std::chrono::system_clock::time_point(std::chrono::milliseconds(now.toMSecsSinceEpoch()));
        fx.database = &db();
        pipeline = network::buildPipeline(fx.deps(), fx.routes());
        lanToken = fx.sessionFor("dev-secondary").token;
        deskToken = fx.tokens.mint({network::Permission::editOrderItems}, true, 2, std::chrono::hours(12)).token;
    }
    Reply call(const std::string& method, const std::string& target, const json& body = nullptr) {
        network::HttpRequest req =
            lanRequest(method, target, body.is_null() ? std::string() : body.dump(), lanToken, deskToken);
        const network::HttpResponse r = test::waitFor(pipeline->handle(req));
        return {r.status, Json::parse(r.body, nullptr, false), r.body, r.headers};
    }
};

} // namespace

TEST(DemoToday, ANewSaleIsTaxedAsTheHistoryWas) {
    DemoServer store(kDemoNow);
    const Reply settings = store.call("GET", "/api/store-settings");
    ASSERT_EQ(settings.status, 200) << settings.raw;
    const double serviceRate = settings.body["serviceTaxRate"].get<double>();
    EXPECT_EQ(serviceRate, 0.08);
    EXPECT_EQ(settings.body["productTaxRate"].get<double>(), serviceRate);
    EXPECT_EQ(settings.body["taxRate"].get<double>(), serviceRate) << "the rate a receipt prints";

    // Every seeded sale carries the store's rate on what was sold after its discount.
    std::int64_t tickets = 0;
    for (const auto& row : store.db().select("SELECT subtotal, products_subtotal, tax FROM tickets")) {
        const double products = std::holds_alternative<double>(row[1]) ? std::get<double>(row[1]) : 0.0;
        const std::int64_t net = utils::dollarsToCents(std::get<double>(row[0])) + utils::dollarsToCents(products);
        EXPECT_EQ(utils::dollarsToCents(std::get<double>(row[2])), utils::mulDivCents(net, 8, 100));
        ++tickets;
    }
    EXPECT_GT(tickets, 100);

    // The checkout's quote of a new cart: one service and one product, each taxed at that rate.
    const std::int64_t color = store.integer("SELECT id FROM services WHERE name = 'Color' AND price = 80");
    const std::int64_t shampoo = store.integer("SELECT id FROM products WHERE name = 'Shampoo 500ml' AND price = 28");
    const Reply quote = store.call("POST", "/api/checkout/quote",
                                   {{"lines",
                                     {{"services", {{{"serviceId", color}, {"price", 80}, {"unwritten", true}}}},
                                      {"products", {{{"productId", shampoo}, {"price", 28}, {"unwritten", true}}}}}}});
    ASSERT_EQ(quote.status, 200) << quote.raw;
    EXPECT_EQ(quote.body["tax"], 8.64) << "8% of 80.00 and of 28.00";
}

} // namespace glimmerpad::test
