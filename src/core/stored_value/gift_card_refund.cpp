/*
 * Decides whether a gift card's purchase may be refunded, splits the amount over the sale ticket's
 * tenders, and recognises a refund already booked. Eligibility and replay both read the card's
 * ledger in id order, while the split works from the ticket's remaining tender capacities.
 * Refusals and failed plans come back as values for the caller to check.
 */
#include "core/stored_value/gift_card_refund.h"

#include "core/database/app_database.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/reversals/refund_allocation.h"
#include "core/reversals/refund_tender_capacities.h"
#include "core/sales/gift_card_issue.h"

#include <algorithm>
#include <map>

namespace glimmerpad::stored_value {

namespace {

std::vector<db::GiftCardTransaction> giftCardLedger(db::AppDatabase& db, std::int64_t cardId) {
    return db.giftCardTransactions().select(db::Where("gift_card_id = ?", {cardId}), "ORDER BY id");
}

// The sign is taken off first and put back in front, so -5 cents gives "-0.05" and -1205 gives
// "-12.05".
std::string dollarText(Money amount) {
    const std::int64_t cents = amount.cents();
    const std::int64_t whole = (cents < 0 ? -cents : cents);
    std::string part = std::to_string(whole % 100);
    return std::string(cents < 0 ? "-" : "") + std::to_string(whole / 100) + "." + (part.size() < 2 ? "0" : "") + part;
}

} // namespace

// The order of the checks decides which reason is reported: the ledger's verdict comes before the
// active flag, so an inactive card whose issue cannot be reversed gets the ledger's reason, not
// "card_not_active".
GiftCardRefundEligibility checkGiftCardRefundEligibility(db::AppDatabase& db,
                                                         const std::function<bool()>& canWriteSession,
                                                         std::int64_t cardId) {
    const auto card = db.giftCards().selectOne(db::Where("id = ?", {cardId}));
    if (!card)
        return GiftCardRefundRefused{"not_found"};
    auto reversal = sales::classifyIssueReversal(*card, giftCardLedger(db, cardId));
    if (const auto* blocked = std::get_if<sales::IssueReversalBlocked>(&reversal))
        return GiftCardRefundRefused{blocked->reason};
    if (!card->active)
        return GiftCardRefundRefused{"card_not_active"};
    auto& reversible = std::get<sales::IssueReversible>(reversal);
    // An empty callback skips the session check, as does an issue without a ticket.
    if (reversible.issue.ticketId && canWriteSession && !canWriteSession())
        return GiftCardRefundRefused{"no_open_session"};
    return GiftCardRefundAllowed{*card, std::move(reversible.issue), std::move(reversible.samePromos)};
}

GiftCardRefundPlan planGiftCardRefundLegs(db::AppDatabase& db, std::int64_t ticketId, Money amount) {
    GiftCardRefundPlan plan;
    if (!amount.isPositive()) {
        plan.failure = "Refund amount must be positive";
        return plan;
    }
    const auto capacities = network::reversalCashLikeCapacitiesFor(db, ticketId);
    Money available;
    for (const auto& capacity : capacities)
        available += capacity.remaining();
    // Compared with all capacities together, so the split starts only when the tenders can cover
    // the amount between them.
    if (amount > available) {
        plan.failure = "Refund " + dollarText(amount) + " exceeds remaining tender capacity " + dollarText(available) +
                       " on ticket " + std::to_string(ticketId);
        return plan;
    }
    for (const auto& share :
         network::allocateRefund(capacities, network::residualRefundMethodFor(db, ticketId), {}, amount)) {
        // Several shares of one method become one leg: cash 10.00, card 5.00 and cash 2.00 give
        // cash 12.00 and card 5.00.
        const auto same = std::find_if(plan.legs.begin(), plan.legs.end(),
                                       [&](const GiftCardRefundLeg& leg) { return leg.method == share.method; });
        if (same == plan.legs.end())
            plan.legs.push_back({share.method, share.amount});
        else
            same->amount += share.amount;
    }
    if (plan.legs.empty()) {
        plan.failure = "No tender to refund on ticket " + std::to_string(ticketId);
        return plan;
    }
    // Whatever cent the shares lost on the way goes to the last leg.
    Money total;
    for (const auto& leg : plan.legs)
        total += leg.amount;
    // If 10.00 was split into legs adding up to 9.99, the last leg gains 0.01; a total above the
    // amount would be taken off it in the same way.
    plan.legs.back().amount += amount - total;
    return plan;
}

Money giftCardRefundLegTotal(const std::vector<GiftCardRefundLeg>& legs, const std::string& method) {
    Money sum;
    for (const auto& leg : legs)
        if (leg.method == method)
            sum += leg.amount;
    return sum;
}

// Without an order number, or while the card is still active, nothing can be a repeat. Otherwise
// the answer needs two matching records: a ledger refund that reverses the card's issue, and a
// card refund with this order number on the issue's ticket.
std::optional<Money> replayedGiftCardRefundAmount(db::AppDatabase& db, std::int64_t cardId,
                                                  const std::optional<std::string>& merchantOrderNo) {
    if (!merchantOrderNo || merchantOrderNo->empty())
        return std::nullopt;
    const auto card = db.giftCards().selectOne(db::Where("id = ?", {cardId}));
    if (!card || card->active)
        return std::nullopt;
    const auto rows = giftCardLedger(db, cardId);
    // Points into `rows`, which must stay unchanged while the map is in use.
    std::map<std::int64_t, const db::GiftCardTransaction*> byId;
    for (const auto& row : rows)
        byId[row.id] = &row;
    for (const auto& row : rows) {
        if (row.type != "refund" || !row.reversedTxnId)
            continue;
        // Refunds that reverse something other than an issue are passed over.
        const auto issue = byId.find(*row.reversedTxnId);
        if (issue == byId.end() || issue->second->type != "issue")
            continue;
        if (!issue->second->ticketId)
            return std::nullopt;
        const bool booked = db.cardTransactions().countWhere(db::Where(
                                "merchant_order_no = ? AND trans_type = 'refund' AND ticket_id = ?",
                                {*merchantOrderNo, *issue->second->ticketId})) > 0;
        // The first refund of an issue settles the answer; the amount returned is the issue's, not
        // the one on the refund row.
        return booked ? std::optional<Money>(issue->second->amount) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace glimmerpad::stored_value
