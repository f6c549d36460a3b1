#pragma once

#include "core/network/server/command_identity.h"
#include "core/network/http/http_types.h"

#include <functional>
#include <optional>
#include <stdexcept>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// Thrown inside a command's transaction to undo it and answer the carried response instead.
class RollbackResponse : public std::runtime_error {
public:
    explicit RollbackResponse(HttpResponse response)
        : std::runtime_error("rollback"), response_(std::move(response)) {}
    const HttpResponse& response() const { return response_; }

private:
    HttpResponse response_;
};

// Answers the acting staff id, none when the command needs no permission; may throw
// PermissionDeniedException.
using AuthorizeStep = std::function<std::optional<long long>()>;
using CommandStep = std::function<HttpResponse()>;

// Runs a command at most once per idempotency key. Without a key the command just runs. With one,
// inside one transaction: authorise, answer a key already applied from its receipt (or refuse it
// 409 when the receipt was pruned, predates a restore or belongs to another command), refuse a new command prepared against
// another mutation epoch, run the command, roll back any answer outside 2xx, and store a 2xx answer
// as the receipt of the key. With `replayReceiptFirst`, a replay whose receipt has the same command
// hash is answered from the receipt before authorisation.
// Store thread only; the command must not wait on anything.
HttpResponse withIdempotency(db::AppDatabase& db, const CommandIdentity& identity, const AuthorizeStep& authorize,
                             const CommandStep& run, bool replayReceiptFirst = false);

// 409 {"error", "targetIds", "requiresReview"}: review is needed for every code but
// "operation_already_applied".
HttpResponse receiptError(const std::string& code, const std::vector<std::string>& targetIds);

// Appends one row to the audit log and answers its id. Store thread only.
std::int64_t writeAuditLog(db::AppDatabase& db, const std::string& action, std::optional<std::int64_t> actorStaffId,
                           const nlohmann::ordered_json& after, const nlohmann::ordered_json& before,
                           std::int64_t entityId, const std::string& entityType,
                           std::optional<std::int64_t> atMs = std::nullopt, const std::string& deviceId = {});

} // namespace glimmerpad::network
