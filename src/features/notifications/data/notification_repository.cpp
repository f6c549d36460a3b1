/*
 * Translates each notification operation into one HTTP request and the JSON replies of the two
 * reads into plain structs. Each method asks client() for the current client, sends, and for reads
 * passes the body through notificationReply before picking out members. Nothing is caught here, so
 * a missing client, a failed request or a malformed reply surfaces where the caller awaits. The
 * mark and clear methods do not look at the reply body.
 */
#include "features/notifications/data/notification_repository.h"

#include "core/network/client/api_client.h"


#include <stdexcept>

namespace glimmerpad::notifications {

using models::Json;

namespace {

// Parsing runs with exceptions turned off and yields a discarded value on bad input, so the caller
// gets a JsonDecodeError instead of the JSON library's own parse error.
Json notificationReply(const std::string& body) {
    const Json value = Json::parse(body, nullptr, false);
    if (value.is_discarded())
        throw models::JsonDecodeError("reply", "is no JSON");
    models::json::requireObject(value, "reply");
    return value;
}

std::vector<NotificationDto> notificationItems(const Json& reply) {
    return models::json::list<NotificationDto>(reply, "items");
}

std::optional<QString> notificationKey(const Json& reply, const char* key) {
    return models::json::optText(reply, key);
}

} // namespace

NotificationDto NotificationDto::fromJson(const Json& object) {
    NotificationDto n;
    n.id = models::json::integer(object, "id");
    n.type = models::json::text(object, "type");
    n.title = models::json::text(object, "title");
    n.body = models::json::optText(object, "body");
    n.relatedId = models::json::optInteger(object, "relatedId");
    // Looked up first because the member is optional; the reader is called only when there is a
    // value.
    n.isRead = models::json::member(object, "isRead") ? models::json::boolean(object, "isRead") : false;
    // More lenient than isRead: a value such as 1 or "true" reads as false instead of failing the
    // whole notice.
    const auto reschedule = object.find("isReschedule");
    n.isReschedule = reschedule != object.end() && reschedule->is_boolean() && reschedule->get<bool>();
    n.createdAt = models::json::dateTime(object, "createdAt");
    return n;
}

// An unset source and a source that returns null end in the same error, so callers can use the
// result without a check.
std::shared_ptr<network::ApiClient> NotificationRepository::client() const {
    auto c = client_ ? client_() : nullptr;
    if (!c)
        throw std::runtime_error("no client of the primary");
    return c;
}

QCoro::Task<UnreadNotifications> NotificationRepository::fetchUnreadPoll() {
    // The local pointer keeps this client alive until the reply arrives, even if the device
    // switches to another one meanwhile.
    const auto c = client();
    const network::ApiReply reply = co_await c->get("/api/notifications");
    const Json value = notificationReply(reply.body);
    UnreadNotifications out;
    out.items = notificationItems(value);
    out.inboxKey = notificationKey(value, "inboxKey");
    out.depositKey = notificationKey(value, "depositKey");
    co_return out;
}

// After a notice with id 42 the query holds all=true, the limit, its creation time as `before` and
// beforeId=42.
QCoro::Task<NotificationPage> NotificationRepository::fetchPage(std::optional<NotificationDto> after, int limit) {
    network::ApiRequest request = network::ApiClient::make("GET", "/api/notifications", std::nullopt);
    request.queryParameters["all"] = "true";
    request.queryParameters["limit"] = std::to_string(limit);
    // Time and id go together because two notices can share a creation time. The time is sent in
    // UTC, so the device's time zone does not shift the cursor.
    if (after) {
        request.queryParameters["before"] = models::formatIsoDateTime(after->createdAt.toUTC()).toStdString();
        request.queryParameters["beforeId"] = std::to_string(after->id);
    }
    const auto c = client();
    const network::ApiReply reply = co_await c->send(std::move(request));
    const Json value = notificationReply(reply.body);
    NotificationPage page;
    page.items = notificationItems(value);
    // A reply without the member counts as the last page, which ends the paging.
    page.hasMore = models::json::member(value, "hasMore") ? models::json::boolean(value, "hasMore") : false;
    co_return page;
}

QCoro::Task<> NotificationRepository::markRead(std::int64_t id) {
    const auto c = client();
    // The id goes into the path, so 42 gives /api/notifications/42/read, and the request has no
    // body.
    const std::string path = "/api/notifications/" + std::to_string(id) + "/read";
    co_await c->send(network::ApiClient::make("POST", path, std::nullopt));
}

QCoro::Task<> NotificationRepository::markAllRead() {
    const auto c = client();
    co_await c->send(network::ApiClient::make("POST", "/api/notifications/read-all", std::nullopt));
}

// Uses the same path as the reads; the DELETE method alone makes it a clear, and it names no
// single notice.
QCoro::Task<> NotificationRepository::clearAll() {
    const auto c = client();
    co_await c->send(network::ApiClient::make("DELETE", "/api/notifications", std::nullopt));
}

} // namespace glimmerpad::notifications
