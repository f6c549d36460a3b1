/*
 * Decodes time clock records from JSON and words clock times, worked spans and clock errors for
 * display. The fromJson functions first require an object, then read its fields by name. The text
 * functions build on one another: clockFeedbackFor picks its message by the toggle's action and
 * fills it in with clockTimeText or elapsedText. Instants are converted to local time before their
 * hour and minute are used. Nothing here keeps state between calls.
 */
#include "features/staff/data/time_clock_records.h"

namespace glimmerpad::staff {

namespace json = models::json;

TimeClockEntry TimeClockEntry::fromJson(models::JsonView object) {
    json::requireObject(object, "time clock entry");
    TimeClockEntry e;
    e.id = json::integer(object, "id");
    e.staffId = json::integer(object, "staffId");
    e.clockedInAt = json::dateTime(object, "clockedInAt");
    // Optional, unlike clockedInAt, so an entry without a clock-out can still be read.
    e.clockedOutAt = json::optDateTime(object, "clockedOutAt");
    return e;
}

ActiveClock ActiveClock::fromJson(models::JsonView object) {
    json::requireObject(object, "active clock");
    // Checked but not kept, like role below: neither value reaches the record.
    json::checkInteger(object, "timeClockId");
    ActiveClock c;
    c.staffId = json::integer(object, "staffId");
    c.staffName = json::text(object, "staffName");
    json::checkText(object, "role");
    c.clockedInAt = json::dateTime(object, "clockedInAt");
    return c;
}

TimeClockAdminEntry TimeClockAdminEntry::fromJson(models::JsonView object) {
    json::requireObject(object, "time clock entry");
    TimeClockAdminEntry e;
    e.id = json::integer(object, "id");
    e.staffId = json::integer(object, "staffId");
    e.clockedInAt = json::dateTime(object, "clockedInAt");
    e.clockedOutAt = json::optDateTime(object, "clockedOutAt");
    e.manual = json::boolean(object, "manual");
    e.editedAt = json::optDateTime(object, "editedAt");
    return e;
}

ClockToggleResult ClockToggleResult::fromJson(models::JsonView object) {
    json::requireObject(object, "clock toggle");
    json::checkInteger(object, "staffId");
    ClockToggleResult r;
    r.staffName = json::text(object, "staffName");
    json::checkText(object, "role");
    r.action = json::text(object, "action");
    r.clockedInAt = json::dateTime(object, "clockedInAt");
    r.clockedOutAt = json::optDateTime(object, "clockedOutAt");
    return r;
}

QString clockTimeText(int hour, int minute) {
    // Turns a 24-hour value into a 12-hour one; hour must lie in 0 to 23. Hour 0 shows as 12 and
    // 12 stays 12, so (0, 5) gives "12:05 AM", (12, 0) gives "12:00 PM" and (13, 30) gives "1:30
    // PM".
    const int display = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
    return QStringLiteral("%1:%2 %3")
        .arg(display)
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString clockTimeText(const QDateTime& at) {
    const QTime t = at.toLocalTime().time();
    return clockTimeText(t.hour(), t.minute());
}

// Takes minutes since midnight and wraps after a day: 1530 is hour 25, which becomes 1, so the
// text is "1:30 AM". The input must not be negative, because / and % would carry the sign into the
// hour or the minute.
QString minutesToClockText(int minutes) {
    return clockTimeText((minutes / 60) % 24, minutes % 60);
}

QString elapsedText(std::int64_t seconds) {
    // A negative span counts as zero and leftover seconds are dropped: 3725 seconds are 62
    // minutes, shown as "1h 2m", and 59 seconds show as "0m".
    const std::int64_t totalMinutes = std::max<std::int64_t>(0, seconds) / 60;
    const std::int64_t h = totalMinutes / 60;
    const std::int64_t m = totalMinutes - 60 * h;
    if (h < 1)
        return QStringLiteral("%1m").arg(m);
    return QStringLiteral("%1h %2m").arg(h).arg(m);
}

ClockFeedback clockFeedbackFor(const ClockToggleResult& result, AppLanguage language) {
    ClockFeedback out;
    // Only the exact text "in" is a clock-in; any other action is worded as a clock-out below.
    if (result.action == QLatin1String("in")) {
        out.kind = ClockFeedbackKind::clockIn;
        // tr3 takes the English, traditional Chinese and simplified Chinese texts in that order;
        // for this title the two Chinese ones are the same.
        out.title =
            tr3(language, QStringLiteral("Clocked In"), QStringLiteral("已打卡上班"), QStringLiteral("已打卡上班"));
        const QString time = clockTimeText(result.clockedInAt);
        out.message = tr3(language, result.staffName + QStringLiteral(" clocked in at ") + time,
                            result.staffName + QStringLiteral(" 已於 ") + time + QStringLiteral(" 打卡上班"),
                            result.staffName + QStringLiteral(" 已于 ") + time + QStringLiteral(" 打卡上班"));
        return out;
    }
    out.kind = ClockFeedbackKind::clockOut;
    out.title =
        tr3(language, QStringLiteral("Clocked Out"), QStringLiteral("已打卡下班"), QStringLiteral("已打卡下班"));
    // Without a clock-out time the start doubles as the end, and the message shows "0m".
    const QDateTime end = result.clockedOutAt.value_or(result.clockedInAt);
    const QString worked = elapsedText(result.clockedInAt.secsTo(end));
    out.message = tr3(language, result.staffName + QStringLiteral(" clocked out · ") + worked,
                        result.staffName + QStringLiteral(" 已下班 · ") + worked,
                        result.staffName + QStringLiteral(" 已下班 · ") + worked);
    return out;
}

QString workedTimeText(const QDateTime& from, const QDateTime& to, AppLanguage language) {
    // Clamps and drops seconds as elapsedText does, but the hours stay in the text even at zero:
    // 45 minutes read "0h 45m (full shift)".
    const std::int64_t minutes = std::max<std::int64_t>(0, from.secsTo(to)) / 60;
    const std::int64_t h = minutes / 60;
    const std::int64_t m = minutes % 60;
    return tr3(language, QStringLiteral("%1h %2m (full shift)").arg(h).arg(m),
                 QStringLiteral("%1 時 %2 分（完整班次）").arg(h).arg(m),
                 QStringLiteral("%1 时 %2 分（完整班次）").arg(h).arg(m));
}

QDateTime defaultClockIn(const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    const QTime t = local.time();
    // Rounds down to the quarter hour: at 14:37 the remainder of 37 by 15 is 7, which leaves
    // 14:30:00. Rounding to the nearest would turn 14:38 into 14:45, a clock-in that has not
    // happened yet.
    return QDateTime(local.date(), QTime(t.hour(), t.minute() - t.minute() % 15, 0), Qt::LocalTime);
}

std::optional<QString> clockWindowMessage(const QString& errorText, AppLanguage language) {
    // Compares the whole text exactly, case included. An error worded in any other way ends in
    // nullopt, which tells the caller that there is no translation for it here.
    if (errorText == QLatin1String("clockedInAt cannot be in the future") ||
        errorText == QLatin1String("clockedOutAt cannot be in the future"))
        return tr3(language, QStringLiteral("Clock times can't be in the future."),
                     QStringLiteral("打卡時間不能填未來。"), QStringLiteral("打卡时间不能填未来。"));
    if (errorText == QLatin1String("clockedOutAt must be after clockedInAt"))
        return tr3(language, QStringLiteral("Clock-out must be after clock-in."),
                     QStringLiteral("下班時間必須晚於上班時間。"), QStringLiteral("下班时间必须晚于上班时间。"));
    return std::nullopt;
}

} // namespace glimmerpad::staff
