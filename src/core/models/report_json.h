#pragma once

// The JSON of the report figures: writers in the members' order, money as dollars and instants as
// local ISO 8601 text with milliseconds; readers for the figures a device sends back to be printed,
// failing on a malformed member with a JsonDecodeError naming its path (the models' reading rules).

#include "core/models/json_read.h"
#include "core/models/report_types.h"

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

template <class T> OrderedJson toJsonArray(const std::vector<T>& rows) {
    OrderedJson out = OrderedJson::array();
    for (const auto& r : rows)
        out.push_back(toJson(r));
    return out;
}

// Readers: a required member that is missing, null or of the wrong kind fails; a member the figures
// gained later reads as 0 (or empty) when missing.
RevenueSummary readRevenueSummary(models::JsonView object);
// The same with the voucher counts and amount taken from `vouchers` where it holds them (the Z report
// gives them beside its revenue object).
RevenueSummary readRevenueSummaryWithVouchers(models::JsonView object, models::JsonView vouchers);
PaymentMethodRow readPaymentMethodRow(models::JsonView object);
StaffEarningsRow readStaffEarningsRow(models::JsonView object);
StaffEarningsDetail readStaffEarningsDetail(models::JsonView object);
AttendanceRow readAttendanceRow(models::JsonView object);
AttendanceEntry readAttendanceEntry(models::JsonView object);
LaborCostRow readLaborCostRow(models::JsonView object);
SalesDetail readSalesDetail(models::JsonView object);
DiscountSummary readDiscountSummary(models::JsonView object);
GiftCardSummary readGiftCardSummary(models::JsonView object);
LoyaltySummary readLoyaltySummary(models::JsonView object);
PackageLiabilitySummary readPackageLiabilitySummary(models::JsonView object);
// The same read from the reply's text: the rules and the failures are those of
// readPackageLiabilitySummary; a text that is no JSON fails as "is no JSON", one that is no object as
// "must be an object".
PackageLiabilitySummary decodePackageLiabilitySummary(const std::string& body);
CustomerAnalytics readCustomerAnalytics(models::JsonView object);
AppointmentStats readAppointmentStats(models::JsonView object);
ResourceUtilizationRow readResourceUtilizationRow(models::JsonView object);
VoidedTicketsSummary readVoidedTicketsSummary(models::JsonView object);
ForfeitedDepositRow readForfeitedDepositRow(models::JsonView object);
SessionZReport readSessionZReport(models::JsonView object);

// A JSON list whose every element is an object read with `read`, in order; a failing element fails
// the whole list naming its place ("[2].amount").
template <class Read> std::vector<models::json::ReadResult<Read>> readRows(models::JsonView list, Read read) {
    if (!list.isList())
        throw models::JsonDecodeError("", "must be a list");
    return models::json::readEach(list, "", read);
}

} // namespace glimmerpad::reports
