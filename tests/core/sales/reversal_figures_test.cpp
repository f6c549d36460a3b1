/*
 * Pins the money and unit figures that limit what can still go back on a ticket: the refund cap,
 * the total already refunded, the units returned per line and each line's part of the discount.
 * The tests insert tickets, refunds and exchanges and compare the computed figures with amounts
 * worked out by hand. Cap and refunded total are separate figures, and exchanges feed both,
 * depending on the sign of their net amount.
 */
#include "core/database/tables/tickets_table.h"
#include "core/reversals/refund_conflict.h"
#include "core/sales/reversal_figures.h"
#include "core/reversals/reversal_lib_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {

namespace {

db::Ticket reversalTicketRow(ReversalStore& s, std::int64_t id) {
    return *s.db->tickets().selectOne(db::Where("id = ?", {id}));
}

} // namespace

TEST(ReversalFigures, CapLeavesOutTipAndAddsWhatExchangesCollected) {
    ReversalStore s;
    const auto t = s.ticket({{"total", 100.0}, {"tip", 10.0}, {"surcharge", 3.0}, {"subtotal", 87.0}});
    // 100.00 total less the 10.00 tip plus the 3.00 surcharge is 93.00.
    EXPECT_EQ(network::refundCap(*s.db, t, reversalTicketRow(s, t)), Money::fromDollarsChecked(93.0));

    s.exchangeReturn(t, 0, 0, 20.0);
    // A negative net is money paid out to the customer. It is left out of the collected total,
    // which stays at 20.00, and counts as 5.00 refunded instead; the cap rises to 93.00 + 20.00 =
    // 113.00.
    s.exchangeReturn(t, 0, 0, -5.0);
    EXPECT_EQ(network::exchangeNets(*s.db, t), (std::vector<Money>{Money::fromCents(2000), Money::fromCents(-500)}));
    EXPECT_EQ(network::exchangeCollectedTotal(*s.db, t), Money::fromDollarsChecked(20.0));
    EXPECT_EQ(network::refundCap(*s.db, t, reversalTicketRow(s, t)), Money::fromDollarsChecked(113.0));
    EXPECT_EQ(network::refundedTotal(*s.db, t), Money::fromDollarsChecked(5.0));
}

TEST(ReversalFigures, CapLeavesOutPrepaidSales) {
    ReversalStore s;
    const auto t = s.ticket({{"total", 150.0}, {"subtotal", 100.0}, {"package_subtotal", 50.0}});
    s.rows.insert("ticket_packages", {{"ticket_id", t}, {"package_id", std::int64_t{1}}, {"customer_id", std::int64_t{1}},
                                      {"price", 50.0}});
    EXPECT_EQ(network::refundCap(*s.db, t, reversalTicketRow(s, t)), Money::fromDollarsChecked(100.0));
}

TEST(ReversalFigures, RefundedTotalCountsOnlyTicketRefunds) {
    ReversalStore s;
    const auto t = s.ticket();
    s.refund(t, "reopen", 50.0);
    s.refund(t, "package", 30.0);
    s.refund(t, "line", 12.0);
    s.refund(t, "amount", 3.5);
    s.refund(s.ticket(), "line", 99.0);
    // 12.00 + 3.50 = 15.50: the line and amount refunds count, while the reopen and package kinds
    // and the other ticket's 99.00 stay out.
    EXPECT_EQ(network::refundedTotal(*s.db, t), Money::fromDollarsChecked(15.5));
}

TEST(ReversalFigures, ReturnedAndRefundedUnitsOfAProductLine) {
    ReversalStore s;
    const auto t = s.ticket();
    const auto line = s.rows.productLine(t, 1, 10.0, 3);
    const auto other = s.ticket();
    s.refundLine(s.refund(t, "line", 10.0), "product", line, 1);
    s.refundLine(s.refund(t, "reopen", 0.0), "product", line, 1);
    s.refundLine(s.refund(other, "line", 10.0), "product", line, 5); // another ticket's refund
    s.exchangeReturn(t, line, 1);
    // One unit comes from the line refund and one from the reopen refund, although the reopen kind
    // is left out of the refunded money. The 5 units under the other ticket do not count.
    EXPECT_EQ(network::refundedProductQty(*s.db, t, line), 2) << "refund lines of every kind count";
    EXPECT_EQ(network::exchangeReturnedQty(*s.db, t, line), 1);
    EXPECT_EQ(network::exchangeReturnedQty(*s.db, t, line + 1), 0);

    // Read for the whole ticket at once, the same units; a refunded service line is named.
    const auto service = s.rows.serviceLine(t, 1, 30.0);
    const auto kept = s.rows.serviceLine(t, 1, 20.0);
    s.refundLine(s.refund(t, "line", 30.0), "service", service, 1);
    const network::TicketLineReturns returns = network::ticketLineReturns(*s.db, t);
    // 2 refunded units plus 1 returned in the exchange.
    EXPECT_EQ(returns.unitsGoneBack(line), 3);
    EXPECT_EQ(returns.unitsGoneBack(line + 1), 0);
    EXPECT_TRUE(returns.serviceRefunded(service));
    EXPECT_FALSE(returns.serviceRefunded(kept));
    // Units are grouped by the ticket of the refund, so the same line id gives 5 here and 3 for
    // the first ticket.
    EXPECT_EQ(network::ticketLineReturns(*s.db, other).unitsGoneBack(line), 5);
}

TEST(ReversalFigures, LineDiscountSharesStoredOrSpreadTheOlderWay) {
    ReversalStore s;
    const auto t = s.ticket({{"discount_amount", 10.0}});
    const auto service = s.serviceLine(t, 60.0, {{"discount_share", 7.0}});
    const auto product = s.rows.productLine(t, 1, 20.0, 2, {{"discount_share", 3.0}});
    const network::LineDiscountShares stored{{{service, Money::fromCents(700)}}, {{product, Money::fromCents(300)}}};
    EXPECT_EQ(network::lineDiscountShares(*s.db, t, Money::fromCents(1000)), stored) << "stored shares win even where they differ";

    s.db->execute("UPDATE ticket_products SET discount_share = NULL");
    // With one share gone, the stored 7.00 of the service is ignored too and the discount is
    // spread by line value: 60.00 and 2 * 20.00 = 40.00 split 10.00 into 6.00 and 4.00.
    const network::LineDiscountShares legacy{{{service, Money::fromCents(600)}}, {{product, Money::fromCents(400)}}};
    EXPECT_EQ(network::lineDiscountShares(*s.db, t, Money::fromCents(1000)), legacy);
    // Without a ticket discount the shares are empty even though the service line still stores
    // one.
    EXPECT_EQ(network::lineDiscountShares(*s.db, t, std::nullopt), network::LineDiscountShares{});
}

TEST(ReversalFigures, ConflictRepliesCarryTheCodeAndFixedTexts) {
    const auto plain = network::refundConflictResponse("over_refund", 42);
    EXPECT_EQ(plain.status, 409);
    EXPECT_EQ(nlohmann::ordered_json::parse(plain.body),
              (nlohmann::ordered_json{{"error", "over_refund"}, {"ticketId", 42}}));
    // This code has a fixed text, so a message joins the reply, and leaving out the ticket id
    // drops that member.
    const auto withText = network::refundConflictResponse("payout_conflict");
    EXPECT_EQ(nlohmann::ordered_json::parse(withText.body),
              (nlohmann::ordered_json{{"error", "payout_conflict"},
                                      {"message", "A refund of this bill is paid out one way only."}}));
    EXPECT_EQ(network::RefundConflictException("card_already_settled").code(), "card_already_settled");
}

} // namespace glimmerpad::test
