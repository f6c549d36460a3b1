#pragma once

// The packages customers own: a customer's packages with their redemptions of the day and week, the
// redemption history, one package's ledger with the money legs of its refunds, and the writes staff
// with `adjustPackage` make on a package: a refund and a void with the money going back through the
// sale ticket's tenders (and their previews), a correction of its balance, and a new expiry date.
// The error codes call a customer package a card ("card_not_active", "card_conflict").

#include "core/network/http/clock.h"
#include "core/network/http/router.h"
#include "core/sales/sale_session.h"

#include <memory>
#include <optional>

namespace glimmerpad::db {
class AppDatabase;
struct CustomerPackage;
}
namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

class ServicePackageHandler {
public:
    // `sessions` gives the business session every money write books into.
    ServicePackageHandler(const RouteDeps& deps, SessionSource sessions);
    void mount(Router& router);

private:
    using Route = HttpResponse (ServicePackageHandler::*)(HttpRequest&);
    // The money routes: the idempotency key's stored reply when it repeats, the route otherwise.
    HttpResponse money(HttpRequest& request, Route route);

    HttpResponse customerPackages(HttpRequest& request);
    HttpResponse customerPackageUsage(HttpRequest& request);
    HttpResponse transactions(HttpRequest& request);
    HttpResponse refundPreview(HttpRequest& request);
    HttpResponse reversalPreview(HttpRequest& request);
    HttpResponse extend(HttpRequest& request);
    HttpResponse adjust(HttpRequest& request);
    HttpResponse refund(HttpRequest& request);
    HttpResponse voidCard(HttpRequest& request);

    // The package of the path, when it is active; else the refusal (400 "validation", 404, 409).
    db::CustomerPackage activeCard(const HttpRequest& request);
    // Its redeem rows less its redeem_reversal rows.
    std::int64_t netRedemptions(std::int64_t customerPackageId);
    // The sale ticket's card reversal hold: another device's refuses unless the money already moved.
    void checkHold(const HttpRequest& request, const db::CustomerPackage& card, bool approved,
                   std::optional<std::int64_t> actor);
    db::DateTime now() const;

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    std::shared_ptr<obs::ObsLogger> logger_;
    SessionSource sessions_;
    Clock clock_;
};

} // namespace glimmerpad::network
