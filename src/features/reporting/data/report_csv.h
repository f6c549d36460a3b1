#pragma once

// The report screens' CSV files, written with the one CSV writer (core/utils/csv_text.h): UTF-8 with
// a byte-order mark; their names and the ready-made exports.

#include "core/models/report_types.h"
#include "core/utils/app_language.h"
#include "core/utils/csv_text.h"
#include "core/utils/date_range.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace glimmerpad::reporting {

using utils::buildCsv;
using utils::csvBytes;
using utils::csvSafe;

// name_MM-dd-yyyy_MM-dd-yyyy.csv over the range's first and last day.
QString reportFilename(const QString& name, const utils::date_range::DateRange& range);

QString buildRevenueCsv(AppLanguage language, const reports::RevenueSummary& revenue);
QString buildPaymentsCsv(AppLanguage language, const std::vector<reports::PaymentMethodRow>& rows);
QString buildGiftCardCsv(const reports::GiftCardSummary& summary, AppLanguage language);
// One line per active, then expired, customer package; a closing line of the unused certificates
// when there are any.
QString buildPackageLiabilityCsv(AppLanguage language, const reports::PackageLiabilitySummary& summary);
QString buildLaborCostCsv(AppLanguage language, const std::vector<reports::LaborCostRow>& rows);
QString buildAttendanceCsv(AppLanguage language, const std::vector<reports::AttendanceRow>& rows);

} // namespace glimmerpad::reporting
