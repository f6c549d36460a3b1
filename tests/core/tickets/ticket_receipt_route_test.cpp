/*
 * Checks ticket receipts at two levels. The route tests post to the receipt endpoint and turn the
 * returned printer bytes back into text, while the data tests skip HTTP and inspect the
 * ReceiptData built straight from database rows. Each test starts its own TicketReceiptStore,
 * writes ticket, payment, refund or card rows through it, then asks for the receipt. Rows and
 * settings are read again on each request, so a test can change one and ask again on the same
 * store.
 */
#include "core/catalogue/catalog_fixture.h"
#include "core/tickets/ticket_read_fixture.h"

#include "core/settings/store_settings_repository.h"
#include "core/tickets/ticket_receipt.h"
#include "core/receipt/escpos_text_fixture.h"
#include "support/money_testing.h"
#include "support/temp_dir.h"

#include <QImage>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

// Test server plus helpers that write receipt-related rows. Both constructors read the store
// settings once and drop the result, before a test can call storeSetting, whose UPDATE changes
// nothing unless a settings row exists.
struct TicketReceiptStore : CatalogServer {
    // Bound to the db of the base class, which is constructed before this member.
    TicketRows rows{*db};

    TicketReceiptStore() { network::StoreSettingsRepository(*db).read(); }
    // Takes ownership of a ready-made database, for tests that need it at a known place on disk.
    explicit TicketReceiptStore(std::unique_ptr<db::AppDatabase> store) : CatalogServer(std::move(store)) {
        network::StoreSettingsRepository(*db).read();
    }

    // A column name cannot be a bound parameter, so it is joined into the SQL text and must be a
    // real column of store_settings; the value is bound. With no WHERE clause the update reaches
    // every row of the table.
    void storeSetting(const std::string& column, db::SqlValue value) {
        db->execute("UPDATE store_settings SET " + column + " = ?", {std::move(value)});
    }
    // Runs the receipt steps without HTTP: select the row, hydrate it, gather the inputs, convert.
    // The ticket must exist, because the lookup result is dereferenced unchecked. Passing a
    // cardTransactionId limits the card slips to that one sale.
    receipt::ReceiptData dataOf(std::int64_t ticketId, std::optional<std::int64_t> cardTransactionId = std::nullopt) {
        const auto ticket = db->tickets().selectOne(db::Where("id = ?", {ticketId}));
        const auto hydrated = network::hydrateTicket(*db, *ticket);
        return network::toReceiptData(hydrated, network::gatherReceiptInputs(*db, hydrated, cardTransactionId));
    }
    // Writes reversals as well as sales: with type "void" or "refund", orig holds the order number
    // of the sale being reversed. The returned row id can be handed to dataOf as its
    // cardTransactionId.
    std::int64_t cardSale(std::int64_t ticketId, const std::string& order, double amount,
                          const std::string& type = "sale", const std::string& orig = {}) {
        TicketRows::Cols cols = {{"ticket_id", ticketId},
                                 {"merchant_order_no", order},
                                 {"trans_type", type},
                                 {"amount", amount},
                                 {"card_brand", std::string("VISA")},
                                 {"card_last4", std::string("4242")},
                                 {"auth_code", std::string("A1")},
                                 {"created_at", std::int64_t{300}}};
        // A plain sale leaves the column out, so it gets the column's default instead of an empty
        // string.
        if (!orig.empty())
            cols.push_back({"orig_merchant_order_no", orig});
        return rows.insert("card_transactions", cols);
    }
    // The kind decides how the receipt treats the refund: "reopen" cancels a payment, while
    // "amount" and "gift_card" appear as adjustments. The fixed creation date is what the
    // 01/16/2025 expectation further down relies on.
    std::int64_t refund(std::int64_t ticketId, const std::string& kind, const std::string& method, double amount) {
        return rows.insert("refunds", {{"order_id", ticketId},
                                       {"kind", kind},
                                       {"target", std::string("original")},
                                       {"method", method},
                                       {"amount", amount},
                                       {"created_at", ticketReadSecs(2025, 1, 16)}});
    }
};

