#pragma once

// How far a ticket in service has come: each service line's window (the real one where it started
// or finished, a projected one where it has not, never before now), reduced to the ticket's span,
// with the minutes run, the minutes the visit should take and whether it runs over. The clock and
// the catalogue are passed in.

#include "core/models/service_dto.h"
#include "core/models/ticket_with_details.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace glimmerpad::dashboard {

// One service line as the projection reads it.
struct SpanLine {
    std::int64_t lineId = 0;
    std::int64_t serviceId = 0;
    std::optional<std::int64_t> staffId; // of the first assignment
    QString status;                      // "voided", "in_service" and "completed" matter
    std::int64_t blockMin = 0;           // base minutes and every extra time
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> completedAt;
    std::optional<std::int64_t> startOffsetMin;
    std::int64_t guestKey = 0; // the guest's customer id on a party ticket, else 0
};

struct TicketSpan {
    std::int64_t elapsedMin = 0; // never below 0
    std::int64_t totalMin = 0;
    bool overdue = false;
};

struct LiveServiceProgress {
    std::int64_t elapsedMin = 0;
    std::int64_t totalMin = 0;
    double fraction = 0; // 0 to 1
    bool overdue = false;
};

// A line's whole planned block: its own length, else the catalogue's estimated minutes, else its
// duration, else 45; then every extra time it carries (extra times that cannot be read add none).
std::int64_t ticketLineBlockMinutes(const models::TicketServiceDto& line, const std::map<std::int64_t, models::ServiceDto>& services);

// One per service line, in the ticket's order, voided lines included.
std::vector<SpanLine> ticketSpanLines(const models::TicketWithDetails& ticket, const std::map<std::int64_t, models::ServiceDto>& services);

// None while no line that is not voided has started.
std::optional<TicketSpan> projectTicketSpan(const std::vector<SpanLine>& lines, const QDateTime& now);

std::optional<LiveServiceProgress> liveServiceProgressFor(const models::TicketWithDetails& ticket, const QDateTime& now,
                                                          const std::map<std::int64_t, models::ServiceDto>& services);

} // namespace glimmerpad::dashboard
