/*
 * Derives staff and resource status by matching tickets to staff, leave and resource lists by id.
 * Tickets of another cash session are marked stale in the entries, not dropped, and the later
 * steps decide what that means. The entries from deriveStaffStatuses carry what
 * busyStaffIdsToExclude needs: the status, the stale mark and the end of the hands-on work. Output
 * lists are grouped by state and keep the input order within each group.
 */
#include "features/front_desk/data/front_desk_status.h"

#include "core/models/extra_times.h"
#include "features/staff/data/staff_availability.h"

#include <stdexcept>

namespace glimmerpad::checkin {

// Sessions 7 and 6 make a ticket stale; an unknown session on either side does not.
bool isTicketStale(std::optional<std::int64_t> currentSession, std::optional<std::int64_t> ticketSession) {
    return currentSession && ticketSession && *currentSession != *ticketSession;
}

// With no current session every ticket is kept, and a ticket without a session is always kept.
std::vector<models::TicketWithDetails> currentSessionOnly(const std::vector<models::TicketWithDetails>& tickets,
                                                          std::optional<std::int64_t> currentSession) {
    std::vector<models::TicketWithDetails> kept;
    kept.reserve(tickets.size());
    for (const auto& t : tickets)
        if (!isTicketStale(currentSession, t.ticket.sessionId))
            kept.push_back(t);
    return kept;
}

// Gives the end of the hands-on work, or none when the line has no start, no extras start or no
// segments. With none, releasedForProcessing() is false and the staff member counts as busy
// throughout.
std::optional<QDateTime> ticketServiceStrictEndAt(const models::TicketServiceDto& line) {
    if (!line.startedAt || !line.extrasStartAt)
        return std::nullopt;
    std::vector<models::ExtraTimeSegment> segments;
    try {
        segments = models::decodeExtraTimes(line.extraTimesJson
                                                ? std::optional<std::string>(line.extraTimesJson->toStdString())
                                                : std::nullopt);
    } catch (const std::invalid_argument&) {
        // A segment the device cannot read gives no end: the staff member stays busy, the safe side.
        return std::nullopt;
    }
    if (segments.empty())
        return std::nullopt;
    const models::ApptBlock block = models::apptBlockFromSegments(0, segments);
    // Minutes are turned into seconds for addSecs: extras starting at 10:00 with 30 blocked and 15
    // extra servicing minutes end at 10:45.
    return line.extrasStartAt->addSecs((block.blockedMin + block.extraServicingMin) * 60);
}

std::vector<StaffStatusEntry> deriveStaffStatuses(const std::vector<staff::StaffDto>& staff,
                                                  std::optional<std::int64_t> currentSession,
                                                  const std::vector<models::TicketWithDetails>& tickets,
                                                  const std::set<std::int64_t>& onLeave) {
    // Points into the caller's tickets, so it is valid only during this call.
    struct Work {
        const models::TicketServiceDto* line;
        const models::TicketWithDetails* ticket;
    };
    // try_emplace keeps the first entry: someone assigned on several lines is shown with the first
    // one in ticket and line order.
    std::map<std::int64_t, Work> working;
    for (const auto& t : tickets)
        for (const auto& line : t.services)
            for (const auto& a : line.assignments)
                working.try_emplace(a.staffId, Work{&line, &t});

    std::vector<StaffStatusEntry> busy, available, leave;
    for (const auto& member : staff) {
        StaffStatusEntry e;
        e.staff = member;
        // Leave is tested before work, so a person on leave who is also assigned to a ticket is
        // listed as on leave, without customer or end time.
        if (onLeave.count(member.id)) {
            e.status = StaffStatus::onLeave;
            leave.push_back(std::move(e));
            continue;
        }
        const auto it = working.find(member.id);
        if (it == working.end()) {
            e.status = StaffStatus::available;
            available.push_back(std::move(e));
            continue;
        }
        e.status = StaffStatus::busy;
        e.customerName = it->second.ticket->displayName();
        e.isStale = isTicketStale(currentSession, it->second.ticket->ticket.sessionId);
        e.strictEndAt = ticketServiceStrictEndAt(*it->second.line);
        busy.push_back(std::move(e));
    }
    // The final order is busy, available, on leave.
    busy.insert(busy.end(), available.begin(), available.end());
    busy.insert(busy.end(), leave.begin(), leave.end());
    return busy;
}

std::set<std::int64_t> busyStaffIdsToExclude(bool allowBookingDuringProcessing, const QDateTime& now,
                                             const std::vector<StaffStatusEntry>& entries) {
    std::set<std::int64_t> ids;
    for (const auto& e : entries) {
        if (e.status != StaffStatus::busy || e.isStale)
            continue;
        // With a strict end of 10:45 the person is free from 10:45 itself. When the setting is
        // off, processing time blocks like any other.
        if (allowBookingDuringProcessing && e.releasedForProcessing(now))
            continue;
        ids.insert(e.staff.id);
    }
    return ids;
}

// Counts lines, not tickets: two lines in service for the same service add 2 to each resource
// linked to it. Services without links use nothing.
std::vector<ResourceStatusEntry> deriveResourceStatuses(
    std::optional<std::int64_t> currentSession, const std::vector<models::TicketWithDetails>& tickets,
    const std::vector<ResourceDto>& resources, const std::map<std::int64_t, std::vector<std::int64_t>>& serviceResources) {
    std::map<std::int64_t, std::int64_t> counts;
    std::set<std::int64_t> stale;
    for (const auto& t : tickets) {
        const bool ticketStale = isTicketStale(currentSession, t.ticket.sessionId);
        for (const auto& line : t.services) {
            if (!line.isInService())
                continue;
            const auto links = serviceResources.find(line.serviceId);
            if (links == serviceResources.end())
                continue;
            for (const std::int64_t rid : links->second) {
                ++counts[rid];
                // One stale line is enough to mark the resource, even if its other uses belong to
                // the current session.
                if (ticketStale)
                    stale.insert(rid);
            }
        }
    }
    std::vector<ResourceStatusEntry> used, idle;
    for (const auto& r : resources) {
        // The count() test keeps operator[] from adding empty entries for unused resources.
        ResourceStatusEntry e{r, counts.count(r.id) ? counts[r.id] : 0, stale.count(r.id) != 0};
        (e.inUseCount >= 1 ? used : idle).push_back(std::move(e));
    }
    used.insert(used.end(), idle.begin(), idle.end());
    return used;
}

std::vector<staff::StaffDto> staffForDashboard(const std::vector<staff::StaffDto>& active,
                                               const staff::OnDutyStaffIds& duty,
                                               const std::vector<models::TicketWithDetails>& inService) {
    // Ids named on tickets only select from `active`; someone named but not in that list is not
    // shown.
    std::set<std::int64_t> named;
    for (const auto& t : inService)
        for (const auto& line : t.services)
            for (const auto& a : line.assignments)
                named.insert(a.staffId);
    std::vector<staff::StaffDto> shown;
    std::set<std::int64_t> taken;
    // Each pass adds the matching staff not yet taken, so a person appears once, in the first
    // group that fits. Someone both in shift and named on a ticket stays in the shift group.
    const auto pass = [&](auto&& keep) {
        for (const auto& s : active)
            if (!taken.count(s.id) && keep(s)) {
                shown.push_back(s);
                taken.insert(s.id);
            }
    };
    pass([&](const staff::StaffDto& s) { return s.providesServices && duty.inShiftNow.count(s.id); });
    pass([&](const staff::StaffDto& s) { return s.providesServices && duty.onLeaveNow.count(s.id); });
    // providesServices is not asked here, so a person who provides no services still appears while
    // named on a ticket.
    pass([&](const staff::StaffDto& s) { return named.count(s.id) != 0; });
    return shown;
}

} // namespace glimmerpad::checkin
