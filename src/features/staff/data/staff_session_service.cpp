#include "features/staff/data/staff_session_service.h"

#include "core/network/client/api_client.h"
#include "core/network/client/client_state.h"

#include <QCoroFuture>
#include <QDebug>
#include <QPromise>
#include <QUrl>

#include <typeinfo>

namespace glimmerpad::staff {

using nlohmann::ordered_json;

namespace {

std::string sessionErrorTypeName(const std::exception_ptr& error) {
    if (!error)
        return "unknown";
    try {
        std::rethrow_exception(error);
    } catch (const network::ApiError&) {
        return "ApiError";
    } catch (const std::exception& e) {
        return typeid(e).name();
    } catch (...) {
        return "unknown";
    }
}

ordered_json sessionKindContext(const std::exception_ptr& error) {
    ordered_json c = ordered_json::object();
    c["kind"] = sessionErrorTypeName(error);
    return c;
}

std::string sessionErrorText(const std::exception_ptr& error) {
    return obs::failureText(error);
}

std::optional<int> sessionErrorStatus(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const network::ApiError& e) {
        if (e.reply)
            return e.reply->status;
    } catch (...) {
    }
    return std::nullopt;
}

// Event contexts, built outside the coroutines (GCC 12 mishandles braced JSON initialisers there).
ordered_json sessionKindContext(const std::exception_ptr& error);
ordered_json sessionReasonContext(const char* reason, const char* screen) {
    ordered_json c = ordered_json::object();
    c["reason"] = reason;
    c["screen"] = screen;
    return c;
}

QString sessionPathOf(const QString& location) {
    const QUrl url(location);
    const QString path = url.path();
    return path.isEmpty() ? location.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0) : path;
}

bool sessionWithinScope(const QString& path, const QString& scope) {
    return path == scope || path.startsWith(scope + QLatin1Char('/'));
}

// Completes when the task does or the time is up, whichever comes first.
QCoro::Task<> sessionWaitAtMost(QCoro::Task<> task, std::chrono::milliseconds limit,
                                const utils::TimerFactory& timers) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    auto finished = std::make_shared<bool>(false);
    auto finish = [promise, finished] {
        if (*finished)
            return;
        *finished = true;
        promise->finish();
    };
    std::unique_ptr<utils::Timer> timer = timers();
    timer->start(limit, finish);
    [](QCoro::Task<> t, std::function<void()> done) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
        }
        done();
    }(std::move(task), finish);
    co_await future;
    timer->stop();
}

} // namespace

// ---- grants ----

network::ApiRequest& PrivilegeGrant::apply(network::ApiRequest& request) const {
    if (token_)
        request.actionScopeToken = *token_;
    return request;
}

network::ApiRequest PrivilegeGrant::applied(network::ApiRequest request) const {
    apply(request);
    return request;
}

void PrivilegeGrant::end() const {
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
    if (!deps_.elevationClock)
        deps_.elevationClock = deps_.clock;
    lastActivity_ = now();
}

StaffSessionService::~StaffSessionService() {
    dispose();
    *alive_ = false;
}

void StaffSessionService::dispose() {
    if (disposed_)
        return;
    disposed_ = true;
    minuteTicker_.reset();
    idleTimer_.reset();
    warningTimer_.reset();
    takeoverTimer_.reset();
    if (takeover_)
        takeover_->completed = true;
}

QDateTime StaffSessionService::now() const {
    return deps_.clock();
}

QDateTime StaffSessionService::elevationNow() const {
    return deps_.elevationClock();
}

void StaffSessionService::setSession(std::optional<StaffSession> next) {
    session_ = std::move(next);
    ++version_;
    emit sessionChanged();
}

void StaffSessionService::setFlag(bool& field, bool value) {
    if (field == value)
        return;
    field = value;
    emit flagsChanged();
}

void StaffSessionService::clearSessionTakenOver() {
    setFlag(sessionTakenOver_, false);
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
    if (const auto status = sessionErrorStatus(error))
        context["status"] = *status;
    report("error", obs::ObsSeverity::error, "staff auth: " + reason + " (" + sessionErrorTypeName(error) + ")",
           std::move(context), error);
}

bool StaffSessionService::canWithElevation(Permission permission) const {
    return session_ && session_->canWithElevation(permission, now());
}

bool StaffSessionService::can(const Permission& permission) const {
    return session_ && session_->can(permission);
}

std::optional<network::StaffSessionView> StaffSessionService::current() const {
    if (!session_)
        return std::nullopt;
    return network::StaffSessionView{session_->staff().id, session_->loginAt(), session_->actionToken().toStdString()};
}