TEST(TicketReceiptRoute, AnswersBytesOrNotFound) {
    TicketReceiptStore s;
    const std::int64_t id = s.rows.ticket("completed", {{"order_number", std::int64_t{12}}, {"total", 40.0}});

    // An id that is not a number and a number with no ticket must give the same JSON 404.
    for (const std::string target : {"/api/tickets/abc/receipt", "/api/tickets/999999/receipt"}) {
        SCOPED_TRACE(target);
        const Reply r = s.call("POST", target);
        EXPECT_EQ(r.status, 404);
        EXPECT_EQ(r.body, nlohmann::ordered_json({{"error", "not_found"}}));
        // A prefix match, so a charset after the media type is accepted.
        EXPECT_EQ(r.headers.value("Content-Type").rfind("application/json", 0), 0u);
    }

    // No action token: any device may print.
    const Reply r = s.call("POST", "/api/tickets/" + std::to_string(id) + "/receipt", {}, std::string());
    // Stops here on failure, since an error body would make no sense as printer bytes.
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.headers.value("Content-Type"), "application/octet-stream");
    // The label comes from order_number 12, not from the row id.
    EXPECT_TRUE(renderEscPos(QByteArray::fromStdString(r.raw)).contains(QStringLiteral("#12")));
}

// The setting acts only as a switch: when it is not empty, the store_logo.png beside the database
// is printed, whatever path the setting holds.
TEST(TicketReceiptRoute, PrintsOnlyThePrimarysOwnLogoCopyWhileTheStoreHasALogo) {
    TempDir dir;
    // The database file lives in the temp directory, which makes store_logo.png in that directory
    // the store's own copy.
    TicketReceiptStore s(std::make_unique<db::AppDatabase>(db::AppDatabase::Options{dir.file("glimmerpad.db"), false}));
    const std::int64_t id = s.rows.ticket("completed", {{"order_number", std::int64_t{12}}, {"total", 40.0}});
    // The two images differ in width, 96 against 200, so the width in the rendered logo mark tells
    // which file was printed.
    QImage copy(96, 48, QImage::Format_RGB32);
    copy.fill(Qt::black);
    ASSERT_TRUE(copy.save(dir.file("store_logo.png")));
    QImage elsewhere(200, 96, QImage::Format_RGB32);
    elsewhere.fill(Qt::black);
    ASSERT_TRUE(elsewhere.save(dir.file("elsewhere.png")));
    // nullopt leaves the setting untouched, whereas an empty string is really written through the
    // API. The lambda uses EXPECT because ASSERT would not compile in a function that returns a
    // value.
    const auto printedWith = [&](std::optional<std::string> setting) {
        if (setting) {
            EXPECT_EQ(s.send("PUT", "/api/settings/store_logo_path", {{"value", *setting}}).status, 200);
        }
        const Reply r = s.call("POST", "/api/tickets/" + std::to_string(id) + "/receipt", {}, std::string());
        EXPECT_EQ(r.status, 200) << r.raw;
        return renderEscPos(QByteArray::fromStdString(r.raw));
    };

    EXPECT_FALSE(printedWith(std::nullopt).contains(QStringLiteral("[logo"))) << "no logo set";
    const QString named = printedWith(dir.file("elsewhere.png").toStdString());
    EXPECT_TRUE(named.contains(QStringLiteral("[logo 96x"))) << named.toStdString();
    EXPECT_FALSE(named.contains(QStringLiteral("[logo 200x"))) << "the file the setting names is never opened";
    // A path outside the test's directory still prints the local copy.
    EXPECT_TRUE(printedWith("/data/devices/other/store_logo.png").contains(QStringLiteral("[logo 96x")));
    EXPECT_FALSE(printedWith("").contains(QStringLiteral("[logo"))) << "an empty setting prints no logo";
}

