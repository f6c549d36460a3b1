#pragma once

// The smaller report figures: labour cost and attendance, gift cards and loyalty, package
// liability, customers, appointments, resource use and discounts. Pure.

#include "core/reports/fine_money.h"
#include "core/models/report_types.h"

#include <QDate>
#include <QDateTime>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glimmerpad::reports {

// --- Labour cost and attendance

struct AttendanceCalcEntry {
    std::int64_t staffId = 0;
    std::string staffName; // "#" and the id when the staff row is gone
    InstantMs clockedIn = 0;
    std::optional<InstantMs> clockedOut; // none while clocked in
};

// Whole minutes of an entry inside [rangeStart, rangeEnd), an open entry counting up to now; 0 or more.
std::int64_t clippedMinutes(InstantMs clockedIn, std::optional<InstantMs> clockedOut, InstantMs rangeStart,
                            InstantMs rangeEnd, InstantMs now);
// Minutes and shifts (entries of at least a minute) per staff member; most minutes first, equal
// totals by name.
std::vector<AttendanceRow> aggregateAttendance(const std::vector<AttendanceCalcEntry>& entries, InstantMs rangeStart,
                                               InstantMs rangeEnd, InstantMs now);

struct LaborAttendance {
    std::int64_t minutes = 0;
    std::string name;
};
struct LaborEarnings {
    Money commission;
    std::string name;
    Money revenue;
};
// Staff of the attendance first, then those only with earnings; highest total cost first.
std::vector<LaborCostRow> computeLaborCost(const std::vector<std::pair<std::int64_t, LaborAttendance>>& attendance,
                                           const std::vector<std::pair<std::int64_t, LaborEarnings>>& earnings,
                                           const std::map<std::int64_t, FineMoney>& hourlyRates);

// --- Gift cards and loyalty

struct GiftCardSnapshot {
    std::int64_t id = 0;
    std::string code;
    FineMoney balance;
    bool active = false;
};
struct GiftCardTxnInput {
    std::int64_t giftCardId = 0;
    std::string type;
    FineMoney amount; // signed change of the balance
    std::optional<std::string> reversedType;
};
// Without e-gift figures; the route adds them.
GiftCardSummary computeGiftCardSummary(const std::vector<GiftCardSnapshot>& cards,
                                       const std::vector<GiftCardTxnInput>& transactions);

struct LoyaltyTxnInput {
    std::int64_t customerId = 0;
    std::string type;
    std::int64_t points = 0;
    std::optional<FineMoney> value; // the points value of the redeeming ticket
};
LoyaltySummary computeLoyaltySummary(const std::vector<LoyaltyTxnInput>& transactions);

// --- Package liability

struct PackageTerms {
    std::string type; // "sessions", "value" or "period"
    FineMoney paidAmount;
    std::optional<std::int64_t> totalSessions;
    std::optional<std::int64_t> remainingSessions;
    std::optional<FineMoney> faceValue;
    std::optional<FineMoney> remainingValue;
    InstantMs purchasedAt = 0;
    std::optional<InstantMs> expiresAt;
};
// The part of the price paid that is not yet used up at `now`, in cents.
Money packageOutstanding(const PackageTerms& package, InstantMs now);
PackageLiabilitySummary computePackageLiability(const std::vector<PackageLiabilityRow>& rows,
                                                std::int64_t unusedVoucherCount, Money unusedVoucherOutstanding);

// --- Customers, appointments, resources, discounts

struct CustomerPeriodRow {
    std::int64_t customerId = 0;
    std::string name;
    std::int64_t visitCount = 0;
    FineMoney spend;
    InstantMs lastVisitAt = 0;
    InstantMs createdAt = 0;
};
CustomerAnalytics computeCustomerAnalytics(InstantMs from, InstantMs toExclusive,
                                           const std::vector<CustomerPeriodRow>& periodRows, std::int64_t newCount,
                                           std::int64_t visitedCount, std::vector<CustomerTopRow> ltvTop);

AppointmentStats computeAppointmentStats(const std::vector<std::string>& statuses);

struct Booking {
    InstantMs start = 0;
    InstantMs end = 0;
};
struct ResourceUtilization {
    std::int64_t bookedMinutes = 0;
    std::int64_t bookingCount = 0;
    double utilizationPct = 0;
};
// Open minutes are summed over every local calendar day from `from`'s date to `to`'s date.
ResourceUtilization computeUtilization(const std::vector<Booking>& bookings, std::int64_t capacity,
                                       const QDateTime& from, const QDateTime& to,
                                       const std::function<std::int64_t(QDate)>& openMinutesOn);

struct DiscountLine {
    FineMoney amount;
    std::optional<std::string> source; // "manual:..." or "coupon:..."
};
DiscountSummary computeDiscountSummary(const std::vector<DiscountLine>& lines, FineMoney cashDiscountTotal = {});

} // namespace glimmerpad::reports
