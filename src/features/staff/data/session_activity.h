#pragma once

#include "core/utils/timer.h"
#include "features/staff/data/staff_auth_repository.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace glimmerpad::staff {

class StaffSessionService;

// A signed-in session kept alive, and locked when nobody uses the device: the idle timer of the
// store's idle time with its five-second warning, the renewal of the action token on activity, and
// the sign-out once the token has expired and nobody touched the device for a minute. A lock never
// falls in the middle of a write (the session's write tracker says when it may).
class SessionActivity {
public:
    static constexpr std::chrono::seconds kRenewalWindow{1800};
    static constexpr std::chrono::seconds kRenewalSpacing{60};
    static constexpr std::chrono::seconds kInactivityBeforeExpiredSignOut{60};
    static constexpr int kWarningSeconds = 5;

    explicit SessionActivity(StaffSessionService& session);
    ~SessionActivity();

    bool idleWarning() const { return idleWarning_; }
    int idleWarningSeconds() const { return idleWarningSeconds_; }
    bool credentialsExpired() const { return credentialsExpired_; }
    bool idleLockPending() const { return idleLockPending_; }

    // Every touch and key press: no I/O except a renewal that is due.
    void resetIdleTimer();
    void dismissWarning();
    void renewOnActivity();
    void markCredentialsExpired();

private:
    friend class StaffSessionService;

    // A new sign-in: the idle timer of the store's idle time, the expiry watch of the token.
    QCoro::Task<> startIdleTimer();
    void armCredentialExpiry();
    // A sign-out: the warning ends and every timer stops.
    void reset();
    // Disposal: the timers stop, nothing is told.
    void stop();

    void armIdleTimer(int minutes);
    void onIdleTimerFired();
    void onWarningTick();
    void cancelWarning();
    void startCredentialScheduler();
    void scheduleNextMinute();
    void checkCredentialExpiry();
    QCoro::Task<> renew(std::uint64_t version, StaffSession session);

    StaffSessionService& s_;
    bool idleWarning_ = false;
    int idleWarningSeconds_ = kWarningSeconds;
    std::unique_ptr<utils::Timer> idleTimer_;
    std::unique_ptr<utils::Timer> warningTimer_;
    int countdown_ = 0;
    QDateTime lastActivity_;
    bool credentialsExpired_ = false;
    bool idleLockPending_ = false;
    std::unique_ptr<utils::Timer> minuteTicker_;
    bool renewalInFlight_ = false;
    std::optional<QDateTime> lastRenewalAttempt_;
    std::uint64_t idleGeneration_ = 0;
};

} // namespace glimmerpad::staff
