#pragma once

#include "features/staff/data/staff_schedule_records.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::staff {

// Weekly schedules and time off on the primary. Failures are the client's errors, raised unchanged;
// replies that cannot be read raise models::JsonDecodeError.
class StaffScheduleRepository {
public:
    explicit StaffScheduleRepository(std::shared_ptr<network::ApiClient> client)
        : client_(std::move(client)) {}

    QCoro::Task<std::vector<WeeklyShift>> getSchedule(std::int64_t staffId);
    // Replaces the staff member's whole schedule.
    QCoro::Task<> putSchedule(std::int64_t staffId, std::vector<WeeklyShift> shifts);
    // No request for no ids.
    QCoro::Task<std::vector<StaffScheduleBundle>> getBulk(std::vector<std::int64_t> staffIds);
    QCoro::Task<std::vector<TimeOff>> getTimeOff(std::int64_t staffId);
    QCoro::Task<TimeOff> createTimeOff(std::int64_t staffId, QDateTime startAt, QDateTime endAt, QString type,
                                       std::optional<QString> note);
    QCoro::Task<> deleteTimeOff(std::int64_t staffId, std::int64_t id);
    // The booked appointments that a time off over [startAt, endAt) would hit, in the primary's order.
    QCoro::Task<std::vector<TimeOffConflict>> getTimeOffConflicts(std::int64_t staffId, QDateTime startAt,
                                                                  QDateTime endAt);

private:
    std::shared_ptr<network::ApiClient> client_;
};

// One cache key per set of staff, whatever its order: "1,2,3".
QString staffScheduleBundleKey(std::vector<std::int64_t> staffIds);

} // namespace glimmerpad::staff
