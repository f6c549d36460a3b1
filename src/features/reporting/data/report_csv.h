#pragma once

// The CSV files of the report screens and the customer export: UTF-8 with a byte-order mark, comma
// separated, a line feed after every line. Every cell passes csvSafe, so a text a spreadsheet would
// run as a formula is written as text; a cell holding a comma, a double quote, a line feed or a
// carriage return is quoted, its quotes doubled.

#include "core/models/report_types.h"
#include "core/utils/app_language.h"
#include "core/utils/date_range.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace glimmerpad::reporting {

// A text a spreadsheet would read as a formula ("=…", "@…", "+cmd", "-Bob", a leading tab or carriage
// return) gets an apostrophe in front; numbers and phone-like texts ("-12.50", "+1 (555) 010-0100",
// "-") stay as they are.
QString csvSafe(const QString& text);

// The header line, then one line per row; a row may have fewer cells than the header.
QString buildCsv(const QStringList& header, const std::vector<QStringList>& rows);
// EF BB BF, then the text in UTF-8.
QByteArray csvBytes(const QString& text);
// name_MM-dd-yyyy_MM-dd-yyyy.csv over the range's first and last day.
QString reportFilename(const QString& name, const utils::date_range::DateRange& range);

QString buildRevenueCsv(AppLanguage language, const reports::RevenueSummary& revenue);
QString buildPaymentsCsv(AppLanguage language, const std::vector<reports::PaymentMethodRow>& rows);
QString buildGiftCardCsv(const reports::GiftCardSummary& summary, AppLanguage language);
QString buildLaborCostCsv(AppLanguage language, const std::vector<reports::LaborCostRow>& rows);
QString buildAttendanceCsv(AppLanguage language, const std::vector<reports::AttendanceRow>& rows);

} // namespace glimmerpad::reporting