TEST(TicketReceiptRoute, PrintsAFullTicketAsTheGoldenReceipt) {
    TicketReceiptStore s;
    s.storeSetting("store_name", std::string("Glimmer Salon"));
    SharedTicketFixtures fixtures(*s.db);
    // The card sale gives the ticket a card slip; without it the merchant copy would have no
    // signature line to differ by.
    s.cardSale(fixtures.completedFull, "SP1T1", 82.0);

    // Without a copy parameter the route prints the customer copy.
    const auto customer = s.call("POST", "/api/tickets/" + std::to_string(fixtures.completedFull) + "/receipt");
    const auto merchant =
        s.call("POST", "/api/tickets/" + std::to_string(fixtures.completedFull) + "/receipt?copy=merchant");
    ASSERT_EQ(customer.status, 200) << customer.raw;
    ASSERT_EQ(merchant.status, 200) << merchant.raw;
    const QString customerText = renderEscPos(QByteArray::fromStdString(customer.raw));
    expectGoldenReceipt(QStringLiteral("ticket_route_en_customer"), customerText);
    // The merchant copy adds the signature line of the card slip; the customer copy has none.
    EXPECT_NE(customerText, renderEscPos(QByteArray::fromStdString(merchant.raw)));

    // The new language applies to the very next request on the running server.
    s.storeSetting("receipt_language", std::string("both"));
    const auto both = s.call("POST", "/api/tickets/" + std::to_string(fixtures.completedFull) + "/receipt");
    ASSERT_EQ(both.status, 200) << both.raw;
    expectGoldenReceipt(QStringLiteral("ticket_route_both_customer"),
                        renderEscPos(QByteArray::fromStdString(both.raw)));
}

// With no order number, customer or staff on the ticket, the label uses the row id and both names
// are empty strings rather than missing.
TEST(TicketReceiptData, HeaderFallsBackToTicketIdAndEmptyCustomer) {
    TicketReceiptStore s;
    const std::int64_t id = s.rows.ticket("completed");
    const auto data = s.dataOf(id);
    EXPECT_EQ(data.orderLabel, QStringLiteral("#%1").arg(id));
    EXPECT_EQ(data.customerName, QString());
    EXPECT_EQ(data.cashierName, QString());
    // Store tax rate 0 and nothing stored on the ticket: no percent.
    EXPECT_EQ(data.taxRatePercent, std::nullopt);
}

// Cut, Cut, Wash, Cut becomes three items: Cut twice for 60, Wash, then Cut once. The last Cut
// stays apart because Wash stands between, which keeps the order of the ticket.
TEST(TicketReceiptData, MergesOnlyNeighbouringEqualServiceLines) {
    TicketReceiptStore s;
    const std::int64_t stylist = s.rows.staff("Grace");
    const std::int64_t cut = s.rows.service("Cut", 30);
    const std::int64_t wash = s.rows.service("Wash", 10);
    const std::int64_t id = s.rows.ticket("completed");
    // Assigns each line to the stylist, which the cashier check at the end depends on.
    auto line = [&](std::int64_t service, const std::string& name, double price) {
        s.rows.assign(s.rows.serviceLine(id, service, price, {{"service_name", name}}), stylist);
    };
    line(cut, "Cut", 30);
    line(cut, "Cut", 30);
    line(wash, "Wash", 10);
    line(cut, "Cut", 30);

    const auto data = s.dataOf(id);
    ASSERT_EQ(data.items.size(), 3u);
    EXPECT_EQ(data.items[0].name, QStringLiteral("Cut"));
    EXPECT_EQ(data.items[0].quantity, 2);
    EXPECT_EQ(data.items[0].amount, usd(60.0));
    EXPECT_EQ(data.items[1].name, QStringLiteral("Wash"));
    EXPECT_EQ(data.items[2].quantity, 1);
    // Nobody checked out: the first assigned stylist is the cashier.
    EXPECT_EQ(data.cashierName, QStringLiteral("Grace"));
}

