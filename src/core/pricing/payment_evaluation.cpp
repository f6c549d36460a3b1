/*
 * Judges payments in integer cents and wraps the results in Money again. In evaluateTender, the
 * main path, the legs are capped in order, evaluatePaymentCents judges their totals,
 * afterChangeCents takes the change off the cash legs, and adjustTenders works on what remains.
 * Change due, quick amounts and the per-leg results are then derived from those figures. The
 * working vectors are matched to the legs by index, so they must keep the same length and order
 * throughout.
 */
#include "core/pricing/payment_evaluation.h"


#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace glimmerpad::pricing {

namespace {

constexpr std::int64_t kOneCent = 1;

PaymentEvaluation evaluatePaymentCents(std::int64_t cash, std::int64_t nonCash, std::int64_t due) {
    const std::int64_t paid = cash + nonCash;
    // Tested before the total because change comes from cash alone: with 50.00 due, 60.00 of
    // non-cash is blocked, while 60.00 of cash gives 10.00 change.
    if (nonCash > due + kOneCent) {
        return {PaymentStatus::overpaidBlocked, {}};
    }
    if (paid < due - kOneCent) {
        return {PaymentStatus::underpaid, {}};
    }
    if (paid <= due + kOneCent) {
        return {PaymentStatus::exact, {}};
    }
    // The change is the full excess, not reduced by the tolerance: with 5000 due, 5001 is exact
    // without change and 5002 gives back 2.
    return {PaymentStatus::overpaidCash, Money::fromCents(paid - due)};
}

std::vector<std::int64_t> afterChangeCents(std::vector<std::int64_t> amounts, const std::vector<bool>& isCash,
                                           std::int64_t change) {
    // Earlier cash entries are emptied first: cash of 20.00 and 30.00 with 25.00 change becomes
    // 0.00 and 25.00. Change beyond the cash at hand is dropped. isCash needs an entry for each
    // amount.
    for (std::size_t i = 0; i < amounts.size() && change > 0; ++i) {
        if (isCash[i]) {
            const std::int64_t given = std::min(change, amounts[i]);
            amounts[i] -= given;
            change -= given;
        }
    }
    return amounts;
}

// Ceiling of a ÷ b for b > 0.
std::int64_t ceilDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    // Division truncates toward zero, so a quotient that falls short goes up by one: 1234 by 500
    // gives 2, and 1000 < 1234 makes it 3.
    return q * b < a ? q + 1 : q;
}

std::vector<std::int64_t> quickAmountsCents(std::int64_t amount) {
    // The set sorts the candidates and merges equal ones: 1234 rounds up to 1500, 2000, 2000 and
    // 5000, which leaves three. An amount that is already a multiple is not repeated.
    std::set<std::int64_t> larger;
    for (const std::int64_t denomination : {500, 1000, 2000, 5000}) {
        const std::int64_t up = ceilDiv(amount, denomination) * denomination;
        if (up > amount) {
            larger.insert(up);
        }
    }
    std::vector<std::int64_t> out{amount};
    for (auto it = larger.begin(); it != larger.end() && out.size() < 4; ++it) {
        out.push_back(*it);
    }
    return out;
}

} // namespace

std::string_view wireName(PaymentStatus status) {
    switch (status) {
    case PaymentStatus::exact:
        return "exact";
    case PaymentStatus::overpaidCash:
        return "overpaidCash";
    case PaymentStatus::overpaidBlocked:
        return "overpaidBlocked";
    case PaymentStatus::underpaid:
        // Leaves the switch for the final return, which also answers a value outside the
        // enumerators.
        break;
    }
    return "underpaid";
}

PaymentEvaluation evaluatePayment(Money cashTotal, Money nonCashTotal, Money amountDue) {
    return evaluatePaymentCents(cashTotal.cents(), nonCashTotal.cents(), amountDue.cents());
}

Money storedValuePayable(bool sellsPrepaidValue, Money available, Money amountDue) {
    if (sellsPrepaidValue) {
        return {};
    }
    // The outer max turns a negative balance or a negative due into zero.
    return max(min(available, amountDue), Money());
}

std::vector<Money> cashQuickAmounts(Money amount) {
    std::vector<Money> out;
    for (std::int64_t c : quickAmountsCents(amount.cents())) {
        out.push_back(Money::fromCents(c));
    }
    return out;
}

std::vector<Money> amountsAfterChange(const std::vector<LegValue>& amounts, Money change) {
    std::vector<std::int64_t> values;
    std::vector<bool> isCash;
    for (const auto& a : amounts) {
        values.push_back(a.amount.cents());
        isCash.push_back(a.isCash);
    }
    std::vector<Money> out;
    for (std::int64_t v : afterChangeCents(std::move(values), isCash, change.cents())) {
        out.push_back(Money::fromCents(v));
    }
    return out;
}

