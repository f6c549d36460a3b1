// A gift card sold at the front desk and later spent in part at the checkout, each step through the
// device's own clients over the in-process primary on the demonstration store.

#include "core/admin/demo_sales.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/network/client/api_client.h"
#include "core/network/store_fixture.h"
#include "features/cart/data/check_in_repository.h"
#include "features/checkout/data/checkout_quote.h"
#include "features/checkout/data/checkout_repository.h"
#include "features/checkout/data/gift_card_repository.h"
#include "support/temp_dir.h"
#include "wait.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

// The demonstration store on a primary, and a secondary's client to it signed in as a staff member.
struct DeskSaleStore {
    // Declared before client so that it is destroyed after it, because the client's transport is
    // built on this primary's pipeline.
    StoreFixture primary;
    TempDir dir;
    std::shared_ptr<network::ApiClient> client;

    DeskSaleStore() {
        // QFile buffers what is written, so the file is closed before the seeding gets its path.
        // Left open, it could still look empty on disk.
        const QString config = dir.file(QStringLiteral("first_run.json"));
        QFile file(config);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"defaultStaffPins": ["2468", "1357", "8642", "9753", "3141", "2718"]})");
        file.close();
        // The fixed seed makes the random choices repeat from run to run. Dates taken from the
        // current time still move, so the test looks up its customer, service and staff member
        // instead of naming ids.
        db::DemoRandom random(7);
        db::seedAllDemoData(*primary.db, true, db::DemoSeedInputs{QDateTime::currentDateTime(), &random, config, network::seedDemoSalesIfMissing});
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        // Each request needs both tokens, one for the device and one for the staff member. They
        // are set before the client is built, as its constructor takes the headers.
        headers.set("Authorization", "Bearer " + primary.lanToken);
        headers.set("X-Action-Token", primary.staffToken);
        client = std::make_shared<network::ApiClient>(
            std::make_shared<network::InProcessTransport>(primary.pipeline, primary.fx.cert.fingerprint), headers);
    }
    // The query has to yield one integer that is not null. MIN over no rows gives NULL, for which
    // std::get throws, so the demonstration data must hold a match.
    std::int64_t integer(const std::string& sql) { return std::get<std::int64_t>(*primary.db->selectValue(sql)); }

    // The ticket checked out as the device does: its quote, then the tenders that pay what is due.
    void checkOut(std::int64_t ticketId, std::vector<models::PaymentEntry> (*tenders)(Money due, const QString& code),
                  const QString& code) {
        // The quote has to come first: the tenders are built from its amountDue, so that they add
        // up to what is owed, and its total goes back with the checkout as quotedTotal.
        checkout::CheckoutQuoteRequest ask;
        ask.ticketId = ticketId;
        checkout::CheckoutQuoteRepository quotes(checkout::fixedClient(client));
        const checkout::CheckoutQuoteResult quote = test::waitFor(quotes.quoteRequest(ask));
        checkout::CompleteCheckoutInput in;
        in.ticketId = ticketId;
        in.body.payments = tenders(quote.amountDue, code);
        in.body.quotedTotal = quote.total;
        // A new key for each checkout, so that the later visit is not taken for a repeat of the
        // desk sale.
        in.idempotencyKey = network::newIdempotencyKey();
        checkout::CheckoutRepository checkout(checkout::fixedClient(client));
        test::waitFor(checkout.completeCheckout(in));
    }
};

models::PaymentEntry deskSaleTender(const char* method, Money amount, std::optional<QString> code = std::nullopt) {
    models::PaymentEntry leg;
    leg.method = QString::fromLatin1(method);
    leg.amount = amount;
    leg.code = std::move(code);
    return leg;
}

// The code goes unused in a cash payment; the parameter is there so that both tender functions fit
// the pointer checkOut takes.
std::vector<models::PaymentEntry> paidInCash(Money due, const QString&) {
    return {deskSaleTender("cash", due)};
}

// 30.00 on the gift card, the rest in cash.
std::vector<models::PaymentEntry> partlyOnTheCard(Money due, const QString& code) {
    // Needs a due above 30.00, or the cash leg would be zero or negative. A due of 45.00 gives
    // 30.00 on the card and 15.00 in cash; the test picks a service priced over 30 for this.
    return {deskSaleTender("gift_card", Money::fromCents(3000), code),
            deskSaleTender("cash", due - Money::fromCents(3000))};
}

