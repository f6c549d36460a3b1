#pragma once

// The drawer's history of bell notices, read and unread, newest first, a page of 10 at a time. A
// first-page load supersedes any load in flight; a next page is refused while any load is in
// flight or when the primary announced no more. Read marks can be applied locally, without a
// request. No operation fails towards its caller.

#include "features/notifications/data/notification_repository.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::notifications {

struct NotificationHistoryState {
    std::vector<NotificationDto> items;
    bool hasMore = false;
    bool loading = false;
    bool loadingMore = false;
    bool failed = false;
};

class NotificationHistory : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 10;
    using FetchPage = std::function<QCoro::Task<NotificationPage>(std::optional<NotificationDto> after, int limit)>;

    NotificationHistory(FetchPage fetchPage, std::shared_ptr<obs::ObsLogger> logger, QObject* parent = nullptr);
    ~NotificationHistory() override;

    const NotificationHistoryState& state() const { return state_; }

    QCoro::Task<> refresh();
    QCoro::Task<> loadMore();
    void markReadLocally(std::int64_t id);
    void markAllReadLocally();
    void dispose() { *alive_ = false; }

signals:
    void stateChanged();

private:
    void publish(NotificationHistoryState next);
    void report(const char* operation, std::exception_ptr error);

    FetchPage fetchPage_;
    std::shared_ptr<obs::ObsLogger> logger_;
    NotificationHistoryState state_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::notifications
