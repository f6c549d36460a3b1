/*
 * Decides which business session a sale belongs to. The earliest payment settles it, with the
 * ticket's own session as the fallback, first on payment lists in memory and then on stored
 * tickets. The last checks cover telling closed sessions from open ones and finding the open one.
 */
#include "core/sales/sale_session.h"
#include "core/checkout/tip_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
namespace glimmerpad::test {

namespace {

db::Payment saleSessionPayment(std::int64_t id, std::int64_t paidAtSecs, std::optional<std::int64_t> session) {
    db::Payment p;
    p.id = id;
    p.paidAt = db::DateTime::fromSecsSinceEpoch(paidAtSecs);
    p.sessionId = session;
    return p;
}

} // namespace

TEST(SaleSession, TheEarliestPaymentDecidesWhateverTheOrder) {
    const std::vector<db::Payment> byTime{saleSessionPayment(7, 36000, 1), saleSessionPayment(9, 32400, 2)};
    // Payment 9 was made at 32400, before 36000, and wins although it comes second in the list.
    EXPECT_EQ(network::earliestPaymentOf(byTime)->id, 9);
    EXPECT_EQ(network::saleSessionIdOf(byTime, 5), 2);
    const std::vector<db::Payment> tie{saleSessionPayment(4, 100, 1), saleSessionPayment(3, 100, std::nullopt)};
    // Equal times are settled by the lower id, in either list order.
    EXPECT_EQ(network::earliestPaymentOf(tie)->id, 3);
    EXPECT_EQ(network::earliestPaymentOf({tie[1], tie[0]})->id, 3);
    EXPECT_EQ(network::saleSessionIdOf(tie, 5), 5) << "no session on the earliest: the fallback";
    EXPECT_EQ(network::earliestPaymentOf({}), nullptr);
    // The fallback needs at least one payment: an empty list gives no session even with 5 offered.
    EXPECT_EQ(network::saleSessionIdOf({}, 5), std::nullopt);
}

TEST(SaleSession, StoredSalesAndClosedSessions) {
    PaidTicketStore s;
    const auto closed = s.session("closed");
    const auto open = s.session("open");
    const auto unpaid = s.ticket(0, 10, open);
    EXPECT_EQ(network::saleSessionIdFor(*s.db, unpaid), std::nullopt) << "no payment, no sale session";
    const auto t = s.ticket(0, 10, open);
    s.payment(t, "cash", 5, 2000, std::nullopt);
    // A later payment's session does not step in for the missing one.
    s.payment(t, "cash", 5, 3000, closed);
    EXPECT_EQ(network::saleSessionIdFor(*s.db, t), open) << "the earliest payment has none: the ticket's";

    EXPECT_TRUE(network::isSessionClosed(*s.db, closed));
    EXPECT_FALSE(network::isSessionClosed(*s.db, open));
    // An unknown or absent session does not count as closed.
    EXPECT_FALSE(network::isSessionClosed(*s.db, 999));
    EXPECT_FALSE(network::isSessionClosed(*s.db, std::nullopt));

    EXPECT_EQ(network::openBusinessSession(*s.db, 0), open);
    s.exec("UPDATE business_sessions SET status = 'closed'");
    EXPECT_THROW(network::openBusinessSession(*s.db, 0), network::HttpError);
}

} // namespace glimmerpad::test
