#include "core/bells/notifications_handler.h"

#include "core/database/app_database.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/route_support.h"
#include "core/settings/deposit_rules.h"
#include "core/network/server/route_deps.h"
#include "core/network/server/request_values.h"
#include "core/notifications/notification_service.h"
#include "core/notifications/notification_text.h"

#include <QDateTime>

#include <algorithm>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {
constexpr int kDefaultPageSize = 10;
constexpr std::int64_t kLargestPage = 1'000'000; // keeps the page and its look-ahead row in an int
} // namespace

NotificationsHandler::NotificationsHandler(const RouteDeps& deps) : db_(*deps.database) {}

void NotificationsHandler::mount(Router& r) {
    r.get("/api/notifications", [this](HttpRequest& q) { return guarded(q, [&] { return list(q); }); });
    r.post("/api/notifications/read-all", [this](HttpRequest& q) { return guarded(q, [&] { return readAll(q); }); });
    r.post("/api/notifications/<id>/read", [this](HttpRequest& q) { return guarded(q, [&] { return readOne(q); }); });
    r.del("/api/notifications", [this](HttpRequest& q) { return guarded(q, [&] { return clearAll(q); }); });
}

ordered_json NotificationsHandler::toJson(const db::AppNotification& n) {
    ordered_json j;
    j["id"] = n.id;
    j["type"] = n.type;
    j["title"] = n.title;
    j["body"] = nullable(n.body);
    j["relatedId"] = nullable(n.relatedId);
    j["isRead"] = n.isRead;
    j["isReschedule"] =
        n.type == "booking_request" && n.dedupKey && n.dedupKey->find(":rescheduled:") != std::string::npos;
    j["createdAt"] = notifications::bellIsoUtc(n.createdAt);
    return j;
}

std::string NotificationsHandler::inboxKey() {
    std::string key;
    auto add = [&key](const std::string& piece) { key += (key.empty() ? "" : ",") + piece; };
    for (const auto& row : db_.select("SELECT id, requested_start FROM booking_requests WHERE status = 'pending' "
                                      "ORDER BY id"))
        add(std::to_string(std::get<std::int64_t>(row[0])) + "@" +
            std::to_string(db::DateTime::fromSecsSinceEpoch(std::get<std::int64_t>(row[1])).msSinceEpoch()));
    for (const auto& row : db_.select("SELECT request_id FROM customer_reschedule_requests ORDER BY request_id"))
        add("c:" + std::get<std::string>(row[0]));
    return key;
}

HttpResponse NotificationsHandler::list(HttpRequest& q) {
    notifications::NotificationService bells(db_);
    if (queryValue(q, "all") != "true") {
        const auto rows = bells.fetchUnread();
        ordered_json items = ordered_json::array();
        for (const auto& n : rows)
            items.push_back(toJson(n));
        ordered_json out;
        out["count"] = rows.size();
        out["items"] = std::move(items);
        out["inboxKey"] = inboxKey();
        out["depositKey"] = DepositStatusRevision::key();
        return HttpResponse::json(200, out);
    }
    auto limit = queryInt(q, "limit").value_or(kDefaultPageSize);
    if (limit < 0)
        limit = kDefaultPageSize;
    limit = std::min<std::int64_t>(limit, kLargestPage);
    std::optional<db::DateTime> before;
    if (const auto text = queryValue(q, "before")) {
        const QDateTime parsed = QDateTime::fromString(QString::fromStdString(*text), Qt::ISODateWithMs);
        if (parsed.isValid())
            before = db::DateTime::fromQDateTime(parsed);
    }
    auto rows = bells.fetchPage(before, queryInt(q, "beforeId"), static_cast<int>(limit) + 1);
    const bool hasMore = rows.size() > static_cast<std::size_t>(limit);
    if (hasMore)
        rows.resize(static_cast<std::size_t>(limit));
    ordered_json items = ordered_json::array();
    for (const auto& n : rows)
        items.push_back(toJson(n));
    return HttpResponse::json(200, {{"items", std::move(items)}, {"hasMore", hasMore}});
}

HttpResponse NotificationsHandler::readAll(HttpRequest&) {
    return HttpResponse::json(200, {{"updated", notifications::NotificationService(db_).markAllRead()}});
}

HttpResponse NotificationsHandler::readOne(HttpRequest& q) {
    const auto id = pathIdIfValid(q, 0);
    if (!id) {
        HttpResponse r;
        r.status = 400;
        return r;
    }
    notifications::NotificationService(db_).markRead(*id);
    return okReply();
}

HttpResponse NotificationsHandler::clearAll(HttpRequest&) {
    return HttpResponse::json(200, {{"deleted", notifications::NotificationService(db_).clearAll()}});
}

} // namespace glimmerpad::network
