#pragma once

// What went back of each card sale: referenced voids and refunds add up on the sale they name, and a
// refund that names no sale belongs to its ticket as a whole and is shared out over the ticket's card
// sales, newest first, each taking what it has left. Every route that moves card money back, the card
// journal and the receipt's card slips read card sales through this one lookup.

#include "core/pricing/card_sale_figures.h"

#include <map>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::sales {

// Per asked sale merchant order number with anything reversed: the amount and "void" when any of its
// reversals is a void, else "refund". At most four queries whatever the number of sales; none for none.
std::map<std::string, pricing::CardReversal> reversalsBySale(db::AppDatabase& db,
                                                             const std::vector<std::string>& orderNumbers);

// What a ticket's card sales have left to reverse.
struct CardSaleRemaining {
    std::map<std::string, Money> leftByOrderNo;
    Money newestLeft;   // left on the ticket's newest card sale; 0 without one
    bool anySale = false;

    Money remainingFor(const std::string& merchantOrderNo) const;
    Money total() const;
    bool hasSales() const { return anySale; }
    // Whether the newest sale alone can take `amount` as one terminal refund (half a cent short still can).
    bool coversOneTerminalRefund(Money amount) const;
};
CardSaleRemaining cardSaleRemaining(db::AppDatabase& db, std::int64_t ticketId);

} // namespace glimmerpad::sales
