/*
 * Plain records hold report figures that are already worked out. Lists and smaller records nest
 * inside larger ones, down to single lines, and a total is stored beside its parts, so code that
 * changes a part must set the total too. The only logic is a few const methods, which read a
 * record without changing it.
 */
#pragma once

// The report figures that session and report receipts print. Money in whole cents (a name ending
// in Cents holds them as a plain integer); rates and shares are fractions; absent optional figures
// are none.

#include "core/utils/money.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace glimmerpad::receipt {

// The amounts marked non-negative carry no minus sign, so code that deducts them must subtract;
// the signed exchange net is added as it stands.
struct RevenueSummary {
    Money grossSales{};
    Money discounts{};   // non-negative
    Money netSales{};
    Money tax{};
    Money surcharge{};
    Money cashDiscount{};   // non-negative
    Money tips{};
    Money totalCollected{};
    Money giftCardSales{};
    int ticketCount = 0;
    Money avgTicket{};
    Money refundsInPeriod{};       // non-negative
    Money exchangeNetInPeriod{};   // signed
    Money netRevenue{};
    Money packageSales{};
    Money packageRedeemedRevenue{};
    Money voucherRedeemedRevenue{};
    Money pointsRedeemedValue{};
    Money forfeitedDepositIncome{};
    int vouchersSoldCount = 0;
    Money vouchersSoldAmount{};
    int vouchersRedeemedCount = 0;
    int vouchersRefundedCount = 0;
    Money vouchersRefundedAmount{};
};

// One payment method key ("cash", "credit_card", ..., or "custom:" + a payment type name).
struct PaymentMethodRow {
    // A key, not printed words; receiptPaymentLabel turns such a key into the receipt language.
    QString method{};
    int count = 0;
    Money amount{};
    double fraction = 0;   // share of the total, 0 to 1
    Money refundsAmount{};
    int refundsCount = 0;
    // Stored, not derived here, so it must be set along with the amounts before it.
    Money netAmount{};   // after refunds
};

// The fields without a product or package prefix are the service part: totalSales() and
// totalCommission() add them to the other two.
struct StaffEarningsRow {
    std::int64_t staffId = 0;
    QString staffName{};
    int services = 0;
    Money revenue{};
    Money commission{};
    Money tips{};
    // A figure of its own, not the result of totalSales() or totalCommission().
    Money total{};
    Money salesCommission{};
    Money refundedCommission{};
    Money productRevenue{};
    Money productCommission{};
    Money productSalesCommission{};
    Money productRefundedCommission{};
    Money packageRevenue{};
    Money packageCommission{};
    Money packageSalesCommission{};
    Money packageRefundedCommission{};

    // Services, products and packages together.
    Money totalSales() const;
    Money totalCommission() const;
};

// Card charges made on a terminal but not booked to a ticket, and other unconfirmed card operations.
struct UnbookedCardTotals {
    int unbookedCardSalesCount = 0;
    // A plain integer of cents: 1250 means 12.50.
    std::int64_t unbookedCardSalesCents = 0;
    // A count alone; no amount is kept for these operations.
    int unbookedCardOtherCount = 0;
};

// The Z report of one cash session.
struct SessionZReport {
    QDateTime openedAt{};
    std::optional<QDateTime> closedAt{};   // none while the session is open
    RevenueSummary revenue{};
    std::vector<PaymentMethodRow> paymentMethods{};
    std::vector<StaffEarningsRow> staffEarnings{};
    // None and zero differ: zero is a float of 0.00, none means there is no figure.
    std::optional<Money> startingFloat{};
    Money expectedCash{};
    std::optional<Money> countedCash{};    // none while nothing was counted
    // None must not be read as zero, which would say that the drawer balanced.
    std::optional<Money> cashVariance{};
    Money cashPaidIn{};
    Money cashPaidOut{};
    // The voucher figures also exist inside revenue, and the two copies are set separately.
    int vouchersSoldCount = 0;
    Money vouchersSoldAmount{};
    int vouchersRedeemedCount = 0;
    UnbookedCardTotals unbooked{};
};

struct ServiceSalesRow {
    std::int64_t serviceId = 0;
    QString name{};
    int count = 0;
    Money revenue{};
    // A fraction, so 0.25 is printed as 25%.
    double fraction = 0;
    bool inclAdjustments = false;
};

struct ProductSalesRow {
    std::int64_t productId = 0;
    QString name{};
    int qtySold = 0;
    Money revenue{};
    // An absent cost is not a cost of zero, which would make the whole revenue margin. Check each
    // of the three optionals before reading it.
    std::optional<Money> cost{};
    std::optional<Money> margin{};
    // A fraction like the other rates: 0.4 means 40%.
    std::optional<double> marginRate{};
    bool inclAdjustments = false;
};

struct CategorySalesRow {
    std::int64_t categoryId = 0;
    QString name{};
    QString type{};
    int itemCount = 0;
    Money revenue{};
    double fraction = 0;
    bool inclAdjustments = false;
};

struct SalesDetail {
    std::vector<ServiceSalesRow> services{};
    std::vector<ProductSalesRow> products{};
    std::vector<CategorySalesRow> categories{};
    int productsMissingCost = 0;
};

struct DiscountSummary {
    Money totalDiscount{};
    Money manualDiscount{};
    Money couponDiscount{};
    Money cashDiscount{};
    int ticketsWithDiscount = 0;
};

