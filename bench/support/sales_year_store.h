#pragma once

// A store of a year of sales for the report and close-out benchmarks: completed tickets spread evenly
// over 365 days, each with one or two service lines (staff shares and fixed commissions), a product
// line on every fourth, one or two payments in the session of its day, a stored tip split on every
// tenth, a tip change on every fiftieth and a line refund on every hundredth. The last day's session
// stays open with `lastDayTickets` tickets of its own.

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace glimmerpad::bench {

// The year ends on this day (its session is the open one).
inline const QDate kSalesYearLastDay(2025, 12, 31);

struct SalesYearFacts {
    std::int64_t tickets = 0;
    std::int64_t openSessionId = 0;
};

SalesYearFacts makeSalesYearStore(const QString& path, std::int64_t tickets, std::int64_t lastDayTickets);

// The store made once and kept in the benchmark cache folder (as cachedDemoStore); answers its path.
QString cachedSalesYearStore(std::int64_t tickets, std::int64_t lastDayTickets, SalesYearFacts* facts = nullptr);

} // namespace glimmerpad::bench
