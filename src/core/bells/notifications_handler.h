#pragma once

#include "core/database/tables/app_notifications_table.h"
#include "core/network/http/router.h"

#include <string>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

struct RouteDeps;

// The bells of the store for every device: the unread inbox with two change keys (pending booking
// and reschedule requests, online deposit states), the history paged by a cursor, read marks and
// clearing.
class NotificationsHandler {
public:
    explicit NotificationsHandler(const RouteDeps& deps);
    void mount(Router& router);

    static nlohmann::ordered_json toJson(const db::AppNotification& row);
    // "<id>@<requested start ms>" of each pending booking request by id, then "c:<request id>" of each
    // customer reschedule request, joined with ",".
    std::string inboxKey();

private:
    HttpResponse list(HttpRequest& request);
    HttpResponse readAll(HttpRequest& request);
    HttpResponse readOne(HttpRequest& request);
    HttpResponse clearAll(HttpRequest& request);

    db::AppDatabase& db_;
};

} // namespace glimmerpad::network
