/*
 * Works out when a ticket's service lines run and reduces their windows to a single span. The
 * ticket is first flattened into SpanLine values, then the lines that are not voided get a window
 * each, and the earliest start and latest end give the minutes and the overdue flag. Windows come
 * from one of two layouts: by explicit start offsets, or guest by guest through the booking
 * timeline. The current time is passed down from the caller, so one projection uses a single
 * instant throughout.
 */
#include "features/dashboard/data/ticket_span.h"

#include "core/booking/service_timeline.h"
#include "core/models/extra_times.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

namespace glimmerpad::dashboard {

namespace {

// Times as milliseconds since the epoch: minutes are exact durations, so the arithmetic needs no
// time zone (reading a local time's offset for every step is what a card's refresh would spend).
using SpanTime = std::int64_t;

struct SpanWindow {
    SpanTime start = 0;
    SpanTime end = 0;
};

constexpr SpanTime kSpanMinute = 60'000;

SpanTime spanPlus(SpanTime t, std::int64_t minutes) { return t + minutes * kSpanMinute; }
// Whole minutes from a to b, truncated toward zero.
std::int64_t spanMinutes(SpanTime a, SpanTime b) { return (b - a) / kSpanMinute; }
std::optional<SpanTime> spanTimeOf(const std::optional<QDateTime>& t) {
    return t ? std::optional<SpanTime>(t->toMSecsSinceEpoch()) : std::nullopt;
}

// Goes by status alone, so a line in service that lacks a startedAt still counts as started.
bool spanStarted(const SpanLine& line) {
    return line.status == QLatin1String("in_service") || line.status == QLatin1String("completed");
}

// The real window of a started line, none for the others. Missing stamps fall back on what is
// known: a completed line with only completedAt gets a window of zero length at that time. A line
// in service ends at its start plus the planned block, which may already lie before now; that is
// how a ticket comes to run over.
std::optional<SpanWindow> spanActual(const SpanLine& line, SpanTime now) {
    const std::optional<SpanTime> started = spanTimeOf(line.startedAt);
    if (line.status == QLatin1String("completed")) {
        const std::optional<SpanTime> completed = spanTimeOf(line.completedAt);
        const SpanTime end = completed ? *completed : started ? *started : now;
        return SpanWindow{started ? *started : end, end};
    }
    if (line.status == QLatin1String("in_service")) {
        const SpanTime start = started ? *started : now;
        return SpanWindow{start, spanPlus(start, line.blockMin)};
    }
    return std::nullopt;
}

// A live line with its real window, read once (a local time's offset is not cheap to read).
struct SpanLive {
    // Points into the vector given to projectTicketSpan, which must outlive it.
    const SpanLine* line = nullptr;
    std::optional<SpanWindow> actual;
};

// Every line needs a startOffsetMin, as it is read unchecked. Time zero is the earliest of real
// start minus offset: a line with offset 30 that started at 10:40 puts it at 10:10. With no real
// window to go by, it is now.
std::vector<SpanWindow> spanExplicit(const std::vector<SpanLive>& lines, SpanTime now) {
    std::optional<SpanTime> zero;
    for (const SpanLive& l : lines)
        if (l.actual) {
            const SpanTime candidate = spanPlus(l.actual->start, -*l.line->startOffsetMin);
            zero = zero ? std::min(*zero, candidate) : candidate;
        }
    const SpanTime timeZero = zero.value_or(now);
    std::vector<SpanWindow> windows;
    for (const SpanLive& l : lines) {
        if (l.actual) {
            windows.push_back(*l.actual);
            continue;
        }
        // With time zero at 10:10, an offset of 30 plans the line for 10:40; if it is 10:55 and
        // the line has not started, its whole window moves to begin at 10:55.
        const SpanTime start = std::max(spanPlus(timeZero, *l.line->startOffsetMin), now);
        windows.push_back({start, spanPlus(start, l.line->blockMin)});
    }
    return windows;
}

// Lays out one guest's lines. The timeline's minutes serve only to tell which lines run side by
// side and in which order the steps follow; the clock times are then chained step by step, so a
// late or long step pushes the ones after it.
std::vector<SpanWindow> spanAuto(const std::vector<const SpanLive*>& group, SpanTime now) {
    std::vector<booking::TimelineLine> input;
    input.reserve(group.size());
    for (std::size_t i = 0; i < group.size(); ++i) {
        const SpanLine& line = *group[i]->line;
        booking::TimelineLine t;
        t.lineId = line.lineId;
        t.serviceId = line.serviceId;
        t.staffId = line.staffId.value_or(0);
        t.totalMin = line.blockMin;
        t.strictMin = line.blockMin;
        t.sortOrder = static_cast<std::int64_t>(i);
        input.push_back(t);
    }
    const booking::ServiceTimeline timeline = booking::ServiceTimeline::compute(input);
    // Lines that start at the same minute form one step; steps in ascending start.
    std::map<std::int64_t, std::vector<const SpanLive*>> steps;
    for (const booking::LineSegment& segment : timeline.segments)
        for (const SpanLive* l : group)
            if (l->line->lineId == segment.line.lineId) {
                steps[segment.startMin].push_back(l);
                break;
            }
    std::optional<SpanTime> firstActual;
    for (const SpanLive* l : group)
        if (l->actual)
            firstActual = firstActual ? std::min(*firstActual, l->actual->start) : l->actual->start;
    // Begins at the earliest real start, and from then on holds the end of the step before.
    SpanTime cursor = firstActual.value_or(now);
    std::vector<SpanWindow> windows;
    for (const auto& [minute, lines] : steps) {
        std::optional<SpanTime> stepEnd;
        for (const SpanLive* l : lines) {
            SpanWindow w;
            if (l->actual) {
                w = *l->actual;
            } else {
                w.start = std::max(cursor, now);
                w.end = spanPlus(w.start, l->line->blockMin);
            }
            // The next step waits for the last line of this one: side by side lines ending at
            // 10:30 and 10:45 move the cursor to 10:45.
            stepEnd = stepEnd ? std::max(*stepEnd, w.end) : w.end;
            windows.push_back(w);
        }
        if (stepEnd)
            cursor = *stepEnd;
    }
    return windows;
}

} // namespace

std::int64_t ticketLineBlockMinutes(const models::TicketServiceDto& line, const std::map<std::int64_t, models::ServiceDto>& services) {
    std::int64_t base = 45;
    // An override is taken as it stands, even 0, whereas a catalogue figure counts only when above
    // 0: estimated 0 and duration 60 give 60.
    if (line.durationOverrideMin) {
        base = *line.durationOverrideMin;
    } else if (const auto found = services.find(line.serviceId); found != services.end()) {
        if (found->second.estimatedMinutes > 0)
            base = found->second.estimatedMinutes;
        else if (found->second.durationMinutes > 0)
            base = found->second.durationMinutes;
    }
    std::optional<std::string> extras;
    if (line.extraTimesJson)
        extras = line.extraTimesJson->toStdString();
    // Extra times that cannot be read must not take the whole ticket's figure down with them, so
    // the base alone is returned.
    try {
        return models::computeApptBlock(base, extras).totalBlockMin();
    } catch (const std::invalid_argument&) {
        return base;
    }
}

std::vector<SpanLine> ticketSpanLines(const models::TicketWithDetails& ticket, const std::map<std::int64_t, models::ServiceDto>& services) {
    const bool party = ticket.ticket.partySize() >= 2;
    const std::int64_t defaultGuest = ticket.customers.empty() ? 0 : ticket.customers.front().id;
    std::vector<SpanLine> out;
    out.reserve(ticket.services.size());
    for (const models::TicketServiceDto& line : ticket.services) {
        SpanLine s;
        s.lineId = line.id;
        s.serviceId = line.serviceId;
        if (!line.assignments.empty())
            s.staffId = line.assignments.front().staffId;
        s.status = line.status;
        s.blockMin = ticketLineBlockMinutes(line, services);
        s.startedAt = line.startedAt;
        s.completedAt = line.completedAt;
        s.startOffsetMin = line.startOffsetMin;
        // The key decides what is laid out in sequence. Without a party all lines share 0 and form
        // one sequence; in a party each guest has a separate one, and a line naming no customer
        // joins the first guest's.
        s.guestKey = party ? (line.customer ? line.customer->id : defaultGuest) : 0;
        out.push_back(std::move(s));
    }
    return out;
}

std::optional<TicketSpan> projectTicketSpan(const std::vector<SpanLine>& lines, const QDateTime& nowTime) {
    const SpanTime now = nowTime.toMSecsSinceEpoch();
    std::vector<SpanLive> live;
    for (const SpanLine& line : lines)
        if (line.status != QLatin1String("voided"))
            live.push_back({&line, spanActual(line, now)});
    // Also true for an empty list, so a ticket whose lines are all voided returns here, before
    // windows.front() is read.
    if (std::none_of(live.begin(), live.end(), [](const SpanLive& l) { return spanStarted(*l.line); }))
        return std::nullopt;
    std::vector<SpanWindow> windows;
    // A single live line without an offset sends the whole ticket to the other layout, since the
    // offsets only make sense together.
    if (std::all_of(live.begin(), live.end(), [](const SpanLive& l) { return l.line->startOffsetMin.has_value(); })) {
        windows = spanExplicit(live, now);
    } else {
        // Remembers the guests in order of first appearance. Their groups are laid out
        // independently, so guests overlap in time instead of queuing behind one another.
        std::vector<std::int64_t> keys;
        std::map<std::int64_t, std::vector<const SpanLive*>> groups;
        for (const SpanLive& l : live) {
            if (!groups.contains(l.line->guestKey))
                keys.push_back(l.line->guestKey);
            // The pointer stays valid because live no longer grows at this point.
            groups[l.line->guestKey].push_back(&l);
        }
        for (const std::int64_t key : keys) {
            std::vector<SpanWindow> own = spanAuto(groups[key], now);
            windows.insert(windows.end(), own.begin(), own.end());
        }
    }
    // Gaps between windows count towards the total: 10:00 to 10:30 and 10:45 to 11:15 make 75
    // minutes.
    SpanTime start = windows.front().start;
    SpanTime end = windows.front().end;
    for (const SpanWindow& w : windows) {
        start = std::min(start, w.start);
        end = std::max(end, w.end);
    }
    TicketSpan span;
    span.elapsedMin = std::max<std::int64_t>(0, spanMinutes(start, now));
    span.totalMin = spanMinutes(start, end);
    // Compared in milliseconds, so it can turn true while elapsedMin still equals totalMin. Once
    // every live line is completed the ticket is not overdue, however long ago it ended.
    span.overdue = now > end && std::any_of(live.begin(), live.end(), [](const SpanLive& l) {
                       return l.line->status != QLatin1String("completed");
                   });
    return span;
}

std::optional<LiveServiceProgress> liveServiceProgressFor(const models::TicketWithDetails& ticket, const QDateTime& now,
                                                          const std::map<std::int64_t, models::ServiceDto>& services) {
    const std::optional<TicketSpan> span = projectTicketSpan(ticketSpanLines(ticket, services), now);
    if (!span)
        return std::nullopt;
    LiveServiceProgress p;
    p.elapsedMin = span->elapsedMin;
    p.totalMin = span->totalMin;
    p.overdue = span->overdue;
    // A total of 0 leaves the fraction at 0 and avoids the division. The clamp hides an overrun
    // from the fraction only: 50 of 40 minutes gives 1.0, while elapsedMin still says 50.
    if (span->totalMin > 0)
        p.fraction = std::clamp(static_cast<double>(span->elapsedMin) / static_cast<double>(span->totalMin), 0.0, 1.0);
    return p;
}

} // namespace glimmerpad::dashboard
