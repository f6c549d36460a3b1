#pragma once

// The waitlist of customers who want a slot that is not free yet: the list (optionally of one
// status), adding an entry, removing one (its row stays, "cancelled") and offering a slot by hand.
// An offer whose response time has passed returns to "waiting" before every list and every match.
// The routes check no permission beyond the LAN session; writes nudge the sync.

#include "core/database/table_layer.h"
#include "core/network/http/clock.h"
#include "core/network/http/router.h"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::network {

struct RouteDeps;

// Offers older than their entry's response time (more than 0 minutes) go back to "waiting", each
// row in its own statement. An offer exactly at its deadline stays.
void expireStaleWaitlistOffers(db::AppDatabase& db, const db::DateTime& now);

// The waiting entry a freed slot of this service and staff member goes to: none, or one id. A stored
// row whose preference lists are not lists of ids is passed over with a warning event (when a logger
// is given), so that one bad row never stops a cancellation.
std::vector<std::int64_t> findWaitlistMatches(db::AppDatabase& db, const QDateTime& slotStart, std::int64_t serviceId,
                                              std::int64_t staffId, const db::DateTime& now,
                                              const std::shared_ptr<obs::ObsLogger>& logger);

class WaitlistHandler {
public:
    explicit WaitlistHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse list(HttpRequest& request);
    HttpResponse create(HttpRequest& request);
    HttpResponse remove(HttpRequest& request);
    HttpResponse offer(HttpRequest& request);

    db::AppDatabase& db_;
    Clock clock_;
    std::function<void()> syncNow_;
};

} // namespace glimmerpad::network
