/*
 * Holds the current cash session and decides which read may change it. Notices from the bus go
 * through onNotice() and readForNotice() to reload(), while the timer calls check(), which fetches
 * by itself; good answers end in adopt(). generation_ lets a read that was overtaken see that its
 * answer is out of date, and alive_ lets a coroutine resume after the store is destroyed without
 * touching it.
 */
#include "features/session/data/current_session_store.h"

#include "features/session/data/session_rules.h"

#include <QDebug>

#include <algorithm>

namespace glimmerpad::session {

namespace {

// Other fields, such as the sales figures, aren't compared: a change in them alone is stored by
// adopt() but emits no changed().
bool sameSessionShown(const std::optional<SessionDto>& a, const std::optional<SessionDto>& b) {
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    return a->id == b->id && a->status == b->status && a->startingFloat == b->startingFloat &&
           a->businessDate == b->businessDate && a->openedAt == b->openedAt;
}

QString keyOf(const std::optional<SessionDto>& s) {
    return s ? sessionKey(s->id, s->status) : sessionKey(std::nullopt, QString());
}

} // namespace

CurrentSessionStore::CurrentSessionStore(Fetch fetch, data::DomainBus* bus, utils::TimerFactory timers,
                                         std::function<QDateTime()> clock, QObject* parent)
    : QObject(parent), fetch_(std::move(fetch)), timers_(utils::orEventLoopTimers(std::move(timers))),
      clock_(std::move(clock)) {
    if (bus)
        bus->subscribe(QStringLiteral("currentSession"), {models::DataDomain::sessions}, this, [this] { onNotice(); });
}

void CurrentSessionStore::onNotice() {
    if (!known_ && !failed_)
        return; // nobody has read it yet
    if (noticeReading_ || (backOff_ && backOff_->isActive())) {
        noticeWaiting_ = true;
        return;
    }
    readForNotice();
}

QCoro::Task<> CurrentSessionStore::readForNotice() {
    const std::shared_ptr<bool> alive = alive_;
    noticeReading_ = true;
    // Cleared before the read starts, so a notice that arrives during it sets the flag again and
    // leads to one more read.
    noticeWaiting_ = false;
    bool ok = true;
    try {
        co_await reload();
    } catch (const std::exception& e) {
        ok = false;
        if (*alive)
            qDebug().noquote() << "[CurrentSessionStore] re-read failed:" << e.what();
    } catch (...) {
        ok = false;
    }
    if (!*alive)
        co_return;
    noticeReading_ = false;
    if (ok) {
        backOffDelay_ = std::chrono::milliseconds(0);
        if (noticeWaiting_)
            readForNotice();
        co_return;
    }
    // Repeated failures wait 1000, 2000, 4000, 8000 and 16000 ms, then 30000, where doubling would
    // give 32000.
    backOffDelay_ = backOffDelay_.count() == 0 ? kFirstBackOff : std::min(backOffDelay_ * 2, kLongestBackOff);
    if (!backOff_)
        backOff_ = timers_();
    backOff_->start(backOffDelay_, [this] {
        // A failure alone causes no retry here; there must be a notice from the failed read or
        // from the wait.
        if (noticeWaiting_)
            readForNotice();
    });
}

CurrentSessionStore::~CurrentSessionStore() {
    *alive_ = false;
}

std::optional<std::int64_t> CurrentSessionStore::openSessionId() const {
    if (session_ && session_->isOpen())
        return session_->id;
    return std::nullopt;
}

void CurrentSessionStore::adopt(std::optional<SessionDto> fresh) {
    // The first answer and a recovery after a failure emit changed() even when the session is the
    // same.
    const bool same = known_ && !failed_ && sameSessionShown(session_, fresh);
    session_ = std::move(fresh);
    known_ = true;
    failed_ = false;
    if (!same)
        emit changed();
}

// Keeps session_ and known_, so the last good answer stays readable, and emits once for a run of
// failures.
void CurrentSessionStore::fail() {
    const bool was = failed_;
    failed_ = true;
    if (!was)
        emit changed();
}

QCoro::Task<std::optional<SessionDto>> CurrentSessionStore::reload() {
    const std::shared_ptr<bool> alive = alive_;
    // If read 1 answers after read 2 has started, 1 no longer equals generation_ and the store
    // ignores it, though its caller still gets the value.
    const quint64 generation = ++generation_;
    // The copy keeps the callable alive in this frame if the store is destroyed during the await.
    const Fetch fetch = fetch_;
    std::optional<SessionDto> fresh;
    try {
        fresh = co_await fetch();
    } catch (...) {
        if (*alive && generation == generation_)
            fail();
        throw;
    }
    if (*alive && generation == generation_)
        adopt(fresh);
    co_return fresh;
}

QCoro::Task<> CurrentSessionStore::check() {
    const std::shared_ptr<bool> alive = alive_;
    const QDate today = (clock_ ? clock_() : QDateTime::currentDateTime()).date();
    if (lastDay_ && *lastDay_ != today) {
        // Recorded before the read, so if that read fails the next check is an ordinary one. The
        // very first check merely notes the day.
        lastDay_ = today;
        try {
            co_await reload();
        } catch (const std::exception& e) {
            qDebug().noquote() << "[CurrentSessionStore] day change re-read failed:" << e.what();
        }
        co_return;
    }
    lastDay_ = today;
    // Keeps a slow check from overlapping with the next one. The day change above is handled even
    // while a check is running.
    if (checkRunning_)
        co_return;
    checkRunning_ = true;
    // Noted but not raised, so a check that fails or finds nothing new doesn't invalidate a
    // reload() under way.
    const quint64 generation = generation_;
    const Fetch fetch = fetch_;
    std::optional<SessionDto> fresh;
    bool ok = true;
    try {
        fresh = co_await fetch();
    } catch (const std::exception& e) {
        ok = false;
        qDebug().noquote() << "[CurrentSessionStore] check failed:" << e.what();
    }
    if (!*alive)
        co_return;
    // A failed check leaves failed_ as it was; reporting a failure is left to reload().
    checkRunning_ = false;
    // A read started meanwhile (a write's announcement) answers for itself.
    if (!ok || generation != generation_)
        co_return;
    if (known_ && !failed_ && keyOf(session_) == keyOf(fresh))
        co_return;
    // The answer in hand is the fresh read: no second request.
    ++generation_;
    // The raised generation also makes a reload() that began before this check ignore its own
    // answer.
    adopt(std::move(fresh));
}

void CurrentSessionStore::startChecks() {
    if (!timer_)
        timer_ = timers_();
    if (timer_->isActive())
        return;
    timer_->start(
        kCheckEvery, [this] { check(); }, true);
}

void CurrentSessionStore::stopChecks() {
    if (timer_)
        timer_->stop();
}

} // namespace glimmerpad::session
