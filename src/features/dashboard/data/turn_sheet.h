#pragma once

// The staff turn sheet of one day: a column per staff member with that member's services of the day
// as cells, built from the day's tickets, appointments, staff and schedule; how much each member has
// taken on; and the sheet's two texts. Pure functions of their arguments: nothing is read, no clock
// is asked.

#include "core/models/service_dto.h"
#include "core/models/ticket_with_details.h"
#include "core/utils/staff_load.h"
#include "features/appointment/data/appointment_dto.h"
#include "features/staff/data/staff_dto.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace glimmerpad::dashboard {

enum class TurnCellKind {
    appointment, // booked, not a ticket yet
    waiting,     // a ticket line not started
    inService,   // started, not finished
    done,        // finished
};

// What tapping a cell opens.
enum class TurnCellTarget { appointmentDetail, ticketDetail };

// One staff member's part in one service line.
struct TurnCell {
    TurnCellKind kind = TurnCellKind::waiting;
    std::int64_t lineId = 0; // the ticket line's id, or the appointment line's
    QString serviceName;
    QString customerLabel;
    QDateTime start;
    std::optional<QDateTime> end;
    bool endEstimated = false; // `end` is projected from the start and the booked length
    double share = 1.0;        // the assignment's ratio; 1 for appointment cells
    std::int64_t minutes = 0;  // the line's whole time block
    std::optional<std::int64_t> ticketId;
    // The appointment of an appointment cell, shared with every cell of it.
    std::shared_ptr<const appointment::AppointmentDto> appointment;
    // An add-on done by the staff member who also does its parent line: the parent's id.
    std::optional<std::int64_t> ridesOnLineId;

    TurnCellTarget target() const {
        return kind == TurnCellKind::appointment ? TurnCellTarget::appointmentDetail : TurnCellTarget::ticketDetail;
    }
};

struct TurnColumn {
    staff::StaffDto staff;
    std::int64_t rosterIndex = 0; // roster order is ascending rosterIndex everywhere on the sheet
    std::vector<TurnCell> cells;  // by start, then line id
    bool onLeave = false;
    bool offToday = false; // not scheduled and no cells
};

struct TurnSheetInputs {
    std::vector<staff::StaffDto> roster; // who always gets a column, in roster order
    std::vector<appointment::AppointmentDto> appointments;
    std::set<std::int64_t> notScheduledIds;
    std::set<std::int64_t> onLeaveIds;
    std::vector<staff::StaffDto> allStaff; // active or not
    std::map<std::int64_t, models::ServiceDto> services;
    std::vector<models::TicketWithDetails> tickets;
};

// The columns, working staff first, then staff on leave, then staff not scheduled; roster order
// within each group. Staff outside the roster who have cells that day follow the roster by name.
std::vector<TurnColumn> buildStaffTurnSheet(const TurnSheetInputs& inputs);

// 0 with cells, else 1 on leave, else 2 off today, else 0.
int turnColumnRank(const TurnColumn& column);

// The number of counted services with a unit of 0; otherwise each counted service's minutes (with
// those of the add-ons riding on it) in half-turns of the unit, each rounded up and at least one.
double staffLoadOf(const std::vector<TurnCell>& cells, std::int64_t unitMinutes);

using utils::formatStaffLoad;

// "Mar 5"; "Dec 31, 2025" when the year is not the reference's. English month names always.
QString turnSheetDateLabel(const QDate& day, const QDate& reference);

} // namespace glimmerpad::dashboard
