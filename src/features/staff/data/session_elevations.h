#pragma once

#include "features/staff/data/staff_auth_repository.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::staff {

class StaffSessionService;

// The PIN elevations of protected actions: a PIN that holds a permission lends it to the signed-in
// member for 300 s. Its token is held for the next request that asks for one, opened as the scope
// of the action that asked, or bound to the area of the screens it was asked for; it ends with its
// action, when the screens leave its area, or at sign-out, and its grants leave the session then.
// An action's elevation asked for on a screen that holds its own only borrows the holder: once the
// action takes its token (or it ends), the screen's token is held again for the screen's requests.
class SessionElevations {
public:
    static constexpr std::chrono::seconds kLifetime{300};

    explicit SessionElevations(StaffSessionService& session);

    QCoro::Task<bool> elevate(QString pin, Permission permission) { return elevateAll(std::move(pin), permission, {}); }
    QCoro::Task<bool> elevateAll(QString pin, Permission permission, PermissionSet alsoRequired);
    // The last grant is bound to the location's protected area (or to that page alone).
    void scopeLastElevationTo(const QString& location, bool exactPage = false);
    // Ends the route elevations that cover none of the locations; true when one ended.
    bool leaveRoutesOutside(const QStringList& locations);
    void endElevation(const std::string& token);
    void openActionScope(const std::string& token);
    bool isExpiredElevation(const std::string& token) const;
    bool isLiveActionScope(const std::string& token) const;
    const std::optional<std::string>& heldElevationToken() const { return held_; }
    void clearHeldElevationToken();
    // Puts back a token that was taken for a request that never went out: into an empty holder, or
    // in front of the screen's token that came back when it was taken.
    void restoreHeldElevationToken(const std::string& token);
    std::optional<std::int64_t> lastElevatedStaffId() const { return lastElevatedStaffId_; }
    std::optional<std::string> lastElevationToken() const { return lastElevationToken_; }

private:
    friend class StaffSessionService;
    struct RouteElevation {
        QString route;
        bool exactPage = false;
        std::string token;
        StaffSession::Grants grants;
    };
    struct LastElevation {
        StaffSession::Grants grants;
        std::string token;
    };

    // A sign-out: every elevation ends with the session.
    void reset();
    QDateTime elevationNow() const;
    bool expired(const QDateTime& grantedAt, const QDateTime& at) const;
    void end(const std::vector<RouteElevation>& ended);
    // The held token leaves; the screen's elevation it took the place of is held again while it lives.
    // True when the holder changed.
    bool vacateHeld();
    bool isLiveRouteElevation(const std::string& token) const;

    StaffSessionService& s_;
    std::optional<std::string> held_;
    std::optional<std::int64_t> lastElevatedStaffId_;
    std::vector<RouteElevation> routeElevations_;
    std::optional<LastElevation> lastElevation_;
    std::optional<std::string> lastElevationToken_;
    std::set<std::string> openScopes_;
    std::map<std::string, QDateTime> elevationTimes_;
    // The held token each elevation took the place of.
    std::map<std::string, std::string> displaced_;
    // The last token that left the holder and the one held again in its place.
    std::optional<std::pair<std::string, std::string>> lastVacated_;
};

} // namespace glimmerpad::staff
