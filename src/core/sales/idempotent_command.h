#pragma once

// The entry of a mutating ticket route into the idempotency guard: resolves the command identity,
// offers a recorded replay approval to a replayed command, checks the route's permission, and hands
// the granted approval's actor to the command through the request context.

#include "core/network/http/http_types.h"
#include "core/sales/replay_approvals.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;

// Asked only for a replayed request whose body is a JSON object.
using ReplayApprovalCallback =
    std::function<std::optional<GrantedApproval>(const HttpRequest& request, const nlohmann::json& body)>;

struct IdempotentCommandOptions {
    std::optional<Permission> permission;
    ReplayApprovalCallback replayApproval; // empty: no replay approval
    bool replayReceiptFirst = false;
    std::vector<std::string> targetIds;
};

using CommandHandler = std::function<HttpResponse(HttpRequest&)>;

// Without an Idempotency-Key the handler just runs (it checks its own permission). Store thread only.
HttpResponse runIdempotentCommand(db::AppDatabase& db, ActionTokenService& tokens, HttpRequest& request,
                                  const CommandHandler& handler, const IdempotentCommandOptions& options);

// The replay approval of a ticket route for the ticket id text: none when it is not an integer.
ReplayApprovalCallback recordedReplayApproval(db::AppDatabase& db, ReplayApprovalScope scope,
                                              const std::string& ticketIdText);

} // namespace glimmerpad::network
