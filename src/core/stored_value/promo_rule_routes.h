#pragma once

// The bonus rules of gift card sales: a card sold or topped up for a rule's threshold gets its bonus
// loaded on top while the rule is on and within its start and end. The administration screens list,
// create, change and switch rules off (a removed rule stays, switched off); the screens that sell
// cards list the rules active now.

#include "core/network/http/clock.h"
#include "core/network/http/router.h"

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

class GiftCardPromoRuleHandler {
public:
    explicit GiftCardPromoRuleHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse list(HttpRequest& request);
    HttpResponse byId(HttpRequest& request);
    HttpResponse create(HttpRequest& request);
    HttpResponse update(HttpRequest& request);
    HttpResponse remove(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    Clock clock_;
};

} // namespace glimmerpad::network
