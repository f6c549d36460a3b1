#pragma once

#include "core/network/http/router.h"

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

struct RouteDeps;

// One customer's history as a single timeline, newest first: appointments booked or joined as a
// guest, payments, store credit, package use, e-gift payments and returns, and the customer's audit
// rows (note changes, profile edits, archiving). Filtered by a group of kinds and paged; every
// source reads only as deep as the page needs.
class CustomerActivityHandler {
public:
    explicit CustomerActivityHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse activity(HttpRequest& request);

    db::AppDatabase& db_;
};

} // namespace glimmerpad::network
