// A package's refund and void with the money going back through the sale ticket's tenders, and the
// two previews the device asks before it moves card money.

#include "core/database/app_database.h"
#include "core/database/tables/cash_movements_table.h"
#include "core/network/http/json_body.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/request_values.h"
#include "core/packages/package_reversal_money.h"
#include "core/packages/package_routes_support.h"
#include "core/packages/service_package_handler.h"
#include "core/pricing/package_clawback.h"
#include "core/reversals/refund_payout.h"
#include "core/reversals/reversal_plan.h"
#include "core/sales/package_rules.h"

#include <QString>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {


bool exceedsPaid(Money amount, Money paidTotal) { return pricing::packageRefundExceedsPaid(amount, paidTotal); }

// The real money a bill-terms amount comes to: its legs over the sale ticket, or itself without one.
Money refundRealFor(db::AppDatabase& db, const db::CustomerPackage& card, Money amount) {
    // With a ticket the price adjustments of the legs count too: a 40.00 card leg with a 1.20
    // adjustment and a 10.00 cash leg with none make 51.20 of a 50.00 amount.
    if (!card.ticketId)
        return amount;
    return legsRealTotal(packageReversalLegs(db, *card.ticketId, amount));
}

// What every row a refund or void writes carries: who, when, in which session, from which device.
struct ReversalStamp {
    // The routes fill this by position as actor, time, session, device, so a change in the member
    // order must be made in both refund and voidCard.
    std::int64_t actor = 0;
    db::DateTime at;
    std::int64_t sessionId = 0;
    std::string device;
};

// The ledger row of a refund or void: the money that went back and the commission clawed back.
db::CustomerPackageTransactionsCompanion reversalLedgerEntry(std::int64_t packageId, const char* type, Money recorded,
                                                             Money clawback, const std::optional<std::string>& reason,
                                                             const ReversalStamp& stamp) {
    // The session and value deltas are not set here; refund adds them for the balances it clears.
    auto entry = db::CustomerPackageTransactionsCompanion::insert(packageId, type, stamp.at);
    entry.refundAmount = recorded;
    entry.clawbackAmount = clawback;
    entry.note = reason;
    entry.staffId = stamp.actor;
    entry.sessionId = stamp.sessionId;
    entry.deviceId = stamp.device;
    return entry;
}

// The money going back over the sale ticket's tenders, with the audit of a card payout where the ticket
// took an online deposit. False when nothing was written (no sale ticket, or legs of nothing).
bool givePackageMoneyBack(db::AppDatabase& db, const db::CustomerPackage& card,
                          const std::optional<TerminalReversal>& cardReversal,
                          const std::optional<std::vector<GrossUpLeg>>& legs, const PackagePayout& payout,
                          const char* payoutAuditReason, const ReversalStamp& stamp) {
    // PackageMoneyBack holds bare pointers, so this empty list must live until
    // recordPackageMoneyBack returns. It stands in for the legs of a package without a sale
    // ticket.
    const std::vector<GrossUpLeg> none;
    PackageMoneyBack back;
    back.actorStaffId = stamp.actor;
    back.card = &card;
    back.cardReversal = &cardReversal;
    back.legs = legs ? &*legs : &none;
    back.depositPaid = payout.depositPaid;
    back.time = stamp.at;
    back.payout = &payout.payout;
    back.sessionId = stamp.sessionId;
    back.deviceId = stamp.device;
    const bool wrote = recordPackageMoneyBack(db, back);
    // The payout audit follows the rows: without a deposit, or when nothing was written, there is
    // no payout to account for.
    if (payout.depositPaid && wrote)
        auditCardPayout(db, payout.payout, stamp.actor, card.id, "servicePackage", stamp.at, payoutAuditReason,
                        card.ticketId);
    return wrote;
}

// The audit row of a refund or void, the sale ticket's card reversal hold let go once it commits, and
// the reply.
HttpResponse finishPackageReversal(db::AppDatabase& db, const HttpRequest& request, const db::CustomerPackage& card,
                                   const char* action, ordered_json before, ordered_json after,
                                   const std::optional<std::string>& reason, const ReversalStamp& stamp) {
    writePackageAudit(db, PackageAudit{.action = action,
                                       .packageId = card.id,
                                       .actor = stamp.actor,
                                       .before = std::move(before),
                                       .after = std::move(after),
                                       .reason = reason,
                                       .at = stamp.at,
                                       .deviceId = stamp.device});
    if (card.ticketId)
        CardReversalHolds::releaseOnCommit(db, cardReversalHoldKeyOf(request), *card.ticketId);
    return HttpResponse::json(200, ordered_json{{"ok", true}});
}

} // namespace

