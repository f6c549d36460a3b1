/*
 * Signs staff in by PIN, renews and ends their session, and runs protected actions under a
 * temporary grant. Session changes made here go through setSession, which raises a version and
 * emits a signal, so a coroutine can tell whether the session it started from is still there. The
 * idle lock, the takeover and the elevations are left to three helpers that refer back to this
 * service. The service may be destroyed during a wait, which is why coroutines hold a shared flag
 * or a QPointer. A protected action runs from withPrivilege through runElevated and, if the role
 * lacks the permission, askPrivilege.
 */
#include "features/staff/data/staff_session_service.h"

#include "core/network/client/api_client.h"
#include "core/network/client/client_state.h"
#include "features/staff/data/session_activity.h"
#include "features/staff/data/session_elevations.h"
#include "features/staff/data/session_takeover.h"
#include "core/observability/error_summary.h"

#include <QDebug>
#include <QPointer>

#include <typeinfo>

namespace glimmerpad::staff {

using nlohmann::ordered_json;


// The error has to be rethrown to learn its type, so it must not be null: rethrowing a null
// exception_ptr is undefined. Only an ApiError that carries a reply gives a status; one without a
// reply, or any other exception, gives nullopt.
std::optional<int> staffSessionErrorStatus(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const network::ApiError& e) {
        if (e.reply)
            return e.reply->status;
    } catch (...) {
    }
    return std::nullopt;
}

namespace {

// Event contexts, built outside the coroutines (GCC 12 mishandles braced JSON initialisers there).
ordered_json sessionKindContext(const std::exception_ptr& error) {
    ordered_json c = ordered_json::object();
    c["kind"] = obs::errorTypeName(error);
    return c;
}

ordered_json sessionReasonContext(const char* reason, const char* screen) {
    ordered_json c = ordered_json::object();
    c["reason"] = reason;
    c["screen"] = screen;
    return c;
}

} // namespace

// ---- grants ----

network::ApiRequest& PrivilegeGrant::apply(network::ApiRequest& request) const {
    // The empty grant that runElevated passes when the role holds the permission has no token, so
    // the request's scope stays as it was.
    if (token_)
        request.actionScopeToken = *token_;
    return request;
}

// Marks its own copy and returns it, so a request can be wrapped inside a call expression.
network::ApiRequest PrivilegeGrant::applied(network::ApiRequest request) const {
    apply(request);
    return request;
}

void PrivilegeGrant::end() const {
    // The QPointer turns null when the service is destroyed, so a grant that outlives it ends
    // without effect. The empty grant has no session and does nothing here either.
    if (session_ && token_)
        session_->endElevation(*token_);
}

// ---- construction ----

StaffSessionService::StaffSessionService(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    if (!deps_.repository || !deps_.safety)
        throw std::logic_error("the staff session needs its repository and the write tracker");
    deps_.timers = utils::orEventLoopTimers(std::move(deps_.timers));
    if (!deps_.clock)
        deps_.clock = [] { return QDateTime::currentDateTime(); };
    // Has to follow the default for clock: with both left empty, elevationClock then copies the
    // system clock set just above instead of an empty function.
    if (!deps_.elevationClock)
        deps_.elevationClock = deps_.clock;
    // Built last, so that the helpers, which get a reference to this service, find deps_ complete
    // from the start.
    activity_ = std::make_unique<SessionActivity>(*this);
    takeover_ = std::make_unique<SessionTakeover>(*this);
    elevations_ = std::make_unique<SessionElevations>(*this);
}

// dispose() needs the helpers, which still exist at this point. Clearing the flag then tells
// coroutines that are still suspended, each with its own pointer to it, that the members are gone.
StaffSessionService::~StaffSessionService() {
    dispose();
    *alive_ = false;
}

void StaffSessionService::dispose() {
    if (disposed_)
        return;
    // Set before the helpers stop, so that anything their stopping sets off already finds the
    // service disposed. A second call, such as the destructor's after an explicit dispose(),
    // returns above.
    disposed_ = true;
    activity_->stop();
    takeover_->stop();
}

