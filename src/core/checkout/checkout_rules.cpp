/*
 * Decides a checkout in plain values: may the request go on, what does each leg book, and what
 * goes on the ticket row. The request is judged first; unbooked charges must then overwrite their
 * legs before planTenders prices them, because planning works from the amounts and card results
 * the legs hold at that moment. The resulting plan feeds completedTicketValues, which adds its
 * adjustments and notes to what the ticket already carries. A refusal comes back as a value, or
 * none to go on, while a charge named twice is thrown.
 */
#include "core/checkout/checkout_rules.h"

#include "core/database/tables/store_settings_table.h"
#include "core/models/checkout_models.h"
#include "core/sales/unbooked_charges.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace glimmerpad::network {

namespace {

// Shortest round-trip decimal form ("50", "50.1").
std::string checkoutRuleDecimal(double value) {
    // to_chars writes no terminator, so the text is built from the buffer's start to the returned
    // end pointer. With no precision asked for, 103.5 reads "103.5" in a review note rather than
    // "103.500000".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Optional subtotals and discounts are stored as null unless above zero, so a reader of those
// columns must take null as nothing sold or nothing given. A negative figure is dropped to null as
// well.
db::Value<Money> checkoutRulePositive(Money value) {
    return value.isPositive() ? db::Value<Money>(value) : db::Value<Money>::null();
}

} // namespace

// Names are compared exactly. A tender listed here must carry a positive amount in
// checkoutRequestRefusal, and its presence makes paysWithStoredValue true, so a new balance tender
// has to be added here to fall under both rules. An online deposit is not among them;
// depositLegRefusal judges it.
bool isStoredValueTender(const std::string& method) {
    return method == "gift_card" || method == "egift_card" || method == "store_credit" || method == "package";
}

bool paysWithStoredValue(const CheckoutRequest& request) {
    return request.redeemPoints > 0 || std::any_of(request.legs.begin(), request.legs.end(), [](const CheckoutLeg& leg) {
               return isStoredValueTender(leg.method);
           });
}

// One entry is kept per e-gift leg, even without an id. The size therefore counts the e-gift legs,
// and a leg without an id stays visible to the checks below.
std::vector<std::optional<std::int64_t>> egiftDeductionsNamed(const CheckoutRequest& request) {
    std::vector<std::optional<std::int64_t>> ids;
    for (const auto& leg : request.legs)
        if (leg.method == "egift_card")
            ids.push_back(leg.egiftDeductionId);
    return ids;
}

// Each rule walks all the legs before the next rule starts, so the answer depends on the rule and
// not on the leg order: an unknown tender on the last leg wins over a bad unbooked charge on the
// first.
std::optional<CheckoutRefusal> checkoutRequestRefusal(const CheckoutRequest& request, bool preflight) {
    for (const auto& leg : request.legs) {
        const QString method = QString::fromStdString(leg.method);
        if (!models::isCheckoutTenderMethod(method) && !method.startsWith(QStringLiteral("custom:")))
            return CheckoutRefusal{400, "invalid_payment_method"};
    }
    // A charge id that was sent but is no integer leaves unbookedChargeSent true and the id none.
    // It is refused here instead of passing as an ordinary card leg.
    for (const auto& leg : request.legs)
        if (leg.unbookedChargeSent && (!leg.unbookedChargeId || leg.method != "credit_card"))
            return CheckoutRefusal{400, "invalid_unbooked_charge_leg"};

    const auto egiftIds = egiftDeductionsNamed(request);
    // Without an e-gift leg a real checkout skips this block, so two plain gift card legs may pay
    // one sale. A dry run enters it regardless, since it must find its one e-gift leg.
    if (!egiftIds.empty() || preflight) {
        const auto giftLegs = std::count_if(request.legs.begin(), request.legs.end(), [](const CheckoutLeg& leg) {
            return leg.method == "gift_card" || leg.method == "egift_card";
        });
        // One e-gift leg cannot be joined by a second e-gift or by a gift card. Its amount must be
        // whole cents as sent: 10.005 is refused here, because the deduction is later matched by
        // its exact cents.
        bool invalid = giftLegs > 1 || std::any_of(request.legs.begin(), request.legs.end(), [](const CheckoutLeg& leg) {
                           return leg.method == "egift_card" && !leg.amountInWholeCents;
                       });
        // The two modes want opposite things of the id. A dry run needs exactly one e-gift leg and
        // no deduction id yet; a settlement needs an id on each e-gift leg.
        if (preflight)
            invalid = invalid || egiftIds.size() != 1 || egiftIds.front().has_value();
        else
            invalid = invalid || std::any_of(egiftIds.begin(), egiftIds.end(), [](const auto& id) { return !id; });
        if (invalid)
            return CheckoutRefusal{409, "egift_deduction_invalid"};
    }

    // A leg below zero, or a draw of nothing on a balance, would book money to the customer; a gift
    // card leg is refused by its own rule when its card is drawn.
    for (const auto& leg : request.legs) {
        if (leg.method == "gift_card")
            continue;
        // Zero is allowed for tenders that draw on no balance: a cash leg of 0.00 passes, a store
        // credit leg of 0.00 is refused. The draws of store credit and value packages do not check
        // the sign themselves and rely on this line.
        if (leg.amount.isNegative() || (isStoredValueTender(leg.method) && !leg.amount.isPositive()))
            return CheckoutRefusal{409, "payment_amount_invalid"};
    }
    return std::nullopt;
}

// Deposit legs are compared as a list of cents, not as a sum, so that splitting the credit is
// caught.
std::optional<CheckoutRefusal> depositLegRefusal(const DepositCredit& credit, const std::vector<CheckoutLeg>& legs) {
    std::vector<std::int64_t> depositLegCents;
    for (const auto& leg : legs)
        if (leg.method == "online_deposit")
            depositLegCents.push_back(leg.amount.cents());
    switch (credit.kind) {
    case DepositCreditKind::credit:
        // With 2000 cents credited, one leg of 2000 passes, while two legs of 1000, one leg of
        // 1500 or no leg at all are refused. With a credit of 0 the condition turns round and a
        // single deposit leg is enough to refuse.
        if (credit.creditedCents > 0 ? depositLegCents.size() != 1 || depositLegCents.front() != credit.creditedCents
                                     : !depositLegCents.empty())
            return CheckoutRefusal{409, "deposit_credit_changed"};
        return std::nullopt;
    // A deposit that was not captured stops the checkout even when the request has no deposit leg.
    case DepositCreditKind::notCaptured:
        return CheckoutRefusal{409, "deposit_not_captured"};
    case DepositCreditKind::none:
        if (!depositLegCents.empty())
            return CheckoutRefusal{400, "unexpected_deposit_leg"};
        return std::nullopt;
    }
    return std::nullopt;
}

// Legs are rewritten in place and in order, so when the exception is thrown the legs before that
// point may already hold stored figures. The list should then be dropped, not used further.
void bookUnbookedChargesAsLegs(std::vector<CheckoutLeg>& legs,
                               const std::map<std::int64_t, db::UnbookedCardCharge>& chargesById) {
    if (chargesById.empty())
        return;
    for (auto& leg : legs) {
        // An id that is not in the map is handled like no id: the leg stays as the device sent it
        // and just has its order number compared with the charges.
        const auto applied = leg.unbookedChargeId ? chargesById.find(*leg.unbookedChargeId) : chargesById.end();
        if (applied == chargesById.end()) {
            if (!leg.card)
                continue;
            for (const auto& [id, charge] : chargesById)
                if (charge.merchantOrderNo == leg.card->merchantOrderNo)
                    throw sales::UnbookedChargeApplyException("unbooked_charge_not_applicable", id, "named_twice");
            continue;
        }
        const db::UnbookedCardCharge& c = applied->second;
        leg.amount = Money::fromCents(c.billCents.value_or(0));
        // The flag described the amount the device sent. The amount now comes from stored integer
        // cents, so it is whole by construction.
        leg.amountInWholeCents = true;
        // The card starts empty, so nothing the device sent about the terminal survives. tipAmount
        // stays none, which makes planTenders fall back to the tip of a single paid leg.
        CheckoutCardResult card;
        card.merchantOrderNo = c.merchantOrderNo;
        card.chargedAmount = Money::fromCents(c.chargedCents.value_or(0));
        card.transType = "sale";
        card.transNo = c.transNo;
        card.merchantNo = c.merchantNo;
        card.transStatus = c.transStatus;
        card.authCode = c.authCode;
        card.refNo = c.refNo;
        card.cardLast4 = c.cardLast4;
        card.cardBrand = c.cardBrand;
        card.payScenario = c.payScenario;
        card.responseCode = c.responseCode;
        card.transport = c.transport;
        card.terminalIp = c.terminalIp;
        leg.card = std::move(card);
    }
}

TenderPlan planTenders(const CheckoutRequest& request, const pricing::CheckoutQuote& quote,
                       const DepositCredit& credit, const pricing::AdjustmentChoice& choice) {
    // The amounts handed to the pricing keep one entry per leg in request order, deposit legs
    // included, because the second loop reads the priced legs by the same index. Leaving a leg out
    // would give the later ones a neighbour's adjustment.
    TenderPlan plan;
    std::vector<const CheckoutLeg*> paidLegs;
    std::vector<pricing::TenderLegAmount> amounts;
    for (const auto& leg : request.legs) {
        plan.totalPaid += leg.amount;
        // Deposits and legs of zero do not count as paid legs, so a deposit beside one card leg
        // still leaves that card to carry the tip.
        if (leg.method != "online_deposit" && leg.amount.isPositive())
            paidLegs.push_back(&leg);
        amounts.push_back({leg.amount, leg.method});
    }
    plan.adjusted =
        pricing::adjustTenders(amounts, choice.mode, quote.adjustableBase, choice.rate, quote.tipAmount, quote.total);
    // One paid leg carries the whole tip, up to its amount.
    std::optional<Money> singleLegTip;
    // With a tip of 20.00 and a single paid leg of 15.00, the leg carries 15.00. With no paid leg
    // or with two or more, the tip stays unset here and just the terminal's own tip figure can
    // fill a card row.
    if (paidLegs.size() == 1)
        singleLegTip = min(quote.tipAmount, paidLegs.front()->amount);

    for (std::size_t i = 0; i < request.legs.size(); ++i) {
        const CheckoutLeg& leg = request.legs[i];
        PlannedTender out;
        out.method = leg.method;
        // A deposit leg books the credit of the booking, not the amount sent, while totalPaid
        // above keeps the sent amount.
        out.amount = leg.method == "online_deposit" ? Money::fromCents(credit.creditedCents) : leg.amount;
        out.adjustment = plan.adjusted.legs.at(i).adjustment;
        if (leg.card && leg.card->chargedAmount) {
            const Money charged = *leg.card->chargedAmount;
            const Money charge = plan.adjusted.legs.at(i).charge;
            if (charged != charge) {
                // The bill amount stays and the adjustment takes up the difference. A leg of
                // 100.00 with an adjustment of 3.00 and a computed charge of 103.00, charged
                // 105.00 by the terminal, gets an adjustment of 5.00, and 2.00 is added to
                // terminalCorrections.
                const Money corrected = charged - out.amount;
                const std::string note =
                    "terminal charged " + checkoutRuleDecimal(charged.dollars()) + " but server computed " +
                    checkoutRuleDecimal(charge.dollars()) + " for this credit_card leg (bill-space amount=" +
                    checkoutRuleDecimal(out.amount.dollars()) + ") — adjustment corrected from " +
                    checkoutRuleDecimal(out.adjustment.dollars()) + " to " + checkoutRuleDecimal(corrected.dollars()) +
                    " to record the real charge; needs manual review.";
                out.mismatchNote = note;
                plan.mismatchNotes.push_back(note);
                plan.terminalCorrections += corrected - out.adjustment;
                out.adjustment = corrected;
            }
        }
        if (leg.card) {
            // This follows the correction, so with a terminal charge present the sum equals what
            // the terminal took. Without one it is the server's own figure.
            out.cardAmount = out.amount + out.adjustment;
            out.cardTip = leg.card->tipAmount ? leg.card->tipAmount : singleLegTip;
        }
        plan.legs.push_back(std::move(out));
    }
    return plan;
}

// The four pointers of the input are dereferenced at once and must all be set. Points are not
// filled in here: bookCheckoutPoints writes those columns itself.
db::TicketsCompanion completedTicketValues(const TicketCompletionInput& in) {
    const db::Ticket& ticket = *in.ticket;
    const CheckoutRequest& request = *in.request;
    const pricing::CheckoutQuote& quote = *in.quote;
    const db::StoreSetting& settings = *in.settings;
    const TenderPlan& tenders = *in.tenders;

    // Notes already on the ticket are kept and the new ones follow on their own lines, so a later
    // settlement does not wipe an earlier mismatch.
    std::optional<std::string> note = ticket.paymentMismatchNote;
    if (!tenders.mismatchNotes.empty()) {
        std::string joined = note && !note->empty() ? *note : std::string();
        for (const auto& n : tenders.mismatchNotes)
            joined += (joined.empty() ? "" : "\n") + n;
        note = joined;
    }

    db::TicketsCompanion row;
    row.status = std::string("completed");
    row.updatedAt = in.now;
    row.subtotal = quote.discountedServicesSubtotal;
    row.tax = quote.tax;
    row.packageTax = in.taxablePackageLines ? db::Value<Money>(quote.packageTax) : db::Value<Money>::null();
    // Adjustments add to what the ticket already holds. Terminal corrections go into the surcharge
    // in either pricing mode, so a correction under a cash discount leaves the discount figure as
    // priced.
    row.surcharge = ticket.surcharge + tenders.adjusted.surcharge + tenders.terminalCorrections;
    row.cashDiscount = ticket.cashDiscount + tenders.adjusted.cashDiscount;
    row.taxRatePercent = settings.taxRate * 100;
    row.serviceTaxRatePercent = settings.serviceTaxRate * 100;
    row.productTaxRatePercent = settings.productTaxRate * 100;
    // The rate is a fraction stored as a percentage, 0.03 as 3. The sale has one mode, so at most
    // one of the two rate columns takes the new rate and the other keeps the ticket's value.
    row.surchargeRatePercent = in.choice.mode == pricing::PricingAdjustmentMode::surcharge
                                   ? db::Value<double>(in.choice.rate * 100)
                                   : db::Value<double>(ticket.surchargeRatePercent);
    row.cashDiscountRatePercent = in.choice.mode == pricing::PricingAdjustmentMode::cashDiscount
                                      ? db::Value<double>(in.choice.rate * 100)
                                      : db::Value<double>(ticket.cashDiscountRatePercent);
    row.paymentMismatchNote = db::Value<std::string>(note);
    row.tip = quote.tipAmount;
    row.total = quote.total;
    row.productsSubtotal = checkoutRulePositive(quote.discountedProductsSubtotal);
    row.giftCardSubtotal = checkoutRulePositive(in.giftCardSaleTotal);
    row.packageSubtotal = checkoutRulePositive(in.packageSaleTotal);
    row.discountAmount = checkoutRulePositive(request.manualDiscount);
    row.discountSource = request.discountSource.empty() ? db::Value<std::string>::null()
                                                        : db::Value<std::string>(request.discountSource);
    row.checkoutStaffId = db::Value<std::int64_t>(request.checkoutStaffId);
    row.taxExempt = request.taxExempt ? db::Value<bool>(true) : db::Value<bool>::null();
    return row;
}

// Both limits may be met exactly: redeeming 100 of 100 points passes, and so does a value equal to
// the total.
std::optional<CheckoutRefusal> checkoutPointsRefusal(std::int64_t balance, std::int64_t redeemed, Money value,
                                                     Money total) {
    if (balance < redeemed || value > total)
        return CheckoutRefusal{409, "insufficient_points"};
    return std::nullopt;
}

CheckoutPoints checkoutPoints(Money spendBase, double earnPointsPerDollar, std::int64_t redeemed,
                              double redeemPointsPerDollar) {
    // The earned points are rounded half away from zero: a base of 12.50 at one point per dollar
    // gives 13, and 12.40 gives 12. A base or a rate that is not above zero earns none, so a
    // refund-like base takes no points away.
    CheckoutPoints out;
    out.redeemed = redeemed;
    out.value = pricing::pointsValue(redeemed, redeemPointsPerDollar);
    // Points are whole: the rate (points per dollar) applies to the dollar figure of the cents.
    out.earned = spendBase.isPositive() && earnPointsPerDollar > 0 ? std::llround(spendBase.dollars() * earnPointsPerDollar) : 0;
    return out;
}

} // namespace glimmerpad::network
