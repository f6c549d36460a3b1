/*
 * Builds the turn sheet, one column of work per staff member, and measures the load of a column.
 * Tickets and appointments are both turned into cells gathered by staff id; these are then joined
 * to the roster, which is widened by members who have cells but are not on it. The cells also
 * carry the ticket id and the add-on link by which the load later tells separate work from work
 * that belongs to another line.
 */
#include "features/dashboard/data/turn_sheet.h"

#include "core/utils/staff_load.h"
#include "features/appointment/data/appt_item.h"
#include "features/dashboard/data/ticket_span.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace glimmerpad::dashboard {

namespace {

// Names the statuses that are let in, so a ticket with any other status stays off the sheet.
bool turnTicketCounts(const models::TicketWithDetails& ticket) {
    const QString& status = ticket.ticket.status;
    const bool shown = status == QLatin1String("waiting") || status == QLatin1String("in_service") ||
                       status == QLatin1String("ready") || status == QLatin1String("completed");
    return shown && !ticket.isCertificateOnly();
}

// A line with several assignments puts a cell in each member's column, each with the line's full
// minutes and that member's own share. A line without assignments leaves no cell.
void turnAddTicketCells(const models::TicketWithDetails& ticket, const std::map<std::int64_t, models::ServiceDto>& services,
                        std::unordered_map<std::int64_t, std::vector<TurnCell>>& byStaff) {
    const bool finished = ticket.ticket.status == QLatin1String("completed");
    std::unordered_map<std::int64_t, const models::TicketServiceDto*> lines;
    for (const models::TicketServiceDto& line : ticket.services)
        lines.emplace(line.id, &line);
    const QString label = ticket.displayName();
    for (const models::TicketServiceDto& line : ticket.services) {
        std::set<std::int64_t> parentStaff;
        // The link is followed only to a parent on this ticket that is not an add-on itself, so
        // riding stays one level deep.
        if (line.addOnOfLineId) {
            const auto parent = lines.find(*line.addOnOfLineId);
            if (parent != lines.end() && !parent->second->addOnOfLineId)
                for (const models::StaffAssignmentDto& a : parent->second->assignments)
                    parentStaff.insert(a.staffId);
        }
        // The end is tested before the start: a line with both stamps is done, and a completed
        // ticket makes all its lines done, whatever their own status.
        TurnCellKind kind = TurnCellKind::waiting;
        if (finished || line.status == QLatin1String("completed") || line.completedAt)
            kind = TurnCellKind::done;
        else if (line.startedAt)
            kind = TurnCellKind::inService;
        const std::int64_t minutes = ticketLineBlockMinutes(line, services);
        std::optional<QDateTime> projectedEnd;
        // This kind is given only when startedAt is set, which makes the dereference valid.
        if (kind == TurnCellKind::inService)
            projectedEnd = line.startedAt->addSecs(minutes * 60);
        for (const models::StaffAssignmentDto& a : line.assignments) {
            TurnCell cell;
            cell.kind = kind;
            cell.lineId = line.id;
            cell.serviceName = line.serviceName;
            cell.customerLabel = label;
            cell.minutes = minutes;
            // A line without any stamp sorts by the time its ticket was created.
            cell.start = line.startedAt ? *line.startedAt : line.completedAt ? *line.completedAt : ticket.ticket.createdAt;
            // A waiting line has no end at all. A recorded end takes precedence over the projected
            // one, and endEstimated tells the two apart.
            cell.end = line.completedAt ? line.completedAt : projectedEnd;
            cell.endEstimated = !line.completedAt && projectedEnd.has_value();
            cell.share = a.ratio;
            cell.ticketId = ticket.ticket.id;
            // Set only for a member who also works on the parent line; for anyone else the add-on
            // is work of its own.
            if (parentStaff.contains(a.staffId))
                cell.ridesOnLineId = line.addOnOfLineId;
            byStaff[a.staffId].push_back(std::move(cell));
        }
    }
}

void turnAddAppointmentCells(const appointment::AppointmentDto& dto,
                             std::unordered_map<std::int64_t, std::vector<TurnCell>>& byStaff) {
    if (dto.status != QLatin1String("scheduled"))
        return;
    const appointment::ApptItemPtr item = appointment::ApptItem::fromDto(dto);
    // One copy of the appointment is shared by all its cells.
    const auto shared = std::make_shared<const appointment::AppointmentDto>(dto);
    for (const booking::LineSegment& segment : item->timeline().segments) {
        const auto line = std::find_if(dto.services.begin(), dto.services.end(),
                                       [&](const appointment::ApptServiceDto& s) { return s.id == segment.line.lineId; });
        if (line == dto.services.end())
            continue;
        TurnCell cell;
        cell.kind = TurnCellKind::appointment;
        cell.lineId = line->id;
        cell.serviceName = line->serviceName;
        cell.customerLabel = dto.customerName;
        // Segment minutes count from the start of the appointment: scheduled at 10:00, a segment
        // from 30 to 75 runs from 10:30 to 11:15 and lasts 45 minutes.
        cell.start = dto.scheduledAt.addSecs(segment.startMin * 60);
        cell.end = dto.scheduledAt.addSecs(segment.endMin * 60);
        cell.minutes = segment.endMin - segment.startMin;
        cell.appointment = shared;
        byStaff[line->staffId].push_back(std::move(cell));
    }
}

} // namespace

