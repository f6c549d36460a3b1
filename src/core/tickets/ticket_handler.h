#pragma once

#include "core/network/http/router.h"

#include <cstdint>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

struct RouteDeps;

// The read routes of tickets: the list, the counts per status, the detail, the audit trail and the
// receipt bytes. Open to any device with a LAN session; none of them writes.
class TicketHandler {
public:
    explicit TicketHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse list(HttpRequest& request);
    HttpResponse counts(HttpRequest& request);
    HttpResponse detail(HttpRequest& request);
    HttpResponse audit(HttpRequest& request);
    HttpResponse receipt(HttpRequest& request);

    db::AppDatabase& db_;
};

} // namespace glimmerpad::network