TEST(TicketReceiptData, ProductsKeepOnlyUnitsNotExchangedAway) {
    TicketReceiptStore s;
    SharedTicketFixtures fixtures(*s.db);
    const auto data = s.dataOf(fixtures.completedFull);
    // Items: the service, the product line, the gift card. The product line sold 2 and one went back
    // by exchange; the refund of the service does not reduce the service either.
    ASSERT_EQ(data.items.size(), 3u);
    EXPECT_EQ(data.items[0].quantity, 1);
    EXPECT_EQ(data.items[0].amount, usd(40.0));
    EXPECT_EQ(data.items[1].quantity, 1);
    EXPECT_EQ(data.items[1].amount, usd(15.0));
    EXPECT_EQ(data.items[2].name, QStringLiteral("Gift Card Purchase"));

    // Returning the other unit too leaves no product item at all.
    const auto exchange = s.integer("SELECT MAX(id) FROM exchanges");
    const auto line = s.integer("SELECT id FROM ticket_products WHERE ticket_id = ?", {fixtures.completedFull});
    // Refers to the same ticket product line through source_id, so its units go 2 - 1 - 1 = 0 and
    // the item disappears instead of printing with quantity zero.
    s.rows.insert("exchange_lines", {{"exchange_id", exchange},
                                     {"direction", std::string("return")},
                                     {"source_type", std::string("product")},
                                     {"source_id", line},
                                     {"product_id", std::int64_t{1}},
                                     {"name", std::string("Shampoo")},
                                     {"quantity", std::int64_t{1}},
                                     {"price", 15.0},
                                     {"amount", 15.0}});
    const auto after = s.dataOf(fixtures.completedFull);
    ASSERT_EQ(after.items.size(), 2u);
    EXPECT_EQ(after.items[1].name, QStringLiteral("Gift Card Purchase"));
}

// With "both", the alternative name leads and the ticket's own name becomes the secondary one.
TEST(TicketReceiptData, BilingualNamesPutChineseFirst) {
    TicketReceiptStore s;
    s.storeSetting("receipt_language", std::string("both"));
    const std::int64_t id = s.rows.ticket("completed");
    const std::int64_t product = s.rows.insert("products", {{"name", std::string("Shampoo")},
                                                            {"category_id", std::int64_t{2}},
                                                            {"price", 15.0},
                                                            {"name_alt", std::string("洗髮精")}});
    // Both names are equal here, so no secondary name may appear and Comb is not printed twice.
    const std::int64_t same = s.rows.insert("products", {{"name", std::string("Comb")},
                                                         {"category_id", std::int64_t{2}},
                                                         {"price", 5.0},
                                                         {"name_alt", std::string("Comb")}});
    s.rows.productLine(id, product, 15, 1, {{"product_name", std::string("Shampoo")}});
    s.rows.productLine(id, same, 5, 1, {{"product_name", std::string("Comb")}});

    auto data = s.dataOf(id);
    ASSERT_EQ(data.items.size(), 2u);
    EXPECT_EQ(data.items[0].name, QStringLiteral("洗髮精"));
    EXPECT_EQ(data.items[0].nameSecondary, QStringLiteral("Shampoo"));
    EXPECT_EQ(data.items[1].nameSecondary, std::nullopt);

    // Outside "both" the item shows the name saved on the ticket line, even for "zh", and has no
    // secondary name.
    s.storeSetting("receipt_language", std::string("zh"));
    data = s.dataOf(id);
    EXPECT_EQ(data.items[0].name, QStringLiteral("Shampoo"));
    EXPECT_EQ(data.items[0].nameSecondary, std::nullopt);
}

// Three payments go in and two come out: the 25 card payment is cancelled by the reopen refund of
// 25 and its line drops out.
TEST(TicketReceiptData, PaymentsNetOfReopenWithCashChange) {
    TicketReceiptStore s;
    const std::int64_t id = s.rows.ticket("completed", {{"total", 80.0}, {"subtotal", 80.0}});
    s.rows.payment(id, "cash", 80.0, {{"tendered_amount", 100.0}});
    // The "value" type is what makes the package payment print as Stored Value.
    const std::int64_t value = s.rows.insert("customer_packages", {{"customer_id", s.rows.customer("Ann")},
                                                                   {"package_id", std::int64_t{1}},
                                                                   {"name", std::string("Value card")},
                                                                   {"type", std::string("value")},
                                                                   {"paid_amount", 100.0},
                                                                   {"purchased_at", ticketReadSecs(2024, 12, 1)}});
    s.rows.payment(id, "package", 10.0, {{"customer_package_id", value}});
    s.rows.payment(id, "card", 25.0);
    s.refund(id, "reopen", "card", 25.0);

    const auto data = s.dataOf(id);
    ASSERT_EQ(data.payments.size(), 2u);
    EXPECT_EQ(data.payments[0].label, QStringLiteral("Cash"));
    // When more cash was handed over than applied, amount holds the 100 tendered and appliedAmount
    // the 80 used.
    EXPECT_EQ(data.payments[0].amount, usd(100.0));
    EXPECT_EQ(data.payments[0].appliedAmount, usd(80.0));
    EXPECT_EQ(data.payments[1].label, QStringLiteral("Stored Value"));
    // 100 + 10 tendered on 80 due; the reopened card money is neither paid nor refunded.
    EXPECT_EQ(data.change, usd(30.0));
    EXPECT_TRUE(data.adjustments.empty());
    EXPECT_EQ(data.totalRefunded, usd(0.0));
    // The reopen refund does not count as a refund, so there is no remainder to show.
    EXPECT_EQ(data.remainingRefundable, std::nullopt);
}

