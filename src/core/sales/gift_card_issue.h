#pragma once

// Whether the sale of a store gift card can still be taken back whole: the refund of its purchase
// and the void of the ticket that sold it both ask. Pure: it reads the card row and its ledger as
// given.

#include "core/database/tables/gift_card_transactions_table.h"
#include "core/database/tables/gift_cards_table.h"

#include <string>
#include <variant>
#include <vector>

namespace glimmerpad::sales {

// The card's one live issue, and the bonuses its own sale loaded onto it, in the order given.
struct IssueReversible {
    db::GiftCardTransaction issue;
    std::vector<db::GiftCardTransaction> samePromos;
};

// "card_used", "card_adjusted" or "card_has_topups".
struct IssueReversalBlocked {
    std::string reason;
};

using IssueReversal = std::variant<IssueReversible, IssueReversalBlocked>;

// `rows`: every ledger row of the card, in any order. A top-up or bonus voided on its own ticket
// (the pair nets to nothing) no longer counts. The issue may be taken back while nothing but its
// own sale's bonuses touched the card and the balance is still what those put on it.
IssueReversal classifyIssueReversal(const db::GiftCard& card, const std::vector<db::GiftCardTransaction>& rows);

} // namespace glimmerpad::sales
