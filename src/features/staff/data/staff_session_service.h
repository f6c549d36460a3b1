#pragma once

#include "core/network/client/staff_session_port.h"
#include "core/observability/obs_event.h"
#include "core/utils/timer.h"
#include "features/staff/data/pin_login_failure.h"
#include "features/staff/data/session_activity.h"
#include "features/staff/data/session_elevations.h"
#include "features/staff/data/session_takeover.h"
#include "features/staff/data/staff_auth_repository.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::network {
struct ApiRequest;
class SessionSafety;
} // namespace glimmerpad::network

namespace glimmerpad::staff {

class StaffSessionService;

// A granted elevation, handed to the action that asked for it. The action puts it on its own
// requests (`apply`); the token rides on them only while the elevation lives (300 s, and not after
// it ended), and on no other request.
class PrivilegeGrant {
public:
    PrivilegeGrant() = default;
    PrivilegeGrant(QPointer<StaffSessionService> session, std::optional<std::string> token)
        : session_(std::move(session)), token_(std::move(token)) {}

    const std::optional<std::string>& token() const { return token_; }
    // Marks the request as part of this grant's action.
    network::ApiRequest& apply(network::ApiRequest& request) const;
    network::ApiRequest applied(network::ApiRequest request) const;
    // Ends the elevation: its token is withdrawn and its grants leave the session.
    void end() const;

private:
    QPointer<StaffSessionService> session_;
    std::optional<std::string> token_;
};

// The one staff session of the device: who is signed in with which action token, signing in and
// out. Its other concerns are objects of their own that it owns: the idle lock and the renewal of
// the token (activity()), the takeover by another device (takeover()) and the PIN elevations of
// protected actions (elevations()). Lives on the UI thread; every wait re-checks that the state it
// started from is still current before it changes anything.
class StaffSessionService : public QObject, public network::StaffSessionPort {
    Q_OBJECT

public:
    using Breadcrumb =
        std::function<void(const std::string& action, const std::string& screen, const std::string& value)>;

    struct Deps {
        std::shared_ptr<StaffAuthRepository> repository; // required
        network::SessionSafety* safety = nullptr;        // required
        utils::TimerFactory timers;                      // the event loop's when empty
        std::function<QDateTime()> clock;                // the session clock; the system's when empty
        std::function<QDateTime()> elevationClock;       // the clock of elevation times; `clock` when empty
        std::function<void(obs::ObsEventDraft)> report;  // events; dropped when empty
        Breadcrumb userAction;                           // user-action breadcrumbs; dropped when empty
        // The route permission scope of a path (the longest protected prefix); none when unprotected.
        std::function<std::optional<QString>(const QString& path)> routeScope;
        std::chrono::milliseconds takeoverWait{10000};
        std::chrono::milliseconds writesWait{5000};
    };

    explicit StaffSessionService(Deps deps, QObject* parent = nullptr);
    ~StaffSessionService() override;

    // ---- state ----
    const std::optional<StaffSession>& session() const { return session_; }
    bool signedIn() const { return session_.has_value(); }
    std::optional<PinLoginFailureKind> lastPinLoginFailure() const { return lastFailure_; }
    // The wait the primary asked for after too many wrong PINs, with the last failure.
    std::optional<int> lastPinRetryAfterSeconds() const { return lastRetryAfter_; }
    // The role holds it, or a live elevated grant does; false when signed out.
    bool canWithElevation(Permission permission) const;

    // ---- sign-in and sign-out ----
    QCoro::Task<bool> login(QString pin);
    QCoro::Task<> logout(bool endShift = true);
    QCoro::Task<bool> reauthenticate(QString pin);

    // ---- its concerns ----
    SessionActivity& activity() const { return *activity_; }
    SessionTakeover& takeover() const { return *takeover_; }
    SessionElevations& elevations() const { return *elevations_; }

    // ---- what the API client reads ----
    std::optional<network::StaffSessionView> current() const override;
    bool can(const Permission& permission) const override;
    void markCredentialsExpired() override;
    void takenOver() override;
    bool takeoverNoticeShowing() const override;
    void endElevation(const std::string& token) override;
    bool isExpiredElevation(const std::string& token) const override;
    bool isLiveActionScope(const std::string& token) const override;
    // Scopes travel with the requests of their action (PrivilegeGrant::apply), not with the context.
    std::optional<std::string> actionScopeToken() const override { return std::nullopt; }
    std::optional<std::string> heldElevationToken() const override;
    void clearHeldElevationToken() override;

    // Stops every timer and ends a pending takeover wait; nothing changes the state afterwards.
    void dispose();

signals:
    // A new session value: sign-in, sign-out, renewal, a change of elevated grants.
    void sessionChanged();
    // The idle warning, the takeover flags, the last failure or the held token changed.
    void flagsChanged();

private:
    friend class SessionActivity;
    friend class SessionElevations;
    friend class SessionTakeover;

    QDateTime now() const;
    void setSession(std::optional<StaffSession> next);
    void report(std::string type, obs::ObsSeverity severity, std::string message, nlohmann::ordered_json context,
                std::exception_ptr error = {});
    void reportAuthFailure(const std::string& reason, const std::string& screen, std::exception_ptr error);

    Deps deps_;
    std::optional<StaffSession> session_;
    std::uint64_t version_ = 0; // raised with every new session value
    std::optional<StaffAuthSettings> settings_;
    std::optional<PinLoginFailureKind> lastFailure_;
    std::optional<int> lastRetryAfter_;
    std::unique_ptr<SessionActivity> activity_;
    std::unique_ptr<SessionTakeover> takeover_;
    std::unique_ptr<SessionElevations> elevations_;
    bool disposed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// What made an error of the session's calls: for a reply, its status (its type's name is obs::errorTypeName).
std::optional<int> staffSessionErrorStatus(const std::exception_ptr& error);

// Asks for a PIN that holds the permission (and the further ones); true when one was accepted.
using PrivilegeAsk =
    std::function<QCoro::Task<bool>(Permission permission, PermissionSet alsoRequired, QString forRoute)>;

// Shows the PIN prompt; on a grant opens its token as the action's scope and answers the grant.
QCoro::Task<std::optional<PrivilegeGrant>> askPrivilege(StaffSessionService& session, const PrivilegeAsk& ask,
                                                        Permission permission, PermissionSet alsoRequired = {},
                                                        QString forRoute = {});

// A PIN elevation for a permission the signed-in role lacks: its grant, none when it was refused
// or cancelled. `forRoute` binds it to a location, which ends it when left; empty: it lasts until
// its grant ends.
using PrivilegeElevation = std::function<QCoro::Task<std::optional<PrivilegeGrant>>(Permission, QString forRoute)>;

// Runs the action at once (with an empty grant) when `held`, the signed-in role holding the
// permission; otherwise after a PIN that holds it, inside its grant, which ends when the action has
// ended (also when it threw, the failure passing on). False when no PIN granted it: the action did
// not run.
using ElevatedAction = std::function<QCoro::Task<>(PrivilegeGrant)>;
QCoro::Task<bool> runElevated(bool held, PrivilegeElevation elevate, Permission permission, ElevatedAction action);

// runElevated over the session's own permissions and `ask`.
QCoro::Task<bool> withPrivilege(StaffSessionService& session, const PrivilegeAsk& ask, Permission permission,
                                std::function<QCoro::Task<>(const PrivilegeGrant&)> action);

} // namespace glimmerpad::staff
