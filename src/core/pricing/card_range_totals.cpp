/*
 * Adds up the card journal rows of a date range into counts and one net total, in a single pass
 * over the rows.
 */
#include "core/pricing/card_range_totals.h"

namespace glimmerpad::pricing {

CardRangeTotals cardRangeTotals(const std::vector<CardJournalRow>& rows, QDate from, QDate to) {
    CardRangeTotals totals;
    for (const auto& row : rows) {
        if (row.createdOn < from || row.createdOn > to) {
            continue;
        }
        ++totals.count;
        if (row.transType == "sale") {
            totals.total += row.amount;
            ++totals.salesCount;
            continue;
        }
        totals.total -= row.amount;
        if (row.transType == "void") {
            ++totals.voidsCount;
        } else {
            // Takes any type other than "sale" and "void", so an unknown type is counted as a
            // refund.
            ++totals.refundsCount;
        }
    }
    return totals;
}

} // namespace glimmerpad::pricing
