#pragma once

// The small display rules of the staff, operations and customer sections: their sorts (names
// compare by code units, never by locale; equal keys keep the order received), the worked-hours
// text, the share suffix of a detail line, a name's initial and the markers of a sales row.

#include "core/models/report_types.h"
#include "core/utils/app_language.h"

#include <QString>

#include <vector>

namespace glimmerpad::reporting {

// "sales" by totalSales, "commission" by totalCommission, anything else by total: highest first,
// then by name, then by id.
std::vector<reports::StaffEarningsRow> sortStaffEarningsRows(std::vector<reports::StaffEarningsRow> rows,
                                                             const QString& key);
Money staffTotalSales(const reports::StaffEarningsRow& row);
Money staffTotalCommission(const reports::StaffEarningsRow& row);
// "name" by name; anything else by minutes, most first.
std::vector<reports::AttendanceRow> sortAttendanceRows(std::vector<reports::AttendanceRow> rows, const QString& key);

// 425 minutes: "7h 5m", "7 時 5 分", "7 时 5 分".
QString formatWorkedHours(AppLanguage language, std::int64_t minutes);

// "  ×50%" for a line worked at a share below 0.9995; empty for a whole one.
QString staffShareSuffix(double ratio);

// The first character of the trimmed name, upper-cased; "?" for a name of blanks.
QString reportInitial(const QString& name);

// "orphan" for a refund-only row (adjusted, quantity 0), "adjusted" for a row with adjustments and
// a quantity, "" otherwise.
QString salesRowMarker(bool inclAdjustments, std::int64_t quantity);

// The customers table: "spend" or "lastVisit" (rows without a visit last either way); any other
// column keeps the order received.
std::vector<reports::CustomerTopRow> sortCustomerRows(std::vector<reports::CustomerTopRow> rows, const QString& column,
                                                      bool ascending);

} // namespace glimmerpad::reporting