// Works out a suggested refund and prices it the way refund will: the suggestion is made on the
// price before tax, the tax share is added, and the sum is spread over the ticket's tenders to
// show the real money. An amount in the query is optional and only adds the last three members of
// the reply.
HttpResponse ServicePackageHandler::refundPreview(HttpRequest& request) {
    std::optional<Money> asked;
    if (const auto text = queryValue(request, "refundAmount")) {
        bool ok = false;
        const double dollars = QString::fromStdString(*text).toDouble(&ok);
        if (!ok || !pricing::isValidPackageRefundAmount(dollars))
            return HttpResponse::error(400, "validation");
        asked = Money::fromDollars(dollars);
        if (!asked)
            return HttpResponse::error(400, "validation");
    }
    const db::CustomerPackage card = activeCard(request);
    const std::int64_t net = netRedemptions(card.id);

    // The facts carry the paid amount without tax, so the suggestion is without tax as well.
    // Passing the paid total here would count the tax twice once the tax share is added below.
    PackageRefundFacts facts;
    facts.type = card.type;
    facts.paid = card.paidAmount;
    facts.netRedemptions = net;
    facts.totalSessions = card.totalSessions;
    facts.remainingSessions = card.remainingSessions;
    facts.faceValue = card.faceValue;
    facts.remainingValue = card.remainingValue;
    facts.redemptionBase = card.redemptionBase;
    facts.purchasedAt = card.purchasedAt;
    facts.expiresAt = card.expiresAt;
    const PackageRefundSuggestion suggestion = suggestPackageRefund(facts, now());
    const PackageSaleFacts sale = packageSaleFacts(db_, card);

    // The tax share goes with the refund in the proportion of the price refunded.
    const Money taxShare =
        card.paidAmount.cents() < 1 ? Money::zero() : sale.tax.mulDiv(suggestion.amount.cents(), card.paidAmount.cents());
    // For a package of 100.00 with 8.00 tax and a suggestion of 25.00, the tax share is 8.00 * 25
    // / 100 = 2.00 and the suggested refund 27.00. A package paid with less than one cent takes no
    // tax share, which also keeps the division from a zero divisor.
    const Money suggested = suggestion.amount + taxShare;

    ordered_json out = ordered_json::object();
    out["suggestedRefund"] = suggested.dollars();
    out["suggestedRefundReal"] = refundRealFor(db_, card, suggested).dollars();
    out["paidAmount"] = sale.paidTotal.dollars();
    // Measured against the total with tax: in the case of 108.00 paid and 27.00 suggested, 81.00
    // is kept.
    out["deduction"] = (sale.paidTotal - suggested).dollars();
    out["saleTax"] = sale.tax.dollars();
    out["taxRefund"] = taxShare.dollars();
    out["refundBasis"] = std::string(packageRefundBasisName(suggestion.basis));
    // The paid total and the refund are both given with tax, so the clawback compares like with
    // like.
    out["suggestedClawback"] =
        pricing::packageClawbackFor(sale.sellerActive, sale.commission, sale.paidTotal, suggested).dollars();
    out["sellerStaffId"] = packageJsonOf(card.sellerStaffId);
    out["sellerName"] = sale.seller ? ordered_json(sale.seller->name) : ordered_json(nullptr);
    out["sellerActive"] = sale.sellerActive;
    out["saleCommission"] = sale.commission.dollars();
    // These answer for the amount the device typed in, beside the suggestion. The maximum is the
    // same paid total that refund holds the bill-terms amount to.
    if (asked) {
        out["clawbackFor"] =
            pricing::packageClawbackFor(sale.sellerActive, sale.commission, sale.paidTotal, *asked).dollars();
        out["refundRealFor"] = refundRealFor(db_, card, *asked).dollars();
        out["maxRefund"] = sale.paidTotal.dollars();
    }
    return HttpResponse::json(200, out);
}

