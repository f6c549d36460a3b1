#pragma once

#include "core/receipt/receipt_data.h"
#include "core/receipt/receipt_language.h"
#include "core/utils/money.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace glimmerpad::receipt {

// A refund of a ticket, as the assignment sees it; createdAt is the instant its payouts carry.
struct AssignmentRefund {
    Money amount;
    std::int64_t createdAt = 0;
    std::int64_t id = 0;
};

// A payout payment (a negative payment of the ticket): real is the positive amount paid out.
struct AssignmentPayout {
    std::int64_t id = 0;
    std::int64_t paidAt = 0;
    Money real;
};

// Refund id → ids of its payout payments. Payouts belong to the refunds written at the same
// instant; several refunds of one instant share them out greedily by amount, or get none when the
// amounts do not match to the cent. Every refund id is a key.
std::map<std::int64_t, std::vector<std::int64_t>> assignRefundPayments(const std::vector<AssignmentPayout>& payouts,
                                                                       const std::vector<AssignmentRefund>& refunds);

// One payment of a ticket, for the refund breakdown.
struct BreakdownPayment {
    std::int64_t id = 0;
    std::int64_t paidAt = 0;
    Money amount;
    Money adjustment;
    QString method;
    std::optional<QString> customerPackageType;   // the `type` of the customer package paid with
};

// What one refund paid out, per method in order of first appearance (a payout from a value package
// counts as stored value). refunds are all of the ticket's refunds, "reopen" ones included;
// payments all of its payments in their order.
std::vector<ReceiptMethodAmount> refundMethodBreakdown(const std::vector<BreakdownPayment>& payments,
                                                       const std::vector<AssignmentRefund>& refunds,
                                                       std::int64_t refundId, ReceiptLanguage language);

// The method key a payment counts under on a receipt.
QString receiptMethodKey(const QString& method, const std::optional<QString>& customerPackageType);

} // namespace glimmerpad::receipt
