/*
 * Checks how refunds and voids in the card ledger are set against a ticket's sales, both as the
 * amount reversed per sale and as what is left to refund. A reversal that names its sale counts
 * against that sale; refunds naming none are shared out within their ticket. Sharing goes by age,
 * so the order in which a test writes its rows is part of the case.
 */
#include "core/sales/card_sale_reversals.h"
#include "core/tickets/ticket_read_fixture.h"
#include "support/statement_trace.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;

namespace {

struct CardJournal {
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(false);
    TicketRows rows{*db};
    std::int64_t ticket = rows.ticket("closed");
    // Raised by one per row, so later calls make newer rows.
    std::int64_t at = 1000;

    void row(const std::string& type, const std::string& order, double amount,
             std::optional<std::string> orig = std::nullopt, std::optional<std::int64_t> ticketId = std::nullopt) {
        TicketRows::Cols cols{{"merchant_order_no", order},
                              {"trans_type", type},
                              {"amount", amount},
                              {"ticket_id", ticketId.value_or(ticket)},
                              {"created_at", at++}};
        // Without an original order the column is left out of the insert, which makes the refund
        // one that names no sale.
        if (orig)
            cols.push_back({"orig_merchant_order_no", *orig});
        rows.insert("card_transactions", cols);
    }
    // Prints cents, so 5.00 reversed on A reads "A 500 refund;".
    std::string entries(const std::vector<std::string>& asked) {
        std::string out;
        for (const auto& [order, r] : sales::reversalsBySale(*db, asked))
            out += order + " " + std::to_string(r.amount.cents()) + " " + r.kind + ";";
        return out;
    }
};

} // namespace

TEST(CardSaleReversals, ARefundNamingNoSaleIsSharedOutNewestSaleFirst) {
    CardJournal j;
    j.row("sale", "A", 30.0);
    j.row("sale", "B", 20.0);
    j.row("refund", "R1", 25.0);
    // B is newer and takes its full 20.00 first; the remaining 5.00 falls on A, which keeps 25.00
    // of its 30.00.
    EXPECT_EQ(j.entries({"A", "B"}), "A 500 refund;B 2000 refund;");
    EXPECT_EQ(j.entries({"A"}), "A 500 refund;") << "the share does not depend on what is asked";
    EXPECT_EQ(sales::cardSaleRemaining(*j.db, j.ticket).remainingFor("A"), Money::fromCents(2500));

    j.row("void", "V1", 20.0, "B");
    EXPECT_EQ(j.entries({"A", "B"}), "A 2500 refund;B 2000 void;") << "a voided sale takes no share";
    const auto left = sales::cardSaleRemaining(*j.db, j.ticket);
    EXPECT_EQ(left.total(), Money::fromCents(500));
    // B still counts as the newest sale after its void, so nothing is left there although A has
    // 5.00.
    EXPECT_EQ(left.newestLeft, Money::zero());
    EXPECT_FALSE(left.coversOneTerminalRefund(Money::fromCents(100))) << "the newest sale alone is voided";
}

TEST(CardSaleReversals, ReferencedReversalsAddUpAndAVoidMarksTheSale) {
    CardJournal j;
    j.row("sale", "A", 40.0);
    j.row("refund", "R1", 10.0, "A");
    const std::int64_t other = j.rows.ticket("closed");
    j.row("sale", "C", 15.0, std::nullopt, other);
    j.row("refund", "R2", 99.0, std::nullopt, other);
    // Of the 99.00 only 15.00 fits on C. The rest does not spill over to A, which belongs to
    // another ticket, and the unknown order gets no entry.
    EXPECT_EQ(j.entries({"A", "C", "none"}), "A 1000 refund;C 1500 refund;") << "a pool stops at what the sale has";
    j.row("void", "V1", 30.0, "A");
    // The 10.00 refund and the 30.00 void add up to 40.00, and the void decides the kind.
    EXPECT_EQ(j.entries({"A"}), "A 4000 void;");

    const auto left = sales::cardSaleRemaining(*j.db, other);
    // A fully refunded ticket still has sales; an order it does not know simply has zero left.
    EXPECT_TRUE(left.hasSales());
    EXPECT_EQ(left.remainingFor("C"), Money::zero());
    EXPECT_EQ(left.remainingFor("elsewhere"), Money::zero());
}

TEST(CardSaleReversals, AskingForNothingAsksTheStoreNothing) {
    CardJournal j;
    StatementTrace trace(*j.db);
    EXPECT_TRUE(sales::reversalsBySale(*j.db, {}).empty());
    // Checked before cardSaleRemaining runs, so that its reads cannot blur the result.
    EXPECT_TRUE(trace.statements().empty());
    const auto none = sales::cardSaleRemaining(*j.db, j.ticket);
    EXPECT_FALSE(none.hasSales());
    EXPECT_EQ(none.total(), Money::zero());
}

TEST(CardSaleReversals, TheNewestSaleAloneCoversOneTerminalRefund) {
    CardJournal j;
    j.row("sale", "OLD", 50.0);
    j.row("sale", "NEW", 10.0);
    const auto left = sales::cardSaleRemaining(*j.db, j.ticket);
    // Exactly 10.00 still fits on NEW, one cent more does not, and a refund of zero is never
    // covered.
    EXPECT_TRUE(left.coversOneTerminalRefund(Money::fromCents(1000)));
    EXPECT_FALSE(left.coversOneTerminalRefund(Money::fromCents(1001))) << "the older sale with more does not help";
    EXPECT_FALSE(left.coversOneTerminalRefund(Money::zero()));
}