struct VoidedTicketRow {
    std::int64_t id = 0;
    // May be absent, as may the reason, customer name and session number; id is the plain value to
    // tell rows apart by.
    std::optional<int> orderNumber{};
    QDateTime voidedAt{};
    Money amount{};
    std::optional<QString> reason{};
    std::optional<QString> customerName{};
    std::optional<int> sessionNumber{};
};

struct VoidedTicketsSummary {
    // Held apart from the list, so it does not follow when a row is added to tickets.
    int count = 0;
    Money totalAmount{};
    std::vector<VoidedTicketRow> tickets{};
};

struct StaffEarningsLine {
    QString serviceName{};
    Money price{};
    double ratio = 0;
    double commissionRate = 0;   // a fraction
    // Stored as an amount; changing the price, ratio or rate of a line does not update it.
    Money commission{};
    Money commissionDiscount{};
};

struct StaffEarningsRefundLine {
    QString serviceName{};
    Money refundedAmount{};
    double commissionRate = 0;
    double ratio = 0;
    Money reversedCommission{};
    // The refund has its own time, which can differ from the saleDate of the group it sits in.
    QDateTime refundedAt{};
};

// One ticket within a staff member's detail. Sale lines and refund lines are separate lists, and
// either may be empty.
struct StaffEarningsTicketGroup {
    std::int64_t ticketId = 0;
    std::optional<int> orderNumber{};
    QDateTime saleDate{};
    std::vector<StaffEarningsLine> lines{};
    Money tipShare{};
    Money subtotal{};
    std::vector<StaffEarningsRefundLine> refundLines{};
    std::optional<int> sessionNumber{};
};

// Nests three deep: the staff member, the tickets, then the lines of each ticket. The totals at
// this level are stored, not summed from the groups.
struct StaffEarningsDetail {
    std::int64_t staffId = 0;
    QString staffName{};
    std::vector<StaffEarningsTicketGroup> groups{};
    Money totalCommission{};
    Money totalTips{};
    Money total{};
};

struct AttendanceRow {
    std::int64_t staffId = 0;
    QString staffName{};
    // Whole minutes: 90 is an hour and a half, but integer division by 60 would give 1.
    int totalMinutes = 0;
    int shiftCount = 0;
};

struct LaborCostRow {
    std::int64_t staffId = 0;
    QString staffName{};
    int minutes = 0;
    // Per hour, while minutes counts minutes, so relating them takes a division by 60: 90 minutes
    // at 20.00 an hour come to 30.00.
    Money hourlyRate{};
    Money timeCost{};
    Money commission{};
    Money totalCost{};
    Money revenue{};
    Money margin{};
};

struct AppointmentStats {
    int scheduled = 0;
    int checkedIn = 0;
    int completed = 0;
    int cancelled = 0;
    int noShow = 0;
    int total = 0;
    // The three rates are fractions, 0.25 for 25%, unlike utilizationPct below, where 25 means
    // 25%.
    double cancelRate = 0;
    double noShowRate = 0;
    double completionRate = 0;
};

struct ResourceUtilizationRow {
    std::int64_t id = 0;
    QString name{};
    QString type{};
    int capacity = 0;
    int bookedMinutes = 0;
    int bookingCount = 0;
    double utilizationPct = 0;   // already a percentage
};

struct CustomerTopRow {
    std::int64_t id = 0;
    QString name{};
    int visitCount = 0;
    Money spend{};
    // None when there is no visit time to show.
    std::optional<QDateTime> lastVisitAt{};
};

struct CustomerAnalytics {
    int newCount = 0;
    int activeCount = 0;
    int returningCount = 0;
    int visitedCount = 0;
    std::vector<CustomerTopRow> periodTop{};
    std::vector<CustomerTopRow> ltvTop{};
};

struct GiftCardTopRow {
    std::int64_t id = 0;
    QString code{};
    Money currentBalance{};
    int periodTxnCount = 0;
    Money periodNetChange{};
    // Starts as true, so a card that is not active has to be marked.
    bool isActive = true;
};

// GiftCardSummary::shownEgift tests each amount here against 0; an amount added later counts there
// only once it is added to that test.
struct EgiftReportSummary {
    std::int64_t redeemedCents = 0;
    std::int64_t returnedCents = 0;
    std::int64_t pendingCents = 0;
    std::int64_t failedCents = 0;
    std::int64_t paidOutCashCents = 0;
};

struct GiftCardSummary {
    Money issuedAmount{};
    Money redeemedAmount{};
    Money adjustAmount{};   // signed
    int txnCount = 0;
    Money outstandingBalance{};
    int activeCardCount = 0;
    std::vector<GiftCardTopRow> topCards{};
    Money purchaseRefundedAmount{};
    Money promoBonusClawbackAmount{};
    // None and a summary of zeros are different here, but shownEgift() returns none for both.
    std::optional<EgiftReportSummary> egift{};

    // The e-gift summary when one of its amounts is not 0.
    std::optional<EgiftReportSummary> shownEgift() const;
};

struct LoyaltySummary {
    // Points are whole counts, not money; only redeemedValue is an amount.
    int earnedPoints = 0;
    int redeemedPoints = 0;
    Money redeemedValue{};
    int activeMembers = 0;
};

} // namespace glimmerpad::receipt
