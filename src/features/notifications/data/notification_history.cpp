/*
 * Loads the notice history page by page, using the last notice held as the cursor, and publishes
 * every step as a complete new state. refresh raises generation_ while loadMore only copies it, so
 * a new first page invalidates whatever was in flight and a next page invalidates nothing. After
 * the wait both compare the generation and the alive flag before they touch state_. The local
 * marks change only the notices already held.
 */
#include "features/notifications/data/notification_history.h"

#include "core/network/http/api_error.h"
#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"

#include <QDebug>

namespace glimmerpad::notifications {

NotificationHistory::NotificationHistory(FetchPage fetchPage, std::shared_ptr<obs::ObsLogger> logger, QObject* parent)
    : QObject(parent), fetchPage_(std::move(fetchPage)), logger_(std::move(logger)) {}

// A load still waiting finds its copy of the flag false and returns without touching this object.
NotificationHistory::~NotificationHistory() {
    dispose();
}

void NotificationHistory::publish(NotificationHistoryState next) {
    state_ = std::move(next);
    emit stateChanged();
}

// The client's own failures (no answer, a refusal) are the primary's state, not a fault here.
void NotificationHistory::report(const char* operation, std::exception_ptr error) {
    if (!logger_)
        return;
    // Rethrown only to test the type: an ApiError ends here without an event, anything else falls
    // through to the report.
    try {
        std::rethrow_exception(error);
    } catch (const network::ApiError&) {
        return;
    } catch (...) {
    }
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = std::string("notification history: ") + operation + " failed: " + obs::failureText(error);
    // The operation becomes part of the reason, for example "notification_history_load_more".
    draft.context = {{"reason", std::string("notification_history_") + operation}};
    draft.error = error;
    logger_->reportError(std::move(draft));
}

QCoro::Task<> NotificationHistory::refresh() {
    // With two refreshes in a row the first holds 1 and the second 2; when the first reply
    // arrives, 1 no longer matches and it is dropped.
    const std::uint64_t generation = ++generation_;
    const std::shared_ptr<bool> alive = alive_;
    // Starting from the current state keeps the old notices on show while the first page loads.
    NotificationHistoryState loading = state_;
    loading.loading = true;
    loading.failed = false;
    publish(std::move(loading));
    NotificationPage page;
    std::exception_ptr failure;
    try {
        page = co_await fetchPage_(std::nullopt, kPageSize);
    } catch (...) {
        failure = std::current_exception();
    }
    // A superseded reply publishes nothing, since the newer refresh now owns the flags.
    if (!*alive || generation != generation_)
        co_return;
    if (failure) {
        qDebug().noquote() << "notification history refresh failed:" << QString::fromStdString(obs::failureText(failure));
        report("refresh", failure);
        // Copied after the wait, so read marks applied meanwhile survive and the old list stays
        // visible beside the failure.
        NotificationHistoryState failed = state_;
        failed.loading = false;
        failed.failed = true;
        publish(std::move(failed));
        co_return;
    }
    // Starts from the defaults, which clears every flag and replaces the old list instead of
    // adding to it.
    NotificationHistoryState next;
    next.items = std::move(page.items);
    next.hasMore = page.hasMore;
    publish(std::move(next));
}

QCoro::Task<> NotificationHistory::loadMore() {
    // The check for an empty list also protects back() below, which needs at least one item.
    if (state_.loading || state_.loadingMore || !state_.hasMore || state_.items.empty())
        co_return;
    const std::uint64_t generation = generation_;
    const std::shared_ptr<bool> alive = alive_;
    // A copy, because state_ can be replaced while the request runs.
    const NotificationDto last = state_.items.back();
    NotificationHistoryState loading = state_;
    loading.loadingMore = true;
    loading.failed = false;
    publish(std::move(loading));
    NotificationPage page;
    std::exception_ptr failure;
    try {
        page = co_await fetchPage_(last, kPageSize);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || generation != generation_)
        co_return;
    if (failure) {
        qDebug().noquote() << "notification history loadMore failed:" << QString::fromStdString(obs::failureText(failure));
        report("load_more", failure);
        NotificationHistoryState failed = state_;
        failed.loadingMore = false;
        failed.failed = true;
        publish(std::move(failed));
        co_return;
    }
    // The page is appended to the state as it is now: 10 held and 4 received make 14. A false
    // hasMore then makes the next call return at once.
    NotificationHistoryState next = state_;
    for (auto& n : page.items)
        next.items.push_back(std::move(n));
    next.hasMore = page.hasMore;
    next.loadingMore = false;
    publish(std::move(next));
}

// Does not raise generation_, so loads in flight go on, and a refresh that completes later
// replaces these marks with the primary's. An id not in the list changes no item.
void NotificationHistory::markReadLocally(std::int64_t id) {
    if (!*alive_)
        return;
    NotificationHistoryState next = state_;
    for (auto& n : next.items)
        if (n.id == id)
            n.isRead = true;
    publish(std::move(next));
}

// Reaches only the pages loaded so far; notices from a later page carry the read state the primary
// sends.
void NotificationHistory::markAllReadLocally() {
    if (!*alive_)
        return;
    NotificationHistoryState next = state_;
    for (auto& n : next.items)
        n.isRead = true;
    publish(std::move(next));
}

} // namespace glimmerpad::notifications
