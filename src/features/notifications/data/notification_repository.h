#pragma once

// The device's client of the store's bell notices: the notice as the primary serves it and the one
// repository over the notification routes. Every operation is one request with the client's
// defaults; a refusal, a lost connection or a reply of the wrong shape reaches the caller as it came.

#include "core/models/json_read.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::notifications {

// One bell notice. Reading fails on a missing "id", "type", "title" or "createdAt", a member of the
// wrong JSON type or a time that does not parse.
struct NotificationDto {
    std::int64_t id = 0;
    QString type;
    QString title;                       // as stored on the primary, in English
    std::optional<QString> body;
    std::optional<std::int64_t> relatedId;
    bool isRead = false;                 // absent or null: unread
    bool isReschedule = false;           // only the JSON literal true sets it
    QDateTime createdAt;

    static NotificationDto fromJson(const models::Json& object);
    bool operator==(const NotificationDto&) const = default;
};

struct NotificationPage {
    std::vector<NotificationDto> items;
    bool hasMore = false;
};

// The unread notices, newest first, with the primary's fingerprints of the pending booking requests
// and of the online deposit statuses.
struct UnreadNotifications {
    std::vector<NotificationDto> items;
    std::optional<QString> inboxKey;
    std::optional<QString> depositKey;
};

class NotificationRepository {
public:
    // The device's current client, asked at every call.
    using ClientSource = std::function<std::shared_ptr<network::ApiClient>()>;
    explicit NotificationRepository(ClientSource client) : client_(std::move(client)) {}
    virtual ~NotificationRepository() = default;

    // GET /api/notifications.
    virtual QCoro::Task<UnreadNotifications> fetchUnreadPoll();
    // GET /api/notifications?all=true&limit=<n>, after the given notice when there is one.
    virtual QCoro::Task<NotificationPage> fetchPage(std::optional<NotificationDto> after, int limit = 10);
    // POST /api/notifications/<id>/read.
    virtual QCoro::Task<> markRead(std::int64_t id);
    // POST /api/notifications/read-all.
    virtual QCoro::Task<> markAllRead();
    // DELETE /api/notifications: the primary keeps the customers' reschedule requests.
    virtual QCoro::Task<> clearAll();

private:
    std::shared_ptr<network::ApiClient> client() const;
    ClientSource client_;
};

} // namespace glimmerpad::notifications
