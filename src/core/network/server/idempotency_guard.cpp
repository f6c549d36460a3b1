/*
 * Runs a command at most once per idempotency key and answers repeats from a stored receipt.
 * withIdempotency authorizes, looks for a receipt, runs the command and stores its receipt inside
 * one transaction, so the command's changes and the receipt commit together. A repeat goes through
 * resolveExistingReceipt, which returns the stored answer or a 409 saying why it can't.
 * writeAuditLog stands apart and adds one audit row.
 */
#include "core/network/server/idempotency_guard.h"

#include "core/database/app_database.h"
#include "core/database/tables/idempotency_keys_table.h"
#include "core/database/tables/audit_log_table.h"

namespace glimmerpad::network {

// Builds the 409 for a key that can't simply be run or replayed. Only "operation_already_applied"
// has requiresReview false, because there the same command is known to have been applied.
HttpResponse receiptError(const std::string& code, const std::vector<std::string>& targetIds) {
    nlohmann::ordered_json body;
    body["error"] = code;
    body["targetIds"] = targetIds;
    body["requiresReview"] = code != "operation_already_applied";
    return HttpResponse::json(409, body);
}

namespace {

std::optional<db::IdempotencyKey> readReceipt(db::AppDatabase& db, const std::string& key) {
    return db.idempotencyKeys().selectOne(db::Where("key = ?", {key}));
}

// A key already applied: what the first run committed is not known here, so the reply names every
// domain (the device may never have read the first run's reply).
HttpResponse resolveExistingReceipt(db::AppDatabase& db, const db::IdempotencyKey& receipt, const CommandIdentity& identity) {
    // A key sent again with another method, path or body is a client fault: the stored answer
    // belongs to a different command, and running the new one would apply it under a used key.
    if (receipt.commandHash && !receipt.commandHash->empty() && *receipt.commandHash != identity.commandHash)
        return receiptError("idempotency_key_reused", identity.targetIds);
    // A receipt from another epoch is not replayed: with "A" stored and "B" current, the caller
    // gets a 409 instead of the old answer.
    if (receipt.mutationEpoch && *receipt.mutationEpoch != identity.mutationEpoch)
        return receiptError("operation_applied_before_restore", identity.targetIds);
    db.markCapturedChangesUnknown();
    if (!receipt.responseJson)
        return receiptError("operation_already_applied", identity.targetIds);
    HttpResponse r;
    // Only status and body are stored, so a replayed 201 stays a 201, but other headers of the
    // first answer are not repeated.
    r.status = static_cast<int>(receipt.statusCode);
    r.body = *receipt.responseJson;
    r.headers.set("Content-Type", "application/json");
    return r;
}

// Must be called inside the command's transaction: a receipt committed alone would block a command
// that never took effect. Actor and permission stay unset when there is none.
void storeReceipt(db::AppDatabase& db, const CommandIdentity& identity, std::optional<long long> actor,
                  const HttpResponse& answer) {
    auto row = db::IdempotencyKeysCompanion::insert(identity.idempotencyKey, db::DateTime::now());
    row.outcome = std::string("applied");
    row.responseJson = answer.body;
    row.statusCode = static_cast<std::int64_t>(answer.status);
    row.storeId = identity.identityStoreId;
    row.commandHash = identity.commandHash;
    row.mutationEpoch = identity.mutationEpoch;
    if (actor)
        row.actorStaffId = static_cast<std::int64_t>(*actor);
    if (identity.requiredPermission)
        row.requiredPermission = permissionWire(*identity.requiredPermission);
    row.targetIdsJson = nlohmann::json(identity.targetIds).dump();
    db.idempotencyKeys().insert(row);
}

} // namespace

HttpResponse withIdempotency(db::AppDatabase& db, const CommandIdentity& identity, const AuthorizeStep& authorize,
                             const CommandStep& run, bool replayReceiptFirst) {
    // Without a key there is nothing to look up or store, so run() is called directly, outside
    // this function's transaction and authorize step.
    if (identity.idempotencyKey.empty())
        return run();
    const auto authorized = [&]() -> std::optional<long long> { return authorize ? authorize() : std::nullopt; };
    try {
        return db.transaction([&]() -> HttpResponse {
            // With replayReceiptFirst, a replay whose command hash matches is answered before
            // authorization. A receipt with no hash or a different one takes the normal path
            // below, authorization included.
            if (replayReceiptFirst && identity.replay) {
                auto receipt = readReceipt(db, identity.idempotencyKey);
                if (receipt && receipt->commandHash && *receipt->commandHash == identity.commandHash)
                    return resolveExistingReceipt(db, *receipt, identity);
            }
            const std::optional<long long> actor = authorized();
            if (auto receipt = readReceipt(db, identity.idempotencyKey))
                return resolveExistingReceipt(db, *receipt, identity);
            // Checked after the receipt lookup, so a repeat of an applied command gets its receipt
            // even if the epoch has moved on since the request was made.
            if (identity.requestEpoch && *identity.requestEpoch != identity.mutationEpoch)
                return receiptError("mutation_context_changed", identity.targetIds);
            HttpResponse answer = run();
            // Throwing instead of returning rolls back what the command wrote and skips the
            // receipt. A 422, for example, still reaches the caller through the catch below, and
            // the same key can be tried again.
            if (answer.status < 200 || answer.status > 299)
                throw RollbackResponse(std::move(answer));
            storeReceipt(db, identity, actor, answer);
            return answer;
        });
    } catch (const RollbackResponse& r) {
        return r.response();
    } catch (const PermissionDeniedException& e) {
        return e.toResponse();
    } catch (const std::exception&) {
        // Another run of the same key may have committed while this one ran: answer its receipt.
        std::optional<db::IdempotencyKey> receipt;
        // A failure of this lookup is swallowed so that the rethrow below reports the command's
        // own exception.
        try {
            receipt = readReceipt(db, identity.idempotencyKey);
        } catch (...) {
        }
        if (!receipt)
            throw;
        // The failed run may not have reached authorization, so it is repeated before the stored
        // answer is given out.
        try {
            authorized();
        } catch (const PermissionDeniedException& e) {
            return e.toResponse();
        }
        return resolveExistingReceipt(db, *receipt, identity);
    }
}

// Takes after ahead of before, while the row takes before first; swapping them at a call would
// compile and record the change backwards. An atMs of 0 is a real time, the epoch; only an absent
// one means now.
std::int64_t writeAuditLog(db::AppDatabase& db, const std::string& action, std::optional<std::int64_t> actorStaffId,
                           const nlohmann::ordered_json& after, const nlohmann::ordered_json& before,
                           std::int64_t entityId, const std::string& entityType, std::optional<std::int64_t> atMs,
                           const std::string& deviceId) {
    auto row = db::AuditLogCompanion::insert(entityType, entityId, action, before.dump(), after.dump(),
                                             atMs ? db::DateTime::fromMsSinceEpoch(*atMs) : db::DateTime::now());
    row.actorStaffId = actorStaffId ? db::Value<std::int64_t>(*actorStaffId) : db::Value<std::int64_t>::null();
    row.reason = db::Value<std::string>::null();
    row.deviceId = deviceId;
    return db.auditLog().insert(row);
}

} // namespace glimmerpad::network
