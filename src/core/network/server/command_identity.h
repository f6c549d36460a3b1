#pragma once

#include "core/network/http/permission.h"
#include "core/network/http/router.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// SHA-256 (64 lower-case hex digits) of the canonical compact JSON {"input","method","path"}:
// keys sorted, so two bodies equal up to key order hash alike; 2 and 2.0 differ.
std::string commandHash(const std::string& method, const std::string& path, nlohmann::json input);
// The input object of a request body: the object itself, or {} for anything else.
nlohmann::json commandInput(const std::string& body);

// Calls `syncNow` (without waiting) after an answer below 400 (async_route.h has the coroutine form).
Handler synced(Handler handler, std::function<void()> syncNow);

// What the idempotency guard knows about one mutating request.
struct CommandIdentity {
    std::string idempotencyKey;               // empty when the request carries none
    std::string identityStoreId;              // the cloud store id, or "local"
    std::string mutationEpoch;                // current epoch of that store; empty without a key
    std::optional<std::string> requestEpoch;  // "X-Mutation-Epoch" as sent
    std::string commandHash;
    std::vector<std::string> targetIds;       // "ticket:12", "voucher:3", ...
    std::optional<Permission> requiredPermission;
    bool replay = false;                      // "X-Command-Replay" is exactly "1"
};

struct ResolvedCommand {
    CommandIdentity identity;
    HttpRequest request;   // a copy whose body is the text already read
};

// The app setting "store_id", or none when absent or empty. Store thread only, as are the others.
std::optional<std::string> cloudStoreId(db::AppDatabase& db);
// The store id commands are recorded under: the cloud store id, or "local".
std::string resolveIdentityStoreId(db::AppDatabase& db);

ResolvedCommand resolveCommandIdentity(db::AppDatabase& db, const HttpRequest& request,
                                       std::optional<Permission> requiredPermission,
                                       std::vector<std::string> targetIds);

// Kinds of card operations that a device could not get booked.
enum class UnbookedChargeKind { sale, tipAdjust, voidSale, refund };
const char* unbookedChargeKindWire(UnbookedChargeKind kind);
std::optional<UnbookedChargeKind> unbookedChargeKindFromWire(const std::string& wire);

// The argument that made an operation refuse its input.
class ArgumentError : public std::invalid_argument {
public:
    ArgumentError(std::string name, const std::string& message) : std::invalid_argument(message), name_(std::move(name)) {}
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

// The unique key of one unbooked card operation: "<kind>:<order>", or "tip:<order>:<source key>"
// for a tip adjustment, which must name the idempotency key of its write.
std::string unbookedDedupKey(UnbookedChargeKind kind, const std::string& merchantOrderNo,
                             const std::optional<std::string>& sourceIdempotencyKey = std::nullopt);

} // namespace glimmerpad::network
