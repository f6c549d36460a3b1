#pragma once

// The commission clawback and the limits of a package refund.

#include "core/utils/money.h"

namespace glimmerpad::pricing {

// The seller's sale commission clawed back in the proportion refunded of what was paid (the refund
// taken between 0 and what was paid), rounded half away from zero; 0 when the seller is no longer
// active or nothing was paid.
Money packageClawbackFor(bool sellerActive, Money saleCommission, Money paidAmount, Money refundAmount);

// More than one cent over what was paid.
bool packageRefundExceedsPaid(Money refundAmount, Money paidAmount);

// A refund amount as sent: finite, at least 0 and at most 1,000,000,000.
bool isValidPackageRefundAmount(double amount);

} // namespace glimmerpad::pricing