// Guards the smallest possible overpayment. In doubles 20.00 - 19.99 is slightly more than 0.01,
// so this case is sensitive to how the amounts are compared and rounded.
TEST(TicketReceiptData, OneCentOverTheCashAppliedIsTenderedAndChange) {
    TicketReceiptStore s;
    const std::int64_t id = s.rows.ticket("completed", {{"total", 19.99}, {"subtotal", 19.99}});
    s.rows.payment(id, "cash", 19.99, {{"tendered_amount", 20.00}});
    const auto data = s.dataOf(id);
    ASSERT_EQ(data.payments.size(), 1u);
    EXPECT_EQ(data.payments[0].amount, usd(20.00));
    EXPECT_EQ(data.payments[0].appliedAmount, usd(19.99));
    EXPECT_EQ(data.change, usd(0.01));

    // Exact cash has no separate applied amount, and its change is zero rather than missing.
    const std::int64_t exact = s.rows.ticket("completed", {{"total", 19.99}, {"subtotal", 19.99}});
    s.rows.payment(exact, "cash", 19.99, {{"tendered_amount", 19.99}});
    EXPECT_EQ(s.dataOf(exact).payments.at(0).appliedAmount, std::nullopt);
    EXPECT_EQ(s.dataOf(exact).change, usd(0));
}

// The two totals count differently. Both refunds enter totalRefunded, 20 + 5 = 25, and leave a net
// of 50 - 25 = 25, but the gift card refund does not lower the refundable rest, which is 50 - 20 =
// 30.
TEST(TicketReceiptData, RefundAdjustmentsAndRemainder) {
    TicketReceiptStore s;
    const std::int64_t id = s.rows.ticket("completed", {{"total", 50.0}, {"subtotal", 50.0}});
    s.rows.payment(id, "cash", 50.0);
    s.refund(id, "amount", "cash", 20.0);
    s.refund(id, "gift_card", "cash", 5.0);

    const auto data = s.dataOf(id);
    ASSERT_EQ(data.adjustments.size(), 2u);
    // A refund of kind "amount" names no items and is flagged amountOnly. Adjustment amounts are
    // negative, while totalRefunded is positive.
    EXPECT_TRUE(data.adjustments[0].items.empty());
    EXPECT_TRUE(data.adjustments[0].amountOnly);
    EXPECT_EQ(data.adjustments[0].amount, usd(-20.0));
    EXPECT_EQ(data.adjustments[0].dateText, QStringLiteral("01/16/2025"));
    EXPECT_EQ(data.adjustments[1].items, std::vector<QString>{QStringLiteral("Gift card")});
    EXPECT_FALSE(data.adjustments[1].amountOnly);
    EXPECT_EQ(data.totalRefunded, usd(25.0));
    EXPECT_EQ(data.netTotal, usd(25.0));
    EXPECT_EQ(data.remainingRefundable, usd(30.0));

    // A package refund alone does not lead to a remainder either.
    const std::int64_t packageOnly = s.rows.ticket("completed", {{"total", 50.0}});
    s.refund(packageOnly, "package", "cash", 10.0);
    EXPECT_EQ(s.dataOf(packageOnly).remainingRefundable, std::nullopt);
}

