/*
 * Decides from the card row and its ledger whether the card's sale can be undone, in successive
 * passes over the rows. Voided top-ups and bonuses are struck out first, then the single live
 * issue is found, and what remains is split into the issue's own bonuses and everything else. The
 * balance is compared with the sum of those rows last, so a balance the ledger does not explain
 * blocks as well. The passes hold pointers into the caller's vector and copy rows only into the
 * result.
 */
#include "core/sales/gift_card_issue.h"

#include <map>
#include <set>

namespace glimmerpad::sales {

namespace {

IssueReversalBlocked issueBlocked(const char* reason) {
    return IssueReversalBlocked{reason};
}

} // namespace

IssueReversal classifyIssueReversal(const db::GiftCard& card, const std::vector<db::GiftCardTransaction>& rows) {
    std::map<std::int64_t, const db::GiftCardTransaction*> byId;
    for (const auto& row : rows)
        byId[row.id] = &row;

    // A void of a top-up or bonus on the same ticket, for the whole of it, cancels both rows.
    std::set<std::int64_t> cancelled;
    // The index is complete before this pass, so a void may come before its target in the input.
    for (const auto& row : rows) {
        if (row.type != "void" || !row.reversedTxnId)
            continue;
        const auto found = byId.find(*row.reversedTxnId);
        if (found == byId.end())
            continue;
        const db::GiftCardTransaction& target = *found->second;
        // The ticket id is tested for presence first because two empty optionals compare equal. A
        // top-up of 50.00 and a void of -50.00 cancel; with a void of -20.00 both stay live, and
        // the void then blocks as "card_used".
        if ((target.type == "topup" || target.type == "promo") && target.ticketId && target.ticketId == row.ticketId &&
            (target.amount + row.amount).isZero()) {
            cancelled.insert(row.id);
            cancelled.insert(target.id);
        }
    }

    std::vector<const db::GiftCardTransaction*> live;
    const db::GiftCardTransaction* issue = nullptr;
    int issues = 0;
    for (const auto& row : rows) {
        if (cancelled.count(row.id))
            continue;
        live.push_back(&row);
        if (row.type == "issue") {
            issue = &row;
            ++issues;
        }
    }
    if (issues != 1)
        return issueBlocked("card_used");

    IssueReversible reversible{*issue, {}};
    std::vector<const db::GiftCardTransaction*> others;
    for (const auto* row : live) {
        if (row == issue)
            continue;
        if (row->type == "promo" && row->ticketId && row->ticketId == issue->ticketId)
            reversible.samePromos.push_back(*row);
        else
            others.push_back(row);
    }
    bool adjusted = false;
    Money othersSum;
    // A row of another type returns at once, so "card_used" wins over "card_adjusted" whatever the
    // row order.
    for (const auto* row : others) {
        if (row->type != "topup" && row->type != "promo" && row->type != "adjust")
            return issueBlocked("card_used");
        adjusted = adjusted || row->type == "adjust";
        othersSum += row->amount;
    }
    if (adjusted)
        return issueBlocked("card_adjusted");

    // An issue of 100.00 with its own bonus of 10.00 expects 110.00. With another sale's top-up of
    // 20.00, a balance of 130.00 gives "card_has_topups" and 125.00 gives "card_used".
    Money expected = issue->amount;
    for (const auto& promo : reversible.samePromos)
        expected += promo.amount;
    if (others.empty())
        return card.balance == expected ? IssueReversal(std::move(reversible)) : IssueReversal(issueBlocked("card_used"));
    // Only top-ups and bonuses of other sales are left: they block while the money they loaded is still there.
    return card.balance == expected + othersSum ? issueBlocked("card_has_topups") : issueBlocked("card_used");
}

} // namespace glimmerpad::sales