void StaffSessionService::clearHeldElevationToken() {
    if (!held_)
        return;
    held_.reset();
    emit flagsChanged();
}

// ---- sign-in and sign-out ----

QCoro::Task<bool> StaffSessionService::login(QString pin) {
    const std::shared_ptr<bool> alive = alive_;
    if (deps_.userAction)
        deps_.userAction("submit_pin", "pin_login", "");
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
                           << QString::fromStdString(sessionErrorText(error));
        reportAuthFailure("staff_auth_login", "pin_login", error);
        failure = classifyPinLoginFailure(error);
        retryAfter = pinRetryAfterSeconds(error);
    }
    if (!*alive || disposed_)
        co_return false;
    if (!reply) {
        lastFailure_ = failure;
        lastRetryAfter_ = retryAfter;
        emit flagsChanged();
        co_return false;
    }

    bool shiftMode = false;
    try {
        settings_ = co_await deps_.repository->readSettings();
        shiftMode = settings_->shiftMode;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!*alive)
            co_return false;
        settings_.reset();
        qDebug().noquote() << "[StaffSessionNotifier] login getShiftMode failed:"
                           << QString::fromStdString(sessionErrorText(error));
        reportAuthFailure("staff_auth_shift_mode", "pin_login", error);
    }
    if (!*alive || disposed_)
        co_return false;

    setSession(StaffSession(reply->staff, now(), shiftMode, reply->actionToken, reply->actionTokenExpiresAt));
    armCredentialExpiry();

    if (shiftMode) {
        const std::int64_t staffId = reply->staff.id;
        try {
            co_await deps_.repository->clockIn(staffId);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (!*alive)
                co_return true;
            const std::string text = sessionErrorText(error);
            qDebug().noquote() << "[StaffSessionNotifier] clockIn failed:" << QString::fromStdString(text);
            report("error", obs::ObsSeverity::warning, "StaffSessionNotifier.login clockIn failed: " + text,
                   sessionKindContext(error), error);
        }
        if (!*alive)
            co_return true;
    }

    try {
        co_await startIdleTimer();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!*alive)
            co_return true;
        qDebug().noquote() << "[StaffSessionNotifier] login _startIdleTimer failed:"
                           << QString::fromStdString(sessionErrorText(error));
        report("error", obs::ObsSeverity::warning,
               "StaffSessionNotifier.login idle timer failed: " + sessionErrorTypeName(error),
               sessionReasonContext("staff_login_idle_timer_failed", "pin_login"), error);
    }
    co_return true;
}

QCoro::Task<> StaffSessionService::logout(bool endShift) {
    const std::shared_ptr<bool> alive = alive_;
    cancelWarning();
    takeover_.reset();
    takeoverTimer_.reset();
    setFlag(takeoverNotice_, false);
    minuteTicker_.reset();
    credentialsExpired_ = false;
    idleLockPending_ = false;
    ++idleGeneration_;
    idleTimer_.reset();
    held_.reset();
    lastElevatedStaffId_.reset();
    routeElevations_.clear();
    lastElevation_.reset();
    lastElevationToken_.reset();
    openScopes_.clear();
    elevationTimes_.clear();
    emit flagsChanged();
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
            const std::string text = sessionErrorText(error);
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
    const std::uint64_t version = version_;
    const std::int64_t staffId = session_->staff().id;
    std::optional<StaffAuthResult> reply;
    try {
        reply = co_await deps_.repository->findByPin(pin, std::nullopt, {}, staffId);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (*alive && !disposed_)
            reportAuthFailure("staff_session_reauthentication", "session", error);
        co_return false;
    }
    if (!*alive || disposed_ || !reply || reply->staff.id != staffId || version != version_ || !session_)
        co_return false;
    setSession(session_->renewed(*reply));
    armCredentialExpiry();
    co_return true;
}

// ---- activity, idle lock and renewal ----

void StaffSessionService::resetIdleTimer() {
    lastActivity_ = now();
    renewOnActivity();
    if (!session_ || disposed_)
        return;
    if (idleWarning_)
        cancelWarning();
    // The idle time is known once signed in: arming it is a timer restart, nothing more.
    if (settings_) {
        idleLockPending_ = false;
        ++idleGeneration_;
        armIdleTimer(settings_->idleTimeoutMinutes);
        return;
    }
    startIdleTimer();
}

QCoro::Task<> StaffSessionService::startIdleTimer() {
    idleLockPending_ = false;
    const std::uint64_t generation = ++idleGeneration_;
    if (idleTimer_)
        idleTimer_->stop();
    if (!settings_) {
        const std::shared_ptr<bool> alive = alive_;
        const StaffAuthSettings read = co_await deps_.repository->readSettings();
        if (!*alive)
            co_return;
        settings_ = read;
    }
    if (generation != idleGeneration_ || !session_ || disposed_)
        co_return;
    armIdleTimer(settings_->idleTimeoutMinutes);
}

