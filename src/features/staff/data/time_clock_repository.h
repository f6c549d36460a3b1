#pragma once

#include "features/staff/data/time_clock_records.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::staff {

// The primary's time clock. Failures are the client's errors (network::ApiError), raised unchanged;
// a reply that cannot be read raises models::JsonDecodeError.
class TimeClockRepository {
public:
    explicit TimeClockRepository(std::shared_ptr<network::ApiClient> client)
        : client_(std::move(client)) {}

    QCoro::Task<TimeClockEntry> clockIn(std::int64_t staffId);
    QCoro::Task<TimeClockEntry> clockOut(std::int64_t staffId);
    // Clocks the staff member with this PIN in or out. The client never keeps this path for a later
    // replay (its body is a PIN): an unreachable primary fails the call at once. `idempotencyKey`
    // repeats an earlier attempt whose outcome stayed unknown; empty gives a fresh one.
    QCoro::Task<ClockToggleResult> clockToggleByPin(QString pin, std::string idempotencyKey = {});
    QCoro::Task<std::vector<ActiveClock>> getActiveClocks();
    // Entries of the days from..to ("yyyy-MM-dd"), both included.
    QCoro::Task<std::vector<TimeClockAdminEntry>> listEntries(std::int64_t staffId, QDate from, QDate to);
    QCoro::Task<> createEntry(std::int64_t staffId, QDateTime clockedInAt, std::optional<QDateTime> clockedOutAt);
    // Without a clock-out the entry is open again.
    QCoro::Task<> updateEntry(std::int64_t id, QDateTime clockedInAt, std::optional<QDateTime> clockedOutAt);
    QCoro::Task<> deleteEntry(std::int64_t id);

    // Local date-time text without a zone designator, as the primary reads it.
    static std::string instantText(const QDateTime& at);


private:
    std::shared_ptr<network::ApiClient> client_;
};

} // namespace glimmerpad::staff
