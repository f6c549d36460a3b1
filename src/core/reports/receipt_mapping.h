/*
 * Declares the toReceipt overloads, one for each report struct, and a template that applies them
 * to a whole list. The argument's type picks the overload, so a new report struct needs its own
 * declaration here before toReceiptRows can take a list of it.
 */
#pragma once

// The report figures as the receipt layouts take them (Qt text and times; money stays in cents).

#include "core/receipt/report_data.h"
#include "core/models/report_types.h"

#include <vector>

namespace glimmerpad::reports {

receipt::RevenueSummary toReceipt(const RevenueSummary& v);
receipt::PaymentMethodRow toReceipt(const PaymentMethodRow& v);
receipt::StaffEarningsRow toReceipt(const StaffEarningsRow& v);
receipt::StaffEarningsDetail toReceipt(const StaffEarningsDetail& v);
receipt::AttendanceRow toReceipt(const AttendanceRow& v);
receipt::LaborCostRow toReceipt(const LaborCostRow& v);
receipt::SalesDetail toReceipt(const SalesDetail& v);
receipt::DiscountSummary toReceipt(const DiscountSummary& v);
receipt::GiftCardSummary toReceipt(const GiftCardSummary& v);
receipt::LoyaltySummary toReceipt(const LoyaltySummary& v);
receipt::CustomerAnalytics toReceipt(const CustomerAnalytics& v);
receipt::AppointmentStats toReceipt(const AppointmentStats& v);
receipt::ResourceUtilizationRow toReceipt(const ResourceUtilizationRow& v);
receipt::VoidedTicketsSummary toReceipt(const VoidedTicketsSummary& v);
receipt::SessionZReport toReceipt(const SessionZReport& v);

// The result's element type is whatever toReceipt returns for a T. The rows.front() inside
// decltype is never run, so an empty list is fine and gives an empty list.
template <class T> auto toReceiptRows(const std::vector<T>& rows) {
    std::vector<decltype(toReceipt(rows.front()))> out;
    for (const auto& r : rows)
        out.push_back(toReceipt(r));
    return out;
}

} // namespace glimmerpad::reports
