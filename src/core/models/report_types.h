/*
 * Plain value types that carry computed figures to the JSON writers and bring them back from the
 * readers declared in report_json.h. Small rows nest by value into summaries, and SessionZReport
 * gathers a RevenueSummary, payment rows, staff rows and card totals into one report. No type here
 * checks a figure or derives one from another, so whoever fills a struct must keep totals, counts
 * and rows in step. An empty optional means there is no figure and differs from a zero one.
 * Equality is member by member, with lists compared in order.
 */
#pragma once

// The report figures the primary computes and answers: money as Money (whole cents, written as
// dollars), counts as integers, shares and rates as fractions, instants as epoch milliseconds.

#include "core/utils/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::reports {

using InstantMs = std::int64_t;

// An aggregate without constructors, and most members share the type Money, so inserting or moving
// one silently shifts the values of any positional initialiser.
struct RevenueSummary {
    Money grossSales;
    Money discounts;
    Money netSales;
    Money tax;
    Money surcharge;
    Money cashDiscount;
    Money tips;
    Money totalCollected;
    Money giftCardSales;
    // Without the initialiser a plain integer of a default-initialised struct would hold an
    // indeterminate value.
    std::int64_t ticketCount = 0;
    // Held as its own figure, so changing ticketCount or a sales amount afterwards does not update
    // it.
    Money avgTicket;
    Money refundsInPeriod;
    Money exchangeNetInPeriod;
    Money netRevenue;
    Money packageSales;
    Money packageRedeemedRevenue;
    Money voucherRedeemedRevenue;
    Money pointsRedeemedValue;
    Money forfeitedDepositIncome;
    std::int64_t vouchersSoldCount = 0;
    Money vouchersSoldAmount;
    std::int64_t vouchersRedeemedCount = 0;
    std::int64_t vouchersRefundedCount = 0;
    Money vouchersRefundedAmount;
    bool operator==(const RevenueSummary&) const = default;
};

struct PaymentMethodRow {
    // Free text rather than an enum, so a method name this code has never met still fits in a row.
    std::string method;
    std::int64_t count = 0;
    Money amount;
    double fraction = 0; // this method's share of every sale leg, 0 to 1
    Money refundsAmount;
    std::int64_t refundsCount = 0;
    Money netAmount;
    // The comparison includes the double fraction exactly, without tolerance: a share computed as
    // 0.1 + 0.2 makes a row unequal to one holding 0.3.
    bool operator==(const PaymentMethodRow&) const = default;
};

struct StaffEarningsRow {
    std::int64_t staffId = 0;
    std::string staffName;
    std::int64_t services = 0;
    Money revenue;
    Money commission;
    Money tips;
    Money total;
    Money salesCommission;
    Money refundedCommission;
    Money productRevenue;
    Money productCommission;
    Money productSalesCommission;
    Money productRefundedCommission;
    Money packageRevenue;
    Money packageCommission;
    Money packageSalesCommission;
    Money packageRefundedCommission;
    bool operator==(const StaffEarningsRow&) const = default;
};

struct StaffEarningsLine {
    std::string serviceName;
    Money price;
    // ratio comes before commissionRate here, but StaffEarningsRefundLine has them the other way
    // round. Both are doubles, so a positional initialiser copied between the two types compiles
    // and swaps the values.
    double ratio = 0;
    double commissionRate = 0;
    Money commission;
    Money commissionDiscount;
    bool operator==(const StaffEarningsLine&) const = default;
};

struct StaffEarningsRefundLine {
    std::string serviceName;
    Money refundedAmount;
    double commissionRate = 0;
    double ratio = 0;
    Money reversedCommission;
    // The default 0 is itself an instant, the start of 1970 in UTC, and not a mark for "unknown".
    // Instants that may be absent are optionals in this file.
    InstantMs refundedAt = 0;
    bool operator==(const StaffEarningsRefundLine&) const = default;
};

struct StaffEarningsTicketGroup {
    std::int64_t ticketId = 0;
    // Empty means the group has no order number; test it before use, since no number such as 0 is
    // reserved for that case.
    std::optional<std::int64_t> orderNumber;
    InstantMs saleDate = 0;
    std::vector<StaffEarningsLine> lines;
    Money tipShare;
    Money subtotal;
    // Kept apart from lines, so a group can hold refunds while its list of sold lines is empty.
    std::vector<StaffEarningsRefundLine> refundLines;
    // The place of the ticket's session on its business date, where that date had more than one.
    std::optional<std::int64_t> sessionNumber;
    bool operator==(const StaffEarningsTicketGroup&) const = default;
};

struct StaffEarningsDetail {
    std::int64_t staffId = 0;
    std::string staffName;
    std::vector<StaffEarningsTicketGroup> groups;
    // The three totals are stored beside the groups, so adding or removing a group leaves them
    // unchanged until they are set again.
    Money totalCommission;
    Money totalTips;
    Money total;
    bool operator==(const StaffEarningsDetail&) const = default;
};