void StaffSessionService::armIdleTimer(int minutes) {
    if (minutes <= 0) {
        if (idleTimer_)
            idleTimer_->stop();
        return;
    }
    if (!idleTimer_)
        idleTimer_ = deps_.timers();
    idleTimer_->start(std::chrono::minutes(minutes), [this] { onIdleTimerFired(); });
}

void StaffSessionService::onIdleTimerFired() {
    if (disposed_ || !session_)
        return;
    if (deps_.safety->canLock()) {
        if (idleTimer_)
            idleTimer_->stop();
        countdown_ = kWarningSeconds;
        idleWarningSeconds_ = kWarningSeconds;
        idleWarning_ = true;
        emit flagsChanged();
        warningTimer_ = deps_.timers();
        warningTimer_->start(
            std::chrono::seconds(1), [this] { onWarningTick(); }, true);
    } else {
        idleLockPending_ = true;
        startCredentialScheduler();
    }
}

void StaffSessionService::onWarningTick() {
    --countdown_;
    idleWarningSeconds_ = countdown_;
    emit flagsChanged();
    if (!deps_.safety->canLock()) {
        dismissWarning();
        return;
    }
    if (countdown_ < 1) {
        if (warningTimer_)
            warningTimer_->stop();
        logout(false);
    }
}

void StaffSessionService::cancelWarning() {
    if (warningTimer_)
        warningTimer_->stop();
    const bool changed = idleWarning_ || idleWarningSeconds_ != kWarningSeconds;
    idleWarning_ = false;
    idleWarningSeconds_ = kWarningSeconds;
    if (changed)
        emit flagsChanged();
}

void StaffSessionService::dismissWarning() {
    cancelWarning();
    if (session_ && settings_) {
        idleLockPending_ = false;
        ++idleGeneration_;
        armIdleTimer(settings_->idleTimeoutMinutes);
        return;
    }
    startIdleTimer();
}

void StaffSessionService::renewOnActivity() {
    if (!session_ || renewalInFlight_ || disposed_)
        return;
    const QDateTime at = now();
    if (session_->actionTokenExpiresAt() > at.addSecs(kRenewalWindow.count()))
        return;
    if (lastRenewalAttempt_ && lastRenewalAttempt_->addSecs(kRenewalSpacing.count()) > at)
        return;
    lastRenewalAttempt_ = at;
    renewalInFlight_ = true;
    renew(version_, *session_);
}

QCoro::Task<> StaffSessionService::renew(std::uint64_t version, StaffSession session) {
    const std::shared_ptr<bool> alive = alive_;
    try {
        const StaffAuthResult reply = co_await deps_.repository->renewSession(session.actionToken());
        if (!*alive)
            co_return;
        renewalInFlight_ = false;
        if (disposed_)
            co_return;
        if (version == version_ && session_ && reply.staff.id == session.staff().id) {
            setSession(session_->renewed(reply));
            armCredentialExpiry();
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!*alive)
            co_return;
        renewalInFlight_ = false;
        if (disposed_)
            co_return;
        if (sessionErrorStatus(error) == 401 && version == version_)
            markCredentialsExpired();
        reportAuthFailure("staff_session_renewal", "session", error);
    }
}

void StaffSessionService::markCredentialsExpired() {
    credentialsExpired_ = true;
    startCredentialScheduler();
}

void StaffSessionService::armCredentialExpiry() {
    credentialsExpired_ = false;
    startCredentialScheduler();
}

void StaffSessionService::startCredentialScheduler() {
    if (minuteTicker_ || disposed_)
        return;
    minuteTicker_ = deps_.timers();
    // The ticker gives one value at once, then one at every minute boundary.
    minuteTicker_->start(std::chrono::milliseconds(0), [this] {
        checkCredentialExpiry();
        scheduleNextMinute();
    });
}

void StaffSessionService::scheduleNextMinute() {
    if (!minuteTicker_)
        return;
    const qint64 ms = now().toMSecsSinceEpoch();
    const qint64 toBoundary = 60000 - ((ms % 60000) + 60000) % 60000;
    minuteTicker_->start(std::chrono::milliseconds(toBoundary), [this] {
        checkCredentialExpiry();
        scheduleNextMinute();
    });
}

