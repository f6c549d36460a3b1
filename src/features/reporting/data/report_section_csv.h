#pragma once

// The CSV files of the staff, operations, customer and sales sections. Amounts are plain fixed-point
// text (no currency sign, no grouping); lists keep the order the report sent, whatever the screen's
// sort. Headers follow the language given, except the voided tickets' (English in every language).

#include "core/models/report_types.h"
#include "core/utils/app_language.h"

#include <QString>

#include <vector>

namespace glimmerpad::reporting {

QString buildStaffEarningsCsv(AppLanguage language, const std::vector<reports::StaffEarningsRow>& rows);
// One row per sale line and per refund line, ticket by ticket: a ticket's lines, then its refunds.
QString buildStaffEarningsDetailCsv(AppLanguage language, const reports::StaffEarningsDetail& detail);
QString buildVoidedTicketsCsv(const reports::VoidedTicketsSummary& summary);
// The list of one tab: "services", "products" or "categories" (any other reads as services).
QString buildSalesDetailCsv(AppLanguage language, const reports::SalesDetail& detail, const QString& tab);
// "sales_services", "sales_products" or "sales_categories".
QString salesDetailCsvName(const QString& tab);
QString buildAppointmentsCsv(AppLanguage language, const reports::AppointmentStats& stats);
QString buildResourceUtilizationCsv(AppLanguage language, const std::vector<reports::ResourceUtilizationRow>& rows);
// The list of one view: "ltv" (spend before visits) or the period's (visits before spend).
QString buildCustomersCsv(AppLanguage language, const reports::CustomerAnalytics& data, const QString& tab);
// "customers_ltv" or "customers_period".
QString customersCsvName(const QString& tab);

} // namespace glimmerpad::reporting
