/*
 * Turns the price of a package into the money that goes back for it. The sale line gives tax and
 * commission, and with them the paid total that limits a reversal. An amount in bill terms is then
 * spread into legs over the ticket's tenders, each with its own price adjustment, and these legs
 * feed the payout offer, the card check and the recorded rows. Callers should therefore build the
 * legs once and pass the same ones to each step. Only recordPackageMoneyBack is meant to write;
 * the other functions read and calculate.
 */
#include "core/packages/package_reversal_money.h"

#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/pricing/commission_calc.h"
#include "core/pricing/tender_adjustment.h"
#include "core/reversals/money_back_rows.h"
#include "core/reversals/refund_tender_capacities.h"
#include "core/reversals/reversal_plan.h"

#include <map>

namespace glimmerpad::network {

std::optional<db::TicketPackage> packageSaleLine(db::AppDatabase& db, const db::CustomerPackage& card) {
    // A stored line id is final: if its row is gone the result is none, with no search by ticket.
    if (card.ticketPackageId)
        return db.ticketPackages().selectOne(db::Where("id = ?", {*card.ticketPackageId}));
    if (!card.ticketId)
        return std::nullopt;
    // The order makes the choice stable when one ticket sold the same package twice: the lowest id
    // wins.
    return db.ticketPackages().selectOne(db::Where("ticket_id = ? AND package_id = ?", {*card.ticketId, card.packageId}),
                                         "ORDER BY id");
}

Money packageSaleCommission(const std::optional<db::TicketPackage>& line) {
    if (!line)
        return Money::zero();
    // A stored commission wins even when it is zero; only a missing one is worked out from the
    // line's terms.
    if (line->saleCommissionAmount)
        return *line->saleCommissionAmount;
    return pricing::earnedPackageSaleCommission(line->saleCommissionType.value_or("percent"),
                                                line->saleCommissionFlat.value_or(Money::zero()), line->price,
                                                line->saleCommissionRate.value_or(0.0));
}

PackageSaleFacts packageSaleFacts(db::AppDatabase& db, const db::CustomerPackage& card) {
    PackageSaleFacts f;
    f.line = packageSaleLine(db, card);
    f.tax = f.line ? f.line->tax.value_or(Money::zero()) : Money::zero();
    f.commission = packageSaleCommission(f.line);
    if (card.sellerStaffId)
        f.seller = db.staff().selectOne(db::Where("id = ?", {*card.sellerStaffId}));
    f.sellerActive = f.seller && f.seller->isActive;
    f.paidTotal = card.paidAmount + f.tax;
    return f;
}

std::vector<GrossUpLeg> packageReversalLegs(db::AppDatabase& db, std::int64_t ticketId, Money amount) {
    const auto storedValue = storedValueCapacitiesFor(db, ticketId);
    const auto cashLike = reversalCashLikeCapacitiesFor(db, ticketId);
    const std::string residual = residualRefundMethodFor(db, ticketId);
    const bool deposit = ticketTookOnlineDeposit(db, ticketId);
    std::vector<GrossUpLeg> legs = grossUpBillSpaceReversal(cashLike, deposit, residual, storedValue, amount);

    std::map<std::string, bool> known;
    // Collects the tenders the sale is known to have, keyed by method and card, so two cards of
    // the same method stay apart.
    for (const auto* list : {&storedValue, &cashLike})
        for (const TenderCapacity& c : *list)
            known[c.key()] = true;
    const db::StoreSetting settings = db::readStoreSettings(db);
    const pricing::AdjustmentChoice choice =
        pricing::storeAdjustmentChoice(settings.pricingAdjustmentMode, settings.surchargeRate, settings.cashDiscountRate);
    for (GrossUpLeg& leg : legs) {
        // The residual leg of a deposit ticket is tested first, so it goes back without adjustment
        // even when no capacity names its method. Legs that match a known tender pass both tests
        // and keep the adjustment they were given by the gross-up.
        if (leg.residual && deposit) {
            leg.adjustment = Money::zero();
        } else if (!known.count(TenderCapacity{leg.method, leg.cardId}.key())) {
            // Money no tender of the sale took goes back at the store's present price of its method.
            const auto adjusted = pricing::adjustTenders({{leg.billSpaceAmount, leg.method}}, choice.mode,
                                                         leg.billSpaceAmount, choice.rate, Money::zero(),
                                                         leg.billSpaceAmount);
            leg.adjustment = adjusted.legs.empty() ? Money::zero() : adjusted.legs.front().adjustment;
        }
    }
    if (!deposit)
        return legs;
    std::size_t cashLegs = 0;
    for (const GrossUpLeg& leg : legs)
        cashLegs += leg.method == "cash";
    // With one cash leg or none there is nothing to merge, and the legs keep their order.
    if (cashLegs <= 1)
        return legs;
    GrossUpLeg merged;
    // Only the method and the two sums are carried over. Cash legs of 20.00 with no adjustment and
    // 5.00 with -0.10 become one of 25.00 with -0.10, so the real total stays 24.90.
    merged.method = "cash";
    std::vector<GrossUpLeg> rest;
    for (const GrossUpLeg& leg : legs) {
        if (leg.method == "cash") {
            merged.adjustment += leg.adjustment;
            merged.billSpaceAmount += leg.billSpaceAmount;
        } else {
            rest.push_back(leg);
        }
    }
    rest.insert(rest.begin(), merged);
    return rest;
}

Money legsRealTotal(const std::vector<GrossUpLeg>& legs) {
    Money total;
    for (const GrossUpLeg& leg : legs)
        total += leg.billSpaceAmount + leg.adjustment;
    return total;
}

Money legsRealTotalOf(const std::vector<GrossUpLeg>& legs, const std::string& method) {
    Money total;
    for (const GrossUpLeg& leg : legs)
        if (leg.method == method)
            total += leg.billSpaceAmount + leg.adjustment;
    return total;
}

PackagePayoutOffer packagePayoutOffer(db::AppDatabase& db, const db::CustomerPackage& card,
                                      const std::vector<GrossUpLeg>* legs, Money amount, Money paidTotal) {
    PackagePayoutOffer offer;
    if (card.ticketId && legs && ticketTookOnlineDeposit(db, *card.ticketId)) {
        offer.depositPaid = true;
        offer.moneyTotal = legsRealTotalOf(*legs, "cash");
        // One cent over the paid total is allowed for rounding: with 100.00 paid, 100.01 is within
        // the cap and 100.02 is not.
        offer.withinCap = !(amount - paidTotal > Money::fromCents(1));
    }
    return offer;
}

PackagePayout resolvePackagePayout(db::AppDatabase& db, const db::CustomerPackage& card, const nlohmann::json& body,
                                   bool cardResultSent, const std::vector<GrossUpLeg>* legs, Money amount,
                                   Money paidTotal) {
    PackagePayout out;
    // Checked before the body's payout is looked at, so a pending proof refuses the reversal
    // whatever payout was chosen.
    if (card.ticketId && depositRefundProofPending(db, *card.ticketId)) {
        out.refusal = "deposit_reversal_pending";
        return out;
    }
    const PackagePayoutOffer offer = packagePayoutOffer(db, card, legs, amount, paidTotal);
    // Another way of paying out is open only to a deposit ticket within the cap, and the sum it
    // covers is the cash part of the legs, not the whole refund.
    const ResolvedRefundPayout resolved =
        resolveRefundPayout(db, body, cardResultSent, offer.depositPaid && offer.withinCap, offer.moneyTotal);
    out.depositPaid = offer.depositPaid;
    out.payout = resolved.payout;
    out.refusal = resolved.refusal;
    return out;
}

bool packageCardReversalMismatch(const std::vector<GrossUpLeg>* legs, const std::optional<TerminalReversal>& reversal) {
    if (!legs || !reversal)
        return false;
    const Money card = legsRealTotalOf(*legs, "credit_card");
    if (!card.isPositive())
        return false;
    // With 51.50 on the card legs a report of 51.49 matches and one of 51.47 does not.
    return !reversal->amount || !withinOneCent(*reversal->amount, card);
}

bool recordPackageMoneyBack(db::AppDatabase& db, const PackageMoneyBack& in) {
    if (!in.card->ticketId)
        return false;
    // The rows take over the pointers from the input, so what they point to must outlive this
    // call.
    MoneyBackRows rows;
    rows.ticketId = *in.card->ticketId;
    rows.kind = "package";
    rows.actorStaffId = in.actorStaffId;
    rows.customerId = in.card->customerId;
    rows.cardReversal = in.cardReversal;
    rows.legs = in.legs;
    rows.depositPaid = in.depositPaid;
    rows.payout = in.payout;
    rows.time = in.time;
    rows.sessionId = in.sessionId;
    rows.deviceId = in.deviceId;
    return recordMoneyBackRows(db, rows);
}

nlohmann::ordered_json packageReversalAuditFields(const nlohmann::json& body,
                                                  const std::optional<TerminalReversal>& reversal) {
    const auto bookOnly = body.find("bookOnly");
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    // Only a JSON true counts; the text "true" or the number 1 gives false. The type test must
    // come before the read, which throws on other types.
    out["bookOnly"] = bookOnly != body.end() && bookOnly->is_boolean() && bookOnly->get<bool>();
    out["reversalMerchantOrderNo"] = reversal && reversal->merchantOrderNo
                                         ? nlohmann::ordered_json(*reversal->merchantOrderNo)
                                         : nlohmann::ordered_json(nullptr);
    return out;
}

} // namespace glimmerpad::network
