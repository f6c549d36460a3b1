/*
 * Checks the rules for e-gift card deductions and for the returns made against them. The first
 * tests feed single values to rule functions; the later ones store deductions, returns and
 * payments in an in-memory database and run the queries, report sums and ticket view over them.
 * The thread through all of them is that a release, which undoes a deduction, is kept apart from
 * returns such as refunds, voids and exchanges.
 */
#include "core/sales/egift_reads.h"
#include "core/sales/ticket_hydration.h"

#include "core/tickets/ticket_read_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::network {
namespace {

using test::ticketReadSecs;
using test::TicketRows;

db::DateTime at(std::int64_t secs) { return db::DateTime::fromSecsSinceEpoch(secs); }

// Old means created at or before the cutoff, or too far in the future. A creation time 59 seconds
// ahead is still accepted as clock drift, 61 seconds ahead is not, so a row with a wrong clock
// cannot stay young for long.
TEST(EgiftRules, OlderThanCountsTheCutoffAndAFutureCreationAsOld) {
    const std::int64_t now = ticketReadSecs(2025, 3, 1, 12);
    const std::int64_t cutoff = now - 900;
    struct Case { std::int64_t created; bool old; };
    for (const Case c : {Case{cutoff, true}, Case{cutoff - 1, true}, Case{cutoff + 1, false}, Case{now + 59, false},
                         Case{now + 61, true}})
        EXPECT_EQ(egiftOlderThan(at(c.created), at(cutoff), at(now)), c.old) << c.created - now;
}

// Only a failed return can be paid out in cash. The flag matters just for releases: a failed
// refund is payable without it, a failed release is not.
TEST(EgiftRules, CashPayableAndResendFollowTheRowsState) {
    EXPECT_TRUE(egiftReturnCashPayable(false, "refund", "failed"));
    EXPECT_FALSE(egiftReturnCashPayable(true, "refund", "pending"));
    EXPECT_FALSE(egiftReturnCashPayable(true, "refund", "resolved"));
    EXPECT_TRUE(egiftReturnCashPayable(true, "release", "failed"));
    EXPECT_FALSE(egiftReturnCashPayable(false, "release", "failed"));

    // Resending needs an earlier attempt for a releasing row, a card number and no cloud operation
    // id. The steps change these one after another on the same object, so each answer builds on
    // the state left above it.
    db::EgiftDeduction d;
    d.status = "releasing";
    d.cardNumber = "sealed";
    EXPECT_FALSE(egiftDeductionCanResend(d)) << "a releasing row never sent";
    d.attempts = 1;
    EXPECT_TRUE(egiftDeductionCanResend(d));
    d.cloudOperationId = "op";
    EXPECT_FALSE(egiftDeductionCanResend(d));
    // Cleared first, so that the missing card number alone explains the refusal below.
    d.cloudOperationId.reset();
    d.status = "pending";
    d.cardNumber.reset();
    EXPECT_FALSE(egiftDeductionCanResend(d)) << "no card number left";
}

// The database must be declared before the rows helper that writes to it, and the helper before
// the ticket it creates.
struct LedgerRows {
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(false);
    TicketRows rows{*db};
    std::int64_t ticket = rows.ticket("completed");