void StaffSessionService::checkCredentialExpiry() {
    if (!session_ || disposed_)
        return;
    const QDateTime at = now();
    if (!(at < session_->actionTokenExpiresAt()))
        credentialsExpired_ = true;
    if (!deps_.safety->canLock())
        return;
    if (credentialsExpired_ && lastActivity_.addSecs(kInactivityBeforeExpiredSignOut.count()) <= at) {
        logout(false);
        return;
    }
    if (idleLockPending_) {
        idleLockPending_ = false;
        onIdleTimerFired();
    }
}

// ---- takeover ----

void StaffSessionService::takenOver() {
    if (!session_ || disposed_)
        return;
    setFlag(sessionTakenOver_, true);
    if (takeoverNotice_)
        return;
    setFlag(takeoverNotice_, true);
    auto takeover = std::make_shared<Takeover>();
    takeover_ = takeover;
    takeoverTimer_ = deps_.timers();
    takeoverTimer_->start(deps_.takeoverWait, [this, takeover] {
        if (takeover->completed)
            return;
        takeover->completed = true;
        leaveAfterTakeover(takeover);
    });
}

QCoro::Task<> StaffSessionService::acknowledgeTakeover() {
    if (!takeover_) {
        if (takeoverNotice_)
            co_await logout(false);
        co_return;
    }
    const std::shared_ptr<Takeover> takeover = takeover_;
    if (takeover->completed)
        co_return;
    takeover->completed = true;
    if (takeoverTimer_)
        takeoverTimer_->stop();
    co_await leaveAfterTakeover(takeover);
}

QCoro::Task<> StaffSessionService::leaveAfterTakeover(std::shared_ptr<Takeover> takeover) {
    const std::shared_ptr<bool> alive = alive_;
    if (disposed_ || takeover_ != takeover)
        co_return;
    co_await sessionWaitAtMost(deps_.safety->writesDone(), deps_.writesWait, deps_.timers);
    if (!*alive || disposed_ || takeover_ != takeover)
        co_return;
    co_await logout(false);
}

// ---- elevation ----

bool StaffSessionService::expired(const QDateTime& grantedAt, const QDateTime& at) const {
    return !(at < grantedAt.addSecs(kElevationLifetime.count()));
}

bool StaffSessionService::isExpiredElevation(const std::string& token) const {
    const auto it = elevationTimes_.find(token);
    if (it == elevationTimes_.end())
        return false;
    return expired(it->second, elevationNow());
}

bool StaffSessionService::isLiveActionScope(const std::string& token) const {
    return openScopes_.contains(token) && elevationTimes_.contains(token) && !isExpiredElevation(token);
}

QCoro::Task<bool> StaffSessionService::elevateAll(QString pin, Permission permission, PermissionSet alsoRequired) {
    const std::shared_ptr<bool> alive = alive_;
    const std::optional<std::int64_t> staffBefore =
        session_ ? std::optional<std::int64_t>(session_->staff().id) : std::nullopt;
    const std::optional<QDateTime> loginBefore =
        session_ ? std::optional<QDateTime>(session_->loginAt()) : std::nullopt;
    PermissionSet needed{permission};
    for (Permission p : alsoRequired)
        needed.insert(p);
    if (deps_.userAction) {
        std::string names;
        for (Permission p : needed)
            names += (names.empty() ? "" : ",") + std::string(permissionWire(p));
        deps_.userAction("escalate_permission", "privilege_dialog", names);
    }
    std::optional<StaffAuthResult> reply;
    try {
        reply = co_await deps_.repository->findByPin(pin, permission, alsoRequired);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!*alive)
            co_return false;
        qDebug().noquote() << "[StaffSessionNotifier] elevate findByPin failed:"
                           << QString::fromStdString(sessionErrorText(error));
        reportAuthFailure("staff_auth_escalation", "privilege_dialog", error);
    }
    if (!*alive || disposed_)
        co_return false;
    const std::optional<std::int64_t> staffNow =
        session_ ? std::optional<std::int64_t>(session_->staff().id) : std::nullopt;
    const std::optional<QDateTime> loginNow = session_ ? std::optional<QDateTime>(session_->loginAt()) : std::nullopt;
    if (staffNow != staffBefore || loginNow != loginBefore || !reply)
        co_return false;
    for (Permission p : needed)
        if (!reply->staff.permissions.contains(p))
            co_return false;
    if (needed.size() > 1) {
        bool all = reply->tokenPermissions.has_value();
        for (Permission p : needed)
            all = all && reply->tokenPermissions->contains(p);
        if (!all) {
            qDebug().noquote() << "[StaffSessionNotifier] Primary cannot scope"
                               << QString::fromStdString(permissionsToJson(needed)) << "at once";
            co_return false;
        }
    }

    const std::string token = reply->actionToken.toStdString();
    held_ = token;
    lastElevatedStaffId_ = reply->staff.id;
    const QDateTime at = elevationNow();
    std::erase_if(elevationTimes_, [&](const auto& entry) { return expired(entry.second, at); });
    elevationTimes_[token] = at;
    std::erase_if(openScopes_, [&](const std::string& t) { return !elevationTimes_.contains(t); });
    const QDateTime expiry = now().addSecs(kElevationLifetime.count());
    StaffSession::Grants grants;
    if (session_) {
        StaffSession next = *session_;
        for (Permission p : needed) {
            next = next.withElevatedGrant(p, expiry);
            grants[p] = expiry;
        }
        setSession(std::move(next));
    }
    lastElevationToken_ = token;
    lastElevation_ = LastElevation{grants, token};
    emit flagsChanged();
    co_return true;
}

