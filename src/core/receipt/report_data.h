#pragma once

// The report figures that session and report receipts print. Dollars as doubles unless a name
// says cents; absent optional figures are none.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace glimmerpad::receipt {

struct RevenueSummary {
    double grossSales = 0;
    double discounts = 0;   // non-negative
    double netSales = 0;
    double tax = 0;
    double surcharge = 0;
    double cashDiscount = 0;   // non-negative
    double tips = 0;
    double totalCollected = 0;
    double giftCardSales = 0;
    int ticketCount = 0;
    double avgTicket = 0;
    double refundsInPeriod = 0;       // non-negative
    double exchangeNetInPeriod = 0;   // signed
    double netRevenue = 0;
    double packageSales = 0;
    double packageRedeemedRevenue = 0;
    double voucherRedeemedRevenue = 0;
    double pointsRedeemedValue = 0;
    double forfeitedDepositIncome = 0;
    int vouchersSoldCount = 0;
    double vouchersSoldAmount = 0;
    int vouchersRedeemedCount = 0;
    int vouchersRefundedCount = 0;
    double vouchersRefundedAmount = 0;
};

// One payment method key ("cash", "credit_card", ..., or "custom:" + a payment type name).
struct PaymentMethodRow {
    QString method{};
    int count = 0;
    double amount = 0;
    double fraction = 0;   // share of the total, 0 to 1
    double refundsAmount = 0;
    int refundsCount = 0;
    double netAmount = 0;   // after refunds
};

struct StaffEarningsRow {
    std::int64_t staffId = 0;
    QString staffName{};
    int services = 0;
    double revenue = 0;
    double commission = 0;
    double tips = 0;
    double total = 0;
    double salesCommission = 0;
    double refundedCommission = 0;
    double productRevenue = 0;
    double productCommission = 0;
    double productSalesCommission = 0;
    double productRefundedCommission = 0;
    double packageRevenue = 0;
    double packageCommission = 0;
    double packageSalesCommission = 0;
    double packageRefundedCommission = 0;

    // Services, products and packages together, each rounded to cents.
    double totalSales() const;
    double totalCommission() const;
};

// Card charges made on a terminal but not booked to a ticket, and other unconfirmed card operations.
struct UnbookedCardTotals {
    int unbookedCardSalesCount = 0;
    std::int64_t unbookedCardSalesCents = 0;
    int unbookedCardOtherCount = 0;
};

// The Z report of one cash session.
struct SessionZReport {
    QDateTime openedAt{};
    std::optional<QDateTime> closedAt{};   // none while the session is open
    RevenueSummary revenue{};
    std::vector<PaymentMethodRow> paymentMethods{};
    std::vector<StaffEarningsRow> staffEarnings{};
    std::optional<double> startingFloat{};
    double expectedCash = 0;
    std::optional<double> countedCash{};    // none while nothing was counted
    std::optional<double> cashVariance{};
    double cashPaidIn = 0;
    double cashPaidOut = 0;
    int vouchersSoldCount = 0;
    double vouchersSoldAmount = 0;
    int vouchersRedeemedCount = 0;
    UnbookedCardTotals unbooked{};
};

struct ServiceSalesRow {
    std::int64_t serviceId = 0;
    QString name{};
    int count = 0;
    double revenue = 0;
    double fraction = 0;
    bool inclAdjustments = false;
};

struct ProductSalesRow {
    std::int64_t productId = 0;
    QString name{};
    int qtySold = 0;
    double revenue = 0;
    std::optional<double> cost{};
    std::optional<double> margin{};
    std::optional<double> marginRate{};
    bool inclAdjustments = false;
};

struct CategorySalesRow {
    std::int64_t categoryId = 0;
    QString name{};
    QString type{};
    int itemCount = 0;
    double revenue = 0;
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
    double totalDiscount = 0;
    double manualDiscount = 0;
    double couponDiscount = 0;
    double cashDiscount = 0;
    int ticketsWithDiscount = 0;
};

struct VoidedTicketRow {
    std::int64_t id = 0;
    std::optional<int> orderNumber{};
    QDateTime voidedAt{};
    double amount = 0;
    std::optional<QString> reason{};
    std::optional<QString> customerName{};
};

struct VoidedTicketsSummary {
    int count = 0;
    double totalAmount = 0;
    std::vector<VoidedTicketRow> tickets{};
};

struct StaffEarningsLine {
    QString serviceName{};
    double price = 0;
    double ratio = 0;
    double commissionRate = 0;   // a fraction
    double commission = 0;
    double commissionDiscount = 0;
};

struct StaffEarningsRefundLine {
    QString serviceName{};
    double refundedAmount = 0;
    double commissionRate = 0;
    double ratio = 0;
    double reversedCommission = 0;
    QDateTime refundedAt{};
};

struct StaffEarningsTicketGroup {
    std::int64_t ticketId = 0;
    std::optional<int> orderNumber{};
    QDateTime saleDate{};
    std::vector<StaffEarningsLine> lines{};
    double tipShare = 0;
    double subtotal = 0;
    std::vector<StaffEarningsRefundLine> refundLines{};
};

struct StaffEarningsDetail {
    std::int64_t staffId = 0;
    QString staffName{};
    std::vector<StaffEarningsTicketGroup> groups{};
    double totalCommission = 0;
    double totalTips = 0;
    double total = 0;
};

struct AttendanceRow {
    std::int64_t staffId = 0;
    QString staffName{};
    int totalMinutes = 0;
    int shiftCount = 0;
};

struct LaborCostRow {
    std::int64_t staffId = 0;
    QString staffName{};
    int minutes = 0;
    double hourlyRate = 0;
    double timeCost = 0;
    double commission = 0;
    double totalCost = 0;
    double revenue = 0;
    double margin = 0;
};

struct AppointmentStats {
    int scheduled = 0;
    int checkedIn = 0;
    int completed = 0;
    int cancelled = 0;
    int noShow = 0;
    int total = 0;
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
    double spend = 0;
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
    double currentBalance = 0;
    int periodTxnCount = 0;
    double periodNetChange = 0;
    bool isActive = true;
};

struct EgiftReportSummary {
    std::int64_t redeemedCents = 0;
    std::int64_t returnedCents = 0;
    std::int64_t pendingCents = 0;
    std::int64_t failedCents = 0;
    std::int64_t paidOutCashCents = 0;
};

struct GiftCardSummary {
    double issuedAmount = 0;
    double redeemedAmount = 0;
    double adjustAmount = 0;   // signed
    int txnCount = 0;
    double outstandingBalance = 0;
    int activeCardCount = 0;
    std::vector<GiftCardTopRow> topCards{};
    double purchaseRefundedAmount = 0;
    double promoBonusClawbackAmount = 0;
    std::optional<EgiftReportSummary> egift{};

    // The e-gift summary when one of its amounts is not 0.
    std::optional<EgiftReportSummary> shownEgift() const;
};

struct LoyaltySummary {
    int earnedPoints = 0;
    int redeemedPoints = 0;
    double redeemedValue = 0;
    int activeMembers = 0;
};

} // namespace glimmerpad::receipt
