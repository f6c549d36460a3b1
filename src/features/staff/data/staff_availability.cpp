/*
 * Works out who can take work at a given moment and arranges staff for a picker. Schedule records
 * are converted to the window types of the booking rule, which then decides between leave, on
 * shift and off. The sets of staff on duty that come out of this feed the picker list, together
 * with the busy labels its caller supplies. Nothing is kept between calls: the moment, the
 * clocked-in staff and the tickets are all passed in.
 */
#include "features/staff/data/staff_availability.h"

#include "core/models/extra_times.h"
#include "core/models/ticket_with_details.h"
#include "features/staff/data/time_clock_repository.h"

#include <algorithm>

namespace glimmerpad::staff {

// The zero padding makes 5 March 2024 read "2024-03-05", so keys with four-digit years sort as
// text in date order.
QString dateKey(QDate date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// Gives exactly one window per row, in the same order. shiftsForDate depends on this, because it
// uses the indexes the rule returns to pick from the original rows.
std::vector<booking::ShiftWindow> shiftWindowsOf(const std::vector<WeeklyShift>& shifts) {
    std::vector<booking::ShiftWindow> out;
    out.reserve(shifts.size());
    for (const WeeklyShift& s : shifts) {
        booking::ShiftWindow w;
        w.weekday = s.weekday;
        w.startMinute = s.startMinute;
        w.endMinute = s.endMinute;
        if (s.effectiveDate)
            w.effectiveDate = s.effectiveDate->toStdString();
        out.push_back(std::move(w));
    }
    return out;
}

std::vector<utils::TimeOffWindow> timeOffWindowsOf(const std::vector<TimeOff>& timeOffs) {
    std::vector<utils::TimeOffWindow> out;
    out.reserve(timeOffs.size());
    for (const TimeOff& t : timeOffs)
        out.push_back({t.startAt, t.endAt, t.effect});
    return out;
}

std::vector<WeeklyShift> shiftsForDate(const QDateTime& at, const std::vector<WeeklyShift>& shifts) {
    std::vector<WeeklyShift> out;
    // The date is taken after conversion to local time, so an instant passed in UTC close to
    // midnight may belong to a different day than its UTC date shows.
    for (std::size_t i : booking::shiftIndexesApplyingOn(at.toLocalTime().date(), shiftWindowsOf(shifts)))
        out.push_back(shifts[i]);
    return out;
}

AvailabilityState resolveAvailability(bool busy, const QDateTime& at, const std::vector<WeeklyShift>& shifts,
                                      const std::vector<TimeOff>& timeOffs) {
    const std::vector<utils::TimeOffWindow> windows = timeOffWindowsOf(timeOffs);
    switch (booking::staffDutyAt(at, shiftWindowsOf(shifts), windows)) {
    case booking::StaffDuty::onLeave:
        return AvailabilityState::onLeave;
    case booking::StaffDuty::off:
        return AvailabilityState::off;
    // Being on shift does not yet settle busy against available, so the time-off windows are
    // searched once more before `busy` is looked at. Window ends are exclusive: extra hours until
    // 18:00 no longer count at 18:00.
    case booking::StaffDuty::onShift:
        break;
    }
    // Extra hours are hours free for new work, whatever runs on a ticket.
    for (const utils::TimeOffWindow& t : windows)
        if (t.effect && *t.effect == u"available" && t.startAt <= at && at < t.endAt)
            return AvailabilityState::available;
    return busy ? AvailabilityState::busy : AvailabilityState::available;
}

bool hasShiftOnDay(const QDateTime& at, const std::vector<WeeklyShift>& shifts) {
    return !shiftsForDate(at, shifts).empty();
}

// Lays the segments end to end from the start of the extra time and tests the processing ones. If
// that start is 10:00 and the first segment is 20 minutes of processing, 10:19 is inside and 10:20
// is not.
bool isStaffInProcessingWindow(const models::TicketServiceDto& line, const QDateTime& at) {
    if (!line.extrasStartAt)
        return false;
    std::vector<models::ExtraTimeSegment> segments;
    try {
        segments = models::decodeExtraTimes(
            line.extraTimesJson ? std::optional<std::string>(line.extraTimesJson->toStdString()) : std::nullopt);
    } catch (const std::exception&) {
        return false; // unreadable segments count as none
    }
    QDateTime cursor = *line.extrasStartAt;
    for (const auto& seg : segments) {
        const QDateTime end = cursor.addSecs(seg.durationMinutes * 60);
        if (seg.kind == models::ExtraTimeKind::processing && cursor <= at && at < end)
            return true;
        // Segments of other kinds move the cursor too, since they take up time before the next one
        // begins.
        cursor = end;
    }
    return false;
}

bool isStaffBusyAt(std::int64_t staffId, const QDateTime& at, const QDateTime& now,
                   const std::vector<models::TicketWithDetails>& activeTickets) {
    // A moment 4 minutes 59 seconds away counts as 4 and is checked against the tickets; one
    // exactly 5 minutes away, before or after now, is not.
    const qint64 minutesAway = now.msecsTo(at) / 60000; // whole minutes, toward zero
    if (minutesAway >= 5 || minutesAway <= -5)
        return false;
    for (const auto& t : activeTickets) {
        if (t.ticket.status != QLatin1String("in_service"))
            continue;
        for (const auto& line : t.services) {
            if (!line.isInService())
                continue;
            const bool assigned = std::any_of(line.assignments.begin(), line.assignments.end(),
                                              [&](const models::StaffAssignmentDto& a) { return a.staffId == staffId; });
            // One assigned line outside processing is enough. A member on two running lines stays
            // busy while only one of them is processing.
            if (assigned && !isStaffInProcessingWindow(line, at))
                return true;
        }
    }
    return false;
}

StaffWorkingSets staffShiftStateAt(const QDateTime& moment, const std::vector<StaffScheduleBundle>& bundles,
                                   const std::set<std::int64_t>& clockedIn) {
    StaffWorkingSets out;
    for (const auto& b : bundles) {
        switch (booking::staffDutyAt(moment, shiftWindowsOf(b.shifts), timeOffWindowsOf(b.timeOffs),
                                     clockedIn.count(b.staffId) > 0)) {
        case booking::StaffDuty::onLeave: out.onTimeOff.insert(b.staffId); break;
        case booking::StaffDuty::onShift: out.working.insert(b.staffId); break;
        case booking::StaffDuty::off: break;
        }
    }
    return out;
}

OnDutyStaffIds onDutyStaffIdsAt(const QDateTime& at, const std::vector<StaffScheduleBundle>& bundles,
                                const std::set<std::int64_t>& clockedIn) {
    OnDutyStaffIds out;
    for (const auto& b : bundles) {
        const auto shifts = shiftWindowsOf(b.shifts);
        const auto timeOff = timeOffWindowsOf(b.timeOffs);
        const bool clocked = clockedIn.count(b.staffId) > 0;
        const booking::StaffDuty duty = booking::staffDutyAt(at, shifts, timeOff, clocked);
        if (duty == booking::StaffDuty::onLeave) {
            out.onLeaveNow.insert(b.staffId);
            continue;
        }
        // This asks about the whole day, apart from the duty at `at`, so a member whose shift
        // starts later can be scheduled today without being in shift now.
        if (booking::staffWorksOn(at.toLocalTime().date(), shifts, timeOff, clocked))
            out.scheduledToday.insert(b.staffId);
        if (duty == booking::StaffDuty::onShift)
            out.inShiftNow.insert(b.staffId);
    }
    return out;
}

QString staffPickerSourceKey(const std::optional<QDateTime>& at) {
    return at ? QString::fromStdString(TimeClockRepository::instantText(*at)) : QStringLiteral("now");
}

std::optional<StaffPickerEntry> StaffPickerList::entryFor(std::int64_t staffId) const {
    // The current member is tested first because buildStaffPickerList keeps it out of both groups.
    if (current && current->staff.id == staffId)
        return current;
    for (const auto* group : {&available, &unavailable})
        for (const auto& e : *group)
            if (e.staff.id == staffId)
                return e;
    return std::nullopt;
}

bool isServiceProvider(const StaffDto& staff) {
    return staff.providesServices;
}

bool canTakeCategory(const StaffDto& staff, std::int64_t categoryId) {
    // This comes before the category test, as an empty category list would otherwise admit a
    // member who provides no services.
    if (!staff.providesServices)
        return false;
    return staff.serviceCategoryIds.empty() ||
           std::find(staff.serviceCategoryIds.begin(), staff.serviceCategoryIds.end(), categoryId) !=
               staff.serviceCategoryIds.end();
}

// True for an empty list as well. `isActive` is not looked at, so the caller must pass active
// staff only.
bool categoryHasNoActiveStaff(const std::vector<StaffDto>& staff, std::int64_t categoryId) {
    return std::none_of(staff.begin(), staff.end(), [&](const StaffDto& s) { return canTakeCategory(s, categoryId); });
}

std::vector<StaffDto> filterForDashboard(const std::set<std::int64_t>& ids,
                                         const std::function<bool(const StaffDto&)>& test,
                                         const std::vector<StaffDto>& staff) {
    std::vector<StaffDto> out;
    // Keeps the order of `staff`, and calls `test` only for members whose id is in the set.
    for (const auto& s : staff)
        if (ids.count(s.id) && test(s))
            out.push_back(s);
    return out;
}

StaffPickerList buildStaffPickerList(const std::vector<StaffDto>& active, const std::vector<StaffDto>& all,
                                     StaffPickerBasis basis, std::optional<std::int64_t> categoryId,
                                     const OnDutyStaffIds& onDuty, const std::map<std::int64_t, QString>& busyBy,
                                     std::optional<std::int64_t> currentStaffId,
                                     const std::set<std::int64_t>& excludeIds) {
    const std::set<std::int64_t>& shiftSet = basis == StaffPickerBasis::day ? onDuty.scheduledToday : onDuty.inShiftNow;
    // The first match wins: leave hides busy, and busy hides a missing category or shift. This
    // order is separate from the enum's, which only governs sorting.
    auto reasonOf = [&](const StaffDto& s) -> std::optional<StaffPickerReason> {
        if (onDuty.onLeaveNow.count(s.id))
            return StaffPickerReason::onLeave;
        if (busyBy.count(s.id))
            return StaffPickerReason::busy;
        // Being off shift rules a member out only when a category is asked for. Without one the
        // member stays available, and `inShiftSet` carries the information instead.
        if (categoryId) {
            if (!canTakeCategory(s, *categoryId))
                return StaffPickerReason::notSetUp;
            if (!shiftSet.count(s.id))
                return StaffPickerReason::offShift;
        }
        return std::nullopt;
    };
    auto entryOf = [&](const StaffDto& s, bool isCurrent) {
        StaffPickerEntry e{s, reasonOf(s), isCurrent, std::nullopt, shiftSet.count(s.id) > 0};
        // The busy reason is given only when `busyBy` holds the id, so the lookup with at() finds
        // it.
        if (e.reason == StaffPickerReason::busy)
            e.busyLabel = busyBy.at(s.id);
        return e;
    };

    StaffPickerList list;
    // Free members are split so that those on shift now come first, each group in the order of
    // `active`. This looks at `inShiftNow` for the `day` basis too, so someone scheduled for later
    // follows those already at work.
    std::vector<StaffPickerEntry> onShift, otherAvailable;
    for (const auto& s : active) {
        if (currentStaffId && s.id == *currentStaffId)
            continue;
        if (excludeIds.count(s.id))
            continue;
        // With a category, staff who provide no services are left out entirely, while providers of
        // other categories are listed as unavailable.
        if (categoryId && !s.providesServices)
            continue;
        StaffPickerEntry e = entryOf(s, false);
        if (e.reason)
            list.unavailable.push_back(std::move(e));
        else if (onDuty.inShiftNow.count(s.id))
            onShift.push_back(std::move(e));
        else
            otherAvailable.push_back(std::move(e));
    }
    // Every entry in this group has a reason, which the comparison dereferences. Within one reason
    // names sort without regard to case, and equal names keep their order.
    std::stable_sort(list.unavailable.begin(), list.unavailable.end(),
                     [](const StaffPickerEntry& a, const StaffPickerEntry& b) {
                         if (*a.reason != *b.reason)
                             return int(*a.reason) < int(*b.reason);
                         return a.staff.name.toLower() < b.staff.name.toLower();
                     });
    if (currentStaffId) {
        auto find = [&](const std::vector<StaffDto>& list) -> const StaffDto* {
            for (const auto& s : list)
                if (s.id == *currentStaffId)
                    return &s;
            return nullptr;
        };
        // The full list is the fallback, so a current member who is no longer active is still
        // shown. `excludeIds` does not apply here, and an id found in neither list leaves
        // `current` empty.
        const StaffDto* found = find(active);
        if (!found)
            found = find(all);
        if (found)
            list.current = entryOf(*found, true);
    }
    list.available = std::move(onShift);
    list.available.insert(list.available.end(), otherAvailable.begin(), otherAvailable.end());
    list.hasCategory = categoryId.has_value();
    // Judged over all of `active`, regardless of leave, shifts, busy staff or exclusions: it says
    // that nobody is set up for the category, not that nobody is free.
    list.noActiveStaffForCategory = categoryId ? categoryHasNoActiveStaff(active, *categoryId) : false;
    return list;
}

} // namespace glimmerpad::staff
