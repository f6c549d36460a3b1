#pragma once

// The split payment: tenders fixed before it opens (locked legs) and rows the cashier fills in,
// priced together by the primary's tender preview. These rules decide which legs are sent, which
// answer belongs to them, and what may be confirmed; the dialog only prices, it moves no money.

#include "features/checkout/data/tender_preview.h"

#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::checkout {

// What the split dialog hands back: the card's charge (surcharge included; none without a card
// leg that records money), the change, the priced payments and the answer they came from.
struct SplitPaymentResult {
    std::optional<Money> cardCharge;
    Money change;
    std::vector<models::PaymentEntry> payments;
    TenderPreviewResult preview;
};

// One editable tender of the split: a wire method (or "custom:" + name) and its amount, none while
// the row is empty.
struct SplitRow {
    QString method;
    std::optional<Money> amount;
};

// The legs one preview prices: locked legs first, then the rows holding money.
struct SplitLegSet {
    std::vector<TenderPreviewLeg> legs;
    std::vector<std::optional<int>> rowIndexes;   // none for a locked leg
    std::string key;                              // ties an answer to exactly these legs
};

SplitLegSet splitLegSet(const std::vector<models::PaymentEntry>& locked, const std::vector<SplitRow>& rows);

// An answer evaluates the legs when it has one leg per leg sent, each with a recorded amount, and
// the totals of the evaluation.
bool answersSplitEvaluation(const TenderPreviewResult& answer, std::size_t legsSent);

// The result that may be confirmed for an answer to these legs: only when the legs pay the ticket
// exactly, or overpay it in cash.
std::optional<SplitPaymentResult> confirmableSplit(const SplitLegSet& set, const TenderPreviewResult& answer,
                                                   const std::vector<models::PaymentEntry>& locked);

// The tenders a row may still take: card, cash, store credit (when the customer has some), then the
// custom tenders, less every method already used by a locked leg or a row.
QStringList availableSplitTenders(Money storeCredit, const QStringList& customTenders,
                                  const std::vector<models::PaymentEntry>& locked, const std::vector<SplitRow>& rows);

// Whether the result charges the card exactly these cents.
bool splitChargesExactly(const SplitPaymentResult& result, std::int64_t cents);

} // namespace glimmerpad::checkout
