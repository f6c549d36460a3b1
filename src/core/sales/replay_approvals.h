#pragma once

// Manager approvals recorded before card money moves, so that a later replay of the approved command
// (from the emergency write buffer, or a retry after the terminal already charged) can still run once
// the approving token has expired. A record is bound to the ticket, the idempotency key the command
// will carry and the LAN-authenticated device that asked for it, and only covers the figures approved.

#include "core/network/http/http_types.h"
#include "core/network/server/action_tokens.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

enum class ReplayApprovalScope { checkout, adjustTip };

// "checkout" / "adjust_tip": the part of the settings key after "replay_approval:".
const char* replayApprovalRouteKey(ReplayApprovalScope scope);
Permission replayApprovalPermission(ReplayApprovalScope scope);
const char* replayApprovalAuditAction(ReplayApprovalScope scope);

// A decoded record. Members that were absent (or, for permissions, not a list) stay empty.
struct RecordedApproval {
    std::optional<std::int64_t> staffId;
    std::optional<PermissionSet> permissions;
    std::optional<std::string> deviceId;
    std::optional<std::string> commitKey;
    std::optional<std::string> recordedAt;
    nlohmann::ordered_json scopeFields = nlohmann::ordered_json::object();
};

// A recorded approval granted to one replayed command: the actor the permission guard accepts, and the
// audit row of the grant, written just before the command inside its transaction.
struct GrantedApproval {
    PreAuthorizedActor actor;
    std::function<void()> writeAudit;
};

// The device a request comes from, for approvals: only the device of its LAN session. A header the
// caller chooses is never trusted here. Empty when the request has no LAN session.
std::string approvalDeviceId(const HttpRequest& request);

class ReplayApprovals {
public:
    // Writes (or replaces) the record of the ticket and scope; false, writing nothing, when the token
    // is absent or lacks the scope's permission, the commit key is absent, empty or over 200
    // characters, or the device id is empty.
    static bool record(db::AppDatabase& db, const std::optional<ActorPermissions>& token,
                       const nlohmann::ordered_json& scopeFields, const std::optional<std::string>& commitKey,
                       const std::string& deviceId, ReplayApprovalScope scope, std::int64_t ticketId);
    // None when absent or undecodable.
    static std::optional<RecordedApproval> read(db::AppDatabase& db, ReplayApprovalScope scope, std::int64_t ticketId);
    static void clear(db::AppDatabase& db, ReplayApprovalScope scope, std::int64_t ticketId);

    static std::optional<GrantedApproval>
    grant(db::AppDatabase& db, const HttpRequest& request, const std::string& auditAction,
          const nlohmann::ordered_json& afterFields, const nlohmann::ordered_json& beforeFields, bool scopeMatches,
          const std::string& deviceId, Permission permission, const RecordedApproval& approval, std::int64_t ticketId);

    // The grant for a replayed checkout or adjust-tip request, or none.
    static std::optional<GrantedApproval> checkout(db::AppDatabase& db, const HttpRequest& request,
                                                   const nlohmann::json& body, const std::string& deviceId,
                                                   std::int64_t ticketId);
    static std::optional<GrantedApproval> adjustTip(db::AppDatabase& db, const HttpRequest& request,
                                                    const nlohmann::json& body, const std::string& deviceId,
                                                    std::int64_t ticketId);

    static std::string keyOf(ReplayApprovalScope scope, std::int64_t ticketId);

    // Wire names, sorted ascending.
    static nlohmann::json permissionsToStored(const PermissionSet& permissions);
    // None unless a list; names that are no permission, and elements that are no text, are dropped.
    static std::optional<PermissionSet> permissionsFromStored(const nlohmann::json& value);

    // Whether a request stays within the recorded scope fields.
    static bool checkoutScopeMatches(const nlohmann::ordered_json& scopeFields, const nlohmann::json& body);
    static bool adjustTipScopeMatches(const nlohmann::ordered_json& scopeFields, const nlohmann::json& body);

private:
    static std::optional<GrantedApproval> forScope(db::AppDatabase& db, const HttpRequest& request,
                                                   const std::function<bool(const nlohmann::ordered_json&)>& matcher,
                                                   const std::string& deviceId, ReplayApprovalScope scope,
                                                   std::int64_t ticketId);
};

} // namespace glimmerpad::network
