#pragma once

// The staff figures' inputs read from the store, for the live tickets of a cash session (and what
// was booked in it) or for the completed tickets sold in a date range (and what was recorded in it).
// Store thread; reads only.

#include "core/database/tables/tickets_table.h"
#include "core/reports/outside_figures.h"
#include "core/reports/report_reads.h"
#include "core/reports/staff_earnings_calc.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace glimmerpad::reports {

// The tickets lines are read for (in batches of ids), with what the lines take from their ticket.
struct LineTickets {
    struct Meta {
        std::optional<std::int64_t> orderNumber;
        InstantMs saleDate = 0;
    };
    std::vector<std::int64_t> ids;
    std::map<std::int64_t, Meta> meta;

    bool empty() const { return meta.empty(); }
};

std::vector<StaffServiceLine> staffServiceLines(db::AppDatabase& db, const LineTickets& tickets);
std::vector<StaffProductLine> staffProductLines(db::AppDatabase& db, const LineTickets& tickets);
// Package sales, then the certificates sold on the tickets.
std::vector<StaffPackageLine> staffPackageLines(db::AppDatabase& db, const LineTickets& tickets,
                                                const CertificateFigures& certificates);

// Tip splits stored for completed tickets in the scope, summed per ticket and staff member; shares
// under half a cent dropped. The names of their staff go to `names`.
TipAllocations storedTipAllocations(db::AppDatabase& db, const EventScope& scope,
                                    std::map<std::int64_t, std::string>& names);

// The staff inputs of a cash session's live tickets.
StaffEarningsInputs sessionStaffInputs(db::AppDatabase& db, std::int64_t sessionId,
                                       const std::vector<db::Ticket>& liveTickets, const OutsideFigures& outside);

// The staff inputs of a date range, with the latest stored split time and the order number of each
// ticket that has stored splits in it (for the tickets the detail knows only from those).
struct RangeStaffInputs {
    StaffEarningsInputs inputs;
    std::map<std::int64_t, InstantMs> allocationDates;
    std::map<std::int64_t, std::int64_t> orderNumbers;
};
RangeStaffInputs rangeStaffInputs(db::AppDatabase& db, const ReportWindow& window, const OutsideFigures& outside);

} // namespace glimmerpad::reports
