#pragma once

#include "core/network/http/clock.h"
#include "core/network/http/router.h"

#include <functional>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

// The store's bookable resources (rooms, chairs, equipment) and the links saying which services need
// them: the list with create, edit, soft delete and reorder, a resource's use before it is deleted,
// the resources busy now for a service about to be booked or started, the resources open tickets
// use, and the links of one service read and replaced. Reads need no permission; every write needs
// `accessSettings` and nudges the sync.
class ResourceHandler {
public:
    explicit ResourceHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse list(HttpRequest& request);
    HttpResponse availability(HttpRequest& request);
    HttpResponse activeTicketAssignments(HttpRequest& request);
    HttpResponse usage(HttpRequest& request);
    HttpResponse reorder(HttpRequest& request);
    HttpResponse create(HttpRequest& request);
    HttpResponse update(HttpRequest& request);
    HttpResponse remove(HttpRequest& request);
    HttpResponse listOfService(HttpRequest& request);
    HttpResponse replaceOfService(HttpRequest& request);
    HttpResponse listAllLinks(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    Clock clock_;
    std::function<void()> syncNow_;
};

} // namespace glimmerpad::network
