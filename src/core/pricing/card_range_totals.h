#pragma once

// The card journal's totals over a range of local days.

#include <QDate>
#include <QDateTime>

#include <cstdint>
#include <string>
#include <vector>

namespace glimmerpad::pricing {

struct CardJournalRow {
    double amount = 0;
    QDateTime createdAt;
    std::string transType; // "sale", "void", "refund", ...
};

struct CardRangeTotals {
    std::int64_t count = 0;
    std::int64_t refundsCount = 0;
    std::int64_t salesCount = 0;
    double total = 0;
    std::int64_t voidsCount = 0;
    bool operator==(const CardRangeTotals&) const = default;
};

// Rows made on the local days from `from` to `to`, both included: sales add, everything else subtracts.
CardRangeTotals cardRangeTotals(const std::vector<CardJournalRow>& rows, QDate from, QDate to);

} // namespace glimmerpad::pricing
