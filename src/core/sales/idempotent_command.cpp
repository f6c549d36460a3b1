/*
 * Wraps a command handler in the idempotency guard by way of two callbacks that share one local,
 * the granted approval. The authorize callback fills it and the run callback reads it, so
 * authorize has to come first for an approval to reach the handler. Both capture locals by
 * reference and are valid only during this call.
 */
#include "core/sales/idempotent_command.h"

#include "core/network/http/json_body.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/command_identity.h"
#include "core/network/server/request_values.h"
#include "core/network/server/idempotency_guard.h"

namespace glimmerpad::network {

HttpResponse runIdempotentCommand(db::AppDatabase& db, ActionTokenService& tokens, HttpRequest& request,
                                  const CommandHandler& handler, const IdempotentCommandOptions& options) {
    if (request.header("Idempotency-Key").empty())
        return handler(request);
    ResolvedCommand command = resolveCommandIdentity(db, request, options.permission, options.targetIds);
    // Stays empty for a first attempt and for a body that is not a JSON object; authorize then
    // relies on the permission check alone.
    std::optional<nlohmann::json> body;
    if (options.replayApproval && command.identity.replay) {
        auto parsed = parseBodyJson(command.request.body);
        if (parsed && parsed->is_object())
            body = std::move(*parsed);
    }
    std::optional<GrantedApproval> granted;
    const auto authorize = [&]() -> std::optional<long long> {
        // Dropped on entry so that a grant from an earlier call cannot carry over into this one.
        granted.reset();
        if (options.replayApproval && body)
            granted = options.replayApproval(command.request, *body);
        if (!options.permission)
            return std::nullopt;
        // An approval stands in for the token check only if its actor holds the permission this
        // route asks for.
        if (granted && granted->actor.permissions.contains(*options.permission))
            return granted->actor.staffId;
        return requirePermission(command.request, *options.permission, tokens);
    };
    const auto run = [&]() -> HttpResponse {
        if (!granted)
            return handler(command.request);
        // The audit entry is written before the handler runs. The actor goes into a copy, so the
        // resolved request stays as it was.
        granted->writeAudit();
        HttpRequest approved = command.request;
        approved.context["preAuthorizedActor"] = granted->actor;
        return handler(approved);
    };
    return withIdempotency(db, command.identity, authorize, run, options.replayReceiptFirst);
}

ReplayApprovalCallback recordedReplayApproval(db::AppDatabase& db, ReplayApprovalScope scope,
                                              const std::string& ticketIdText) {
    const auto ticketId = parseDecimal(ticketIdText);
    if (!ticketId)
        return {};
    // The ticket id is copied but the database is held by reference, so it must outlive the
    // callback.
    return [&db, scope, id = *ticketId](const HttpRequest& request, const nlohmann::json& body) {
        const std::string device = approvalDeviceId(request);
        return scope == ReplayApprovalScope::checkout ? ReplayApprovals::checkout(db, request, body, device, id)
                                                      : ReplayApprovals::adjustTip(db, request, body, device, id);
    };
}

} // namespace glimmerpad::network