// Takes a package back for an amount the device names. The permission and the body are checked
// first; then one transaction reads the package, checks the amounts, payout and card reversal
// against it, closes it under a version check, and writes the ledger row, the money rows and the
// audit row. The checks on the amounts stand before the first change to the package, and that
// order should be kept.
HttpResponse ServicePackageHandler::refund(HttpRequest& request) {
    const std::int64_t actor = requirePermission(request, Permission::adjustPackage, tokens_);
    const auto id = pathIdIfValid(request);
    if (!id)
        return HttpResponse::error(400, "validation");
    const JsonBody body = JsonBody::parseObject(request.body);
    const Money refundAmount = body.money("refundAmount", "amount_required");
    const Money requestedClawback = body.money("clawbackAmount", "amount_required");
    const std::optional<Money> billSpace = body.optionalMoney("billSpaceRefundAmount", "amount_required");
    // A clawback of zero is accepted, while a refund of zero is not. The bill-terms amount may be
    // left out, but must be above zero when sent.
    if (!refundAmount.isPositive() || requestedClawback.isNegative() || (billSpace && !billSpace->isPositive()) ||
        !pricing::isValidPackageRefundAmount(refundAmount.dollars()))
        return HttpResponse::error(400, "amount_required");
    // The two amounts differ when tenders carry price adjustments. A 50.00 package paid by card
    // with a 1.50 adjustment may go back as 51.50 of real money and 50.00 in bill terms; the limit
    // and the legs use the 50.00, since the paid total knows nothing of the adjustment. Without a
    // bill-terms amount the refund amount serves for both.
    const Money billAmount = billSpace.value_or(refundAmount);
    const auto reason = trimmedReason(body);
    const std::optional<TerminalReversal> cardReversal = readTerminalReversal(body, "cardReversal");
    // Read once, so the package, ledger, money and audit rows of this refund share the same time.
    const db::DateTime at = now();
    const std::string device = requestDevice(request, "primary");

    return db_.transaction([&]() -> HttpResponse {
        // The package is read inside the transaction, because the version and balances found here
        // drive the update and the ledger deltas below.
        const auto card = db_.customerPackages().selectOne(db::Where("id = ?", {*id}));
        if (!card)
            return HttpResponse::error(404, "not_found");
        if (card->status != "active")
            throw RefundConflictException("card_not_active");
        const PackageSaleFacts sale = packageSaleFacts(db_, *card);
        if (exceedsPaid(billAmount, sale.paidTotal))
            throw RefundConflictException("refund_exceeds_paid");
        // The clawback never goes above the commission the sale earned: 12.00 requested on a
        // commission of 10.00 takes 10.00, and the audit row then keeps the 12.00 as well.
        const Money clawback = min(requestedClawback, sale.commission);

        // No value means the package has no sale ticket, which is not the same as a ticket whose
        // legs come to nothing. The helpers below take a null pointer for the first case.
        std::optional<std::vector<GrossUpLeg>> legs;
        if (card->ticketId)
            legs = packageReversalLegs(db_, *card->ticketId, billAmount);
        // Where no leg carries the money, the amount sent is what the till pays out: it is held to
        // what was paid like the bill-terms amount.
        const bool legsCarry = legs && legsRealTotal(*legs).isPositive();
        if (!legsCarry && exceedsPaid(refundAmount, sale.paidTotal))
            throw RefundConflictException("refund_exceeds_paid");

        // The payout is settled on the same legs and bill-terms amount that are recorded later, so
        // what is offered and what is written cannot drift apart.
        const PackagePayout payout = resolvePackagePayout(db_, *card, body.json(), cardReversal.has_value(),
                                                          legs ? &*legs : nullptr, billAmount, sale.paidTotal);
        if (payout.refusal)
            throw RefundConflictException(*payout.refusal);
        if (packageCardReversalMismatch(legs ? &*legs : nullptr, cardReversal))
            throw RefundConflictException("card_reversal_amount_mismatch");
        // A result counts as reported whether it came as a card reversal or inside the payout, so
        // both are joined before the hold is checked.
        checkHold(request, *card, cardReversal.has_value() || payout.payout.carriesTerminalResult(), actor);
        // The ledger keeps the money that really moves: the legs with their adjustments where they
        // carry any, else the amount sent, which is also what the cash movement below pays out.
        const Money recorded = legsCarry ? legsRealTotal(*legs) : refundAmount;

        db::CustomerPackagesCompanion change;
        change.status = std::string("refunded");
        // Only a balance the package has is cleared. One without a session count keeps none
        // instead of gaining a zero.
        if (card->remainingSessions)
            change.remainingSessions = std::int64_t{0};
        if (card->remainingValue)
            change.remainingValue = Money::zero();
        change.updatedAt = at;
        change.version = card->version + 1;
        change.syncedToCloud = false;
        change.deviceId = device;
        // The version in the condition guards against a change since the read. If the row was read
        // at version 4, this writes 5; another writer still holding 4 then matches no row and gets
        // the conflict instead of refunding a second time.
        if (db_.customerPackages().update(change, db::Where("id = ? AND version = ?", {*id, card->version})) == 0)
            throw RefundConflictException("card_conflict");
        const ReversalStamp stamp{actor, at, sessions_(db_, at.toLocalTime()), device};

        auto entry = reversalLedgerEntry(*id, "refund", recorded, clawback, reason, stamp);
        // The deltas come from the row as read, before the update cleared it: 3 sessions left give
        // a delta of -3 and 0 after. Reading the package again here would lose them.
        if (card->remainingSessions) {
            entry.sessionsDelta = -*card->remainingSessions;
            entry.sessionsAfter = std::int64_t{0};
        }
        if (card->remainingValue) {
            entry.valueDelta = -*card->remainingValue;
            entry.valueAfter = Money::zero();
        }
        db_.customerPackageTransactions().insert(entry);

        // When no money rows were written on a ticket, the refund still leaves the till, so it is
        // entered as a cash pay-out of the amount sent. Doing this as well as the ticket rows
        // would count the money twice.
        if (!givePackageMoneyBack(db_, *card, cardReversal, legs, payout, "package_refund", stamp)) {
            auto movement = db::CashMovementsCompanion::insert(stamp.sessionId, "pay_out", refundAmount, at);
            movement.reason = std::string("package_refund");
            movement.staffId = actor;
            movement.deviceId = device;
            db_.cashMovements().insert(movement);
        }

        // The package read at the start still shows the old status and balances, which makes it
        // the before side of the audit.
        ordered_json before{{"status", card->status},
                            {"remainingSessions", packageJsonOf(card->remainingSessions)},
                            {"remainingValue", packageJsonOf(card->remainingValue)}};
        ordered_json after{{"status", "refunded"}, {"refundAmount", refundAmount.dollars()}, {"clawbackAmount", clawback.dollars()}};
        if (clawback != requestedClawback)
            after["requestedClawbackAmount"] = requestedClawback.dollars();
        after.update(packageReversalAuditFields(body.json(), cardReversal));
        return finishPackageReversal(db_, request, *card, "package_refunded", std::move(before), std::move(after),
                                     reason, stamp);
    });
}

