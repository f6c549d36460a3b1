// The merge of this device's parked terminal sales with the card writes the primary refused: one
// entry per operation, whatever number of traces it left.

#include "features/card_transactions/data/unrecorded_card_ops.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::card_transactions;

namespace {

// Ticket and store are the same for all parked sales here, so they differ just by number, amount
// and the unconfirmed flag.
terminal::PendingSale parkedSale(std::string mon, std::int64_t cents, bool unconfirmed = false) {
    terminal::PendingSale s;
    s.mon = std::move(mon);
    s.ticketId = 12;
    s.amountCents = cents;
    s.unconfirmed = unconfirmed;
    s.storeId = "store-1";
    return s;
}

sync::RefusedCardWrite refusedSale(std::int64_t id, const std::string& mon, double dollars, std::string error) {
    sync::RefusedCardWrite w;
    w.id = id;
    w.path = "/api/tickets/12/checkout";
    // The extra brace level makes payments an array holding one payment, with its amount in
    // dollars and its number under card.
    w.body = {{"payments", {{{"method", "credit_card"}, {"amount", dollars}, {"card", {{"merchantOrderNo", mon}}}}}}};
    w.status = 409;
    w.error = std::move(error);
    return w;
}

} // namespace

TEST(UnrecordedCardOps, AParkedSaleWithTwoRefusedWritesIsOneEntry) {
    const auto ops = mergeUnrecordedCardOps({parkedSale("M-1", 1000)},
                                            {refusedSale(3, "M-1", 10, "price_changed"), refusedSale(5, "M-1", 12.5, "ticket_closed")});
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].refusedRowIds, (std::vector<std::int64_t>{3, 5}));
    EXPECT_EQ(ops[0].refusal, std::optional<std::string>("ticket_closed")) << "the later write's code";
    // The 12.5 dollars of the write with the higher id become 1250 cents and win over both the
    // parked 1000 and the first write's 10 dollars.
    EXPECT_EQ(ops[0].amountCents, std::optional<std::int64_t>(1250));
    EXPECT_EQ(ops[0].reference(), "M-1");
    EXPECT_FALSE(ops[0].canSendToOwnerQueue()) << "its refused writes are reported on their own";
}

TEST(UnrecordedCardOps, TwoParkedSalesWithOneNumberAreOneEntry) {
    const auto ops = mergeUnrecordedCardOps({parkedSale("M-2", 800), parkedSale("M-2", 800, true)}, {});
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].merchantOrderNos, std::vector<std::string>{"M-2"});
    EXPECT_TRUE(ops[0].unconfirmed) << "its sibling was never confirmed";
    // No write was refused here, so what blocks sending lies in the parked sales themselves: two
    // under one number, one of them unconfirmed.
    EXPECT_FALSE(ops[0].canSendToOwnerQueue());
}

TEST(UnrecordedCardOps, RefusedWritesNoParkedSaleTookFollowOldestFirst) {
    sync::RefusedCardWrite tip;
    tip.id = 9;
    tip.path = "/api/tickets/4/adjust-tip";
    tip.body = {{"newTipCents", 500}, {"cardAdjust", {{"merchantOrderNo", "M-9"}}}};
    tip.status = 422;
    // Three different numbers, so nothing is merged; the parked sale leads and the writes follow
    // by id, 7 before 9.
    const auto ops = mergeUnrecordedCardOps({parkedSale("M-3", 300)}, {refusedSale(7, "M-8", 8, "x"), tip});
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_TRUE(ops[0].canSendToOwnerQueue());
    EXPECT_EQ(ops[1].refusedRowIds, std::vector<std::int64_t>{7});
    EXPECT_EQ(ops[2].kind, RefusedCardWriteKind::tipAdjust);
    // The body names no ticket, so the 4 comes from the path.
    EXPECT_EQ(ops[2].ticketId, std::optional<std::int64_t>(4));
    // newTipCents is in cents already and is taken over unscaled, unlike a checkout amount.
    EXPECT_EQ(ops[2].amountCents, std::optional<std::int64_t>(500));
    // No error code was set on this write, so the refusal is formed from its status.
    EXPECT_EQ(ops[2].refusal, std::optional<std::string>("http_422"));
}
