/*
 * Declares an in-memory store of staff action tokens and the permission guards that take it. mint
 * hands out an ActionToken with the string and its expiry, while the service's map holds an Entry
 * with the permissions and staff id under a string key; lookup answers with an ActionTokenRecord,
 * which leaves out the renewable flag. The state is two maps beside one mutex, and time comes from
 * an injected clock, so a caller can supply its own.
 */
#pragma once

#include "core/network/http/clock.h"
#include "core/network/http/permission.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace glimmerpad::network {

struct ActionToken {
    std::string token;
    std::chrono::system_clock::time_point expiry;
};

struct ActionTokenRecord {
    std::chrono::system_clock::time_point expiry;
    PermissionSet permissions;
    long long staffId = 0;
};

// Put into the request context under "preAuthorizedActor" by the replay approval.
struct PreAuthorizedActor {
    long long staffId = 0;
    PermissionSet permissions;
};

struct ActorPermissions {
    long long staffId = 0;
    PermissionSet permissions;
};

// Staff action tokens, in memory only.
class ActionTokenService {
public:
    explicit ActionTokenService(Clock clock = systemClock()) : clock_(std::move(clock)) {}
    virtual ~ActionTokenService() = default;

    ActionToken mint(PermissionSet permissions, bool renewable, long long staffId, std::chrono::seconds lifetime);
    virtual std::optional<ActionTokenRecord> lookup(const std::string& token);
    virtual std::optional<ActionToken> renew(const std::string& token, PermissionSet permissions);
    void revokeOthersForStaff(long long staffId, const std::string& keep);
    void revokeAllForStaff(long long staffId);
    bool wasTakenOver(const std::string& token);

private:
    // keep is a pointer so that it can be null, which the reference taken by revokeOthersForStaff
    // cannot be.
    void revokeWhere(long long staffId, const std::string* keep);

    struct Entry {
        std::chrono::system_clock::time_point expiry;
        PermissionSet permissions;
        bool renewable = false;
        long long staffId = 0;
    };
    Clock clock_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> tokens_;
    std::unordered_map<std::string, std::chrono::system_clock::time_point> takenOver_;
};

// The permission guard: the acting staff id, or PermissionDeniedException (401/403).
long long requirePermission(const HttpRequest& request, const Permission& permission, ActionTokenService& tokens);
// Returns the permissions beside the staff id, where requirePermission returns the id alone.
ActorPermissions requireAnyPermission(const HttpRequest& request, const PermissionSet& anyOf, ActionTokenService& tokens);

} // namespace glimmerpad::network