// Undoes an unused package as a whole. It follows the order of refund, but takes no amounts from
// the body: the money is the full paid total with tax, and the clawback is the full sale
// commission.
HttpResponse ServicePackageHandler::voidCard(HttpRequest& request) {
    const std::int64_t actor = requirePermission(request, Permission::adjustPackage, tokens_);
    const auto id = pathIdIfValid(request);
    if (!id)
        return HttpResponse::error(400, "validation");
    const JsonBody body = JsonBody::parseObject(request.body);
    const auto reason = trimmedReason(body);
    const std::optional<TerminalReversal> cardReversal = readTerminalReversal(body, "cardReversal");
    const db::DateTime at = now();
    const std::string device = requestDevice(request, "primary");

    return db_.transaction([&]() -> HttpResponse {
        const auto card = db_.customerPackages().selectOne(db::Where("id = ?", {*id}));
        if (!card)
            return HttpResponse::error(404, "not_found");
        if (card->status != "active")
            throw RefundConflictException("card_not_active");
        // One net redemption is enough to rule out a void, since the full price goes back; refund
        // has no such check and works with a named amount.
        if (netRedemptions(card->id) >= 1)
            throw RefundConflictException("card_already_redeemed");
        const PackageSaleFacts sale = packageSaleFacts(db_, *card);
        const Money amount = sale.paidTotal;
        std::optional<std::vector<GrossUpLeg>> legs;
        if (card->ticketId)
            legs = packageReversalLegs(db_, *card->ticketId, amount);
        // Without a sale ticket the paid total is recorded as it is. With one, the legs decide:
        // 100.00 on a card leg with a 3.00 adjustment is recorded as 103.00.
        const Money recorded = legs ? legsRealTotal(*legs) : amount;

        const PackagePayout payout = resolvePackagePayout(db_, *card, body.json(), cardReversal.has_value(),
                                                          legs ? &*legs : nullptr, amount, sale.paidTotal);
        if (payout.refusal)
            throw RefundConflictException(*payout.refusal);
        if (packageCardReversalMismatch(legs ? &*legs : nullptr, cardReversal))
            throw RefundConflictException("card_reversal_amount_mismatch");
        checkHold(request, *card, cardReversal.has_value() || payout.payout.carriesTerminalResult(), actor);

        db::CustomerPackagesCompanion change;
        change.status = std::string("void");
        change.updatedAt = at;
        change.version = card->version + 1;
        change.syncedToCloud = false;
        change.deviceId = device;
        // Works as in refund: a package changed since it was read matches no row, and the void
        // stops before its ledger and money rows.
        if (db_.customerPackages().update(change, db::Where("id = ? AND version = ?", {*id, card->version})) == 0)
            throw RefundConflictException("card_conflict");
        const ReversalStamp stamp{actor, at, sessions_(db_, at.toLocalTime()), device};
        db_.customerPackageTransactions().insert(
            reversalLedgerEntry(*id, "void", recorded, sale.commission, reason, stamp));
        givePackageMoneyBack(db_, *card, cardReversal, legs, payout, "package_void", stamp);

        ordered_json after{{"status", "void"}};
        after.update(packageReversalAuditFields(body.json(), cardReversal));
        return finishPackageReversal(db_, request, *card, "package_voided", ordered_json{{"status", card->status}},
                                     std::move(after), reason, stamp);
    });
}

