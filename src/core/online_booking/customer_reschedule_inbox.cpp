/*
 * Keeps a queued request and its front-desk notification as a pair: queue writes both and remove
 * takes both away, inside one transaction. Whether a request can still be answered is decided in
 * waiting, which checks the stored row against the answer log, the clock and the live appointment,
 * and drops the row when one of them rules it out. settle runs that check over the whole table for
 * its side effects, while retainListed goes by the caller's list alone and records no answer.
 */
#include "core/online_booking/customer_reschedule_inbox.h"

#include "core/database/app_database.h"
#include "core/database/tables/appointments_table.h"
#include "core/database/tables/customer_reschedule_requests_table.h"
#include "core/online_booking/merchant_answer_log.h"
#include "core/notifications/notification_service.h"

namespace glimmerpad::online_booking {

namespace {

constexpr const char* kRescheduleQueuedTitle = "Customer asked for a new time";

} // namespace

db::DateTime CustomerRescheduleInbox::now() const {
    return db::DateTime::fromMsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_().time_since_epoch()).count());
}

std::vector<db::CustomerRescheduleRequest> CustomerRescheduleInbox::all() {
    return db_.customerRescheduleRequests().selectAll();
}

void CustomerRescheduleInbox::queue(const MerchantRequest& request, std::int64_t customerId,
                                    const db::DateTime& startWhenQueued, const db::DateTime& requestedStart) {
    // Row and notification share the transaction, so a failure while writing the second also
    // undoes the first.
    db_.transaction([&] {
        db_.customerRescheduleRequests().insert(db::CustomerRescheduleRequestsCompanion::insert(
            request.requestId, request.appointmentId.value_or(0), customerId, startWhenQueued, requestedStart,
            db::DateTime::fromQDateTime(request.expiresAt), now()));
        notifications::NotificationService(db_, [this] { return now(); })
            .createForCustomerRequest(request.appointmentId.value_or(0), requestedStart, request.requestId, kRescheduleQueuedTitle,
                                      notifications::kCustomerRescheduleRequestType);
    });
}

bool CustomerRescheduleInbox::contains(const std::string& requestId) {
    return db_.selectValue("SELECT 1 FROM customer_reschedule_requests WHERE request_id = ?", {requestId}).has_value();
}

void CustomerRescheduleInbox::remove(const std::string& requestId) {
    db_.transaction([&] {
        db_.execute("DELETE FROM customer_reschedule_requests WHERE request_id = ?", {requestId});
        notifications::NotificationService(db_).retractCustomerRescheduleRequest(requestId);
    });
}

std::optional<WaitingReschedule> CustomerRescheduleInbox::waiting(const std::string& requestId) {
    return db_.transaction([&]() -> std::optional<WaitingReschedule> {
        const auto row = db_.customerRescheduleRequests().selectOne(db::Where("request_id = ?", {requestId}));
        if (!row)
            return std::nullopt;
        // An answer is already on record, so the leftover row goes without a second one being
        // written.
        if (db_.selectValue("SELECT 1 FROM merchant_request_log WHERE request_id = ?", {requestId})) {
            remove(requestId);
            return std::nullopt;
        }
        const db::DateTime at = now();
        // The expiry instant itself counts as expired, and an expired request is removed with no
        // answer recorded.
        if (row->expiresAt.msSinceEpoch() <= at.msSinceEpoch()) {
            remove(requestId);
            return std::nullopt;
        }
        const auto visit = db_.appointments().selectOne(db::Where("id = ?", {row->appointmentId}));
        // Moving the appointment, changing its status or giving it to another customer since
        // queueing breaks the match.
        const bool matches = visit && visit->status == "scheduled" &&
                             visit->scheduledAt.storedSeconds() == row->originalStart.storedSeconds() &&
                             visit->customerId == row->customerId;
        if (matches && row->requestedStart.msSinceEpoch() > at.msSinceEpoch())
            return WaitingReschedule{*row, *visit};
        // The reason depends on what failed: an unchanged appointment whose asked time is 10:00
        // gets "past_start" from 10:00 on, a changed one gets "stale" even if the asked time is
        // still ahead.
        recordMerchantAnswer(db_, row->appointmentId, at, requestId,
                             MerchantRequestResult::rejected(matches ? "past_start" : "stale"));
        remove(requestId);
        return std::nullopt;
    });
}

void CustomerRescheduleInbox::settle() {
    db_.transaction([&] {
        // all() returns its own vector, so waiting may delete rows while the loop runs.
        for (const auto& row : all())
            waiting(row.requestId);
    });
}

// An empty set removes every row, which is how clear empties the inbox.
void CustomerRescheduleInbox::retainListed(const std::set<std::string>& requestIds) {
    db_.transaction([&] {
        for (const auto& row : all())
            if (!requestIds.count(row.requestId))
                remove(row.requestId);
    });
}

} // namespace glimmerpad::online_booking
