/*
 * Finds booked appointments on dates that a holiday edit newly closes. newlyClosedDates compares
 * the two holiday lists and gives the date keys that findHolidayConflicts takes; that reads one
 * span from the source and filters it through appointmentsOnClosedDates. The filter is needed
 * because the span also covers open days lying between the closed ones.
 */
#include "features/settings/data/holiday_conflicts.h"

#include "features/appointment/data/appointment_repository.h"

#include <algorithm>
#include <set>

namespace glimmerpad::settings {

using booking::StoreHoliday;

QCoro::Task<std::vector<appointment::AppointmentDto>> RepositoryAppointmentWindow::list(QDateTime from, QDateTime to) {
    appointment::AppointmentListFilter filter;
    filter.from = std::move(from);
    filter.to = std::move(to);
    co_return co_await repository_.list(std::move(filter));
}

std::vector<std::string> newlyClosedDates(const std::vector<StoreHoliday>& saved, const std::vector<StoreHoliday>& edited,
                                          const QDateTime& now) {
    // Only closed entries count as already closed: with 2 July saved closed and 3 July saved open,
    // an edit closing both yields just 3 July, if it is not past.
    std::set<std::string> before;
    for (const auto& h : saved)
        if (h.closed)
            before.insert(h.date);
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto& h : edited) {
        if (!h.closed || before.contains(h.date) || StoreHoliday::isPast(h.date, now))
            continue;
        // The set drops repeats while the vector keeps the edited order.
        if (seen.insert(h.date).second)
            out.push_back(h.date);
    }
    return out;
}

std::vector<HolidayAppointment> appointmentsOnClosedDates(const std::vector<appointment::AppointmentDto>& appointments,
                                                          const std::vector<std::string>& dates) {
    const std::set<std::string> wanted(dates.begin(), dates.end());
    std::vector<HolidayAppointment> out;
    for (const auto& a : appointments) {
        if (a.status != QLatin1String("scheduled") && a.status != QLatin1String("checked_in"))
            continue;
        // Date keys stand for local days, so a start in UTC is converted first; otherwise a late
        // booking could match the neighbouring day.
        const QDateTime start = a.scheduledAt.timeSpec() == Qt::LocalTime ? a.scheduledAt : a.scheduledAt.toLocalTime();
        if (!start.isValid() || !wanted.contains(StoreHoliday::dateKeyOf(start)))
            continue;
        out.push_back({start, a.customerName, static_cast<int>(a.guests.size()) + 1});
    }
    // Stable, so appointments with equal starts keep the order of the input.
    std::stable_sort(out.begin(), out.end(), [](const auto& x, const auto& y) { return x.start < y.start; });
    return out;
}

QCoro::Task<std::vector<HolidayAppointment>> findHolidayConflicts(AppointmentWindowSource& source,
                                                                  std::vector<std::string> dates) {
    std::vector<QDate> days;
    // A key that does not parse adds no day to the span.
    for (const auto& key : dates)
        if (const auto day = StoreHoliday::parseDateKey(std::string_view(key)))
            days.push_back(*day);
    if (days.empty())
        co_return std::vector<HolidayAppointment>{};
    std::sort(days.begin(), days.end());
    // Closing 5 and 20 July reads from 5 July 00:00:00 to 20 July 23:59:59; appointments of the
    // days between are dropped by the filter.
    const QDateTime from(days.front(), QTime(0, 0, 0));
    const QDateTime to(days.back(), QTime(23, 59, 59));
    const auto appointments = co_await source.list(from, to);
    co_return appointmentsOnClosedDates(appointments, dates);
}

} // namespace glimmerpad::settings
