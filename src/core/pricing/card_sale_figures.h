#pragma once

// What is left of each card sale of a ticket to reverse, and when a card sale counts as fully reversed
// (the card journal's totals over a range of days are in card_range_totals.h).

#include "core/utils/money.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::pricing {

// A card sale of a ticket as read from the card journal.
struct CardSaleRow {
    std::string merchantOrderNo;
    std::optional<std::int64_t> paymentId;
    Money amount;
    std::string cardLast4;
};

// What was reversed of one sale so far.
struct CardReversal {
    Money amount;
    std::string kind; // "void" or "refund"
};

struct CardSaleLeft {
    std::string merchantOrderNo;
    std::optional<std::int64_t> paymentId;
    Money amount; // left to reverse
    std::string cardLast4;
    bool operator==(const CardSaleLeft&) const = default;
};

// 0 after a void; otherwise the sale less what was reversed, never below 0.
Money cardSaleLeftAmount(const std::optional<CardReversal>& reversal, Money saleAmount);

// The sales with at least a cent left, in order; reversals looked up by merchant order number.
std::vector<CardSaleLeft> cardSalesLeft(const std::vector<CardSaleRow>& sales,
                                        const std::map<std::string, CardReversal>& reversalsByOrderNo);

// The one sale that can take a reversal of `amount` (a sale one cent short still can), restricted to
// the given merchant order number when there is one; none when no sale or more than one qualifies.
std::optional<CardSaleLeft> cardReversalSaleFor(const std::vector<CardSaleLeft>& sales,
                                                const std::optional<std::string>& merchantOrderNo, Money amount);

struct PaymentLeg {
    Money amount;
    std::int64_t id = 0;
};
// Whether the ticket has a paid leg other than the card sale's own payment.
bool cardSaleHasOtherPaidLeg(const std::vector<PaymentLeg>& legs, std::optional<std::int64_t> salePaymentId);

// A sale row counts as fully reversed after any void above 0, or once the reversals reach its amount.
bool cardSaleFullyReversed(const std::optional<std::string>& reversalKind, const std::string& rowType,
                           Money saleAmount, Money reversedAmount);

// The row's amount without its tip.
Money cardRowBaseAmount(std::optional<Money> effectiveTip, Money rowAmount);

} // namespace glimmerpad::pricing
