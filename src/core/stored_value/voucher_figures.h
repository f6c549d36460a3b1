#pragma once

// Certificate figures of the reports and the Z report: the price sum of certificates, the net number
// of redemptions of a window or a cash session, the seller's commission and its staff lines, and the
// figures of a date range. Read only.

#include "core/database/tables/vouchers_table.h"
#include "core/reports/outside_figures.h"
#include "core/utils/money.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::stored_value {

// Each price taken to cents first, then added.
Money voucherPriceSum(const std::vector<db::Voucher>& vouchers);
// Redemptions less redemption reversals, of the session when given, in [from, toExclusive) when both
// are given; may be below 0 (a reversal of an earlier redemption counts).
std::int64_t voucherRedeemedCount(db::AppDatabase& db, std::optional<db::DateTime> from,
                                  std::optional<std::int64_t> sessionId, std::optional<db::DateTime> toExclusive);
// The commission stored at sale, else the one its terms give.
Money voucherSaleCommission(const db::Voucher& voucher);
// One line per certificate with a seller sold on a completed ticket among the ids.
std::vector<reports::StaffPackageLine> voucherSaleCommissionLines(db::AppDatabase& db,
                                                                  const std::vector<std::int64_t>& ticketIds);
reports::CertificateRangeFigures voucherRangeFigures(db::AppDatabase& db, const reports::ReportWindow& window,
                                                     const std::vector<std::int64_t>& ticketIds);

// The figures the reports, the Z report and the session service read.
const reports::CertificateFigures& storedCertificateFigures();

} // namespace glimmerpad::stored_value