void StaffSessionService::scopeLastElevationTo(const QString& location, bool exactPage) {
    if (!lastElevation_)
        return;
    LastElevation last = std::move(*lastElevation_);
    lastElevation_.reset();
    const QString path = sessionPathOf(location);
    if (exactPage) {
        routeElevations_.push_back({path, true, last.token, last.grants});
        return;
    }
    const std::optional<QString> scope = deps_.routeScope ? deps_.routeScope(path) : std::nullopt;
    routeElevations_.push_back({scope.value_or(path), false, last.token, last.grants});
}

bool StaffSessionService::leaveRoutesOutside(const QStringList& locations) {
    if (routeElevations_.empty())
        return false;
    QStringList paths;
    for (const QString& l : locations)
        paths << sessionPathOf(l);
    if (paths.isEmpty())
        return false;
    if (paths.contains(QStringLiteral("/privilege-required")))
        return false;
    std::vector<RouteElevation> ended;
    std::vector<RouteElevation> kept;
    for (RouteElevation& e : routeElevations_) {
        bool stays = false;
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

void StaffSessionService::endElevation(const std::string& token) {
    std::vector<RouteElevation> ended;
    std::vector<RouteElevation> kept;
    for (RouteElevation& e : routeElevations_)
        (e.token == token ? ended : kept).push_back(std::move(e));
    routeElevations_ = std::move(kept);
    if (lastElevation_ && lastElevation_->token == token) {
        ended.push_back({QString(), false, token, lastElevation_->grants});
        lastElevation_.reset();
    }
    if (ended.empty())
        ended.push_back({QString(), false, token, {}});
    end(ended);
}

void StaffSessionService::end(const std::vector<RouteElevation>& ended) {
    std::optional<StaffSession> working = session_;
    bool heldCleared = false;
    for (const RouteElevation& e : ended) {
        openScopes_.erase(e.token);
        if (held_ == e.token) {
            held_.reset();
            heldCleared = true;
        }
        if (working)
            working = working->withoutElevatedGrants(e.grants);
    }
    if (working) {
        const QDateTime at = now();
        for (const RouteElevation& e : routeElevations_)
            for (const auto& [permission, expiry] : e.grants)
                if (!working->elevatedGrants().contains(permission) && at < expiry)
                    working = working->withElevatedGrant(permission, expiry);
        if (!(*working == *session_))
            setSession(std::move(working));
    }
    if (heldCleared)
        emit flagsChanged();
}

void StaffSessionService::openActionScope(const std::string& token) {
    openScopes_.insert(token);
    if (held_ == token) {
        held_.reset();
        emit flagsChanged();
    }
}

// ---- grants of actions ----

QCoro::Task<std::optional<PrivilegeGrant>> askPrivilege(StaffSessionService& session, const PrivilegeAsk& ask,
                                                        Permission permission, PermissionSet alsoRequired,
                                                        QString forRoute) {
    QPointer<StaffSessionService> guard(&session);
    const bool granted = ask ? co_await ask(permission, alsoRequired, forRoute) : false;
    if (!granted || !guard)
        co_return std::nullopt;
    const std::optional<std::string> token = guard->lastElevationToken();
    if (token)
        guard->openActionScope(*token);
    co_return PrivilegeGrant(guard, token);
}

QCoro::Task<bool> withPrivilege(StaffSessionService& session, const PrivilegeAsk& ask, Permission permission,
                                std::function<QCoro::Task<>(const PrivilegeGrant&)> action) {
    if (session.can(permission)) {
        co_await action(PrivilegeGrant());
        co_return true;
    }
    const std::optional<PrivilegeGrant> grant = co_await askPrivilege(session, ask, permission);
    if (!grant)
        co_return false;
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

} // namespace glimmerpad::staff
