#pragma once

// The card journal's totals over a range of local days.

#include "core/utils/money.h"

#include <QDate>

#include <cstdint>
#include <string>
#include <vector>

namespace glimmerpad::pricing {

struct CardJournalRow {
    Money amount;
    QDate createdOn;       // the local day it was made
    std::string transType; // "sale", "void", "refund", ...
};

struct CardRangeTotals {
    std::int64_t count = 0;
    std::int64_t refundsCount = 0;
    std::int64_t salesCount = 0;
    Money total;
    std::int64_t voidsCount = 0;
    bool operator==(const CardRangeTotals&) const = default;
};

// Rows made on the local days from `from` to `to`, both included: sales add, everything else subtracts.
CardRangeTotals cardRangeTotals(const std::vector<CardJournalRow>& rows, QDate from, QDate to);

} // namespace glimmerpad::pricing
