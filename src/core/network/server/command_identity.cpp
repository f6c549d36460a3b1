/*
 * Works out which command a mutating request stands for: its store, its idempotency key and epoch,
 * and a hash of what it asks. resolveCommandIdentity gathers these, with commandInput reducing the
 * body to an object and commandHash turning method, path and input into one digest. Beside that,
 * it wraps handlers so that a successful answer triggers a sync, and gives unbooked card charges
 * their wire names and unique keys.
 */
#include "core/network/server/command_identity.h"

#include "core/database/ops/app_settings_store.h"
#include "core/database/ops/mutation_epoch.h"
#include "core/network/crypto/crypto.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"

#include <nlohmann/json.hpp>

namespace glimmerpad::network {

std::string commandHash(const std::string& method, const std::string& path, nlohmann::json input) {
    // The input is moved in: a copy of a long sale's body cost as much as hashing it.
    nlohmann::json canonical = nlohmann::json::object();
    canonical["input"] = std::move(input);
    canonical["method"] = method;
    canonical["path"] = path;
    // The replace handler substitutes invalid UTF-8, where dump would otherwise throw and fail the
    // request.
    return sha256Hex(canonical.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

nlohmann::json commandInput(const std::string& body) {
    if (body.empty())
        return nlohmann::json::object();
    // A body nested too deep is refused by its route; hashing it as no input never walks it.
    auto parsed = parseBodyJson(body);
    return parsed && parsed->is_object() ? std::move(*parsed) : nlohmann::json::object();
}

Handler synced(Handler handler, std::function<void()> syncNow) {
    // Calling an empty std::function throws, so without a sync the handler goes back unwrapped.
    if (!syncNow)
        return handler;
    return [handler = std::move(handler), syncNow = std::move(syncNow)](HttpRequest& req) {
        HttpResponse r = handler(req);
        // A 302 triggers the sync and a 409 does not; a handler that throws skips it too.
        if (r.status < 400)
            syncNow();
        return r;
    };
}

std::optional<std::string> cloudStoreId(db::AppDatabase& db) {
    return db::AppSettingsStore(db).get(db::settings::storeId());
}

std::string resolveIdentityStoreId(db::AppDatabase& db) { return cloudStoreId(db).value_or("local"); }

ResolvedCommand resolveCommandIdentity(db::AppDatabase& db, const HttpRequest& request,
                                       std::optional<Permission> requiredPermission,
                                       std::vector<std::string> targetIds) {
    ResolvedCommand out{{}, request};
    CommandIdentity& id = out.identity;
    id.identityStoreId = resolveIdentityStoreId(db);
    id.idempotencyKey = request.header("Idempotency-Key");
    // The receipts of the cloud's merchant requests live under this prefix; a client's key there would
    // pass for the store having applied that request.
    if (id.idempotencyKey.starts_with("merchant_request:"))
        throw HttpError(400, "invalid_idempotency_key");
    if (!id.idempotencyKey.empty())
        id.mutationEpoch = db::currentMutationEpoch(db, id.identityStoreId);
    id.requestEpoch = request.headers.get("X-Mutation-Epoch");
    id.commandHash = commandHash(request.method, request.path, commandInput(request.body));
    id.targetIds = std::move(targetIds);
    id.requiredPermission = std::move(requiredPermission);
    id.replay = request.header("X-Command-Replay") == "1";
    return out;
}

const char* unbookedChargeKindWire(UnbookedChargeKind kind) {
    switch (kind) {
    case UnbookedChargeKind::sale: return "sale";
    case UnbookedChargeKind::tipAdjust: return "tip_adjust";
    case UnbookedChargeKind::voidSale: return "void";
    case UnbookedChargeKind::refund: return "refund";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn about a kind left out.
    return "sale";
}

std::optional<UnbookedChargeKind> unbookedChargeKindFromWire(const std::string& wire) {
    // Searches through unbookedChargeKindWire, so both directions share one set of names; a new
    // kind must be added to this list as well. The match is exact: "void" gives voidSale, "Void"
    // gives none.
    for (auto k : {UnbookedChargeKind::sale, UnbookedChargeKind::tipAdjust, UnbookedChargeKind::voidSale,
                   UnbookedChargeKind::refund})
        if (wire == unbookedChargeKindWire(k))
            return k;
    return std::nullopt;
}

std::string unbookedDedupKey(UnbookedChargeKind kind, const std::string& merchantOrderNo,
                             const std::optional<std::string>& sourceIdempotencyKey) {
    // A refund of order 17 gets "refund:17", so a second refund of that order has the same key.
    // Two tip adjusts of one order stay apart by their source key: with "k9" the result is
    // "tip:17:k9", whose prefix differs from the wire name "tip_adjust".
    if (kind != UnbookedChargeKind::tipAdjust)
        return std::string(unbookedChargeKindWire(kind)) + ":" + merchantOrderNo;
    if (!sourceIdempotencyKey || sourceIdempotencyKey->empty())
        throw ArgumentError("sourceIdempotencyKey", "a tip adjust needs the idempotency key of its write");
    return "tip:" + merchantOrderNo + ":" + *sourceIdempotencyKey;
}

} // namespace glimmerpad::network
