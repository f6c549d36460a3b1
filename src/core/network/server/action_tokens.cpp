#include "core/network/server/action_tokens.h"

#include "core/network/crypto/crypto.h"

#include <vector>

namespace glimmerpad::network {

using namespace std::chrono;

ActionToken ActionTokenService::mint(PermissionSet permissions, bool renewable, long long staffId, seconds lifetime) {
    const auto expiry = clock_() + lifetime;
    std::string token = generateSecureToken();
    std::lock_guard lock(mutex_);
    tokens_[token] = Entry{expiry, std::move(permissions), renewable, staffId};
    return {token, expiry};
}

std::optional<ActionTokenRecord> ActionTokenService::lookup(const std::string& token) {
    const auto now = clock_();
    std::lock_guard lock(mutex_);
    auto it = tokens_.find(token);
    if (it == tokens_.end())
        return std::nullopt;
    if (it->second.expiry <= now) {
        tokens_.erase(it);
        return std::nullopt;
    }
    return ActionTokenRecord{it->second.expiry, it->second.permissions, it->second.staffId};
}

std::optional<ActionToken> ActionTokenService::renew(const std::string& token, PermissionSet permissions) {
    if (!lookup(token))
        return std::nullopt;
    const auto expiry = clock_() + seconds(43200);
    std::lock_guard lock(mutex_);
    auto it = tokens_.find(token);
    if (it == tokens_.end() || !it->second.renewable)
        return std::nullopt;
    it->second.expiry = expiry;
    it->second.permissions = std::move(permissions);
    return ActionToken{token, expiry};
}

void ActionTokenService::revokeWhere(long long staffId, const std::string* keep) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> doomed;
    for (const auto& [token, entry] : tokens_)
        if (entry.staffId == staffId && (!keep || token != *keep))
            doomed.push_back(token);
    for (const auto& token : doomed) {
        takenOver_[token] = tokens_[token].expiry;
        tokens_.erase(token);
    }
}

void ActionTokenService::revokeOthersForStaff(long long staffId, const std::string& keep) { revokeWhere(staffId, &keep); }
void ActionTokenService::revokeAllForStaff(long long staffId) { revokeWhere(staffId, nullptr); }

bool ActionTokenService::wasTakenOver(const std::string& token) {
    const auto now = clock_();
    std::lock_guard lock(mutex_);
    auto it = takenOver_.find(token);
    if (it == takenOver_.end())
        return false;
    if (now < it->second)
        return true;
    takenOver_.erase(it);
    return false;
}

long long requirePermission(const HttpRequest& request, const Permission& permission, ActionTokenService& tokens) {
    if (const auto* actor = request.contextValue<PreAuthorizedActor>("preAuthorizedActor")) {
        if (actor->permissions.contains(permission))
            return actor->staffId;
        throw PermissionDeniedException(403, "permission_denied", permission);
    }
    const std::string token = request.header("X-Action-Token");
    if (token.empty())
        throw PermissionDeniedException(401, "missing_action_token", permission);
    auto record = tokens.lookup(token);
    if (!record)
        throw PermissionDeniedException(401, "invalid_action_token", permission);
    if (!record->permissions.contains(permission))
        throw PermissionDeniedException(403, "permission_denied", permission);
    return record->staffId;
}

ActorPermissions requireAnyPermission(const HttpRequest& request, const PermissionSet& anyOf, ActionTokenService& tokens) {
    auto holdsAny = [&](const PermissionSet& held) {
        for (const auto& p : anyOf)
            if (held.contains(p))
                return true;
        return false;
    };
    if (const auto* actor = request.contextValue<PreAuthorizedActor>("preAuthorizedActor")) {
        if (holdsAny(actor->permissions))
            return {actor->staffId, actor->permissions};
        throw PermissionDeniedException(403, "permission_denied", std::nullopt);
    }
    const std::string token = request.header("X-Action-Token");
    if (token.empty())
        throw PermissionDeniedException(401, "missing_action_token", std::nullopt);
    auto record = tokens.lookup(token);
    if (!record)
        throw PermissionDeniedException(401, "invalid_action_token", std::nullopt);
    if (!holdsAny(record->permissions))
        throw PermissionDeniedException(403, "permission_denied", std::nullopt);
    return {record->staffId, record->permissions};
}

} // namespace glimmerpad::network
