/*
 * Lends permissions to the session after a PIN check and takes them back when the elevation ends.
 * elevateAll holds the new token, adds its grants to the session and leaves both in
 * lastElevation_, from where scopeLastElevationTo can bind them to a route. leaveRoutesOutside and
 * endElevation first take the ended entries out of routeElevations_ and then pass them to end(),
 * which relies on that order. A token that pushes another out of the holder is linked to it in
 * displaced_, and vacateHeld follows these links back. Token ages are measured with
 * elevationClock, the grants' expiry with the session's own clock.
 */
#include "features/staff/data/session_elevations.h"

#include "features/staff/data/staff_session_service.h"

#include <QDebug>
#include <QUrl>

#include <algorithm>

namespace glimmerpad::staff {

namespace {

QString sessionPathOf(const QString& location) {
    const QUrl url(location);
    const QString path = url.path();
    // Where QUrl finds no path, the text is cut by hand at the first '?' and then at the first
    // '#'.
    return path.isEmpty() ? location.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0) : path;
}

bool sessionWithinScope(const QString& path, const QString& scope) {
    // The added slash keeps siblings apart: "/staff/5" lies within "/staff", "/staffing" does not.
    return path == scope || path.startsWith(scope + QLatin1Char('/'));
}

} // namespace

SessionElevations::SessionElevations(StaffSessionService& session) : s_(session) {}

void SessionElevations::reset() {
    held_.reset();
    lastElevatedStaffId_.reset();
    routeElevations_.clear();
    lastElevation_.reset();
    lastElevationToken_.reset();
    openScopes_.clear();
    elevationTimes_.clear();
    displaced_.clear();
    lastVacated_.reset();
}

QDateTime SessionElevations::elevationNow() const {
    return s_.deps_.elevationClock();
}

void SessionElevations::clearHeldElevationToken() {
    if (vacateHeld())
        emit s_.flagsChanged();
}

bool SessionElevations::isLiveRouteElevation(const std::string& token) const {
    // A token opened as an action's scope belongs to that action and is not handed back to a
    // screen.
    if (openScopes_.contains(token) || !elevationTimes_.contains(token) || isExpiredElevation(token))
        return false;
    return std::any_of(routeElevations_.begin(), routeElevations_.end(),
                       [&](const RouteElevation& e) { return e.token == token; });
}

bool SessionElevations::vacateHeld() {
    if (!held_)
        return false;
    const std::string leaving = *held_;
    held_.reset();
    lastVacated_.reset();
    // Back along the chain of displaced tokens to the newest screen elevation still in force.
    std::optional<std::string> back;
    // The links can form a ring when a token is held a second time; the set of tokens seen ends
    // the walk there.
    std::set<std::string> seen{leaving};
    // Say C is held, C displaced B and B displaced A. If B's route has been left and A's is still
    // open, the walk passes over B, A is held again and lastVacated_ becomes {C, A}. If no token
    // qualifies, the holder stays empty.
    for (auto it = displaced_.find(leaving); it != displaced_.end(); it = displaced_.find(it->second)) {
        if (!seen.insert(it->second).second)
            break;
        if (isLiveRouteElevation(it->second)) {
            back = it->second;
            break;
        }
    }
    displaced_.erase(leaving);
    if (back) {
        held_ = *back;
        lastVacated_ = std::pair{leaving, *back};
    }
    return true;
}

void SessionElevations::restoreHeldElevationToken(const std::string& token) {
    if (!held_) {
        held_ = token;
        return;
    }
    // With the holder occupied, the token returns only if it was the last to leave and its
    // replacement is still held. After a newer elevation it is dropped, so the newer token stays
    // in front.
    if (lastVacated_ && lastVacated_->first == token && held_ == lastVacated_->second) {
        // vacateHeld erased this link; without it the screen's token would not come back the next
        // time this one leaves.
        displaced_[token] = *held_;
        held_ = token;
        lastVacated_.reset();
    }
}


bool SessionElevations::expired(const QDateTime& grantedAt, const QDateTime& at) const {
    // The bound itself counts as expired: a grant at 12:00:00 is over at 12:05:00 sharp.
    return !(at < grantedAt.addSecs(kLifetime.count()));
}