struct AttendanceRow {
    std::int64_t staffId = 0;
    std::string staffName;
    std::int64_t totalMinutes = 0;
    std::int64_t shiftCount = 0;
    bool operator==(const AttendanceRow&) const = default;
};

struct LaborCostRow {
    std::int64_t staffId = 0;
    std::string staffName;
    std::int64_t minutes = 0;
    // Money holds whole cents, so a rate with a fraction of a cent cannot be kept here.
    Money hourlyRate;
    Money timeCost;
    Money commission;
    Money totalCost;
    Money revenue;
    Money margin;
    bool operator==(const LaborCostRow&) const = default;
};

struct ServiceSalesRow {
    std::int64_t serviceId = 0;
    std::string name;
    std::int64_t count = 0;
    Money revenue;
    double fraction = 0;
    bool inclAdjustments = false;
    bool operator==(const ServiceSalesRow&) const = default;
};

struct ProductSalesRow {
    std::int64_t productId = 0;
    std::string name;
    std::int64_t qtySold = 0;
    Money revenue;
    // An empty cost is not a cost of zero: a product that costs nothing holds zero, one without a
    // known cost holds no value. The type does not tie cost, margin and marginRate together, so
    // test each before reading it.
    std::optional<Money> cost;
    std::optional<Money> margin;
    std::optional<double> marginRate;
    bool inclAdjustments = false;
    bool operator==(const ProductSalesRow&) const = default;
};

struct CategorySalesRow {
    std::int64_t categoryId = 0;
    std::string name;
    std::string type; // "service" or "product"
    std::int64_t itemCount = 0;
    Money revenue;
    double fraction = 0;
    bool inclAdjustments = false;
    bool operator==(const CategorySalesRow&) const = default;
};

struct SalesDetail {
    std::vector<ServiceSalesRow> services;
    std::vector<ProductSalesRow> products;
    std::vector<CategorySalesRow> categories;
    std::int64_t productsMissingCost = 0;
    bool operator==(const SalesDetail&) const = default;
};

struct DiscountSummary {
    Money totalDiscount;
    Money manualDiscount;
    Money couponDiscount;
    Money cashDiscount;
    std::int64_t ticketsWithDiscount = 0;
    bool operator==(const DiscountSummary&) const = default;
};

struct GiftCardTopRow {
    std::int64_t id = 0;
    std::string code;
    Money currentBalance;
    std::int64_t periodTxnCount = 0;
    Money periodNetChange;
    // Starts as true, unlike the other flags in these types, so code that builds a row for an
    // inactive card has to clear it.
    bool isActive = true;
    bool operator==(const GiftCardTopRow&) const = default;
};

// Figures of e-gift cards held by the maker's cloud, in cents.
struct EgiftReportSummary {
    // These are bare integers of cents and not Money, so the compiler does not catch a mix-up with
    // dollars: 1250 here is 12.50.
    std::int64_t redeemedCents = 0;
    std::int64_t returnedCents = 0;
    std::int64_t pendingCents = 0;
    std::int64_t failedCents = 0;
    std::int64_t paidOutCashCents = 0;
    bool operator==(const EgiftReportSummary&) const = default;
};

struct GiftCardSummary {
    Money issuedAmount;
    Money redeemedAmount;
    Money adjustAmount;
    std::int64_t txnCount = 0;
    Money outstandingBalance;
    std::int64_t activeCardCount = 0;
    std::vector<GiftCardTopRow> topCards;
    Money purchaseRefundedAmount;
    Money promoBonusClawbackAmount;
    // An empty value says there are no e-gift figures at all, which compares unequal to a present
    // summary whose five figures are all 0.
    std::optional<EgiftReportSummary> egift;
    bool operator==(const GiftCardSummary&) const = default;
};

struct LoyaltySummary {
    std::int64_t earnedPoints = 0;
    std::int64_t redeemedPoints = 0;
    Money redeemedValue;
    std::int64_t activeMembers = 0;
    bool operator==(const LoyaltySummary&) const = default;
};

struct PackageLiabilityRow {
    std::int64_t cardId = 0;
    std::int64_t customerId = 0;
    std::string customerName;
    std::string packageName;
    std::string type;
    // Sessions and values are separately optional, so a row can carry either pair, both or
    // neither. The type text does not enforce which are set.
    std::optional<std::int64_t> remainingSessions;
    std::optional<std::int64_t> totalSessions;
    std::optional<Money> remainingValue;
    std::optional<Money> faceValue;
    Money paidAmount;
    std::optional<InstantMs> expiresAt;
    InstantMs purchasedAt = 0;
    Money outstanding;
    // A stored flag, not computed from expiresAt, so it does not turn true by itself when that
    // instant passes.
    bool expired = false;
    bool operator==(const PackageLiabilityRow&) const = default;
};

struct PackageLiabilitySummary {
    std::vector<PackageLiabilityRow> rows;
    // Uses the same row type as rows but has its own total, so moving a row between the lists
    // means adjusting totalOutstanding and expiredOutstanding too.
    std::vector<PackageLiabilityRow> expiredRows;
    Money totalOutstanding;
    Money expiredOutstanding;
    std::int64_t unusedVoucherCount = 0;
    Money unusedVoucherOutstanding;
    bool operator==(const PackageLiabilitySummary&) const = default;
};

