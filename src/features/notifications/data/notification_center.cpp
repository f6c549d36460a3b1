/*
 * Turns repeated reads of the unread list into a published state and a list of new arrivals. Timer
 * ticks, nudges and clearAll lead to refresh, where running_ admits one loop and pending_ asks it
 * for another pass. The mark and clear operations raise generation_ before their request, which
 * makes refresh discard a fetch begun earlier. seen_ and trimmedUpTo_ together decide which
 * notices are new. dispose clears the shared alive flag, which the coroutines test after their
 * requests.
 */
#include "features/notifications/data/notification_center.h"

#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"
#include "core/utils/detach.h"

#include <QDebug>

#include <typeinfo>

namespace glimmerpad::notifications {

namespace {

// Rethrowing is how the dynamic type behind an exception_ptr is reached. The name from typeid is
// implementation-defined, so it may be mangled; an exception not derived from std::exception gives
// "unknown".
std::string failureKind(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return typeid(e).name();
    } catch (...) {
    }
    return "unknown";
}

} // namespace

// The counter is raised before the signal, so a listener that calls value() reads the new number:
// from 3, listeners see 4 and the caller gets 3.
int NotificationRefreshSignal::nudge() {
    const int before = value_++;
    emit changed();
    return before;
}

// For the keys "a", none, "b" the last call returns true, because the missing key left "a" in
// place for the comparison.
bool InboxKeyTracker::changed(const std::optional<QString>& key) {
    if (!key)
        return false;
    const std::optional<QString> before = last_;
    last_ = key;
    return before && *before != *key;
}

NotificationCenter::NotificationCenter(Operations operations, utils::TimerFactory timers, QObject* parent)
    : QObject(parent), ops_(std::move(operations)), timers_(utils::orEventLoopTimers(std::move(timers))) {}

// Suspended coroutines hold their own pointer to the alive flag, so clearing it here stops them
// from using the destroyed object.
NotificationCenter::~NotificationCenter() {
    dispose();
}

// started_ is not reset by dispose, so a disposed centre cannot be started again. Null signals are
// skipped.
void NotificationCenter::start(const std::vector<NotificationRefreshSignal*>& nudges) {
    if (started_ || !*alive_)
        return;
    started_ = true;
    for (NotificationRefreshSignal* signal : nudges)
        if (signal)
            nudges_.push_back(connect(signal, &NotificationRefreshSignal::changed, this,
                                      [this] { utils::detach(refresh(), {}); }));
    utils::detach(refresh(), {});
    timer_ = timers_();
    timer_->start(kPollPeriod, [this] { utils::detach(refresh(), {}); }, true);
}

// The flag doubles as the guard that makes a second call, such as the destructor's, do nothing.
// timer_ is null when start was not called.
void NotificationCenter::dispose() {
    if (!*alive_)
        return;
    *alive_ = false;
    if (timer_)
        timer_->stop();
    for (const auto& c : nudges_)
        disconnect(c);
    nudges_.clear();
}

// The state is replaced before the signal, so a slot that calls state() reads the new one.
void NotificationCenter::publish(NotificationCenterState next) {
    state_ = std::move(next);
    emit stateChanged();
}

// The event's text carries the failure either way; `attach` decides whether the exception itself
// goes along, which markRead declines.
void NotificationCenter::report(const std::string& what, std::exception_ptr error, bool attach) {
    const std::string text = obs::failureText(error);
    if (!ops_.logger)
        return;
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = "NotificationCenterNotifier." + what + " failed: " + text;
    draft.context = {{"kind", failureKind(error)}};
    if (attach)
        draft.error = error;
    ops_.logger->reportError(std::move(draft));
}

bool NotificationCenter::seen(std::int64_t id) const {
    return seen_.count(id) != 0 || (trimmedUpTo_ && id <= *trimmedUpTo_);
}

// The set is ordered, so begin() is the smallest id. With 1 to 500 held and 501 and 502 added, 1
// and 2 are dropped and trimmedUpTo_ becomes 2, which keeps seen() true for both.
void NotificationCenter::remember(const std::vector<NotificationDto>& items) {
    for (const auto& n : items)
        seen_.insert(n.id);
    while (seen_.size() > kSeenLimit) {
        // The mark may only rise: an old id that is fetched again and trimmed again must not pull
        // it down, or ids between would count as new.
        trimmedUpTo_ = trimmedUpTo_ ? std::max(*trimmedUpTo_, *seen_.begin()) : *seen_.begin();
        seen_.erase(seen_.begin());
    }
}