QDateTime StaffSessionService::now() const {
    return deps_.clock();
}

// The value and the version are both in place before the signal, so a slot reads the new state.
// Signing out counts as a change too: the version rises whether next holds a session or not.
void StaffSessionService::setSession(std::optional<StaffSession> next) {
    session_ = std::move(next);
    ++version_;
    emit sessionChanged();
}

void StaffSessionService::report(std::string type, obs::ObsSeverity severity, std::string message, ordered_json context,
                                 std::exception_ptr error) {
    if (!deps_.report)
        return;
    obs::ObsEventDraft draft;
    draft.type = std::move(type);
    draft.severity = severity;
    draft.message = std::move(message);
    draft.context = std::move(context);
    draft.error = std::move(error);
    deps_.report(std::move(draft));
}

void StaffSessionService::reportAuthFailure(const std::string& reason, const std::string& screen,
                                            std::exception_ptr error) {
    ordered_json context{{"reason", reason}, {"screen", screen}};
    // The status is added only when the primary replied, so an event without one points to a
    // failure that brought no reply.
    if (const auto status = staffSessionErrorStatus(error))
        context["status"] = *status;
    report("error", obs::ObsSeverity::error, "staff auth: " + reason + " (" + obs::errorTypeName(error) + ")",
           std::move(context), error);
}

bool StaffSessionService::canWithElevation(Permission permission) const {
    return session_ && session_->canWithElevation(permission, now());
}

bool StaffSessionService::can(const Permission& permission) const {
    return session_ && session_->can(permission);
}

// Built from the session on each call, so a view taken before a renewal keeps the old action
// token; ask again for each use.
std::optional<network::StaffSessionView> StaffSessionService::current() const {
    if (!session_)
        return std::nullopt;
    return network::StaffSessionView{session_->staff().id, session_->loginAt(), session_->actionToken().toStdString()};
}

void StaffSessionService::markCredentialsExpired() {
    activity_->markCredentialsExpired();
}

void StaffSessionService::takenOver() {
    takeover_->takenOver();
}

bool StaffSessionService::takeoverNoticeShowing() const {
    return takeover_->takeoverNotice();
}

void StaffSessionService::endElevation(const std::string& token) {
    elevations_->endElevation(token);
}

bool StaffSessionService::isExpiredElevation(const std::string& token) const {
    return elevations_->isExpiredElevation(token);
}

bool StaffSessionService::isLiveActionScope(const std::string& token) const {
    return elevations_->isLiveActionScope(token);
}

std::optional<std::string> StaffSessionService::heldElevationToken() const {
    return elevations_->heldElevationToken();
}

void StaffSessionService::clearHeldElevationToken() {
    elevations_->clearHeldElevationToken();
}

// ---- sign-in and sign-out ----

