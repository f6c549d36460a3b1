#include "core/pricing/card_range_totals.h"

#include "core/pricing/money_rounding.h"

namespace glimmerpad::pricing {

CardRangeTotals cardRangeTotals(const std::vector<CardJournalRow>& rows, QDate from, QDate to) {
    CardRangeTotals totals;
    std::int64_t totalCents = 0;
    for (const auto& row : rows) {
        const QDate day = row.createdAt.toLocalTime().date();
        if (day < from || day > to) {
            continue;
        }
        ++totals.count;
        if (row.transType == "sale") {
            totalCents += cents(row.amount);
            ++totals.salesCount;
            continue;
        }
        totalCents -= cents(row.amount);
        if (row.transType == "void") {
            ++totals.voidsCount;
        } else {
            ++totals.refundsCount;
        }
    }
    totals.total = dollars(totalCents);
    return totals;
}

} // namespace glimmerpad::pricing