std::vector<TurnColumn> buildStaffTurnSheet(const TurnSheetInputs& in) {
    std::unordered_map<std::int64_t, std::vector<TurnCell>> byStaff;
    for (const models::TicketWithDetails& ticket : in.tickets)
        if (turnTicketCounts(ticket))
            turnAddTicketCells(ticket, in.services, byStaff);
    for (const appointment::AppointmentDto& dto : in.appointments)
        turnAddAppointmentCells(dto, byStaff);

    std::vector<staff::StaffDto> roster = in.roster;
    std::set<std::int64_t> inRoster;
    for (const staff::StaffDto& s : roster)
        inRoster.insert(s.id);
    std::vector<staff::StaffDto> extra;
    // Members outside the roster get a column only if they have cells, so their work is not lost
    // from the sheet. An id found in neither list gets no column.
    for (const staff::StaffDto& s : in.allStaff) {
        const auto cells = byStaff.find(s.id);
        if (!inRoster.contains(s.id) && cells != byStaff.end() && !cells->second.empty()) {
            extra.push_back(s);
            inRoster.insert(s.id); // a member listed twice gets one column
        }
    }
    std::stable_sort(extra.begin(), extra.end(), [](const staff::StaffDto& a, const staff::StaffDto& b) { return a.name < b.name; });
    roster.insert(roster.end(), extra.begin(), extra.end());

    std::vector<TurnColumn> columns;
    columns.reserve(roster.size());
    for (std::size_t i = 0; i < roster.size(); ++i) {
        TurnColumn column;
        column.staff = roster[i];
        // Taken before the columns are grouped, so it keeps the roster place, with the added
        // members numbered after the roster in order of name.
        column.rosterIndex = static_cast<std::int64_t>(i);
        if (const auto cells = byStaff.find(roster[i].id); cells != byStaff.end())
            column.cells = cells->second;
        // The line id settles equal starts, such as several unstarted lines of one ticket.
        std::stable_sort(column.cells.begin(), column.cells.end(), [](const TurnCell& a, const TurnCell& b) {
            return a.start != b.start ? a.start < b.start : a.lineId < b.lineId;
        });
        column.onLeave = in.onLeaveIds.contains(roster[i].id);
        // Needs the cells and the leave flag set above: an unscheduled member with work counts as
        // working, and leave takes precedence over being off.
        column.offToday = in.notScheduledIds.contains(roster[i].id) && column.cells.empty() && !column.onLeave;
        columns.push_back(std::move(column));
    }
    // Stable, so the roster order holds within each group.
    std::stable_sort(columns.begin(), columns.end(),
                     [](const TurnColumn& a, const TurnColumn& b) { return turnColumnRank(a) < turnColumnRank(b); });
    return columns;
}

// Cells outrank leave: a member on leave who has work on the sheet stands with the working staff.
// So does one without cells who is neither on leave nor off.
int turnColumnRank(const TurnColumn& column) {
    if (!column.cells.empty())
        return 0;
    if (column.onLeave)
        return 1;
    if (column.offToday)
        return 2;
    return 0;
}

// Counts cells when unitMinutes is 0 or less, else weighs their minutes. An add-on riding on a
// line in the same list is not weighed by itself but lengthens that line: 45 minutes with a riding
// 15 are rounded once, as 60.
double staffLoadOf(const std::vector<TurnCell>& cells, std::int64_t unitMinutes) {
    std::set<std::pair<std::int64_t, std::int64_t>> ownLines;
    // Collected in a pass of its own, because cells are ordered by start and an add-on may come
    // before its parent.
    for (const TurnCell& cell : cells)
        if (cell.ticketId && !cell.ridesOnLineId)
            ownLines.emplace(*cell.ticketId, cell.lineId);
    // Without its parent in the list an add-on does not ride and is weighed alone, so its minutes
    // are not dropped.
    const auto rides = [&](const TurnCell& cell) {
        return cell.ridesOnLineId && cell.ticketId && ownLines.contains({*cell.ticketId, *cell.ridesOnLineId});
    };
    if (unitMinutes <= 0) {
        double count = 0;
        for (const TurnCell& cell : cells)
            if (!rides(cell))
                count += 1;
        return count;
    }
    // Several add-ons on one line add up: 10 and 15 minutes lengthen it by 25.
    std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> riding;
    for (const TurnCell& cell : cells)
        if (rides(cell))
            riding[{*cell.ticketId, *cell.ridesOnLineId}] += cell.minutes;
    double load = 0.0;
    for (const TurnCell& cell : cells) {
        if (rides(cell))
            continue;
        std::int64_t minutes = cell.minutes;
        if (cell.ticketId)
            if (const auto extra = riding.find({*cell.ticketId, cell.lineId}); extra != riding.end())
                minutes += extra->second;
        // Halves are turned into units here, so 3 halves add 1.5.
        load += static_cast<double>(utils::staffLoadHalves(minutes, unitMinutes)) / 2.0;
    }
    return load;
}

// Expects a valid day, as its month picks the array element. March 3, 2026 reads "Mar 3" against a
// reference in 2026 and "Mar 3, 2026" against one in 2025.
QString turnSheetDateLabel(const QDate& day, const QDate& reference) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QString label = QLatin1String(months[day.month() - 1]) + u' ' + QString::number(day.day());
    if (day.year() != reference.year())
        label += QStringLiteral(", ") + QString::number(day.year()).rightJustified(4, u'0');
    return label;
}

} // namespace glimmerpad::dashboard
