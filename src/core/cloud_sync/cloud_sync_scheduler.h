#pragma once

// The one periodic timer of the primary that drives all cloud work (the cloud tick). The first tick
// comes one interval after start; ticks are not serialised (a long one runs beside the next), each
// worker they drive guards itself. A tick's failure is logged and filed, and the timer goes on.
// UI thread.

#include "core/utils/timer.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::cloudsync {

struct CloudSyncSchedulerInputs {
    std::function<QCoro::Task<>()> tick;
    std::chrono::seconds interval{30};
    // Run by start and by stop (the merchant request and e-gift workers resume and stop with the
    // tick; empty until those exist).
    std::function<void()> onStart;
    std::function<void()> onStop;
    std::shared_ptr<obs::ObsLogger> logger;
    utils::TimerFactory timers;
};

class CloudSyncScheduler : public QObject {
    Q_OBJECT
public:
    explicit CloudSyncScheduler(CloudSyncSchedulerInputs inputs, QObject* parent = nullptr);
    ~CloudSyncScheduler() override;

    // Un-pauses, runs onStart and, unless it runs already, starts the timer.
    void start();
    // Cancels the timer and runs onStop; `paused` stays as it is.
    void stop();
    // stop(), then waits until the ticks under way have ended.
    QCoro::Task<> stopAndWait();

    // While set, every tick does nothing (a sign-in restore, a reset of all data, a demonstration load).
    bool paused() const { return paused_; }
    void setPaused(bool paused) { paused_ = paused; }
    bool running() const { return timer_ && timer_->isActive(); }
    int ticksUnderWay() const { return underWay_; }
    std::chrono::seconds interval() const { return in_.interval; }

signals:
    void idle();

private:
    void onTimer();

    CloudSyncSchedulerInputs in_;
    std::unique_ptr<utils::Timer> timer_;
    bool paused_ = false;
    int underWay_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::cloudsync
