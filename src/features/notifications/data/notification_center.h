#pragma once

// The bell notices of this device: the unread notices of the primary, read every 20 s and at once
// when told that they changed, with those that arrived since the last read announced (the screens
// re-read what they concern, one sound, the toasts), and the read and clear operations forwarded to
// the primary. The first read after the centre is built only learns what is there: it announces
// nothing. At most one read is in flight; requests meanwhile become one more read. A read that
// overlaps a read or clear operation drops its result. No operation fails towards its caller: a
// failure leaves the state as it was and is filed as a warning event.

#include "core/utils/timer.h"
#include "features/notifications/data/notification_repository.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::notifications {

struct NotificationCenterState {
    int unreadCount = 0;
    std::vector<NotificationDto> items;  // the unread notices of the last read, newest first
    std::vector<NotificationDto> fresh;  // those of the last read seen for the first time
};

// A counter that tells its listeners when it is raised: the bell table changed on this primary, or
// an online deposit's status did. Process-local: secondaries learn of new notices by the poll alone.
class NotificationRefreshSignal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Raises the counter and tells the listeners; the value before the raise.
    int nudge();
    int value() const { return value_; }

signals:
    void changed();

private:
    int value_ = 0;
};

// Whether the primary's fingerprint of something changed since the last reply: the first key seen
// and an absent key never count as a change (an absent key is not remembered).
class InboxKeyTracker {
public:
    bool changed(const std::optional<QString>& key);

private:
    std::optional<QString> last_;
};

class NotificationCenter : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kPollPeriod{20};
    // The seen ids kept: the largest ones.
    static constexpr std::size_t kSeenLimit = 500;

    struct Operations {
        std::function<QCoro::Task<std::vector<NotificationDto>>()> fetch;
        std::function<QCoro::Task<>(std::int64_t id)> markRead;
        std::function<QCoro::Task<>()> markAllRead;
        std::function<QCoro::Task<>()> clearAll;
        std::function<void(const std::vector<NotificationDto>& fresh)> onFresh;
        std::function<QCoro::Task<>()> ding;             // started, not awaited; once per read with news
        std::shared_ptr<obs::ObsLogger> logger;          // none: failures are only logged
    };

    NotificationCenter(Operations operations, utils::TimerFactory timers, QObject* parent = nullptr);
    ~NotificationCenter() override;

    // Starts reading: once now, then every kPollPeriod and on every change of the given signals.
    // Only the first call does anything.
    void start(const std::vector<NotificationRefreshSignal*>& nudges);
    // Stops the timer and the signals; a request that completes afterwards changes nothing.
    void dispose();

    const NotificationCenterState& state() const { return state_; }

    QCoro::Task<> refresh();
    QCoro::Task<> markRead(std::int64_t id);
    QCoro::Task<> markAllRead();
    QCoro::Task<> clearAll();

signals:
    void stateChanged();

private:
    void publish(NotificationCenterState next);
    void report(const std::string& what, std::exception_ptr error, bool attach);
    void remember(const std::vector<NotificationDto>& items);
    bool seen(std::int64_t id) const;

    Operations ops_;
    utils::TimerFactory timers_;
    std::unique_ptr<utils::Timer> timer_;
    std::vector<QMetaObject::Connection> nudges_;
    NotificationCenterState state_;
    std::set<std::int64_t> seen_;
    // Ids at or below this one were trimmed out of the seen ids: they were seen too.
    std::optional<std::int64_t> trimmedUpTo_;
    bool started_ = false;
    bool primed_ = false;
    bool running_ = false;
    bool pending_ = false;
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::notifications
