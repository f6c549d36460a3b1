#pragma once

#include "core/network/http/clock.h"
#include "core/network/http/router.h"

#include <functional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

// The money side of customers: the directory with membership figures, active package counts, the
// tier catalogue and a customer's tier, store credit with its ledger, the spend summary, the visit
// list, profile edits and archiving. Amounts are dollars in JSON and columns and cents in between.
//
// Tier writes need `accessSettings`, store credit `manageGiftCards`; archiving needs a live action
// token, whose staff member it records. Any customer write with a token that is not live is refused.
class MembershipHandler {
public:
    explicit MembershipHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    // customer directory
    HttpResponse listWithMembership(HttpRequest& request);
    HttpResponse activePackageCounts(HttpRequest& request);
    // tiers
    HttpResponse customerTier(HttpRequest& request);
    HttpResponse listTiers(HttpRequest& request);
    HttpResponse createTier(HttpRequest& request);
    HttpResponse updateTier(HttpRequest& request);
    HttpResponse deleteTier(HttpRequest& request);
    // store credit
    HttpResponse adjustStoreCredit(HttpRequest& request);
    HttpResponse storeCreditHistory(HttpRequest& request);
    // visits
    HttpResponse spendSummary(HttpRequest& request);
    HttpResponse visits(HttpRequest& request);
    // profile
    HttpResponse updateCustomer(HttpRequest& request);
    HttpResponse deleteCustomer(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    Clock clock_;
    std::function<void()> syncNow_;
};

} // namespace glimmerpad::network
