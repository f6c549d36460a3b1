#pragma once

#include "core/network/http/router.h"

#include <functional>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

// Weekly and dated shifts and time off of staff. Reads are open to every signed-in device; changes
// need a manager (manageStaff).
class StaffScheduleHandler {
public:
    explicit StaffScheduleHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse getBulk(HttpRequest& request);
    HttpResponse getSchedule(HttpRequest& request);
    HttpResponse putSchedule(HttpRequest& request);
    HttpResponse getTimeOff(HttpRequest& request);
    HttpResponse postTimeOff(HttpRequest& request);
    HttpResponse getTimeOffConflicts(HttpRequest& request);
    HttpResponse deleteTimeOff(HttpRequest& request);

    db::AppDatabase& db_;
    std::function<void()> syncNow_;
    ActionTokenService& tokens_;
};

} // namespace glimmerpad::network
