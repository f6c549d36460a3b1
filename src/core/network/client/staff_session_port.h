#pragma once

#include "core/network/http/permission.h"

#include <QDateTime>

#include <optional>
#include <string>

namespace glimmerpad::network {

// The signed-in staff member as the API client needs to see it.
struct StaffSessionView {
    long long staffId = 0;
    QDateTime loginAt;
    std::string actionToken;
};

// What the API client's interceptors need of the staff sign-in state: the session, its action
// scope and held elevation tokens, and the notices they raise. The staff sign-in feature
// implements it; tests use a fake.
class StaffSessionPort {
public:
    virtual ~StaffSessionPort() = default;

    virtual std::optional<StaffSessionView> current() const = 0;
    // The role's permissions only; elevations do not count.
    virtual bool can(const Permission& permission) const = 0;

    // The elevation token of the privilege action running in this context, if any.
    virtual std::optional<std::string> actionScopeToken() const = 0;
    // True while the scope is open and its elevation is known and not expired.
    virtual bool isLiveActionScope(const std::string& token) const = 0;

    // The single pending elevation token for the next mutating request.
    virtual std::optional<std::string> heldElevationToken() const = 0;
    virtual void clearHeldElevationToken() = 0;
    // Granted 300 s or more ago.
    virtual bool isExpiredElevation(const std::string& token) const = 0;

    virtual void endElevation(const std::string& token) = 0;
    // Shows the takeover notice and signs out once writes in flight have finished.
    virtual void takenOver() = 0;
    virtual bool takeoverNoticeShowing() const = 0;
    virtual void markCredentialsExpired() = 0;

    // A permission by its wire name; none for a name the staff subsystem does not know.
    virtual std::optional<Permission> permissionNamed(const std::string& wire) const { return permissionFromWire(wire); }
};

// The staff state of a device on which nobody is signed in: no session, no role, no elevation.
// The API client runs with it until the sign-in feature provides the real one; guarded routes then
// answer that a staff action token is required, as they would after a sign-out.
class SignedOutStaffSession : public StaffSessionPort {
public:
    std::optional<StaffSessionView> current() const override { return std::nullopt; }
    bool can(const Permission&) const override { return false; }
    std::optional<std::string> actionScopeToken() const override { return std::nullopt; }
    bool isLiveActionScope(const std::string&) const override { return false; }
    std::optional<std::string> heldElevationToken() const override { return std::nullopt; }
    void clearHeldElevationToken() override {}
    bool isExpiredElevation(const std::string&) const override { return false; }
    void endElevation(const std::string&) override {}
    void takenOver() override {}
    bool takeoverNoticeShowing() const override { return false; }
    void markCredentialsExpired() override {}
};

} // namespace glimmerpad::network
