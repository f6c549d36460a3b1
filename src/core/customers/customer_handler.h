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

// The basic customer routes: finding live customers by name or phone with their tier and alerts,
// creating a customer (with a first note), and a customer's attendance risk. Creation is an
// idempotent command: a device that lost the answer sends it again under the same key and gets the
// customer it made.
class CustomerHandler {
public:
    explicit CustomerHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse search(HttpRequest& request);
    HttpResponse create(HttpRequest& request);
    HttpResponse risk(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    Clock clock_;
    std::function<void()> syncNow_;
};

} // namespace glimmerpad::network
