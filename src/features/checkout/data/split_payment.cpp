/*
 * Turns locked payments and cashier rows into one ordered list of legs, and a priced answer back
 * into payments. Position is the only link between the two: leg i of the answer belongs to leg i
 * of the set, and the locked legs come first in the order of the locked list. confirmableSplit
 * must therefore get the same locked list that splitLegSet was given. answersSplitEvaluation tests
 * whether an answer is complete, while confirmableSplit tests whether it may be paid.
 */
#include "features/checkout/data/split_payment.h"

#include <algorithm>

namespace glimmerpad::checkout {

SplitLegSet splitLegSet(const std::vector<models::PaymentEntry>& locked, const std::vector<SplitRow>& rows) {
    SplitLegSet set;
    for (const auto& entry : locked) {
        TenderPreviewLeg leg(entry.method.toStdString(), entry.amount);
        if (entry.egiftLookupId)
            leg.egiftLookupId = entry.egiftLookupId->toStdString();
        leg.egiftDeductionId = entry.egiftDeductionId;
        leg.egiftTicketId = entry.egiftTicketId;
        set.legs.push_back(std::move(leg));
        // Each leg gets exactly one entry in rowIndexes, so both vectors keep the same length; the
        // empty entry marks a locked leg.
        set.rowIndexes.push_back(std::nullopt);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        // An empty row is not priced.
        if (!row.amount || !row.amount->isPositive())
            continue;
        TenderPreviewLeg leg(row.method.toStdString(), *row.amount);
        // The cash handed over: the primary works out what it records and the change.
        if (row.method == QLatin1String("cash"))
            leg.tendered = *row.amount;
        leg.storeCredit = row.method == QLatin1String("store_credit");
        set.legs.push_back(std::move(leg));
        // The index is the row's place among all rows, skipped ones included. One locked leg and
        // rows of 20.00, empty and 5.00 give none, 0, 2.
        set.rowIndexes.push_back(static_cast<int>(i));
    }
    Json legs = Json::array();
    for (const auto& leg : set.legs)
        legs.push_back(leg.toJson());
    // The key is the JSON text of the legs in order, so a changed amount, method or order gives a
    // different key.
    set.key = legs.dump();
    return set;
}

// A status word that TenderPreviewResult::fromJson does not know stays empty, so such an answer is
// turned down here.
bool answersSplitEvaluation(const TenderPreviewResult& answer, std::size_t legsSent) {
    if (answer.legs.size() != legsSent || !answer.amountDue || !answer.remaining || !answer.status || !answer.changeDue)
        return false;
    return std::all_of(answer.legs.begin(), answer.legs.end(), [](const auto& l) { return l.recorded.has_value(); });
}

std::optional<SplitPaymentResult> confirmableSplit(const SplitLegSet& set, const TenderPreviewResult& answer,
                                                   const std::vector<models::PaymentEntry>& locked) {
    // An underpaid or overpaidBlocked answer yields nothing to confirm.
    if (!answer.status || (*answer.status != PaymentStatus::exact && *answer.status != PaymentStatus::overpaidCash))
        return std::nullopt;
    // The loop below indexes the set by the answer's positions, so the lengths must agree first.
    if (answer.legs.size() != set.legs.size())
        return std::nullopt;
    SplitPaymentResult result;
    result.change = answer.changeDue.value_or(Money());
    result.preview = answer;
    std::size_t lockedSeen = 0;
    for (std::size_t i = 0; i < answer.legs.size(); ++i) {
        const auto& leg = answer.legs[i];
        const bool isLocked = !set.rowIndexes[i].has_value();
        const Money recorded = leg.recorded.value_or(Money());
        // Counted before legs without money are skipped. If the first locked leg records 0 and the
        // second 10.00, the second must still find locked.at(1).
        if (isLocked)
            ++lockedSeen;
        if (!recorded.isPositive())
            continue;
        const QString method = QString::fromStdString(set.legs[i].method);
        // This holds one leg's charge, not a sum. availableSplitTenders offers the card only while
        // no locked leg or row uses it.
        if (method == QLatin1String("credit_card"))
            result.cardCharge = leg.charge;
        if (isLocked) {
            // The locked entry is copied to keep its e-gift ids and other fields; only the amount
            // becomes the recorded one.
            models::PaymentEntry entry = locked.at(lockedSeen - 1);
            entry.amount = recorded;
            result.payments.push_back(std::move(entry));
        } else {
            // A cash row answered with recorded 15.00 and tendered 20.00 becomes a payment of
            // 15.00 that remembers the 20.00.
            models::PaymentEntry entry;
            entry.method = method;
            entry.amount = recorded;
            if (method == QLatin1String("cash"))
                entry.tendered = leg.tendered;
            result.payments.push_back(std::move(entry));
        }
    }
    return result;
}

QStringList availableSplitTenders(Money storeCredit, const QStringList& customTenders,
                                  const std::vector<models::PaymentEntry>& locked, const std::vector<SplitRow>& rows) {
    QStringList offered{QStringLiteral("credit_card"), QStringLiteral("cash")};
    if (storeCredit.isPositive())
        offered << QStringLiteral("store_credit");
    offered << customTenders;
    QStringList out;
    for (const auto& method : offered) {
        const bool lockedUses =
            std::any_of(locked.begin(), locked.end(), [&](const auto& l) { return l.method == method; });
        // A row uses up its method even while its amount is empty.
        const bool rowUses = std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.method == method; });
        if (!lockedUses && !rowUses)
            out << method;
    }
    return out;
}

// The charge includes the surcharge, so it is compared by itself and not with the payment's
// amount. A card payment that records money must be present as well.
bool splitChargesExactly(const SplitPaymentResult& result, std::int64_t cents) {
    if (!result.cardCharge || result.cardCharge->cents() != cents)
        return false;
    return std::any_of(result.payments.begin(), result.payments.end(), [](const auto& p) {
        return p.method == QLatin1String("credit_card") && p.amount.isPositive();
    });
}

} // namespace glimmerpad::checkout
