#pragma once

// The figures of one cash session: its Z report, a short summary and the check of its tickets'
// totals. A ticket belongs to the session its earliest payment was booked in; refunds, exchanges,
// tip changes and redemptions count in the session they were booked in. Reads only; inside the
// caller's transaction when it runs in one.

#include "core/database/tables/tickets_table.h"
#include "core/reports/outside_figures.h"
#include "core/models/report_types.h"
#include "core/reports/revenue_calc.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::reports {

class SessionReportService {
public:
    explicit SessionReportService(db::AppDatabase& db, OutsideFigures outside = {}) : db_(db), outside_(outside) {}

    // The session must exist (std::runtime_error otherwise). With no counted cash, the variance is none.
    // A figure beyond what figures hold throws FiguresOutOfRange (figures_out_of_range.h), as do the
    // summary and the check below.
    SessionZReport compute(std::int64_t sessionId, std::optional<Money> countedCash = std::nullopt);

    struct Summary {
        Money netRevenue; // without the session's tip changes and redemptions
        std::int64_t ticketCount = 0;
    };
    // 0 and 0 for an unknown id.
    Summary computeSummary(std::int64_t sessionId);

    // The live tickets whose total is more than a cent away from its parts; empty for an unknown id.
    std::vector<TicketTotalMismatch> reconcileTicketTotals(std::int64_t sessionId);

private:
    SessionZReport computeReport(std::int64_t sessionId, std::optional<Money> countedCash);

    struct SessionTickets {
        std::vector<db::Ticket> live;  // neither voided nor merged, ascending id
        std::set<std::int64_t> voided;
    };
    SessionTickets classify(std::int64_t sessionId);

    db::AppDatabase& db_;
    OutsideFigures outside_;
};

} // namespace glimmerpad::reports
