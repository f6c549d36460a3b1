#pragma once

// The commission taken back from staff by refunds, exchanges, voids and package or certificate
// give-backs, read for a date range or a cash session by the event's own time or session. A take-back
// of a ticket voided (or merged) in the very session it was sold in is reported nowhere: that sale
// never counted either. Store thread; reads only.

#include "core/reports/report_reads.h"
#include "core/reports/staff_earnings_calc.h"

#include <cstdint>
#include <set>
#include <vector>

namespace glimmerpad::reports {

// Service commission: line refunds, voids (the assignments' reversal stamps) and amount refunds
// (spread over the ticket's service lines, or as each refund froze it).
std::vector<StaffCommissionReversal> loadStaffCommissionReversals(db::AppDatabase& db, const EventScope& scope);
std::vector<StaffCommissionReversal> loadStaffCommissionReversalsFromVoids(db::AppDatabase& db, const EventScope& scope);
std::vector<StaffCommissionReversal> loadStaffCommissionReversalsFromAmounts(db::AppDatabase& db,
                                                                             const EventScope& scope);

// Product commission: line refunds, exchange returns, voids and the shares refunds froze.
std::vector<StaffProductCommissionReversal> loadStaffProductCommissionReversals(db::AppDatabase& db,
                                                                                const EventScope& scope);
std::vector<StaffProductCommissionReversal> loadStaffProductCommissionReversalsFromExchanges(db::AppDatabase& db,
                                                                                             const EventScope& scope);
std::vector<StaffProductCommissionReversal> loadStaffProductCommissionReversalsFromVoids(db::AppDatabase& db,
                                                                                         const EventScope& scope);
std::vector<StaffProductCommissionReversal> loadStaffProductCommissionReversalsFromAmounts(db::AppDatabase& db,
                                                                                           const EventScope& scope);

// Sale commission of packages (refunds and voids with a claw-back) and certificates (voids, refunds).
std::vector<StaffPackageCommissionReversal> loadStaffPackageCommissionReversals(db::AppDatabase& db,
                                                                                const EventScope& scope);
std::vector<StaffPackageCommissionReversal> loadStaffVoucherCommissionReversalsFromVoids(db::AppDatabase& db,
                                                                                         const EventScope& scope);

// The lists as the staff figures take them: services as line refunds, voids, amount refunds;
// products as line refunds, exchanges, voids, amount refunds; packages, then certificates.
std::vector<StaffCommissionReversal> serviceCommissionReversals(db::AppDatabase& db, const EventScope& scope);
std::vector<StaffProductCommissionReversal> productCommissionReversals(db::AppDatabase& db, const EventScope& scope);
std::vector<StaffPackageCommissionReversal> packageCommissionReversals(db::AppDatabase& db, const EventScope& scope);

// The voided or merged tickets among the ids whose commission, if taken back at all, was taken back
// only in their sale session (the session of their earliest payment, else the ticket's own).
std::set<std::int64_t> ticketsVoidedInSaleSession(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds);

} // namespace glimmerpad::reports
