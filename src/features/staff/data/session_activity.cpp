/*
 * Signs a member out of an unused device and renews the action token while the device is in use.
 * Activity enters at resetIdleTimer, which renews the token if that is due and restarts the idle
 * timer; when that timer fires, a countdown runs, and its end calls logout. If a write forbids
 * locking at that moment, the minute ticker tries again at its later ticks, and the same ticker
 * watches the token's expiry. Session, settings and clock are read from StaffSessionService, so
 * code that resumes after a co_await tests the alive flag before it touches them.
 */
#include "features/staff/data/session_activity.h"

#include "core/network/client/client_state.h"
#include "features/staff/data/staff_session_service.h"

namespace glimmerpad::staff {

SessionActivity::SessionActivity(StaffSessionService& session) : s_(session) {
    lastActivity_ = s_.now();
}

SessionActivity::~SessionActivity() = default;

void SessionActivity::stop() {
    minuteTicker_.reset();
    idleTimer_.reset();
    warningTimer_.reset();
}

void SessionActivity::reset() {
    cancelWarning();
    minuteTicker_.reset();
    credentialsExpired_ = false;
    idleLockPending_ = false;
    // A settings read still under way in startIdleTimer then finds another generation and arms
    // nothing for the ended session.
    ++idleGeneration_;
    idleTimer_.reset();
    warningTimer_.reset();
}


void SessionActivity::resetIdleTimer() {
    lastActivity_ = s_.now();
    renewOnActivity();
    if (!s_.session_ || s_.disposed_)
        return;
    if (idleWarning_)
        cancelWarning();
    // The idle time is known once signed in: arming it is a timer restart, nothing more.
    if (s_.settings_) {
        idleLockPending_ = false;
        ++idleGeneration_;
        armIdleTimer(s_.settings_->idleTimeoutMinutes);
        return;
    }
    startIdleTimer();
}

QCoro::Task<> SessionActivity::startIdleTimer() {
    idleLockPending_ = false;
    const std::uint64_t generation = ++idleGeneration_;
    if (idleTimer_)
        idleTimer_->stop();
    if (!s_.settings_) {
        const std::shared_ptr<bool> alive = s_.alive_;
        const StaffAuthSettings read = co_await s_.deps_.repository->readSettings();
        if (!*alive)
            co_return;
        s_.settings_ = read;
    }
    // A newer touch or a sign-out during the read has raised the generation; only the latest start
    // may arm the timer.
    if (generation != idleGeneration_ || !s_.session_ || s_.disposed_)
        co_return;
    armIdleTimer(s_.settings_->idleTimeoutMinutes);
}

void SessionActivity::armIdleTimer(int minutes) {
    // An idle time of zero or less means no idle lock, so a timer still running from an earlier
    // setting is stopped.
    if (minutes <= 0) {
        if (idleTimer_)
            idleTimer_->stop();
        return;
    }
    if (!idleTimer_)
        idleTimer_ = s_.deps_.timers();
    idleTimer_->start(std::chrono::minutes(minutes), [this] { onIdleTimerFired(); });
}

void SessionActivity::onIdleTimerFired() {
    if (s_.disposed_ || !s_.session_)
        return;
    if (s_.deps_.safety->canLock()) {
        if (idleTimer_)
            idleTimer_->stop();
        countdown_ = kWarningSeconds;
        idleWarningSeconds_ = kWarningSeconds;
        idleWarning_ = true;
        emit s_.flagsChanged();
        warningTimer_ = s_.deps_.timers();
        warningTimer_->start(
            std::chrono::seconds(1), [this] { onWarningTick(); }, true);
    } else {
        // A write is under way, so the lock is only noted; checkCredentialExpiry takes it up at
        // the first tick that finds locking allowed.
        idleLockPending_ = true;
        startCredentialScheduler();
    }
}

// The countdown goes from 5 to 0, so the fifth tick signs out. If a write has begun meanwhile, the
// warning ends first, even on that last tick, and a full idle time starts over.
void SessionActivity::onWarningTick() {
    --countdown_;
    idleWarningSeconds_ = countdown_;
    emit s_.flagsChanged();
    if (!s_.deps_.safety->canLock()) {
        dismissWarning();
        return;
    }
    if (countdown_ < 1) {
        if (warningTimer_)
            warningTimer_->stop();
        s_.logout(false);
    }
}

void SessionActivity::cancelWarning() {
    if (warningTimer_)
        warningTimer_->stop();
    const bool changed = idleWarning_ || idleWarningSeconds_ != kWarningSeconds;
    idleWarning_ = false;
    idleWarningSeconds_ = kWarningSeconds;
    if (changed)
        emit s_.flagsChanged();
}

void SessionActivity::dismissWarning() {
    cancelWarning();
    if (s_.session_ && s_.settings_) {
        idleLockPending_ = false;
        ++idleGeneration_;
        armIdleTimer(s_.settings_->idleTimeoutMinutes);
        return;
    }
    startIdleTimer();
}

void SessionActivity::renewOnActivity() {
    if (!s_.session_ || renewalInFlight_ || s_.disposed_)
        return;
    const QDateTime at = s_.now();
    // A token with more than 1800 s left is not renewed; at exactly 1800 s it is due.
    if (s_.session_->actionTokenExpiresAt() > at.addSecs(kRenewalWindow.count()))
        return;
    // Counted from the start of the last attempt, whether it worked or not, so steady touching
    // while renewals fail sends at most one request in 60 s.
    if (lastRenewalAttempt_ && lastRenewalAttempt_->addSecs(kRenewalSpacing.count()) > at)
        return;
    lastRenewalAttempt_ = at;
    renewalInFlight_ = true;
    renew(s_.version_, *s_.session_);
}

QCoro::Task<> SessionActivity::renew(std::uint64_t version, StaffSession session) {
    const std::shared_ptr<bool> alive = s_.alive_;
    try {
        const StaffAuthResult reply = co_await s_.deps_.repository->renewSession(session.actionToken());
        if (!*alive)
            co_return;
        renewalInFlight_ = false;
        if (s_.disposed_)
            co_return;
        // The member may have signed out or changed while the request ran: a reply for another
        // session version or another member is dropped.
        if (version == s_.version_ && s_.session_ && reply.staff.id == session.staff().id) {
            s_.setSession(s_.session_->renewed(reply));
            armCredentialExpiry();
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!*alive)
            co_return;
        renewalInFlight_ = false;
        if (s_.disposed_)
            co_return;
        if (staffSessionErrorStatus(error) == 401 && version == s_.version_)
            markCredentialsExpired();
        s_.reportAuthFailure("staff_session_renewal", "session", error);
    }
}

void SessionActivity::markCredentialsExpired() {
    credentialsExpired_ = true;
    startCredentialScheduler();
}

void SessionActivity::armCredentialExpiry() {
    credentialsExpired_ = false;
    startCredentialScheduler();
}

void SessionActivity::startCredentialScheduler() {
    // A ticker that already runs is kept, and its next tick sees the flags the caller has just
    // set.
    if (minuteTicker_ || s_.disposed_)
        return;
    minuteTicker_ = s_.deps_.timers();
    // The ticker gives one value at once, then one at every minute boundary.
    minuteTicker_->start(std::chrono::milliseconds(0), [this] {
        checkCredentialExpiry();
        scheduleNextMinute();
    });
}

void SessionActivity::scheduleNextMinute() {
    // The check that ran just before can end in a sign-out, which drops the ticker; it must not be
    // started again then.
    if (!minuteTicker_)
        return;
    const qint64 ms = s_.now().toMSecsSinceEpoch();
    // At 125000 ms the clock is 5000 past the minute, so the wait is 55000; exactly on a boundary
    // it is a whole 60000, not 0. Adding 60000 keeps the remainder from going negative for times
    // before 1970.
    const qint64 toBoundary = 60000 - ((ms % 60000) + 60000) % 60000;
    minuteTicker_->start(std::chrono::milliseconds(toBoundary), [this] {
        checkCredentialExpiry();
        scheduleNextMinute();
    });
}

void SessionActivity::checkCredentialExpiry() {
    if (!s_.session_ || s_.disposed_)
        return;
    const QDateTime at = s_.now();
    if (!(at < s_.session_->actionTokenExpiresAt()))
        credentialsExpired_ = true;
    // The expiry is noted above even during a write; only the sign-out and the pending lock wait
    // for a later tick.
    if (!s_.deps_.safety->canLock())
        return;
    // Expiry alone does not sign out: the last touch must also be at least 60 s old, so a member
    // at work is not thrown out.
    if (credentialsExpired_ && lastActivity_.addSecs(kInactivityBeforeExpiredSignOut.count()) <= at) {
        s_.logout(false);
        return;
    }
    if (idleLockPending_) {
        idleLockPending_ = false;
        onIdleTimerFired();
    }
}

} // namespace glimmerpad::staff
