#pragma once

// The JSON of the report figures: writers in the members' order, money as dollars and instants as
// local ISO 8601 text with milliseconds; readers for the figures a device sends back to be printed,
// refusing a malformed member with 400 and its path (JsonBody).

#include "core/network/http/json_body.h"
#include "core/reports/report_types.h"
#include "core/reports/revenue_calc.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace glimmerpad::reports {

using OrderedJson = nlohmann::ordered_json;

// Local time, "2024-03-05T09:15:00.000".
std::string isoLocalText(InstantMs at);

OrderedJson toJson(const RevenueSummary& v);
OrderedJson toJson(const PaymentMethodRow& v);
OrderedJson toJson(const StaffEarningsRow& v);
OrderedJson toJson(const StaffEarningsDetail& v);
OrderedJson toJson(const AttendanceRow& v);
OrderedJson toJson(const LaborCostRow& v);
OrderedJson toJson(const SalesDetail& v);
OrderedJson toJson(const DiscountSummary& v);
OrderedJson toJson(const GiftCardSummary& v);
OrderedJson toJson(const EgiftReportSummary& v);
OrderedJson toJson(const LoyaltySummary& v);
OrderedJson toJson(const PackageLiabilityRow& v);
OrderedJson toJson(const PackageLiabilitySummary& v);
OrderedJson toJson(const CustomerAnalytics& v);
OrderedJson toJson(const AppointmentStats& v);
OrderedJson toJson(const ResourceUtilizationRow& v);
OrderedJson toJson(const VoidedTicketsSummary& v);
OrderedJson toJson(const SessionZReport& v);
OrderedJson toJson(const TicketTotalMismatch& v);

template <class T> OrderedJson toJsonArray(const std::vector<T>& rows) {
    OrderedJson out = OrderedJson::array();
    for (const auto& r : rows)
        out.push_back(toJson(r));
    return out;
}

// Readers: a required member that is missing, null or of the wrong kind is refused; a member the
// figures gained later reads as 0 (or empty) when missing.
RevenueSummary readRevenueSummary(const network::JsonBody& body);
PaymentMethodRow readPaymentMethodRow(const network::JsonBody& body);
StaffEarningsRow readStaffEarningsRow(const network::JsonBody& body);
StaffEarningsDetail readStaffEarningsDetail(const network::JsonBody& body);
AttendanceRow readAttendanceRow(const network::JsonBody& body);
LaborCostRow readLaborCostRow(const network::JsonBody& body);
SalesDetail readSalesDetail(const network::JsonBody& body);
DiscountSummary readDiscountSummary(const network::JsonBody& body);
GiftCardSummary readGiftCardSummary(const network::JsonBody& body);
LoyaltySummary readLoyaltySummary(const network::JsonBody& body);
CustomerAnalytics readCustomerAnalytics(const network::JsonBody& body);
AppointmentStats readAppointmentStats(const network::JsonBody& body);
ResourceUtilizationRow readResourceUtilizationRow(const network::JsonBody& body);
VoidedTicketsSummary readVoidedTicketsSummary(const network::JsonBody& body);
SessionZReport readSessionZReport(const network::JsonBody& body);

// Each element of the list read with `read`.
template <class T, class Read> std::vector<T> readRows(const network::JsonList& list, Read read) {
    std::vector<T> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        out.push_back(read(list.object(i)));
    return out;
}

} // namespace glimmerpad::reports
