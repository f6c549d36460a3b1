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

// The notes staff keep about a customer: free notes, allergies, blacklist entries and preferences,
// any of them pinned. Allergies, blacklist entries and pinned notes are the customer's alerts.
// Notes are never removed: deleting one stamps it. Each write raises the note's version and leaves
// one customer audit row. The author is the staff member of the request's action token; a token
// that is sent but not live is refused. Creating a note is an idempotent command.
class CustomerNotesHandler {
public:
    explicit CustomerNotesHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse list(HttpRequest& request);
    HttpResponse create(HttpRequest& request);
    HttpResponse update(HttpRequest& request);
    HttpResponse remove(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    Clock clock_;
    std::function<void()> syncNow_;
};

} // namespace glimmerpad::network
