#pragma once

// Card operations the terminal approved that never reached a bill: a device reports them, the owner
// queue lists them, a device asks what became of a sale it parked, and a manager closes one by hand
// (given back on the terminal, or settled otherwise) with a note. An open sale is applied at its
// ticket's checkout; booking the same operation as a card row marks its charge applied.

#include "core/network/http/clock.h"
#include "core/network/http/router.h"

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

class UnbookedCardChargeHandler {
public:
    explicit UnbookedCardChargeHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse report(HttpRequest& request);
    HttpResponse list(HttpRequest& request);
    HttpResponse saleState(HttpRequest& request);
    HttpResponse resolve(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    Clock clock_;
    std::shared_ptr<obs::ObsLogger> logger_;
};

} // namespace glimmerpad::network
