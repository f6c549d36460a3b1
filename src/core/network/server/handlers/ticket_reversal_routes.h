#pragma once

// The reversal family of the ticket routes: the read-only preview of a void, reopen or refund, and the
// refund of lines or an amount of a completed ticket.

#include "core/network/http/router.h"
#include "core/network/server/handlers/reversal_plan.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::network {

class ActionTokenService;
struct ServerDeps;

// The rules of neighbouring subsystems the reversal routes lean on. An empty member takes the
// conservative stand-in named beside it.
struct TicketReversalServices {
    // The open business session for a moment, or HttpError 409 "no_open_session". Empty: the open
    // session, without opening one.
    std::function<std::int64_t(db::AppDatabase&, const QDateTime&)> ensureOpenSession;
    // Starts the e-gift drain after a commit that queued a return; must not wait. Empty: nothing.
    std::function<void()> egiftDrain;
};

class TicketReversalRoutes {
public:
    TicketReversalRoutes(const ServerDeps& deps, TicketReversalServices services = {});
    void mount(Router& router);

private:
    HttpResponse reversalPreview(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    std::shared_ptr<obs::ObsLogger> logger_;
    TicketReversalServices services_;
    ReversalPlanner planner_;
};

} // namespace glimmerpad::network
