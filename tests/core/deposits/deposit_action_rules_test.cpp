// Which deposit actions the store may still take, one table of the cases staff meet.

#include "core/deposits/deposit_action_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::test {
namespace {

using deposits::DepositActionFacts;

// allowedDepositActions weighs facts, money and status together, while depositActionRefusal sees
// only the action and the facts. Both are checked because they can differ: a held deposit has no
// refusal and still allows nothing.
TEST(DepositActionRules, AllowedActionsFollowTheCloudStatusAndTheLocalFacts) {
    DepositActionFacts plain;
    DepositActionFacts credited = plain;
    credited.creditedAtCheckout = true;
    // creditedAtCheckout stays true here, so a refund is still refused while a retry is open
    // again.
    DepositActionFacts creditReturned = credited;
    creditReturned.returnedByBill = true;
    DepositActionFacts surplus = plain;
    surplus.surplusBooked = true;
    // Two reasons at once show which one is reported: the checkout credit goes ahead of the
    // surplus.
    DepositActionFacts creditAndSurplus = credited;
    creditAndSurplus.surplusBooked = true;
    DepositActionFacts noBooking = plain;
    noBooking.hasBookingId = false;
    DepositActionFacts handled = plain;
    handled.handled = true;
    // Empties the list of allowed actions without giving refund or retry a refusal.
    DepositActionFacts pendingItem = plain;
    pendingItem.pendingRefundItem = true;
    DepositActionFacts underWay = plain;
    underWay.refundPending = true;

    struct Case {
        const char* name;
        DepositActionFacts facts;
        std::string status;
        std::int64_t charged;
        // Empty means unknown, which a refunded deposit treats like 0: no further refund is
        // offered. With 500 of 5000 left, one is.
        std::optional<std::int64_t> refundable;
        // Compared as a vector, so order counts: keep before refund, retry before markHandled.
        std::vector<std::string> allowed;
        std::optional<std::string> refundRefusal; // of "refund"
        // Judged apart from refund: a booked surplus blocks a refund but not a retry, and a
        // deposit already handled blocks a retry but not a refund.
        std::optional<std::string> retryRefusal;  // of "retry"
    };
    // The charged amount matters too: awaiting a decision offers only keep at 0 and adds refund at
    // 5000.
    const std::vector<Case> cases{
        {"awaiting a decision, nothing charged", plain, "decision_pending", 0, std::nullopt, {"keep"}, {}, {}},
        {"awaiting a decision, charged", plain, "decision_pending", 5000, 5000, {"keep", "refund"}, {}, {}},
        {"captured", plain, "captured", 5000, 5000, {"refund"}, {}, {}},
        {"partly refunded, some left", plain, "refunded", 5000, 500, {"refund"}, {}, {}},
        {"refunded, nothing left", plain, "refunded", 5000, 0, {}, {}, {}},
        {"refunded, refundable unknown", plain, "refunded", 5000, std::nullopt, {}, {}, {}},
        {"failed refund", plain, "refund_failed", 5000, 0, {"retry", "markHandled"}, {}, {}},
        {"failed refund, credited at checkout", credited, "refund_failed", 5000, 0, {},
         "deposit_credited_at_checkout", "deposit_credited_at_checkout"},
        {"failed refund, credit given back by a bill", creditReturned, "refund_failed", 5000, 0,
         {"retry", "markHandled"}, "deposit_credited_at_checkout", {}},
        {"captured with a surplus booked", surplus, "captured", 5000, 5000, {}, "deposit_surplus_booked", {}},
        {"credit and surplus", creditAndSurplus, "captured", 5000, 5000, {}, "deposit_credited_at_checkout",
         "deposit_credited_at_checkout"},
        {"no booking", noBooking, "captured", 5000, 5000, {}, "invalid_booking_id", "invalid_booking_id"},
        {"handled on the terminal", handled, "refund_failed", 5000, 0, {}, {}, "handled_externally"},
        {"a refund under way", underWay, "captured", 5000, 5000, {}, "deposit_refund_in_progress",
         "deposit_refund_in_progress"},
        {"a pending refund item", pendingItem, "captured", 5000, 5000, {}, {}, {}},
        {"held", plain, "held", 0, 5000, {}, {}, {}},
        {"refunding", plain, "refunding", 5000, 0, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(deposits::allowedDepositActions(c.facts, c.charged, c.refundable, c.status), c.allowed);
        EXPECT_EQ(deposits::depositActionRefusal("refund", c.facts), c.refundRefusal);
        EXPECT_EQ(deposits::depositActionRefusal("retry", c.facts), c.retryRefusal);
    }
}

} // namespace
} // namespace glimmerpad::test
