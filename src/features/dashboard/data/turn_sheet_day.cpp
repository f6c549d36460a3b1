/*
 * Gathers what one day's turn sheet needs and hands it to buildStaffTurnSheet. The fetches are
 * awaited one after another, so one that throws stops those after it, except the services, which
 * come last and may fail. The day can also travel as a text key, written and read back by the two
 * functions at the top.
 */
#include "features/dashboard/data/turn_sheet_day.h"

#include "features/dashboard/data/dashboard_kpi.h"

#include <stdexcept>

namespace glimmerpad::dashboard {

QString turnSheetDayKey(const QDate& day) {
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QDate turnSheetDayOf(const QString& key) {
    QDate day = QDate::fromString(key.left(10), Qt::ISODate);
    // A longer key must parse as a whole: "2026-03-05T09:30" gives 5 March, but "2026-03-05x"
    // throws although its first ten characters are a date.
    if (key.size() > 10) {
        const QDateTime at = QDateTime::fromString(key, Qt::ISODateWithMs);
        day = at.isValid() ? at.date() : QDate();
    }
    if (!day.isValid())
        throw std::invalid_argument("not a day: " + key.toStdString());
    return day;
}

QCoro::Task<std::vector<TurnColumn>> loadTurnSheetDay(TurnSheetDaySources sources, QDate day, QDate today) {
    TurnSheetInputs in;
    in.tickets = co_await sources.tickets(day);
    if (!sources.appointmentsEnabled || sources.appointmentsEnabled()) {
        const QString window = kpiAppointmentDayKey(day);
        in.appointments = co_await sources.appointments(window);
    }
    in.allStaff = co_await sources.allStaff();
    // Another day's facts are those of its noon.
    std::optional<QDateTime> at;
    if (day != today)
        at = QDateTime(day, QTime(12, 0));
    const staff::OnDutyStaffIds duty = co_await sources.duty(at);
    try {
        const std::vector<models::ServiceDto> services = co_await sources.services();
        for (const auto& s : services)
            in.services.emplace(s.id, s);
    } catch (...) {
        // Every line then counts its default length.
    }
    for (const auto& s : in.allStaff)
        if (s.isActive && s.providesServices)
            in.roster.push_back(s);
    // Members on leave are kept out of this set, so nobody is both unscheduled and on leave.
    for (const auto& s : in.roster)
        if (!duty.scheduledToday.count(s.id) && !duty.onLeaveNow.count(s.id))
            in.notScheduledIds.insert(s.id);
    in.onLeaveIds = duty.onLeaveNow;
    co_return buildStaffTurnSheet(in);
}

} // namespace glimmerpad::dashboard
