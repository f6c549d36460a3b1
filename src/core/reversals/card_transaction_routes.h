#pragma once

// The card journal: its rows with what went back of each sale and the tip each carries, what the
// terminals have not settled yet, the close of a card batch, the card sale of a ticket (which terminal
// ran it and under which numbers, so the device can reverse it there) and the merchant number the
// terminals last reported.

#include "core/network/http/clock.h"
#include "core/network/http/router.h"

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

class CardTransactionHandler {
public:
    explicit CardTransactionHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse list(HttpRequest& request);
    HttpResponse unsettledSummary(HttpRequest& request);
    HttpResponse closeBatch(HttpRequest& request);
    HttpResponse merchantNo(HttpRequest& request);
    HttpResponse saleForTicket(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    Clock clock_;
};

} // namespace glimmerpad::network
