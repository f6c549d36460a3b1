#pragma once

// One day's turn sheet, gathered from the day's tickets and appointments, every staff member, who
// is scheduled or on leave that day (now for today, noon for any other day) and the catalogue.

#include "features/dashboard/data/turn_sheet.h"
#include "features/staff/data/staff_availability.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace glimmerpad::dashboard {

// "2026-03-05".
QString turnSheetDayKey(const QDate& day);
// The day of a key: an ISO date or date-time; std::invalid_argument otherwise.
QDate turnSheetDayOf(const QString& key);

struct TurnSheetDaySources {
    static constexpr bool checkedPorts = true;
    // The day's tickets waiting, in service, ready or completed.
    std::function<QCoro::Task<std::vector<models::TicketWithDetails>>(QDate day)> tickets;
    // The appointments of a window key (from the day's midnight to the next).
    std::function<QCoro::Task<std::vector<appointment::AppointmentDto>>(QString windowKey)> appointments;
    std::function<QCoro::Task<std::vector<staff::StaffDto>>()> allStaff;
    // Who is in shift, on leave and scheduled: now when none, else at the instant.
    std::function<QCoro::Task<staff::OnDutyStaffIds>(std::optional<QDateTime> at)> duty;
    std::function<QCoro::Task<std::vector<models::ServiceDto>>()> services;
    std::function<bool()> appointmentsEnabled;
};

// A failure of the tickets, appointments, staff or duty fails the sheet; without the catalogue
// every line counts 45 minutes.
QCoro::Task<std::vector<TurnColumn>> loadTurnSheetDay(TurnSheetDaySources sources, QDate day, QDate today);

} // namespace glimmerpad::dashboard