TEST(TicketReceiptData, CardSlipsAndTheTipSection) {
    TicketReceiptStore s;
    // One sale on a ticket with a tip: the slip carries the ticket's tip of 5.
    const std::int64_t single = s.rows.ticket("completed", {{"total", 45.0}, {"tip", 5.0}});
    s.cardSale(single, "SP-A", 45.0);
    auto slips = s.dataOf(single).cardSlips;
    ASSERT_EQ(slips.size(), 1u);
    EXPECT_EQ(slips[0].tipAmount, usd(5.0));
    EXPECT_TRUE(slips[0].showTipSection);
    EXPECT_EQ(slips[0].cardBrand, QStringLiteral("VISA"));

    const std::int64_t noTip = s.rows.ticket("completed", {{"total", 40.0}});
    s.cardSale(noTip, "SP-B", 40.0);
    slips = s.dataOf(noTip).cardSlips;
    ASSERT_EQ(slips.size(), 1u);
    // Without a tip the amount is missing, not zero, yet the tip section is still shown.
    EXPECT_EQ(slips[0].tipAmount, std::nullopt);
    EXPECT_TRUE(slips[0].showTipSection);

    // A split card payment never offers a tip, not even on the slip of one of its sales.
    const std::int64_t split = s.rows.ticket("completed", {{"total", 60.0}, {"tip", 5.0}});
    const std::int64_t first = s.cardSale(split, "SP-C1", 30.0);
    s.cardSale(split, "SP-C2", 30.0);
    slips = s.dataOf(split).cardSlips;
    ASSERT_EQ(slips.size(), 2u);
    EXPECT_FALSE(slips[0].showTipSection);
    EXPECT_FALSE(slips[1].showTipSection);
    // Asking for one sale returns one slip, but the split is still judged by all the ticket's
    // sales, so the section stays hidden.
    slips = s.dataOf(split, first).cardSlips;
    ASSERT_EQ(slips.size(), 1u);
    EXPECT_FALSE(slips[0].showTipSection);

    // Voided or fully refunded sales print no slip and do not count; a partial refund keeps it.
    const std::int64_t reversed = s.rows.ticket("completed", {{"total", 90.0}, {"tip", 5.0}});
    s.cardSale(reversed, "SP-D1", 30.0);
    // A void cancels the whole sale whatever its own amount, here 1 against 30.
    s.cardSale(reversed, "RV-D1", 1.0, "void", "SP-D1");
    s.cardSale(reversed, "SP-D2", 30.0);
    // 29.996 is less than half a cent short of 30, so it counts as a full refund.
    s.cardSale(reversed, "RV-D2", 29.996, "refund", "SP-D2");
    s.cardSale(reversed, "SP-D3", 30.0);
    s.cardSale(reversed, "RV-D3", 10.0, "refund", "SP-D3");
    slips = s.dataOf(reversed).cardSlips;
    // Only SP-D3 is left, printed at its full 30 despite the refund of 10. As the single remaining
    // sale it carries the tip again.
    ASSERT_EQ(slips.size(), 1u);
    EXPECT_EQ(slips[0].amount, usd(30.0));
    EXPECT_EQ(slips[0].tipAmount, usd(5.0));
}

// A discount of 1 on a ticket without a subtotal has nothing to be divided by, and the rate must
// be 0 instead of infinity. With a subtotal of 100, a discount of 3 gives 3 percent.
TEST(TicketReceiptData, CashDiscountRateFromAZeroBaseIsZero) {
    TicketReceiptStore s;
    const std::int64_t id = s.rows.ticket("completed", {{"cash_discount", 1.0}});
    EXPECT_EQ(s.dataOf(id).cashDiscountRatePercent, 0.0);
    const std::int64_t based = s.rows.ticket("completed", {{"cash_discount", 3.0}, {"subtotal", 100.0}});
    EXPECT_EQ(s.dataOf(based).cashDiscountRatePercent, 3.0);
    // The setting holds a fraction and the receipt a percentage: 0.08875 becomes 8.875. The ticket
    // stores no tax of its own, so the store's rate is used, and the comparison allows for
    // rounding in the multiplication.
    s.storeSetting("tax_rate", 0.08875);
    EXPECT_EQ(s.dataOf(based).taxRatePercent.has_value(), true);
    EXPECT_NEAR(*s.dataOf(based).taxRatePercent, 8.875, 1e-9);
}

} // namespace
} // namespace glimmerpad::test
