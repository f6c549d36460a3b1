#pragma once

// Revenue of a period or a cash session, its payments by method and the check of ticket totals
// against their parts. Pure functions over rows already read.

#include "core/reports/fine_money.h"
#include "core/models/report_types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::reports {

// The money of one ticket as its row holds it (a missing column is 0).
struct TicketFinancials {
    FineMoney subtotal;
    FineMoney discountAmount;
    FineMoney productsSubtotal;
    FineMoney tax;
    FineMoney surcharge;
    FineMoney cashDiscount;
    FineMoney tip;
    FineMoney total; // without surcharge and cash discount
    FineMoney giftCardSubtotal;
    FineMoney packageSubtotal;
    FineMoney packageTax;
    FineMoney pointsValue;
};

// One refunded or exchanged line, valued at the price it was sold at: negative for "refund_line"
// and "exchange_return", positive for "exchange_add".
struct LineAdjustment {
    std::string kind;     // "refund_line", "exchange_return", "exchange_add"
    std::string lineType; // "service" or "product"
    std::optional<std::int64_t> serviceId;
    std::optional<std::int64_t> productId;
    std::optional<std::int64_t> categoryId;
    std::string name;
    std::int64_t quantity = 0;
    FineMoney amount;
};

// Refunds and exchanges recorded in a period or session, counted there whatever the sale's date.
struct RefundExchangeAdjustments {
    FineMoney refundTotal; // positive
    FineMoney exchangeNet; // positive: collected, negative: given back
    std::vector<LineAdjustment> lines;
};

// The figures of a summary read apart from the tickets; each 0 unless given.
struct RevenueExtras {
    Money packageRedeemedRevenue;
    Money voucherRedeemedRevenue;
    FineMoney tipAdjustmentsInPeriod;
    Money forfeitedDepositIncome;
    std::int64_t vouchersSoldCount = 0;
    Money vouchersSoldAmount;
    std::int64_t vouchersRedeemedCount = 0;
    std::int64_t vouchersRefundedCount = 0;
    Money vouchersRefundedAmount;
};

// Sums are taken unrounded and each published figure is rounded once: net revenue can therefore
// differ by a cent from total collected − refunds + exchange net.
RevenueSummary computeRevenueSummary(const std::vector<TicketFinancials>& tickets,
                                     const RefundExchangeAdjustments& adjustments, const RevenueExtras& extras = {});

// One payment leg: its amount plus its adjustment; negative for money given back.
struct PaymentRecord {
    std::string method;
    FineMoney amount;
};

// Per method: sale legs and refund legs apart, each method's share of every sale leg and its net;
// largest net first, methods of equal net in the order they were met (sale methods before methods
// with refunds only). Legs of zero count nowhere.
std::vector<PaymentMethodRow> computePaymentBreakdown(const std::vector<PaymentRecord>& records);

struct TicketTotalCheckInput {
    std::int64_t ticketId = 0;
    std::optional<std::int64_t> orderNumber;
    FineMoney subtotal;
    FineMoney productsSubtotal;
    FineMoney giftCardSubtotal;
    FineMoney packageSubtotal;
    FineMoney packageTax;
    FineMoney tax;
    FineMoney surcharge;
    FineMoney tip;
    FineMoney total;
    FineMoney pointsValue;
};

struct TicketTotalMismatch {
    std::int64_t ticketId = 0;
    std::optional<std::int64_t> orderNumber;
    FineMoney total; // as stored
    Money expectedTotal;
    FineMoney subtotal;
    FineMoney productsSubtotal;
    FineMoney giftCardSubtotal;
    FineMoney packageSubtotal;
    FineMoney packageTax;
    FineMoney tax;
    FineMoney surcharge;
    FineMoney tip;
    FineMoney pointsValue;
};

// The tickets whose total, in cents, is more than one cent away from the sum of subtotal, products,
// gift cards, packages, package tax, tax and tip in cents. Surcharge, cash discount and points are
// not part of a stored total. Input order.
std::vector<TicketTotalMismatch> findTicketTotalMismatches(const std::vector<TicketTotalCheckInput>& inputs);

} // namespace glimmerpad::reports
