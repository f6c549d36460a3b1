#pragma once

// The bells of the front desk: rows of app_notifications on the primary. Writers build a service
// over the database they hold, at the moment they write, and drop it afterwards; the service keeps
// nothing. Every call runs on the store thread, inside the caller's transaction when it holds one,
// so a bell is written or deleted together with the row it is about.
//
// Creates are insert-or-ignore on (type, dedup key): a repeated event never raises a bell twice and
// never makes a read bell unread.

#include "core/database/table_layer.h"
#include "core/database/tables/app_notifications_table.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::notifications {

inline constexpr const char* kCustomerRescheduleRequestType = "customer_reschedule_request";
inline constexpr const char* kEgiftAttentionType = "egift_attention";

// One event per change of the bell table, told only after the change has committed, and held back
// while a bell write batch is open (one event when the outermost batch ends). Lives on the thread
// that made it; listeners on other threads connect with a queued connection.
class BellChanges : public QObject {
    Q_OBJECT
public:
    explicit BellChanges(db::AppDatabase& db, QObject* parent = nullptr);
    ~BellChanges() override;

signals:
    void changed();

private:
    void tell();
    std::shared_ptr<std::function<void(const std::set<std::string>&)>> tableListener_;
    std::shared_ptr<std::function<void()>> batchListener_;
};

struct EgiftNotice {
    std::string body;
    std::string key;
    std::int64_t ticketId = 0;
};

class NotificationService {
public:
    explicit NotificationService(db::AppDatabase& db, std::function<db::DateTime()> now = db::DateTime::now)
        : db_(db), now_(std::move(now)) {}

    // A bell about an appointment; its dedup key is `dedupKey`, or the reference key when none.
    void createForAppointment(std::int64_t appointmentId, const std::string& referenceKey, const std::string& title,
                              const std::string& type, const std::optional<std::string>& body = std::nullopt,
                              const std::optional<std::string>& dedupKey = std::nullopt);
    // The body "<name> · <time of the instant>" from the appointment and its customer; throws
    // std::runtime_error (writing nothing) when no appointment has the id.
    void createForCustomerRequest(std::int64_t appointmentId, const db::DateTime& instant, const std::string& requestId,
                                  const std::string& title, const std::string& type);
    void createForBooking(const std::string& body, std::int64_t bookingRequestId, const std::string& cloudBookingId,
                          const std::string& title, const std::optional<std::string>& dedupKey = std::nullopt);
    void createForConfirmedBooking(std::int64_t appointmentId, const std::string& body,
                                   const std::string& cloudBookingId, const std::string& title,
                                   const std::optional<std::string>& dedupKey = std::nullopt);
    void createForCancelledBooking(std::int64_t appointmentId, const std::string& body,
                                   const std::string& cloudBookingId);
    void notifyUnbookedCardCharge(const std::string& body, std::int64_t unbookedCardChargeId,
                                  const std::string& dedupKey);
    // Raises the bell of the notice's key, or raises it again (unread, at `now`) when its body
    // changed; false when the bell already carries this body.
    bool notifyEgiftAttention(const EgiftNotice& notice, const db::DateTime& now);

    int retractCustomerRescheduleRequest(const std::string& requestId);
    // Every booking_request bell whose key begins with exactly "<id>:rescheduled:".
    int retractRescheduleRequestNotifications(const std::string& cloudBookingId);
    int retractBookingRequestNotification(const std::string& cloudBookingId);

    // Unread bells, newest first.
    std::vector<db::AppNotification> fetchUnread();
    // Read and unread bells by time, then id, newest first; with a cursor time, only the rows
    // before it, or at it with an id below the cursor id (none: only the earlier rows).
    std::vector<db::AppNotification> fetchPage(const std::optional<db::DateTime>& before,
                                               const std::optional<std::int64_t>& beforeId, int limit);
    // Rows changed.
    int markAllRead();
    int markRead(std::int64_t id);
    // Deletes every bell but the customer reschedule requests; rows deleted.
    int clearAll();

    // A new change stream.
    std::unique_ptr<BellChanges> changes();

private:
    void insert(const std::string& type, const std::string& title, const std::optional<std::string>& body,
                std::optional<std::int64_t> relatedId, const std::string& dedupKey);

    db::AppDatabase& db_;
    std::function<db::DateTime()> now_;
};

} // namespace glimmerpad::notifications
