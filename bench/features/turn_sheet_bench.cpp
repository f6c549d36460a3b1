// The dashboard's turn sheet and live service cards on a busy day: the sheet of 40 staff built
// from 500 tickets (three lines each, one an add-on) and 120 appointments, then ordered by load;
// and the spans of 60 tickets in service.

#include "features/dashboard/data/ticket_span.h"
#include "features/dashboard/data/turn_order.h"
#include "features/dashboard/data/turn_sheet.h"

#include <benchmark/benchmark.h>

#include "support/smoke.h"

using namespace glimmerpad;

namespace {

// Derives tickets, staff, services and appointments from running ids by modulo, so that every run
// measures the same day whatever the clock says. benchTicket feeds both benchmarks: one builds the
// whole turn sheet and orders its columns, the other asks for the progress of each ticket at a
// fixed moment. The inputs are built ahead of the loops, and their ids have to agree with each
// other, since lines, staff and services refer to one another by id.
const QDate kBenchDay(2026, 3, 5);

QDateTime benchAt(int minutes) { return QDateTime(kBenchDay, QTime(9, 0)).addSecs(minutes * 60LL); }

models::TicketWithDetails benchTicket(std::int64_t id, std::int64_t staffCount) {
    models::TicketWithDetails t;
    t.ticket.id = id;
    t.ticket.status = id % 4 == 0 ? QStringLiteral("completed") : QStringLiteral("in_service");
    // Tickets open a minute apart within eight hours: id 7 opens at 09:07, and id 480 wraps round
    // to 09:00.
    t.ticket.createdAt = benchAt(static_cast<int>(id % 480));
    for (int i = 0; i < 3; ++i) {
        models::TicketServiceDto line;
        line.id = id * 10 + i;
        line.serviceId = 1 + (id + i) % 20;
        line.serviceName = QStringLiteral("Service");
        line.status = i == 0 ? QStringLiteral("completed") : QStringLiteral("in_service");
        // For ticket 7 the lines start at 09:07, 09:37 and 10:07, and the first is completed at
        // 09:32, before the second begins.
        line.startedAt = benchAt(static_cast<int>(id % 480 + 30 * i));
        if (i == 0)
            line.completedAt = benchAt(static_cast<int>(id % 480 + 25));
        if (i == 2)
            line.addOnOfLineId = id * 10 + 1;
        models::StaffAssignmentDto a;
        // The add-on goes to the same person as the line it hangs on. With 40 staff, ticket 7
        // gives its first line to staff 8 and both others to staff 9.
        a.staffId = 1 + (id + (i == 2 ? 1 : i)) % staffCount;
        a.ratio = 1;
        line.assignments.push_back(a);
        t.services.push_back(line);
    }
    return t;
}

void BM_TurnSheetBuildAndOrder(benchmark::State& state) {
    const std::int64_t staffCount = bench::sized<std::int64_t>(40, 4);
    const std::int64_t ticketCount = bench::sized<std::int64_t>(500, 10);
    dashboard::TurnSheetInputs in;
    for (std::int64_t s = 1; s <= staffCount; ++s) {
        staff::StaffDto member;
        member.id = s;
        member.name = QStringLiteral("Staff %1").arg(s);
        in.roster.push_back(member);
    }
    in.allStaff = in.roster;
    // Ids 1 to 20 cover what benchTicket and the appointments can ask for, as both use 1 plus a
    // remainder of 20.
    for (std::int64_t id = 1; id <= 20; ++id) {
        models::ServiceDto service;
        service.id = id;
        service.estimatedMinutes = 30 + id;
        in.services[id] = service;
    }
    for (std::int64_t id = 1; id <= ticketCount; ++id)
        in.tickets.push_back(benchTicket(id, staffCount));
    for (std::int64_t id = 1; id <= bench::sized<std::int64_t>(120, 4); ++id) {
        appointment::AppointmentDto a;
        a.id = id;
        a.status = QStringLiteral("scheduled");
        a.scheduledAt = benchAt(static_cast<int>(id * 4 % 600));
        appointment::ApptServiceDto s;
        // Ticket line ids end at 5002 for 500 tickets, so starting above 9000 keeps the two kinds
        // apart.
        s.id = 9000 + id;
        s.serviceId = 1 + id % 20;
        s.staffId = 1 + id % staffCount;
        s.durationMin = 45;
        s.serviceBaseMin = 45;
        a.services.push_back(s);
        in.appointments.push_back(a);
    }
    const dashboard::TurnSheetSettings settings{dashboard::TurnSortMode::load, {5, 3, 1}, std::nullopt};
    std::size_t cells = 0;
    for (auto _ : state) {
        const std::vector<dashboard::TurnColumn> columns = dashboard::buildStaffTurnSheet(in);
        const std::vector<dashboard::TurnColumn> ordered = dashboard::orderTurnColumns(columns, kBenchDay, settings, kBenchDay, 60);
        // Reset each round, so the counter shows the cells of one sheet and not a sum over the
        // rounds.
        cells = 0;
        for (const dashboard::TurnColumn& c : ordered)
            cells += c.cells.size();
        benchmark::DoNotOptimize(cells);
    }
    state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_TurnSheetBuildAndOrder)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(50));

void BM_LiveServiceSpans(benchmark::State& state) {
    const std::int64_t count = bench::sized<std::int64_t>(60, 3);
    std::vector<models::TicketWithDetails> tickets;
    for (std::int64_t id = 1; id <= count; ++id)
        tickets.push_back(benchTicket(id, 10));
    std::map<std::int64_t, models::ServiceDto> services;
    for (std::int64_t id = 1; id <= 20; ++id) {
        models::ServiceDto service;
        service.id = id;
        service.estimatedMinutes = 30 + id;
        services[id] = service;
    }
    // This is 14:00, later than every start: the last line of ticket 60 begins at 11:00.
    const QDateTime now = benchAt(300);
    for (auto _ : state) {
        std::int64_t minutes = 0;
        for (const models::TicketWithDetails& t : tickets)
            if (const auto p = dashboard::liveServiceProgressFor(t, now, services))
                minutes += p->totalMin;
        benchmark::DoNotOptimize(minutes);
    }
}
BENCHMARK(BM_LiveServiceSpans)->Unit(benchmark::kMicrosecond)->Iterations(bench::runs(500));

} // namespace
