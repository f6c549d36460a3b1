#pragma once

// Refunds, exchanges and redemptions count in the period or cash session in which they were
// recorded, whatever the date of the sale. Store thread; reads only.

#include "core/reports/report_reads.h"
#include "core/reports/revenue_calc.h"

namespace glimmerpad::reports {

// The refunds (but reopen give-backs) and exchanges of the scope, with one adjustment per refund
// line and exchange line valued at the price the line was sold at.
RefundExchangeAdjustments loadRefundExchangeAdjustments(db::AppDatabase& db, const EventScope& scope);

// Package sessions and certificates redeemed in the scope, less redemption reversals: each at the
// value of one redemption, rounded to cents ("value" packages bring none).
Money loadPackageRedeemedRevenue(db::AppDatabase& db, const EventScope& scope);
// The certificate part of it alone.
Money loadVoucherRedeemedRevenue(db::AppDatabase& db, const EventScope& scope);

// Σ delta of the tip adjustments of each of the tickets, whenever they were made.
std::map<std::int64_t, FineMoney> cumulativeTipDelta(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds);

// A dollars value of a raw select: none for NULL.
std::optional<double> sqlDollars(const db::SqlValue& value);

} // namespace glimmerpad::reports
