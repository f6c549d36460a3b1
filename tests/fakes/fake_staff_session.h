#pragma once

#include "core/models/staff_session.h"
#include "core/network/client/staff_session_port.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::test {

struct FakeStaff {
    long long id = 0;
    std::set<network::Permission> permissions;
};
using FakeSession = models::BasicStaffSession<FakeStaff, network::Permission>;

// The staff sign-in state as the API client sees it, driven by the test, recording what the
// interceptors asked of it.
class FakeStaffSession : public network::StaffSessionPort {
public:
    std::optional<FakeSession> session;
    std::optional<std::string> scopeToken;
    bool scopeLive = true;
    std::optional<std::string> held;
    std::set<std::string> expiredElevations;
    bool noticeShowing = false;

    std::vector<std::string> endedElevations;
    int takeovers = 0;
    int credentialsExpired = 0;

    void signIn(long long staffId, std::string token, std::set<network::Permission> permissions = {},
                QDateTime at = QDateTime::fromSecsSinceEpoch(1700000000)) {
        session.emplace(FakeStaff{staffId, std::move(permissions)}, at, false, QString::fromStdString(token),
                        at.addSecs(43200));
    }

    std::optional<network::StaffSessionView> current() const override {
        if (!session)
            return std::nullopt;
        return network::StaffSessionView{session->staff().id, session->loginAt(), session->actionToken().toStdString()};
    }
    bool can(const network::Permission& p) const override { return session && session->can(p); }
    std::optional<std::string> actionScopeToken() const override { return scopeToken; }
    bool isLiveActionScope(const std::string& token) const override { return scopeLive && scopeToken == token; }
    std::optional<std::string> heldElevationToken() const override { return held; }
    void clearHeldElevationToken() override { held.reset(); }
    bool isExpiredElevation(const std::string& token) const override { return expiredElevations.contains(token); }
    void endElevation(const std::string& token) override { endedElevations.push_back(token); }
    void takenOver() override { ++takeovers; }
    bool takeoverNoticeShowing() const override { return noticeShowing; }
    void markCredentialsExpired() override { ++credentialsExpired; }
};

} // namespace glimmerpad::test