struct CustomerTopRow {
    std::int64_t id = 0;
    std::string name;
    std::int64_t visitCount = 0;
    Money spend;
    std::optional<InstantMs> lastVisitAt;
    bool operator==(const CustomerTopRow&) const = default;
};

struct CustomerAnalytics {
    std::int64_t newCount = 0;
    std::int64_t activeCount = 0;
    std::int64_t returningCount = 0;
    std::int64_t visitedCount = 0;
    std::vector<CustomerTopRow> periodTop;
    std::vector<CustomerTopRow> ltvTop;
    bool operator==(const CustomerAnalytics&) const = default;
};

struct AppointmentStats {
    std::int64_t scheduled = 0;
    std::int64_t checkedIn = 0;
    std::int64_t completed = 0;
    std::int64_t cancelled = 0;
    std::int64_t noShow = 0;
    std::int64_t total = 0;
    // The three rates are fractions, so a quarter is 0.25, while utilizationPct in
    // ResourceUtilizationRow would hold 25 for the same share. A shared formatter must not scale
    // both alike.
    double cancelRate = 0;
    double noShowRate = 0;
    double completionRate = 0;
    bool operator==(const AppointmentStats&) const = default;
};

struct ResourceUtilizationRow {
    std::int64_t id = 0;
    std::string name;
    std::string type;
    std::int64_t capacity = 0;
    std::int64_t bookedMinutes = 0;
    std::int64_t bookingCount = 0;
    double utilizationPct = 0; // 0 to 100
    bool operator==(const ResourceUtilizationRow&) const = default;
};

struct VoidedTicketRow {
    std::int64_t id = 0;
    std::optional<std::int64_t> orderNumber;
    InstantMs voidedAt = 0;
    Money amount;
    // Empty and "" are different values here: the first is no reason recorded, the second a reason
    // without text, and equality tells them apart.
    std::optional<std::string> reason;
    std::optional<std::string> customerName;
    // The place of the ticket's session on its business date, where that date had more than one.
    std::optional<std::int64_t> sessionNumber;
    bool operator==(const VoidedTicketRow&) const = default;
};

struct VoidedTicketsSummary {
    // Independent of tickets.size(); nothing here makes the two agree.
    std::int64_t count = 0;
    Money totalAmount;
    std::vector<VoidedTicketRow> tickets;
    bool operator==(const VoidedTicketsSummary&) const = default;
};

// One clock entry of one staff member; an entry still open has no clock-out.
struct AttendanceEntry {
    InstantMs clockedInAt = 0;
    std::optional<InstantMs> clockedOutAt;
    std::int64_t minutes = 0;
    // Held separately from clockedOutAt, so code that closes an entry has to set the clock-out and
    // clear this flag together.
    bool open = false;
    bool adjusted = false;
    bool operator==(const AttendanceEntry&) const = default;
};

// One ledger row of kept online booking deposits: "forfeit", "surplus" or "reversal".
struct ForfeitedDepositRow {
    InstantMs createdAt = 0;
    std::string kind;
    Money amount;
    std::string cloudBookingId;
    std::optional<std::string> customerName;
    bool operator==(const ForfeitedDepositRow&) const = default;
};

// Card charges made on a terminal that no ticket booked yet, store-wide when the report was made.
struct UnbookedCardTotals {
    std::int64_t unbookedCardSalesCount = 0;
    std::int64_t unbookedCardSalesCents = 0;
    std::int64_t unbookedCardOtherCount = 0;
    bool operator==(const UnbookedCardTotals&) const = default;
};

// The close-out report of one cash session.
struct SessionZReport {
    std::int64_t sessionId = 0;
    std::string status;
    // Text and not an instant, so it does not shift with a time zone as openedAt does when shown
    // in local time.
    std::string businessDate;
    InstantMs openedAt = 0;
    std::optional<InstantMs> closedAt;
    RevenueSummary revenue;
    std::vector<PaymentMethodRow> paymentMethods;
    std::vector<StaffEarningsRow> staffEarnings;
    std::optional<Money> startingFloat;
    Money expectedCash;
    // Empty until there is a count, which differs from a drawer counted at zero. expectedCash is
    // not optional, so a missing variance cannot be read off it.
    std::optional<Money> countedCash;
    std::optional<Money> cashVariance;
    Money cashPaidIn;
    Money cashPaidOut;
    std::optional<std::string> openedByName;
    std::optional<std::string> closedByName;
    std::optional<std::string> notes;
    // The three voucher figures also exist inside revenue as separate members. Setting one copy
    // leaves the other as it was, and equality compares both.
    std::int64_t vouchersSoldCount = 0;
    Money vouchersSoldAmount;
    std::int64_t vouchersRedeemedCount = 0;
    UnbookedCardTotals unbooked;
    bool operator==(const SessionZReport&) const = default;
};

} // namespace glimmerpad::reports
