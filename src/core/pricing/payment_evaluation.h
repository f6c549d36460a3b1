#pragma once

// Judges a proposed set of tender legs against the amount due: what each stored-value leg may take,
// whether the legs pay short, exactly or too much, the change owed and the cash amounts to offer.
// A cent either way counts as exact.

#include "core/pricing/checkout_pricing.h"
#include "core/pricing/tender_adjustment.h"
#include "core/utils/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimmerpad::pricing {

enum class PaymentStatus { underpaid, exact, overpaidCash, overpaidBlocked };
// The wire form is the name: "underpaid", "exact", "overpaidCash", "overpaidBlocked".
std::string_view wireName(PaymentStatus status);

struct PaymentEvaluation {
    PaymentStatus status = PaymentStatus::underpaid;
    Money change; // zero unless overpaidCash
    bool operator==(const PaymentEvaluation&) const = default;
};

// A stored-value reference of a leg: the card's balance and eligible amount as known (none: unknown).
struct StoredValueCard {
    std::optional<Money> balance;
    std::optional<Money> eligibleAmount;
    std::optional<std::int64_t> id; // legs without an id share one card per kind
    StoredValueTender kind = StoredValueTender::giftCard;
};

struct TenderLegInput {
    Money amount; // asked of this leg
    std::optional<StoredValueCard> card;
    std::string method;
    std::optional<Money> tendered; // cash handed over
};

struct EvaluatedLeg {
    AdjustedLeg adjusted;
    std::optional<Money> balanceAfter;
    std::optional<bool> capped; // none for a leg without a stored-value reference
    Money recorded;
    std::optional<Money> tendered; // "cash" legs only
    bool operator==(const EvaluatedLeg&) const = default;
};

struct TenderEvaluation {
    TenderAdjustment adjustment;
    Money amountDue;
    Money changeDue;
    std::vector<EvaluatedLeg> legs;
    std::vector<Money> quickAmounts;
    Money remaining;
    PaymentStatus status = PaymentStatus::underpaid;
};

// Non-cash more than a cent over the due is blocked; paid more than a cent short is underpaid; within
// a cent is exact; more is overpaid in cash with the change.
PaymentEvaluation evaluatePayment(Money cashTotal, Money nonCashTotal, Money amountDue);

// What a stored-value balance may pay now: nothing on a sale of prepaid value, else up to the due.
Money storedValuePayable(bool sellsPrepaidValue, Money available, Money amountDue);

// The amount, then up to three larger round amounts (next multiples of 5, 10, 20, 50).
std::vector<Money> cashQuickAmounts(Money amount);

struct LegValue {
    Money amount;
    bool isCash = false;
};
// Takes the change off the cash amounts, in order, until it is used up.
std::vector<Money> amountsAfterChange(const std::vector<LegValue>& amounts, Money change);

TenderEvaluation evaluateTender(const std::vector<TenderLegInput>& legs, PricingAdjustmentMode mode,
                                bool sellsPrepaidValue, Money adjustableBase, Money amountDue, double rate,
                                Money tipAmount, Money total);

} // namespace glimmerpad::pricing