TenderEvaluation evaluateTender(const std::vector<TenderLegInput>& legs, PricingAdjustmentMode mode,
                                bool sellsPrepaidValue, Money adjustableBase, Money amountDue, double rate,
                                Money tipAmount, Money total) {
    const std::int64_t due = amountDue.cents();
    const std::size_t n = legs.size();

    // 1. Stored-value capping: each card pays at most its balance (less what earlier legs took from the
    //    same card), its eligible amount, what is still open and the leg's own amount.
    std::map<std::pair<StoredValueTender, std::optional<std::int64_t>>, std::int64_t> takenByCard;
    // What the legs so far leave uncovered. It makes the order of legs matter: with 50.00 due, a
    // card after 40.00 of cash can take at most 10.00.
    std::int64_t open = due;
    std::vector<std::int64_t> values(n, 0);
    std::vector<std::optional<Money>> balanceAfter(n);
    for (std::size_t i = 0; i < n; ++i) {
        const TenderLegInput& leg = legs[i];
        if (!leg.card) {
            // A leg without a card keeps its amount uncapped; asking too much shows up later in
            // the status.
            values[i] = leg.amount.cents();
            open = std::max<std::int64_t>(open - values[i], 0);
            continue;
        }
        const StoredValueCard& card = *leg.card;
        // A reference into the map, so the addition below updates the total shared by legs of the
        // same kind and id. Two legs asking 20.00 each of a card holding 30.00 get 20.00 and 10.00
        // if enough is still due.
        std::int64_t& taken = takenByCard[{card.kind, card.id}];
        // An unknown balance counts as zero, so such a leg pays nothing.
        std::int64_t available = card.balance.value_or(Money::zero()).cents() - taken;
        std::int64_t payable = 0;
        if (card.kind == StoredValueTender::giftCard) {
            payable = sellsPrepaidValue || open <= 0 || available <= 0 ? 0 : std::min(available, open);
        } else {
            if (card.eligibleAmount) {
                // The eligible amount is shared between legs like the balance, so earlier draws
                // reduce it too.
                available = std::min(available, card.eligibleAmount->cents() - taken);
            }
            payable = sellsPrepaidValue ? 0 : std::max<std::int64_t>(std::min(available, open), 0);
        }
        const std::int64_t asked = std::max<std::int64_t>(leg.amount.cents(), 0);
        values[i] = std::min(payable, asked);
        taken += values[i];
        if (card.balance) {
            // Includes earlier draws on the same card, so repeated legs show a falling balance.
            balanceAfter[i] = *card.balance - Money::fromCents(taken);
        }
        open = std::max<std::int64_t>(open - values[i], 0);
    }

    // 2.–3. Totals and the payment's status.
    std::int64_t cashTotal = 0;
    std::int64_t nonCashTotal = 0;
    std::vector<bool> isCash(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (values[i] > 0) {
            (legs[i].method == "cash" ? cashTotal : nonCashTotal) += values[i];
        }
        // Change is not taken from a leg that refers to a stored-value card, whatever its method
        // says.
        isCash[i] = !legs[i].card && legs[i].method == "cash";
    }
    const PaymentEvaluation evaluation = evaluatePaymentCents(cashTotal, nonCashTotal, due);

    // 4.–5. The change comes off the cash legs; the rest is what each leg records and is adjusted on.
    const std::vector<std::int64_t> recorded = afterChangeCents(values, isCash, evaluation.change.cents());
    std::vector<TenderLegAmount> recordedLegs;
    for (std::size_t i = 0; i < n; ++i) {
        recordedLegs.push_back({Money::fromCents(recorded[i]), legs[i].method});
    }

    TenderEvaluation out;
    // The adjustment is figured on the recorded amounts, so money handed back as change does not
    // enter it.
    out.adjustment = adjustTenders(recordedLegs, mode, adjustableBase, rate, tipAmount, total);
    out.amountDue = amountDue;
    out.status = evaluation.status;

    // 6. Change due: what the cash legs handed over less what they are charged.
    if (evaluation.status == PaymentStatus::exact || evaluation.status == PaymentStatus::overpaidCash) {
        std::int64_t handed = 0;
        std::int64_t charged = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (legs[i].method == "cash") {
                handed += legs[i].tendered.value_or(legs[i].amount).cents();
                charged += out.adjustment.legs[i].charge.cents();
            }
        }
        // The charge may differ from the recorded amount after adjustment. Cash of 60.00 against a
        // charge of 48.50 gives 11.50 back; if the cash falls short of the charge, a payment
        // judged exact or overpaid becomes underpaid and changeDue keeps its default.
        if (handed - charged < 0) {
            out.status = PaymentStatus::underpaid;
        } else {
            out.changeDue = Money::fromCents(handed - charged);
        }
    }

    // 7. What is still open.
    std::int64_t recordedSum = 0;
    for (std::int64_t r : recorded) {
        recordedSum += r;
    }
    // The one-cent tolerance does not apply here: 49.99 recorded on 50.00 due is exact, yet leaves
    // 0.01 remaining.
    out.remaining = Money::fromCents(std::max<std::int64_t>(due - recordedSum, 0));

    // 8. Quick amounts: the cash price of what the non-cash legs leave (a cash discount lowers it).
    const std::int64_t cashNeeded = std::max<std::int64_t>(due - nonCashTotal, 0);
    const Money cashPrice =
        adjustTenders({{Money::fromCents(cashNeeded), "cash"}}, mode, adjustableBase, rate, tipAmount, total)
            .totalCharge;
    for (const std::int64_t quick : quickAmountsCents(cashPrice.cents())) {
        out.quickAmounts.push_back(Money::fromCents(quick));
    }

    // 9. Per leg.
    for (std::size_t i = 0; i < n; ++i) {
        EvaluatedLeg leg;
        leg.adjusted = out.adjustment.legs[i];
        leg.balanceAfter = balanceAfter[i];
        if (legs[i].card) {
            // Change does not touch card legs, so a smaller recorded amount means a limit applied
            // in step 1.
            leg.capped = recorded[i] < legs[i].amount.cents();
        }
        leg.recorded = Money::fromCents(recorded[i]);
        if (legs[i].method == "cash") {
            leg.tendered = legs[i].tendered.value_or(legs[i].amount);
        }
        out.legs.push_back(std::move(leg));
    }
    return out;
}

} // namespace glimmerpad::pricing
