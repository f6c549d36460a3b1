#pragma once

// How money given back on a ticket is spread over the tenders that paid it: what each tender can
// still take, the order they are drained in, and how one tender's share divides between the bill and
// the store's pricing adjustment (surcharge or cash discount) it carried. Pure figuring in whole cents;
// the readers of the tenders live in refund_tender_capacities.

#include "core/utils/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {

bool isStoredValueTenderMethod(const std::string& method);
bool isNonCashLikeMethod(const std::string& method);

// What one tender of a ticket can still take back.
struct TenderCapacity {
    std::string method;
    std::optional<std::int64_t> cardId; // package, gift card, e-gift deduction, or cash slot number
    Money tendered{};  // adjustments included
    Money billSpace{}; // adjustments excluded
    Money refunded{};  // adjustments included

    // max(0, tendered − refunded).
    Money remaining() const;
    // method "#" cardId, e.g. "gift_card#12" or "cash#".
    std::string key() const;
    bool operator==(const TenderCapacity&) const = default;
};

// One share of a give-back.
struct RefundAllocation {
    std::string method;
    Money amount{};
    std::optional<std::int64_t> cardId;
    bool residual = false; // the share no capacity could take
    bool operator==(const RefundAllocation&) const = default;
};

struct TicketReversalPlan {
    std::vector<RefundAllocation> allocations;
    bool tookOnlineDeposit = false;

    // The "credit_card" shares added up.
    Money creditCardAmount() const;
    // On a deposit ticket the money that goes back through the one payout; 0 otherwise.
    Money payoutMoneyTotal() const;
};

// An amount on one tender, divided into the bill's part and the adjustment's part.
struct ReversalSplit {
    Money adjustment{};
    Money amount{};
    bool operator==(const ReversalSplit&) const = default;
};

struct GrossUpLeg {
    Money adjustment{};
    Money billSpaceAmount{};
    std::optional<std::int64_t> cardId;
    std::string method;
    bool residual = false;
    bool operator==(const GrossUpLeg&) const = default;
};

// A give-back payment row, in positive money; the route books it negated.
struct ReversalPaymentRow {
    Money adjustment{};
    Money amount{};
    std::optional<std::int64_t> cardId;
    std::string method;
    bool operator==(const ReversalPaymentRow&) const = default;
};

struct CustomTenderTotal {
    std::string method;
    Money total{};
    bool operator==(const CustomTenderTotal&) const = default;
};

// Stored value is drained first, then the cash-like tenders, each list largest remaining capacity
// first (stable); what none can take goes to `residualMethod` as the one residual share.
std::vector<RefundAllocation> allocateRefund(const std::vector<TenderCapacity>& cashLike,
                                             const std::string& residualMethod,
                                             const std::vector<TenderCapacity>& storedValue, Money amount);

// The "cash" shares added up.
Money moneyPayoutTotal(const std::vector<RefundAllocation>& allocations);

// x on one tender: the bill's part is x × billSpace / tendered; the two parts add up to x in cents.
ReversalSplit splitReversal(const TenderCapacity& capacity, Money amount);

// A bill-space amount spread over the tenders, each share with the adjustment its tender carried.
std::vector<GrossUpLeg> grossUpBillSpaceReversal(const std::vector<TenderCapacity>& cashLike,
                                                 bool residualHasNoAdjustment, const std::string& residualMethod,
                                                 const std::vector<TenderCapacity>& storedValue, Money billSpaceAmount);

// The payment rows of a reversal; with `moneyPayout` every "cash" share is merged into one last row
// of `payoutMethod`.
std::vector<ReversalPaymentRow> reversalPaymentRows(const std::vector<RefundAllocation>& allocations,
                                                    const std::vector<TenderCapacity>& tenders, bool moneyPayout,
                                                    const std::string& payoutMethod);

ReversalSplit mergePayoutSplits(const std::vector<ReversalSplit>& splits);

struct TenderAmount {
    Money amount{};
    std::string method;
};
// The "custom:" tenders' amounts per method, in order of first appearance.
std::vector<CustomTenderTotal> customTenderTotals(const std::vector<TenderAmount>& amounts);

} // namespace glimmerpad::network