// Tells the device what a void or refund would move, using the same leg, payout and limit helpers
// as the real routes. Keep them shared, or the device may reverse a card amount that the route
// then refuses as a mismatch.
HttpResponse ServicePackageHandler::reversalPreview(HttpRequest& request) {
    const db::CustomerPackage card = activeCard(request);
    checkHold(request, card, false, std::nullopt);
    const JsonBody body = JsonBody::parseObject(request.body);
    const auto kind = body.optionalText("kind", "bad_kind");
    const PackageSaleFacts sale = packageSaleFacts(db_, card);
    Money amount;
    // An absent kind equals neither text and ends as bad_kind.
    if (kind == std::optional<std::string>("void")) {
        if (netRedemptions(card.id) > 0)
            return packageRefusal(409, "card_already_redeemed");
        amount = sale.paidTotal;
    } else if (kind == std::optional<std::string>("refund")) {
        // A refund without an amount is previewed as zero, not refused.
        amount = body.optionalMoney("amount").value_or(Money::zero());
        if (amount.isNegative())
            body.refuse("amount");
        if (exceedsPaid(amount, sale.paidTotal))
            return packageRefusal(409, "refund_exceeds_paid");
    } else {
        return HttpResponse::error(400, "bad_kind");
    }
    // With no sale ticket there are no tenders to spread over, so the amount is its own real money
    // and the reply leaves out the custom totals and payout.
    if (!card.ticketId)
        return HttpResponse::json(200, ordered_json{{"realAmount", amount.dollars()},
                                                    {"creditCardAmount", 0.0},
                                                    {"terminalReversible", false}});
    const std::int64_t ticketId = *card.ticketId;
    const std::vector<GrossUpLeg> legs = packageReversalLegs(db_, ticketId, amount);
    const Money cardAmount = legsRealTotalOf(legs, "credit_card");
    // The real routes refuse with this same code through resolvePackagePayout, so the device
    // learns of it before it moves money.
    if (depositRefundProofPending(db_, ticketId))
        return packageRefusal(409, "deposit_reversal_pending");
    const PackagePayoutOffer offer = packagePayoutOffer(db_, card, &legs, amount, sale.paidTotal);

    std::vector<TenderAmount> amounts;
    // The adjustment is added to each leg, so the custom totals are in real money like the other
    // amounts in the reply.
    for (const GrossUpLeg& leg : legs)
        amounts.push_back({leg.billSpaceAmount + leg.adjustment, leg.method});
    ordered_json custom = ordered_json::array();
    for (const auto& t : customTenderTotals(amounts))
        custom.push_back(ordered_json{{"method", t.method}, {"total", t.total.dollars()}});

    // The whole card amount must fit on the first card sale listed. With 60.00 to return and 50.00
    // left on that sale the answer is false, even if a second sale has 40.00 left.
    bool reversible = false;
    if (cardAmount.isPositive()) {
        const TicketCardSales sales = ticketCardSales(db_, ticketId);
        reversible = !sales.all.empty() && cardSaleRemainingFor(db_, ticketId, sales.all.front()) >= cardAmount;
    }
    ordered_json out = ordered_json::object();
    out["realAmount"] = legsRealTotal(legs).dollars();
    out["creditCardAmount"] = cardAmount.dollars();
    out["customTotals"] = custom;
    // Beyond the cap the block is still sent, but with an empty list of methods.
    if (offer.depositPaid)
        out["payout"] = payoutPreviewBlock(offer.withinCap ? activeCustomPayoutMethods(db_) : std::vector<std::string>{},
                                           offer.moneyTotal, offer.withinCap);
    out["terminalReversible"] = reversible;
    return HttpResponse::json(200, out);
}

} // namespace glimmerpad::network