QCoro::Task<> NotificationCenter::refresh() {
    // A flag, not a count: five requests during one fetch cause one more pass.
    if (running_) {
        pending_ = true;
        co_return;
    }
    running_ = true;
    const std::shared_ptr<bool> alive = alive_;
    do {
        // Cleared before the fetch, so a request that arrives while it runs is kept for the loop
        // condition.
        pending_ = false;
        const std::uint64_t generation = generation_;
        std::vector<NotificationDto> fetched;
        std::exception_ptr failure;
        try {
            fetched = co_await ops_.fetch();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!*alive)
            co_return;
        if (failure) {
            qDebug().noquote() << "notification poll failed:" << QString::fromStdString(obs::failureText(failure));
            if (ops_.logger) {
                obs::ObsEventDraft draft;
                draft.type = "error";
                draft.severity = obs::ObsSeverity::warning;
                draft.message = "NotificationCenterNotifier.refresh failed: " + obs::failureText(failure);
                draft.context = {{"kind", failureKind(failure)}};
                draft.error = failure;
                ops_.logger->reportError(std::move(draft));
            }
            // Needed on this path too: with running_ left true, later calls would only set
            // pending_ and no fetch would start.
            running_ = false;
            co_return;
        }
        // `continue` jumps to the loop condition, so a dropped result is followed by another fetch
        // only if one was requested meanwhile. primed_ and the seen ids stay untouched.
        if (generation != generation_)
            continue;
        std::vector<NotificationDto> fresh;
        // Must come before remember(), which would make every fetched notice count as seen.
        if (primed_)
            for (const auto& n : fetched)
                if (!seen(n.id))
                    fresh.push_back(n);
        primed_ = true;
        remember(fetched);
        NotificationCenterState next;
        next.unreadCount = static_cast<int>(fetched.size());
        next.items = std::move(fetched);
        // Copied, not moved, because the announcements below still use the list.
        next.fresh = fresh;
        publish(std::move(next));
        if (!fresh.empty()) {
            if (ops_.onFresh)
                ops_.onFresh(fresh);
            if (ops_.ding)
                utils::detach(ops_.ding(), {});
        }
        if (!*alive)
            co_return;
    } while (pending_);
    running_ = false;
}

QCoro::Task<> NotificationCenter::markRead(std::int64_t id) {
    // A fetch already under way may still list this notice as unread; raising the generation keeps
    // it from bringing the notice back.
    ++generation_;
    const std::shared_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    try {
        co_await ops_.markRead(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        qDebug().noquote() << "markRead remote ack failed:" << QString::fromStdString(obs::failureText(failure));
        report("markRead", failure, false);
        co_return;
    }
    // Built from the state as it is after the wait, so a read published meanwhile is kept. `fresh`
    // stays empty, since nothing arrived.
    NotificationCenterState next;
    for (const auto& n : state_.items)
        if (n.id != id)
            next.items.push_back(n);
    next.unreadCount = static_cast<int>(next.items.size());
    publish(std::move(next));
}

QCoro::Task<> NotificationCenter::markAllRead() {
    ++generation_;
    const std::shared_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    try {
        co_await ops_.markAllRead();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        qDebug().noquote() << "markAllRead remote ack failed:" << QString::fromStdString(obs::failureText(failure));
        report("markAllRead", failure, true);
        co_return;
    }
    // An acknowledged mark leaves nothing unread, so the default state is right without another
    // read. The seen ids are kept.
    publish(NotificationCenterState());
}

QCoro::Task<> NotificationCenter::clearAll() {
    ++generation_;
    const std::shared_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    try {
        co_await ops_.clearAll();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        qDebug().noquote() << "clearAll remote failed:" << QString::fromStdString(obs::failureText(failure));
        report("clearAll", failure, true);
        co_return;
    }
    // The primary may keep some notices, so the remaining list is read instead of assumed empty.
    // If a fetch is running, this only requests another pass and returns before it is done.
    co_await refresh();
}

} // namespace glimmerpad::notifications
