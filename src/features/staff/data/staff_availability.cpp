#include "features/staff/data/staff_availability.h"

#include "core/models/extra_times.h"
#include "core/models/ticket_with_details.h"
#include "features/staff/data/time_clock_repository.h"

#include <algorithm>

namespace glimmerpad::staff {

QString dateKey(QDate date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

std::vector<WeeklyShift> shiftsForDate(const QDateTime& at, const std::vector<WeeklyShift>& shifts) {
    const QDate local = at.toLocalTime().date();
    const QString key = dateKey(local);
    std::vector<WeeklyShift> out;
    for (const auto& s : shifts)
        if (s.effectiveDate && *s.effectiveDate == key)
            out.push_back(s);
    if (!out.empty())
        return out;
    const int weekday = local.dayOfWeek();
    for (const auto& s : shifts)
        if (!s.effectiveDate && s.weekday == weekday)
            out.push_back(s);
    return out;
}

AvailabilityState resolveAvailability(bool busy, const QDateTime& at, const std::vector<WeeklyShift>& shifts,
                                      const std::vector<TimeOff>& timeOffs) {
    for (const auto& t : timeOffs)
        if (t.startAt < at && at < t.endAt)
            return t.blocks() ? AvailabilityState::onLeave : AvailabilityState::available;
    const QTime time = at.toLocalTime().time();
    const int minute = time.hour() * 60 + time.minute();
    for (const auto& s : shiftsForDate(at, shifts))
        if (s.startMinute <= minute && minute < s.endMinute)
            return busy ? AvailabilityState::busy : AvailabilityState::available;
    return AvailabilityState::off;
}

bool hasShiftOnDay(const QDateTime& at, const std::vector<WeeklyShift>& shifts) {
    return !shiftsForDate(at, shifts).empty();
}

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
        cursor = end;
    }
    return false;
}

bool isStaffBusyAt(std::int64_t staffId, const QDateTime& at, const QDateTime& now,
                   const std::vector<models::TicketWithDetails>& activeTickets) {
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
            if (assigned && !isStaffInProcessingWindow(line, at))
                return true;
        }
    }
    return false;
}

StaffWorkingSets staffShiftStateAt(const QDateTime& moment, const std::vector<StaffScheduleBundle>& bundles) {
    StaffWorkingSets out;
    const QTime time = moment.toLocalTime().time();
    const int minute = time.hour() * 60 + time.minute();
    for (const auto& b : bundles) {
        const bool away = std::any_of(b.timeOffs.begin(), b.timeOffs.end(), [&](const TimeOff& t) {
            return t.blocks() && t.startAt <= moment && moment < t.endAt;
        });
        if (away) {
            out.onTimeOff.insert(b.staffId);
            continue;
        }
        const auto today = shiftsForDate(moment, b.shifts);
        if (std::any_of(today.begin(), today.end(),
                        [&](const WeeklyShift& s) { return s.startMinute <= minute && minute < s.endMinute; }))
            out.working.insert(b.staffId);
    }
    return out;
}

OnDutyStaffIds onDutyStaffIdsAt(const QDateTime& at, const std::vector<StaffScheduleBundle>& bundles) {
    OnDutyStaffIds out;
    for (const auto& b : bundles) {
        const bool leave = std::any_of(b.timeOffs.begin(), b.timeOffs.end(),
                                       [&](const TimeOff& t) { return t.blocks() && t.startAt <= at && at < t.endAt; });
        if (leave) {
            out.onLeaveNow.insert(b.staffId);
            continue;
        }
        if (hasShiftOnDay(at, b.shifts))
            out.scheduledToday.insert(b.staffId);
        if (resolveAvailability(false, at, b.shifts, b.timeOffs) == AvailabilityState::available)
            out.inShiftNow.insert(b.staffId);
    }
    return out;
}

QString staffPickerSourceKey(const std::optional<QDateTime>& at) {
    return at ? QString::fromStdString(TimeClockRepository::instantText(*at)) : QStringLiteral("now");
}

std::optional<StaffPickerEntry> StaffPickerList::entryFor(std::int64_t staffId) const {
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
    if (!staff.providesServices)
        return false;
    return staff.serviceCategoryIds.empty() ||
           std::find(staff.serviceCategoryIds.begin(), staff.serviceCategoryIds.end(), categoryId) !=
               staff.serviceCategoryIds.end();
}

bool categoryHasNoActiveStaff(const std::vector<StaffDto>& staff, std::int64_t categoryId) {
    return std::none_of(staff.begin(), staff.end(), [&](const StaffDto& s) { return canTakeCategory(s, categoryId); });
}

std::vector<StaffDto> filterForDashboard(const std::set<std::int64_t>& ids,
                                         const std::function<bool(const StaffDto&)>& test,
                                         const std::vector<StaffDto>& staff) {
    std::vector<StaffDto> out;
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
    auto reasonOf = [&](const StaffDto& s) -> std::optional<StaffPickerReason> {
        if (onDuty.onLeaveNow.count(s.id))
            return StaffPickerReason::onLeave;
        if (busyBy.count(s.id))
            return StaffPickerReason::busy;
        if (categoryId) {
            if (!canTakeCategory(s, *categoryId))
                return StaffPickerReason::notSetUp;
            if (!shiftSet.count(s.id))
                return StaffPickerReason::offShift;
        }
        return std::nullopt;
    };
    auto entryOf = [&](const StaffDto& s, bool isCurrent) {
        StaffPickerEntry e{s, reasonOf(s), isCurrent, std::nullopt};
        if (e.reason == StaffPickerReason::busy)
            e.busyLabel = busyBy.at(s.id);
        return e;
    };

    StaffPickerList list;
    std::vector<StaffPickerEntry> onShift, otherAvailable;
    for (const auto& s : active) {
        if (currentStaffId && s.id == *currentStaffId)
            continue;
        if (excludeIds.count(s.id))
            continue;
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
        const StaffDto* found = find(active);
        if (!found)
            found = find(all);
        if (found)
            list.current = entryOf(*found, true);
    }
    list.available = std::move(onShift);
    list.available.insert(list.available.end(), otherAvailable.begin(), otherAvailable.end());
    list.hasCategory = categoryId.has_value();
    list.noActiveStaffForCategory = categoryId ? categoryHasNoActiveStaff(active, *categoryId) : false;
    return list;
}

} // namespace glimmerpad::staff