QCoro::Task<bool> StaffSessionService::login(QString pin) {
    // This copy lives in the coroutine's frame, so the flag can still be read after the service
    // itself was destroyed during a wait.
    const std::shared_ptr<bool> alive = alive_;
    if (deps_.userAction)
        deps_.userAction("submit_pin", "pin_login", "");
    // reply stays empty both for a wrong PIN and for a call that threw; failure tells the two
    // apart, and retryAfter is filled only in the second case.
    std::optional<StaffAuthResult> reply;
    std::optional<PinLoginFailureKind> failure;
    std::optional<int> retryAfter;
    try {
        reply = co_await deps_.repository->findByPin(pin);
        if (!reply)
            failure = PinLoginFailureKind::wrongPin;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!*alive)
            co_return false;
        qDebug().noquote() << "[StaffSessionNotifier] login findByPin failed:"
                           << QString::fromStdString(obs::failureText(error));
        reportAuthFailure("staff_auth_login", "pin_login", error);
        failure = classifyPinLoginFailure(error);
        retryAfter = pinRetryAfterSeconds(error);
    }
    // A disposed service still exists but must not change any more, so both conditions are tested
    // before a failure or a session is stored.
    if (!*alive || disposed_)
        co_return false;
    if (!reply) {
        // Kind and wait are replaced together. If the last failure asked for 30 seconds and this
        // one is a plain wrong PIN, the wait goes back to none instead of lingering.
        lastFailure_ = failure;
        lastRetryAfter_ = retryAfter;
        emit flagsChanged();
        co_return false;
    }

    bool shiftMode = false;
    // Unreadable settings do not stop the sign-in: shiftMode stays false, so the session starts
    // without a clock-in and logout will send no clock-out for it.
    try {
        settings_ = co_await deps_.repository->readSettings();
        shiftMode = settings_->shiftMode;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!*alive)
            co_return false;
        // Settings left from an earlier sign-in must not carry over into this session.
        settings_.reset();
        qDebug().noquote() << "[StaffSessionNotifier] login getShiftMode failed:"
                           << QString::fromStdString(obs::failureText(error));
        reportAuthFailure("staff_auth_shift_mode", "pin_login", error);
    }
    if (!*alive || disposed_)
        co_return false;

    // From here on the staff member is signed in, and login answers true whatever follows. A
    // failed clock-in or idle timer is reported as a warning and does not undo the session.
    setSession(StaffSession(reply->staff, now(), shiftMode, reply->actionToken, reply->actionTokenExpiresAt));
    activity_->armCredentialExpiry();

    if (shiftMode) {
        const std::int64_t staffId = reply->staff.id;
        try {
            co_await deps_.repository->clockIn(staffId);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (!*alive)
                co_return true;
            const std::string text = obs::failureText(error);
            qDebug().noquote() << "[StaffSessionNotifier] clockIn failed:" << QString::fromStdString(text);
            report("error", obs::ObsSeverity::warning, "StaffSessionNotifier.login clockIn failed: " + text,
                   sessionKindContext(error), error);
        }
        // Needed after a successful clock-in as well: the service may have gone during that wait,
        // and activity_ with it.
        if (!*alive)
            co_return true;
    }

    try {
        co_await activity_->startIdleTimer();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!*alive)
            co_return true;
        qDebug().noquote() << "[StaffSessionNotifier] login _startIdleTimer failed:"
                           << QString::fromStdString(obs::failureText(error));
        report("error", obs::ObsSeverity::warning,
               "StaffSessionNotifier.login idle timer failed: " + obs::errorTypeName(error),
               sessionReasonContext("staff_login_idle_timer_failed", "pin_login"), error);
    }
    co_return true;
}

QCoro::Task<> StaffSessionService::logout(bool endShift) {
    const std::shared_ptr<bool> alive = alive_;
    // Everything local is reset before the first wait, so the sign-out shows at once and holds
    // even if the clock-out below fails.
    activity_->reset();
    takeover_->reset();
    elevations_->reset();
    emit flagsChanged();
    // Copied before setSession clears session_, because the clock-out still needs the staff id and
    // the action token of the session that ended.
    const std::optional<StaffSession> previous = session_;
    if (session_)
        setSession(std::nullopt);

    if (endShift && previous && previous->shiftMode()) {
        try {
            co_await deps_.repository->clockOut(previous->staff().id, previous->actionToken());
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (!*alive)
                co_return;
            const std::string text = obs::failureText(error);
            qDebug().noquote() << "[StaffSessionNotifier] clockOut failed:" << QString::fromStdString(text);
            report("error", obs::ObsSeverity::warning, "StaffSessionNotifier.logout clockOut failed: " + text,
                   sessionKindContext(error), error);
        }
    }
}

