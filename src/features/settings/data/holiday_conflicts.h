#pragma once

// Booked appointments on dates that an edit of the holidays is about to close. The store info
// screen asks which dates its unsaved holiday list closes that the saved one did not, reads the
// appointments of those dates in one span and shows the ones still to come (scheduled or checked
// in); nothing is cancelled or moved here. The holiday model and its merges are
// booking::StoreHours and models::StoreHoliday.

#include "core/booking/store_hours.h"
#include "features/appointment/data/appointment_dto.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <string>
#include <vector>

namespace glimmerpad::appointment {
class AppointmentRepository;
}

namespace glimmerpad::settings {

struct HolidayAppointment {
    QDateTime start; // local time
    QString customerName;
    int partySize = 1; // the customer and the appointment's guests

    bool operator==(const HolidayAppointment&) const = default;
};

// The appointments whose start lies between `from` and `to` (local, both included), of every status.
class AppointmentWindowSource {
public:
    virtual ~AppointmentWindowSource() = default;
    virtual QCoro::Task<std::vector<appointment::AppointmentDto>> list(QDateTime from, QDateTime to) = 0;
};

// The window read of the appointment client.
class RepositoryAppointmentWindow final : public AppointmentWindowSource {
public:
    explicit RepositoryAppointmentWindow(appointment::AppointmentRepository& repository) : repository_(repository) {}
    QCoro::Task<std::vector<appointment::AppointmentDto>> list(QDateTime from, QDateTime to) override;

private:
    appointment::AppointmentRepository& repository_;
};

// The dates, in the order of `edited`, of its closed holidays that were not closed in `saved` (new,
// or an open holiday turned closed), leaving out dates before the date of `now`. Each date once.
std::vector<std::string> newlyClosedDates(const std::vector<booking::StoreHoliday>& saved,
                                          const std::vector<booking::StoreHoliday>& edited, const QDateTime& now);

// The scheduled and checked-in appointments among `appointments` that start on one of `dates`
// (date keys, read in local time), earliest first.
std::vector<HolidayAppointment> appointmentsOnClosedDates(const std::vector<appointment::AppointmentDto>& appointments,
                                                          const std::vector<std::string>& dates);

// One read from the first date's midnight to the last date's 23:59:59 (local), then
// appointmentsOnClosedDates. No dates: nothing is read. A failure of the read reaches the caller.
QCoro::Task<std::vector<HolidayAppointment>> findHolidayConflicts(AppointmentWindowSource& source,
                                                                  std::vector<std::string> dates);

} // namespace glimmerpad::settings