bool SessionElevations::isExpiredElevation(const std::string& token) const {
    const auto it = elevationTimes_.find(token);
    // A token without a recorded time is reported as not expired, which is why the two isLive
    // checks also ask for the record.
    if (it == elevationTimes_.end())
        return false;
    return expired(it->second, elevationNow());
}

bool SessionElevations::isLiveActionScope(const std::string& token) const {
    return openScopes_.contains(token) && elevationTimes_.contains(token) && !isExpiredElevation(token);
}

QCoro::Task<bool> SessionElevations::elevateAll(QString pin, Permission permission, PermissionSet alsoRequired) {
    const std::shared_ptr<bool> alive = s_.alive_;
    const std::optional<std::int64_t> staffBefore =
        s_.session_ ? std::optional<std::int64_t>(s_.session_->staff().id) : std::nullopt;
    // The login time tells apart two sign-ins of the same member, which the staff id alone would
    // not.
    const std::optional<QDateTime> loginBefore =
        s_.session_ ? std::optional<QDateTime>(s_.session_->loginAt()) : std::nullopt;
    PermissionSet needed{permission};
    for (Permission p : alsoRequired)
        needed.insert(p);
    if (s_.deps_.userAction) {
        std::string names;
        for (Permission p : needed)
            names += (names.empty() ? "" : ",") + std::string(permissionWire(p));
        s_.deps_.userAction("escalate_permission", "privilege_dialog", names);
    }
    std::optional<StaffAuthResult> reply;
    try {
        reply = co_await s_.deps_.repository->findByPin(pin, permission, alsoRequired);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!*alive)
            co_return false;
        qDebug().noquote() << "[StaffSessionNotifier] elevate findByPin failed:"
                           << QString::fromStdString(obs::failureText(error));
        s_.reportAuthFailure("staff_auth_escalation", "privilege_dialog", error);
    }
    if (!*alive || s_.disposed_)
        co_return false;
    const std::optional<std::int64_t> staffNow =
        s_.session_ ? std::optional<std::int64_t>(s_.session_->staff().id) : std::nullopt;
    const std::optional<QDateTime> loginNow = s_.session_ ? std::optional<QDateTime>(s_.session_->loginAt()) : std::nullopt;
    // The PIN was entered for the session of that moment; if the member or the login changed
    // during the request, the grant is discarded.
    if (staffNow != staffBefore || loginNow != loginBefore || !reply)
        co_return false;
    for (Permission p : needed)
        if (!reply->staff.permissions.contains(p))
            co_return false;
    // One token has to serve all the permissions asked for together, so a reply that does not name
    // its token's permissions is refused here. For a single permission the staff check above is
    // enough.
    if (needed.size() > 1) {
        bool all = reply->tokenPermissions.has_value();
        // The && stops at false, so an absent tokenPermissions is not dereferenced.
        for (Permission p : needed)
            all = all && reply->tokenPermissions->contains(p);
        if (!all) {
            qDebug().noquote() << "[StaffSessionNotifier] Primary cannot scope"
                               << QString::fromStdString(permissionsToJson(needed)) << "at once";
            co_return false;
        }
    }

    const std::string token = reply->actionToken.toStdString();
    if (held_ && *held_ != token)
        displaced_[token] = *held_;
    held_ = token;
    lastVacated_.reset();
    lastElevatedStaffId_ = reply->staff.id;
    const QDateTime at = elevationNow();
    std::erase_if(elevationTimes_, [&](const auto& entry) { return expired(entry.second, at); });
    // The new time must be stored before the two clean-ups below, which drop entries without one;
    // otherwise the link just made in displaced_ would be lost.
    elevationTimes_[token] = at;
    std::erase_if(openScopes_, [&](const std::string& t) { return !elevationTimes_.contains(t); });
    std::erase_if(displaced_, [&](const auto& entry) { return !elevationTimes_.contains(entry.first); });
    const QDateTime expiry = s_.now().addSecs(kLifetime.count());
    StaffSession::Grants grants;
    // With nobody signed in before and after the request, the token is still held but no grants
    // are recorded.
    if (s_.session_) {
        StaffSession next = *s_.session_;
        for (Permission p : needed) {
            next = next.withElevatedGrant(p, expiry);
            grants[p] = expiry;
        }
        s_.setSession(std::move(next));
    }
    lastElevationToken_ = token;
    lastElevation_ = LastElevation{grants, token};
    emit s_.flagsChanged();
    co_return true;
}

