/*
 * Ends a session that another device has taken over. takenOver shows the notice and starts a wait;
 * the timer or acknowledgeTakeover, whichever comes first, marks the shared Pending as completed
 * and calls leave, which gives running writes a limited time and then logs out. The Pending object
 * also identifies the takeover: leave gives up when pending_ no longer points to the one it was
 * started for.
 */
#include "features/staff/data/session_takeover.h"

#include "core/network/client/client_state.h"
#include "features/staff/data/staff_session_service.h"

#include <QCoroFuture>
#include <QPromise>

namespace glimmerpad::staff {

namespace {

// Completes when the task does or the time is up, whichever comes first.
QCoro::Task<> takeoverWaitAtMost(QCoro::Task<> task, std::chrono::milliseconds limit,
                                const utils::TimerFactory& timers) {
    // The promise and the flag are shared because the task can finish after this function has
    // returned; its late call of finish then still finds them, and finishes nothing twice.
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
    // Task and callback are parameters, not captures: parameters live in the coroutine's frame,
    // while the lambda object is gone after this statement. A task that fails counts as done.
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

SessionTakeover::SessionTakeover(StaffSessionService& session) : s_(session) {}

SessionTakeover::~SessionTakeover() = default;

void SessionTakeover::setFlag(bool& field, bool value) {
    if (field == value)
        return;
    field = value;
    emit s_.flagsChanged();
}

void SessionTakeover::clearSessionTakenOver() {
    setFlag(takenOver_, false);
}

void SessionTakeover::reset() {
    pending_.reset();
    timer_.reset();
    notice_ = false;
}

void SessionTakeover::stop() {
    timer_.reset();
    // Marking it completed keeps a later acknowledgement from starting a sign-out.
    if (pending_)
        pending_->completed = true;
}


void SessionTakeover::takenOver() {
    if (!s_.session_ || s_.disposed_)
        return;
    setFlag(takenOver_, true);
    // A repeated report while the notice stands does not restart the wait.
    if (notice_)
        return;
    setFlag(notice_, true);
    auto pending = std::make_shared<Pending>();
    pending_ = pending;
    timer_ = s_.deps_.timers();
    timer_->start(s_.deps_.takeoverWait, [this, pending] {
        if (pending->completed)
            return;
        pending->completed = true;
        leave(pending);
    });
}

QCoro::Task<> SessionTakeover::acknowledgeTakeover() {
    if (!pending_) {
        // A notice without a running wait leads straight to the sign-out.
        if (notice_)
            co_await s_.logout(false);
        co_return;
    }
    const std::shared_ptr<Pending> pending = pending_;
    if (pending->completed)
        co_return;
    pending->completed = true;
    if (timer_)
        timer_->stop();
    co_await leave(pending);
}

QCoro::Task<> SessionTakeover::leave(std::shared_ptr<Pending> pending) {
    const std::shared_ptr<bool> alive = s_.alive_;
    // The wait below can outlast this object, so the code after it uses the local reference, and
    // only once the alive flag has been tested.
    StaffSessionService& session = s_;
    if (session.disposed_ || pending_ != pending)
        co_return;
    co_await takeoverWaitAtMost(session.deps_.safety->writesDone(), session.deps_.writesWait, session.deps_.timers);
    if (!*alive || session.disposed_ || pending_ != pending)
        co_return;
    co_await session.logout(false);
}

} // namespace glimmerpad::staff
