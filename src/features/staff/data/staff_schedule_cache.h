#pragma once

#include "features/staff/data/staff_availability.h"
#include "features/staff/data/staff_dto.h"
#include "features/staff/data/staff_schedule_records.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}
namespace glimmerpad::data {
class DomainBus;
}

namespace glimmerpad::staff {

// What a staff picker starts from: the active staff in the primary's order, every staff member
// (deactivated ones too) and who is on duty.
struct StaffPickerSource {
    std::vector<StaffDto> active;
    std::vector<StaffDto> all;
    OnDutyStaffIds onDuty;
};

// The staff member's id, "|" and the moment as local ISO text.
QString staffAvailabilityKey(std::int64_t staffId, const QDateTime& at);
// The moment of an ISO text key; throws std::invalid_argument when it does not parse.
QDateTime staffScheduleMomentOf(const QString& text);

// The schedule reads every screen shares. Each staff member's weekly schedule and time off are
// kept once loaded, so a popover that opens again shows them at once; they are dropped when the
// staff-schedule data domain changes. Everything else is read afresh at each call. Failures are the
// client's errors, raised unchanged; a key that does not parse raises std::invalid_argument.
//
// Lives on the UI thread.
class StaffScheduleCache : public QObject {
    Q_OBJECT

public:
    struct Deps {
        // The client of the primary, read at each use; none while the device has no primary.
        std::function<std::shared_ptr<network::ApiClient>()> client;
        data::DomainBus* bus = nullptr;             // no invalidation without one
        std::function<QDateTime()> clock;           // the system's local time when empty
    };

    explicit StaffScheduleCache(Deps deps, QObject* parent = nullptr);
    ~StaffScheduleCache() override;

    // ---- kept per staff member ----
    QCoro::Task<std::vector<WeeklyShift>> weeklySchedule(std::int64_t staffId);
    QCoro::Task<std::vector<TimeOff>> timeOff(std::int64_t staffId);
    // What is kept, none until a load succeeded.
    std::optional<std::vector<WeeklyShift>> keptWeeklySchedule(std::int64_t staffId) const;
    std::optional<std::vector<TimeOff>> keptTimeOff(std::int64_t staffId) const;
    // The staff member's state at the moment this was first asked for that member (kept until the
    // schedule domain changes); the busy part follows the active tickets.
    QCoro::Task<AvailabilityState> availability(std::int64_t staffId);

    // ---- read at each call ----
    // The bundles of a bundle key ("1,2,3"); none for the empty key.
    QCoro::Task<std::vector<StaffScheduleBundle>> bundles(QString key);
    // The state at the moment of an availability key.
    QCoro::Task<AvailabilityState> availabilityAt(QString key);
    // Who is on duty now, or at the moment of an ISO key.
    QCoro::Task<OnDutyStaffIds> onDutyStaffIds();
    QCoro::Task<OnDutyStaffIds> onDutyStaffIdsAt(QString key);
    // "now" or an ISO key (staffPickerSourceKey).
    QCoro::Task<StaffPickerSource> staffPickerSource(QString key);
    // Service id → category id over every service, deactivated ones included.
    QCoro::Task<std::map<std::int64_t, std::int64_t>> serviceCategoryMap();
    // Who works and who is on time off at the moment of an ISO key.
    QCoro::Task<StaffWorkingSets> staffWorkingAt(QString momentText);

    // Drops everything kept, in one go, and tells the watchers to read again.
    void invalidate();

signals:
    // Something the reads depend on changed (staff, schedules, time off, tickets): read again.
    void changed();

private:
    std::shared_ptr<network::ApiClient> requireClient() const;
    QDateTime now() const;
    QCoro::Task<OnDutyStaffIds> onDutyAt(QDateTime at);

    Deps deps_;
    std::map<std::int64_t, std::vector<WeeklyShift>> schedules_;
    std::map<std::int64_t, std::vector<TimeOff>> timeOffs_;
    std::map<std::int64_t, QDateTime> availabilityMoments_;
    std::uint64_t generation_ = 0;
    QString busKey_;
};

} // namespace glimmerpad::staff