void SessionElevations::scopeLastElevationTo(const QString& location, bool exactPage) {
    if (!lastElevation_)
        return;
    LastElevation last = std::move(*lastElevation_);
    // An elevation is bound once; a second call finds nothing to bind.
    lastElevation_.reset();
    const QString path = sessionPathOf(location);
    if (exactPage) {
        routeElevations_.push_back({path, true, last.token, last.grants});
        return;
    }
    const std::optional<QString> scope = s_.deps_.routeScope ? s_.deps_.routeScope(path) : std::nullopt;
    // Where no protected area is known for the path, the path itself and what lies below it become
    // the area.
    routeElevations_.push_back({scope.value_or(path), false, last.token, last.grants});
}

bool SessionElevations::leaveRoutesOutside(const QStringList& locations) {
    if (routeElevations_.empty())
        return false;
    QStringList paths;
    for (const QString& l : locations)
        paths << sessionPathOf(l);
    if (paths.isEmpty())
        return false;
    // While this page is among the locations, no elevation ends, whatever the other locations are.
    if (paths.contains(QStringLiteral("/privilege-required")))
        return false;
    std::vector<RouteElevation> ended;
    std::vector<RouteElevation> kept;
    for (RouteElevation& e : routeElevations_) {
        bool stays = false;
        // One location inside the area is enough to keep the elevation.
        for (const QString& p : paths)
            stays = stays || (e.exactPage ? p == e.route : sessionWithinScope(p, e.route));
        (stays ? kept : ended).push_back(std::move(e));
    }
    routeElevations_ = std::move(kept);
    if (ended.empty())
        return false;
    end(ended);
    return true;
}

void SessionElevations::endElevation(const std::string& token) {
    std::vector<RouteElevation> ended;
    std::vector<RouteElevation> kept;
    for (RouteElevation& e : routeElevations_)
        (e.token == token ? ended : kept).push_back(std::move(e));
    routeElevations_ = std::move(kept);
    if (lastElevation_ && lastElevation_->token == token) {
        ended.push_back({QString(), false, token, lastElevation_->grants});
        lastElevation_.reset();
    }
    // A token known neither to a route nor as the last elevation still goes through end(), without
    // grants, so that its open scope is closed and it leaves the holder.
    if (ended.empty())
        ended.push_back({QString(), false, token, {}});
    end(ended);
}

void SessionElevations::end(const std::vector<RouteElevation>& ended) {
    std::optional<StaffSession> working = s_.session_;
    bool heldCleared = false;
    for (const RouteElevation& e : ended) {
        openScopes_.erase(e.token);
        // vacateHeld stands first in the || so that it runs even when an earlier entry has already
        // changed the holder. Ended routes are no longer in routeElevations_, so it cannot bring
        // one of them back.
        if (held_ == e.token)
            heldCleared = vacateHeld() || heldCleared;
        if (working)
            working = working->withoutElevatedGrants(e.grants);
    }
    if (working) {
        const QDateTime at = s_.now();
        // A permission taken away with an ended elevation may also be lent by one that stays; it
        // is given back with that one's own expiry, unless that has passed.
        for (const RouteElevation& e : routeElevations_)
            for (const auto& [permission, expiry] : e.grants)
                if (!working->elevatedGrants().contains(permission) && at < expiry)
                    working = working->withElevatedGrant(permission, expiry);
        if (!(*working == *s_.session_))
            s_.setSession(std::move(working));
    }
    if (heldCleared)
        emit s_.flagsChanged();
}

void SessionElevations::openActionScope(const std::string& token) {
    openScopes_.insert(token);
    // Once opened, the token serves its action through the scope, so it leaves the holder and a
    // screen's token can return for the screen's requests.
    if (held_ == token && vacateHeld())
        emit s_.flagsChanged();
}

} // namespace glimmerpad::staff
