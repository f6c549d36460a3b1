/*
 * Writes, retracts, reads and announces the rows of the bell table. The create methods differ in
 * type, title and related id and meet in insert; the e-gift notice has its own path because it may
 * rewrite its row. Type and dedup key together identify a bell, and the retract methods find their
 * rows by the same pair, so a key chosen at creation decides what can be withdrawn later.
 * BellChanges turns table writes into one signal, held back while a BellWriteBatch is open.
 */
#include "core/notifications/notification_service.h"

#include "core/database/app_database.h"
#include "core/database/tables/appointments_table.h"
#include "core/database/tables/customers_table.h"
#include "core/notifications/bell_write_batch.h"
#include "core/notifications/notification_text.h"

#include <QMetaObject>

#include <algorithm>
#include <stdexcept>

namespace glimmerpad::notifications {

namespace {
constexpr const char* kTable = "app_notifications";
} // namespace

// Two sources lead to tell(): a table change outside any batch, and the end of a batch that held a
// change back. Asking holdBack only after the table name matches matters, because the call marks a
// change as pending; otherwise writes to other tables would ring the bell stream when the batch
// ends.
BellChanges::BellChanges(db::AppDatabase& db, QObject* parent) : QObject(parent) {
    tableListener_ = db.listenToTableChanges([this](const std::set<std::string>& tables) {
        if (tables.count(kTable) && !BellWriteBatch::holdBack())
            tell();
    });
    // The batch state keeps only a weak pointer, so this member is what keeps the listener
    // registered.
    batchListener_ = BellWriteBatch::listenToEnds([this] { tell(); });
}

BellChanges::~BellChanges() = default;

void BellChanges::tell() {
    // A batch may end on another thread: the event is given on this object's own thread.
    QMetaObject::invokeMethod(
        this, [this] { emit changed(); }, Qt::AutoConnection);
}

// A row that conflicts with one already stored is ignored without an error, so a repeated bell
// neither changes the old text nor turns it unread again.
void NotificationService::insert(const std::string& type, const std::string& title,
                                 const std::optional<std::string>& body, std::optional<std::int64_t> relatedId,
                                 const std::string& dedupKey) {
    db::AppNotificationsCompanion row;
    row.type = type;
    row.title = title;
    row.body = db::Value<std::string>(body);
    row.relatedId = db::Value<std::int64_t>(relatedId);
    row.dedupKey = dedupKey;
    row.isRead = false;
    row.createdAt = now_();
    db_.appNotifications().insertOrIgnore(row);
}

void NotificationService::createForAppointment(std::int64_t appointmentId, const std::string& referenceKey,
                                               const std::string& title, const std::string& type,
                                               const std::optional<std::string>& body,
                                               const std::optional<std::string>& dedupKey) {
    // The related id is the appointment; the reference key serves as dedup key unless the caller
    // gives its own.
    insert(type, title, body, appointmentId, dedupKey.value_or(referenceKey));
}

// Builds the body from the booked name or customer and the given time. The request id becomes the
// dedup key, which is what retractCustomerRescheduleRequest searches by.
void NotificationService::createForCustomerRequest(std::int64_t appointmentId, const db::DateTime& instant,
                                                   const std::string& requestId, const std::string& title,
                                                   const std::string& type) {
    // A missing appointment throws before anything is written, while a missing customer is allowed
    // and only leaves bellName without that name.
    const auto appointment = db_.appointments().selectOne(db::Where("id = ?", {appointmentId}));
    if (!appointment)
        throw std::runtime_error("no appointment " + std::to_string(appointmentId) + " for the bell");
    const auto customer = db_.customers().selectOne(db::Where("id = ?", {appointment->customerId}));
    const std::string body =
        bellName(appointment->bookedName, customer ? std::optional(customer->name) : std::nullopt) + kBellSeparator +
        bellTime(instant);
    createForAppointment(appointmentId, requestId, title, type, body);
}

void NotificationService::createForBooking(const std::string& body, std::int64_t bookingRequestId,
                                           const std::string& cloudBookingId, const std::string& title,
                                           const std::optional<std::string>& dedupKey) {
    // The related id here is the booking request, not an appointment. A key of its own must be the
    // cloud booking id followed by ":rescheduled:" and more for retractBookingRequestNotification
    // to find the bell.
    insert("booking_request", title, body, bookingRequestId, dedupKey.value_or(cloudBookingId));
}

void NotificationService::createForConfirmedBooking(std::int64_t appointmentId, const std::string& body,
                                                    const std::string& cloudBookingId, const std::string& title,
                                                    const std::optional<std::string>& dedupKey) {
    // Shares its default key with the request bell of the same booking, but the type differs, so
    // retracting the request leaves this one in place.
    insert("booking_confirmed", title, body, appointmentId, dedupKey.value_or(cloudBookingId));
}

void NotificationService::createForCancelledBooking(std::int64_t appointmentId, const std::string& body,
                                                    const std::string& cloudBookingId) {
    insert("booking_cancelled", "Online booking cancelled", body, appointmentId, cloudBookingId);
}

void NotificationService::notifyUnbookedCardCharge(const std::string& body, std::int64_t unbookedCardChargeId,
                                                   const std::string& dedupKey) {
    insert("unbooked_card_charge", "Card charged, not booked", body, unbookedCardChargeId, dedupKey);
}

// Keeps one bell per notice key and returns true when it was added or its text changed. Lookup and
// write share a transaction, so they act on the same state of the table. The time comes from the
// caller, not from now_().
bool NotificationService::notifyEgiftAttention(const EgiftNotice& notice, const db::DateTime& now) {
    return db_.transaction([&] {
        const auto existing = db_.appNotifications().selectOne(
            db::Where("type = ? AND dedup_key = ?", {std::string(kEgiftAttentionType), notice.key}));
        if (!existing) {
            db::AppNotificationsCompanion row;
            row.type = std::string(kEgiftAttentionType);
            row.title = std::string("E-gift needs attention");
            row.body = notice.body;
            row.relatedId = notice.ticketId;
            row.dedupKey = notice.key;
            row.isRead = false;
            row.createdAt = now;
            db_.appNotifications().insertOrIgnore(row);
            return true;
        }
        // The text alone decides: the same body again writes nothing, so a bell that was read
        // stays read, and its ticket id stays too.
        if (existing->body == notice.body)
            return false;
        // New text makes the bell unread and moves it to the top of the newest-first lists; type,
        // key and title are left as they are.
        db::AppNotificationsCompanion change;
        change.body = notice.body;
        change.relatedId = notice.ticketId;
        change.isRead = false;
        change.createdAt = now;
        db_.appNotifications().update(change, db::Where("id = ?", {existing->id}));
        return true;
    });
}

int NotificationService::retractCustomerRescheduleRequest(const std::string& requestId) {
    return db_.appNotifications().deleteWhere(
        db::Where("type = ? AND dedup_key = ?", {std::string(kCustomerRescheduleRequestType), requestId}));
}

int NotificationService::retractRescheduleRequestNotifications(const std::string& cloudBookingId) {
    const std::string prefix = cloudBookingId + ":rescheduled:";
    // LIKE narrows the search; it ignores ASCII case and reads "_" and "%" as wildcards, so the
    // exact prefix is tested on each row.
    const auto rows =
        db_.appNotifications().select(db::Where("type = 'booking_request' AND dedup_key LIKE ?", {prefix + "%"}));
    std::string ids;
    std::vector<db::SqlValue> binds;
    for (const auto& row : rows) {
        // For a booking "a_1" the pattern also finds "ab1:rescheduled:x"; this comparison drops
        // it.
        if (!row.dedupKey || row.dedupKey->compare(0, prefix.size(), prefix) != 0)
            continue;
        // One placeholder is added per bound id, so both stay equal in number: three rows give "?,
        // ?, ?".
        ids += ids.empty() ? "?" : ", ?";
        binds.emplace_back(row.id);
    }
    if (binds.empty())
        return 0;
    return db_.appNotifications().deleteWhere(db::Where("id IN (" + ids + ")", std::move(binds)));
}

// Removes the original request bell and those of its later reschedules, and returns the sum: for
// "b1" that covers "b1" and "b1:rescheduled:2", but not "b12".
int NotificationService::retractBookingRequestNotification(const std::string& cloudBookingId) {
    const int deleted =
        db_.appNotifications().deleteWhere(db::Where("type = 'booking_request' AND dedup_key = ?", {cloudBookingId}));
    return deleted + retractRescheduleRequestNotifications(cloudBookingId);
}

std::vector<db::AppNotification> NotificationService::fetchUnread() {
    return db_.appNotifications().select(db::Where("is_read = 0"), "ORDER BY created_at DESC");
}

std::vector<db::AppNotification> NotificationService::fetchPage(const std::optional<db::DateTime>& before,
                                                                const std::optional<std::int64_t>& beforeId,
                                                                int limit) {
    // SQLite reads a negative LIMIT as no limit, so -1 is raised to 0 and gives no rows instead of
    // the whole table. The id breaks ties between equal times, which keeps the order stable from
    // page to page.
    const std::string tail = "ORDER BY created_at DESC, id DESC LIMIT " + std::to_string(std::max(limit, 0));
    // Without a time this is the first page, and a `beforeId` given alone is ignored.
    if (!before)
        return db_.appNotifications().select(db::Where::all(), tail);
    const db::SqlValue at = db::toSqlValue(*before);
    // With the time alone, rows sharing the cursor's instant are skipped. If a page ends at id 7
    // and id 6 has the same time, only the pair below brings id 6 onto the next page.
    if (!beforeId)
        return db_.appNotifications().select(db::Where("created_at < ?", {at}), tail);
    // As a row value the cursor is one range of the (created_at, id) index, not a scan from the top.
    return db_.appNotifications().select(db::Where("(created_at, id) < (?, ?)", {at, *beforeId}), tail);
}

int NotificationService::markAllRead() {
    db::AppNotificationsCompanion read;
    read.isRead = true;
    // Only unread rows are matched, so those already read are not written again.
    return db_.appNotifications().update(read, db::Where("is_read = 0"));
}

int NotificationService::markRead(std::int64_t id) {
    db::AppNotificationsCompanion read;
    read.isRead = true;
    return db_.appNotifications().update(read, db::Where("id = ?", {id}));
}

int NotificationService::clearAll() {
    // Customer reschedule requests stay, read or not; they are withdrawn one by one through
    // retractCustomerRescheduleRequest.
    return db_.appNotifications().deleteWhere(db::Where("type <> ?", {std::string(kCustomerRescheduleRequestType)}));
}

// The caller owns the result, and each call makes a separate object with its own listeners.
std::unique_ptr<BellChanges> NotificationService::changes() {
    return std::make_unique<BellChanges>(db_);
}

} // namespace glimmerpad::notifications
