#pragma once

// The card journal as the devices read it for a reversal: the card sale of a ticket (which terminal
// ran it and under which numbers, so the device can reverse it there) and the merchant number the
// terminals last reported.

#include "core/network/http/router.h"

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

struct RouteDeps;

class CardTransactionHandler {
public:
    explicit CardTransactionHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse merchantNo(HttpRequest& request);
    HttpResponse saleForTicket(HttpRequest& request);

    db::AppDatabase& db_;
};

} // namespace glimmerpad::network
