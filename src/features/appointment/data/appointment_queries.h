#pragma once

// The appointment reads that screens share: the appointments of a window, those checked in within
// a window, and a customer's appointments, each cached by its key while watched and read again when
// a write names the appointments domain. And the calendar's focus: a one-shot request to show one
// appointment.

#include "features/appointment/data/appointment_dto.h"
#include "features/appointment/data/appointment_repository.h"
#include "core/data/keyed_read_cache.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace glimmerpad::data {
class DomainBus;
}

namespace glimmerpad::appointment {

using data::KeyedReadCache;

using AppointmentList = std::vector<AppointmentDto>;

// A window's key: the ISO texts of its start and end joined by "/". Screens that build the same
// key share one read.
QString appointmentWindowKey(const QDateTime& from, const QDateTime& to);
// The start and end of a key; std::invalid_argument when it is not two date-times joined by "/".
std::pair<QDateTime, QDateTime> appointmentWindowOf(const QString& key);
// Today's window at `now`: from local midnight to the same wall-clock time a calendar day later.
QString todayAppointmentWindowKey(const QDateTime& now);
// The scheduled appointments of a list, earliest first.
AppointmentList scheduledEarliestFirst(AppointmentList appointments);

class AppointmentQueries {
public:
    // `repository` outlives the queries; without a bus nothing reads again on its own.
    AppointmentQueries(std::shared_ptr<AppointmentRepository> repository, data::DomainBus* bus);

    // By window key: the appointments scheduled in the window, in the primary's order.
    KeyedReadCache<AppointmentList>& window() { return window_; }
    // By window key: the appointments checked in within the window.
    KeyedReadCache<AppointmentList>& checkedInWindow() { return checkedIn_; }
    // By customer id (decimal text): the customer's appointments, latest first.
    KeyedReadCache<AppointmentList>& customerAppointments() { return customer_; }

    AppointmentRepository& repository() { return *repository_; }

private:
    std::shared_ptr<AppointmentRepository> repository_;
    KeyedReadCache<AppointmentList> window_;
    KeyedReadCache<AppointmentList> checkedIn_;
    KeyedReadCache<AppointmentList> customer_;
};

// A request to show one appointment in the calendar, which opens the day of `start`.
struct ApptFocusRequest {
    std::optional<std::int64_t> appointmentId;
    std::optional<QString> cloudBookingId; // the online booking it came from
    QDateTime start;

    // The appointment id when it equals; else, with a cloud booking id, whether that equals.
    bool matches(std::int64_t appointment, const std::optional<QString>& cloudBooking) const;
};

// The calendar's one focus request, none at first. The calendar takes a request once and clears it.
class AppointmentFocusNotifier : public QObject {
    Q_OBJECT
public:
    explicit AppointmentFocusNotifier(QObject* parent = nullptr) : QObject(parent) {}

    std::shared_ptr<const ApptFocusRequest> current() const { return current_; }
    // Replaces any earlier request.
    std::shared_ptr<const ApptFocusRequest> request(std::optional<std::int64_t> appointmentId, QDateTime start,
                                                    std::optional<QString> cloudBookingId = std::nullopt);
    // Only when `taken` is still the current request (the same one, not an equal one).
    void clear(const std::shared_ptr<const ApptFocusRequest>& taken);

signals:
    void changed();

private:
    std::shared_ptr<const ApptFocusRequest> current_;
};

} // namespace glimmerpad::appointment
