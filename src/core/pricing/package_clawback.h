#pragma once

// The commission clawback and the limits of a package refund.

namespace glimmerpad::pricing {

// The seller's sale commission clawed back in the proportion refunded of what was paid; 0 when the
// seller is no longer active or nothing was paid. A refund that is not a number claws back nothing.
double packageClawbackFor(bool sellerActive, double saleCommission, double paidAmount, double refundAmount);

// More than one cent over what was paid (finite amounts).
bool packageRefundExceedsPaid(double refundAmount, double paidAmount);

// Finite, at least 0 and at most 1,000,000,000.
bool isValidPackageRefundAmount(double amount);

} // namespace glimmerpad::pricing