    std::int64_t deduction(const std::string& status, std::int64_t cents) {
        // Static, so the number is shared by all LedgerRows objects and no operation key repeats
        // within the test program.
        static int n = 0;
        return rows.insert("egift_deductions", {{"ticket_id", ticket},
                                                {"operation_key", "k-" + std::to_string(++n)},
                                                {"masked_card_ref", std::string("****0100")},
                                                {"amount_cents", cents},
                                                {"status", status},
                                                {"created_at", ticketReadSecs(2025, 3, 1)},
                                                {"updated_at", ticketReadSecs(2025, 3, 1)}});
    }
    std::int64_t giveBack(std::int64_t deductionId, const std::string& source, const std::string& status,
                          std::int64_t cents, std::int64_t createdAt, TicketRows::Cols extra = {}) {
        static int n = 0;
        // `extra` is a copy owned by this call, so the fixed columns can be put in front of the
        // caller's own without changing anything outside.
        extra.insert(extra.begin(), {{"deduction_id", deductionId},
                                     {"ticket_id", ticket},
                                     {"source", source},
                                     {"operation_key", "r-" + std::to_string(++n)},
                                     {"amount_cents", cents},
                                     {"status", status},
                                     {"reason", std::string("x")},
                                     {"created_at", createdAt},
                                     {"updated_at", createdAt}});
        return rows.insert("egift_returns", extra);
    }
};

// Promised money counts whatever its status: 100 succeeded, 200 resolved and 300 failed make 600,
// while the release of 999 stays out. A consumed deduction alone is no unfinished work; the failed
// return makes it so.
TEST(EgiftReads, PromisedReturnsLeaveReleasesOutAndUnfinishedWorkSeesOpenRows) {
    LedgerRows s;
    EXPECT_FALSE(egiftHasUnfinishedWork(*s.db));
    const auto d = s.deduction("consumed", 1000);
    const std::int64_t day = ticketReadSecs(2025, 3, 1);
    EXPECT_FALSE(egiftHasUnfinishedWork(*s.db));
    s.giveBack(d, "refund", "succeeded", 100, day);
    s.giveBack(d, "void", "resolved", 200, day);
    s.giveBack(d, "exchange", "failed", 300, day);
    s.giveBack(d, "release", "succeeded", 999, day);
    EXPECT_EQ(egiftNonReleaseReturnedCents(*s.db, d), 600);
    EXPECT_TRUE(egiftHasUnfinishedWork(*s.db)) << "a failed return waits for cash";

    EXPECT_FALSE(egiftDeductionSpent(*s.db, d));
    s.rows.payment(s.ticket, "egift_card", 0.0, {{"egift_deduction_id", d}});
    EXPECT_FALSE(egiftDeductionSpent(*s.db, d)) << "a payment of 0 spends nothing";
    EXPECT_FALSE(ticketHasSpentEgift(*s.db, s.ticket));
    // Spent requires a payment above 0 that is linked to the deduction, so the earlier payment of
    // 0 does not get in the way of this one.
    s.rows.payment(s.ticket, "egift_card", 10.0, {{"egift_deduction_id", d}});
    EXPECT_TRUE(egiftDeductionSpent(*s.db, d));
    EXPECT_TRUE(ticketHasSpentEgift(*s.db, s.ticket));
}

TEST(EgiftReads, ReportFiguresSumTheRangeByStateAndResolution) {
    LedgerRows s;
    const std::int64_t from = ticketReadSecs(2025, 3, 1, 0);
    const std::int64_t to = ticketReadSecs(2025, 3, 2, 0);
    const auto d = s.deduction("consumed", 5000);
    s.rows.payment(s.ticket, "egift_card", 10.0, {{"adjustment", -0.5}, {"paid_at", from + 60}});
    s.rows.payment(s.ticket, "egift_card", 20.0, {{"paid_at", from + 120}});
    s.rows.payment(s.ticket, "egift_card", -5.0, {{"paid_at", from + 180}});
    s.rows.payment(s.ticket, "egift_card", 7.0, {{"paid_at", to}});
    s.rows.payment(s.ticket, "cash", 7.0, {{"paid_at", from + 60}});
    s.giveBack(d, "refund", "succeeded", 1000, from);
    s.giveBack(d, "refund", "pending", 300, from + 1);
    s.giveBack(d, "void", "failed", 200, from + 2);
    s.giveBack(d, "release", "succeeded", 4000, from + 3);
    s.giveBack(d, "refund", "succeeded", 50, to);
    // Cash paid out is dated by its resolution, not its creation: this row was created before the
    // range but resolved in it, so its 400 count, although it is a release. The row below is the
    // reverse case and appears in none of the figures.
    s.giveBack(d, "release", "resolved", 400, from - 100, {{"resolved_at", from + 10}});
    s.giveBack(d, "refund", "resolved", 70, from + 10, {{"resolved_at", to + 10}});

    const reports::EgiftReportSummary figures = loadEgiftReportSummary(*s.db, at(from), at(to));
    EXPECT_EQ(figures.redeemedCents, 950 + 2000);
    EXPECT_EQ(figures.returnedCents, 1000);
    EXPECT_EQ(figures.pendingCents, 300);
    EXPECT_EQ(figures.failedCents, 200);
    EXPECT_EQ(figures.paidOutCashCents, 400);
}

// The view joins deductions with their returns before it applies the rules, so the answers depend
// on both rows.
TEST(EgiftReads, TheTicketViewUsesTheSameRules) {
    LedgerRows s;
    const auto releasing = s.deduction("releasing", 1000);
    // The helper sets no cloud id, so it is added here to reach the releasing state that the view
    // must still offer for a retry.
    s.db->execute("UPDATE egift_deductions SET cloud_operation_id = 'op' WHERE id = ?", {releasing});
    const auto released = s.deduction("released", 500);
    s.giveBack(released, "release", "failed", 500, ticketReadSecs(2025, 3, 1));
    const auto view = loadTicketEgifts(*s.db, {s.ticket});
    // An ASSERT, since the index accesses below would run past the end of a shorter list.
    ASSERT_EQ(view.at(s.ticket).size(), 2u);
    EXPECT_TRUE(view.at(s.ticket)[0].retryable) << "releasing with a cloud id and no release return";
    ASSERT_EQ(view.at(s.ticket)[1].returns.size(), 1u);
    EXPECT_FALSE(view.at(s.ticket)[1].returns[0].cashPayable) << "its deduction moved on";
}

} // namespace
} // namespace glimmerpad::network
