/*
 * Decides a staff member's duty from schedule rows, time off and the clock, all passed in by the
 * caller. Both questions, for a moment and for a day, first narrow the rows to those that apply on
 * the date and share one test for blocking time off. They differ in where the clock ranks against
 * leave.
 */
#include "core/booking/staff_duty.h"

#include <algorithm>

namespace glimmerpad::booking {

std::vector<std::size_t> shiftIndexesApplyingOn(const QDate& date, const std::vector<ShiftWindow>& shifts) {
    // Noon stands for the day because daylight saving can skip midnight in some time zones.
    const std::string key = shiftDateKey(QDateTime(date, QTime(12, 0)));
    // An empty date is how some writers store a row of the weekly pattern.
    const auto weekly = [](const ShiftWindow& s) { return !s.effectiveDate || s.effectiveDate->empty(); };
    // One dated row sets aside the whole weekly pattern: with a weekly 540 to 1020 and a dated 600
    // to 720, only the latter applies.
    const bool dated = std::any_of(shifts.begin(), shifts.end(),
                                   [&](const ShiftWindow& s) { return s.effectiveDate && *s.effectiveDate == key; });
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < shifts.size(); ++i) {
        const ShiftWindow& s = shifts[i];
        const bool applies = dated ? (s.effectiveDate && *s.effectiveDate == key)
                                   : (weekly(s) && s.weekday == date.dayOfWeek());
        if (applies)
            out.push_back(i);
    }
    return out;
}

std::vector<ShiftWindow> shiftsApplyingOn(const QDate& date, const std::vector<ShiftWindow>& shifts) {
    std::vector<ShiftWindow> out;
    for (std::size_t i : shiftIndexesApplyingOn(date, shifts))
        out.push_back(shifts[i]);
    return out;
}

// A time off without an effect blocks too. The first match is returned as a pointer into the
// caller's vector, so it must not outlive it.
const utils::TimeOffWindow* blockingTimeOffAt(const QDateTime& moment, const std::vector<utils::TimeOffWindow>& timeOff) {
    for (const utils::TimeOffWindow& t : timeOff)
        if (!(t.effect && *t.effect == u"available") && t.startAt <= moment && moment < t.endAt)
            return &t;
    return nullptr;
}

StaffDuty staffDutyAt(const QDateTime& moment, const std::vector<ShiftWindow>& shifts,
                      const std::vector<utils::TimeOffWindow>& timeOff, bool clockedIn) {
    // Asked before the clock, so a member who is clocked in during leave is still reported as on
    // leave.
    if (blockingTimeOffAt(moment, timeOff))
        return StaffDuty::onLeave;
    if (clockedIn)
        return StaffDuty::onShift;
    const QDateTime local = moment.toLocalTime();
    const std::int64_t minute = local.time().hour() * 60 + local.time().minute();
    for (const ShiftWindow& s : shiftsApplyingOn(local.date(), shifts))
        if (s.startMinute <= minute && minute < s.endMinute)
            return StaffDuty::onShift;
    for (const utils::TimeOffWindow& t : timeOff)
        if (t.effect && *t.effect == u"available" && t.startAt <= moment && moment < t.endAt)
            return StaffDuty::onShift;
    return StaffDuty::off;
}

bool staffWorksOn(const QDate& day, const std::vector<ShiftWindow>& shifts,
                  const std::vector<utils::TimeOffWindow>& timeOff, bool clockedIn) {
    // Here the clock comes first, so leave is not looked at for a member who is clocked in.
    if (clockedIn)
        return true;
    // Tries the minutes one by one, within 0 to 1439 because QTime has no 24:00. A row from 540 to
    // 1020 with leave from 540 to 1019 still counts, through minute 1019.
    for (const ShiftWindow& s : shiftsApplyingOn(day, shifts))
        for (std::int64_t m = std::max<std::int64_t>(0, s.startMinute); m < std::min<std::int64_t>(1440, s.endMinute); ++m)
            if (!blockingTimeOffAt(QDateTime(day, QTime(int(m / 60), int(m % 60))), timeOff))
                return true;
    return false;
}

} // namespace glimmerpad::booking
