#pragma once

// Store gift cards as staff manage them: the list, the lookup by code (what a sale or a tender asks)
// and by id, a card's history, switching a card on and off and correcting its balance by hand. A
// card's code is what spends it: only the lookup by code is open to every paired device; the list
// and the lookup by id need manageGiftCards.

#include "core/network/http/clock.h"
#include "core/network/http/router.h"
#include "core/sales/sale_session.h"

#include <functional>
#include <memory>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

class GiftCardHandler {
public:
    // `sessions` books a refund into the business session of its moment; `canWriteSession` tells
    // whether one could be found or opened now.
    GiftCardHandler(const RouteDeps& deps, SessionSource sessions, std::function<bool()> canWriteSession);
    void mount(Router& router);

private:
    HttpResponse list(HttpRequest& request);
    HttpResponse transactions(HttpRequest& request);
    HttpResponse setActive(HttpRequest& request, bool active);
    HttpResponse adjust(HttpRequest& request);
    HttpResponse byId(HttpRequest& request);
    HttpResponse byCode(HttpRequest& request);
    HttpResponse refundPreview(HttpRequest& request);
    HttpResponse refund(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    std::shared_ptr<obs::ObsLogger> logger_;
    Clock clock_;
    std::function<void()> syncNow_;
    SessionSource sessions_;
    std::function<bool()> canWriteSession_;
};

} // namespace glimmerpad::network
