#pragma once

// The card journal: its rows with what went back of each sale and the tip each carries, what the
// terminals have not settled yet, the close of a card batch, the card sale of a ticket (which terminal
// ran it and under which numbers, so the device can reverse it there) and the merchant number the
// terminals last reported.

#include "core/network/http/clock.h"
#include "core/network/http/router.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

// What the journal asks of the deposit rules.
struct CardJournalServices {
    using RefundsUnderWay = std::function<std::set<std::int64_t>(db::AppDatabase&, const std::vector<std::int64_t>&)>;
    // The appointments whose online deposit refund is under way: their tickets' card sales take no
    // tip change. Empty: none can be.
    RefundsUnderWay depositRefundsUnderWay;
};

class CardTransactionHandler {
public:
    explicit CardTransactionHandler(const RouteDeps& deps, CardJournalServices services = {});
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
    CardJournalServices services_;
};

} // namespace glimmerpad::network