QCoro::Task<bool> StaffSessionService::reauthenticate(QString pin) {
    if (!session_)
        co_return false;
    const std::shared_ptr<bool> alive = alive_;
    // Noted before the wait, to be compared with version_ once the reply is in.
    const std::uint64_t version = version_;
    const std::int64_t staffId = session_->staff().id;
    std::optional<StaffAuthResult> reply;
    try {
        const PermissionSet nothingElse;
        reply = co_await deps_.repository->findByPin(pin, std::nullopt, nothingElse, staffId);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (*alive && !disposed_)
            reportAuthFailure("staff_session_reauthentication", "session", error);
        co_return false;
    }
    // Only the session that the wait began with may be renewed. The staff id alone would miss a
    // sign-out followed by a sign-in of the same person: a version of 4 becomes 5 and then 6, so
    // the late reply is dropped. Any other new session value during the wait has the same result.
    if (!*alive || disposed_ || !reply || reply->staff.id != staffId || version != version_ || !session_)
        co_return false;
    setSession(session_->renewed(*reply));
    activity_->armCredentialExpiry();
    co_return true;
}

// ---- grants of actions ----

QCoro::Task<std::optional<PrivilegeGrant>> askPrivilege(StaffSessionService& session, const PrivilegeAsk& ask,
                                                        Permission permission, PermissionSet alsoRequired,
                                                        QString forRoute) {
    // The reference may dangle once the prompt has been awaited, so from then on the service is
    // reached only through this guard, which turns null if it was destroyed.
    QPointer<StaffSessionService> guard(&session);
    bool granted = false;
    // Without an ask function nobody can be prompted, and granted stays false, the same as a
    // refusal.
    if (ask)
        granted = co_await ask(permission, alsoRequired, forRoute);
    if (!granted || !guard)
        co_return std::nullopt;
    // The prompt answers only yes or no, so the token is picked up from the elevations helper as
    // its latest one. If there is none, the grant still lets the action run, but adds no scope to
    // its requests.
    const std::optional<std::string> token = guard->elevations().lastElevationToken();
    if (token)
        guard->elevations().openActionScope(*token);
    co_return PrivilegeGrant(guard, token);
}

QCoro::Task<bool> runElevated(bool held, PrivilegeElevation elevate, Permission permission, ElevatedAction action) {
    if (held) {
        co_await action(PrivilegeGrant());
        co_return true;
    }
    if (!elevate)
        co_return false;
    const std::optional<PrivilegeGrant> grant = co_await elevate(permission, QString());
    if (!grant)
        co_return false;
    // The failure is held back so that the grant ends on both paths, and ends before the caller
    // learns of the error.
    std::exception_ptr failure;
    try {
        co_await action(*grant);
    } catch (...) {
        failure = std::current_exception();
    }
    grant->end();
    if (failure)
        std::rethrow_exception(failure);
    co_return true;
}

namespace {

// Coroutines of their own, with their inputs by value: the lambdas that start them may go first.
QCoro::Task<std::optional<PrivilegeGrant>> askOn(QPointer<StaffSessionService> session, PrivilegeAsk ask,
                                                 Permission permission) {
    // If the service went before the prompt could be shown, the answer is the same as a refusal;
    // past this test the pointer can be dereferenced.
    if (!session)
        co_return std::nullopt;
    co_return co_await askPrivilege(*session, ask, permission);
}

QCoro::Task<> runGranted(std::function<QCoro::Task<>(const PrivilegeGrant&)> action, PrivilegeGrant grant) {
    co_await action(grant);
}

} // namespace

QCoro::Task<bool> withPrivilege(StaffSessionService& session, const PrivilegeAsk& ask, Permission permission,
                                std::function<QCoro::Task<>(const PrivilegeGrant&)> action) {
    const bool held = session.can(permission);
    const QPointer<StaffSessionService> guard(&session);
    // The route argument is dropped and askOn passes none on, so a grant obtained this way is not
    // bound to a location. The guard and the copy of ask keep the lambda free of references to the
    // parameters.
    PrivilegeElevation elevate = [guard, ask](Permission p, QString) { return askOn(guard, ask, p); };
    ElevatedAction granted = [action = std::move(action)](PrivilegeGrant grant) { return runGranted(action, std::move(grant)); };
    co_return co_await runElevated(held, std::move(elevate), permission, std::move(granted));
}

} // namespace glimmerpad::staff