// One code is followed through two visits: unknown at first, worth 100.00 after the first
// checkout, and down to 70.00 after the second.
TEST(GiftCardDeskSale, ACardSoldAtTheDeskIsFoundByItsCodeAndSpentInPartAtCheckout) {
    DeskSaleStore s;
    const QString code = QStringLiteral("GC-DESK-4271");
    const auto cards = std::make_shared<checkout::GiftCardRepository>(checkout::fixedClient(s.client));
    checkin::PrimaryGiftCardLookup desk(cards);
    // Stops the test if the demonstration data already has this code, as the balances below would
    // then prove nothing.
    ASSERT_FALSE(test::waitFor(desk.lookup(code))) << "the desk sells a code no card has";

    // The desk's sale: a ticket for the customer with the card's line, paid in cash.
    const std::int64_t customerId = s.integer("SELECT MIN(id) FROM customers WHERE is_guest = 0");
    checkin::CheckInRepository checkIn(s.client);
    const checkin::TicketCreateResult sale = test::waitFor(checkIn.createTicket(customerId, {}, {}, std::nullopt, {}));
    checkin::ApiCartTicketPort lines(s.client);
    test::waitFor(lines.addGiftCardLine(sale.id, code, Money::fromCents(10000), std::nullopt, std::nullopt, {}));
    s.checkOut(sale.id, &paidInCash, code);

    const auto sold = test::waitFor(desk.lookup(code));
    ASSERT_TRUE(sold) << "the checkout issued the card";
    EXPECT_EQ(sold->balance, Money::fromCents(10000));
    EXPECT_TRUE(sold->active);

    // A later visit: a service paid 30.00 by the card, the rest in cash.
    const auto service = s.primary.db->select("SELECT id, name, price FROM services WHERE is_active = 1 AND price > 30 "
                                              "ORDER BY id LIMIT 1");
    // The row is read by index right after this, so the test has to stop if no active service
    // costs more than 30.
    ASSERT_EQ(service.size(), 1u);
    checkin::ServiceSelection line;
    line.serviceId = std::get<std::int64_t>(service[0][0]);
    line.serviceName = QString::fromStdString(std::get<std::string>(service[0][1]));
    // The column holds dollars as a floating-point number, so the price is turned into Money
    // before it goes on the ticket.
    line.price = Money::fromDollarsChecked(std::get<double>(service[0][2]));
    line.staffId = s.integer("SELECT MIN(id) FROM staff WHERE is_active = 1");
    const checkin::TicketCreateResult visit =
        test::waitFor(checkIn.createTicket(customerId, {line}, {}, std::nullopt, {}));
    const auto tender = test::waitFor(cards->lookup(code, false));
    ASSERT_TRUE(tender) << "the checkout finds the card by its code";
    EXPECT_EQ(tender->balance, Money::fromCents(10000));
    s.checkOut(visit.id, &partlyOnTheCard, code);

    const auto after = test::waitFor(cards->lookup(code, false));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->balance, Money::fromCents(7000));
    // The id is optional in a lookup's result, and the ledger's path is built from it.
    ASSERT_TRUE(after->id.has_value());
    const auto ledger =
        test::waitFor(s.client->get("/api/gift-cards/" + std::to_string(*after->id) + "/transactions")).json();
    std::vector<std::tuple<std::string, std::int64_t, std::int64_t, std::int64_t>> rows;
    // Amounts arrive as floating-point dollars. Rounding to whole cents makes the comparison
    // exact, where a plain cast could cut a value just below 7000 down to 6999.
    for (const auto& row : ledger)
        rows.emplace_back(row.at("type").get<std::string>(), std::llround(row.at("amount").get<double>() * 100),
                          std::llround(row.at("balanceAfter").get<double>() * 100),
                          row.at("ticketId").get<std::int64_t>());
    // Sorting by the balance after each entry, highest first, makes the check independent of the
    // order the route returns: the issue at 10000 comes before the redemption at 7000.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return std::get<2>(a) > std::get<2>(b); });
    const std::vector<std::tuple<std::string, std::int64_t, std::int64_t, std::int64_t>> expected{
        {"issue", 10000, 10000, sale.id}, {"redeem", -3000, 7000, visit.id}};
    // Comparing whole vectors also rules out extra entries, and the ticket ids tie the issue to
    // the desk sale and the redemption to the later visit.
    EXPECT_EQ(rows, expected);
}

} // namespace
} // namespace glimmerpad::test
