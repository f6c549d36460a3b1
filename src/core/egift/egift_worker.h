#pragma once

// The e-gift ledger's background pass on the primary: every 60 s one sweep, then one drain with
// back-off, never two passes at once. Started and stopped with the cloud sync scheduler.

#include "core/utils/timer.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace glimmerpad::obs {
class ObsLogger;
}
namespace glimmerpad::cloudsync {
class RestoreInProgress;
}

namespace glimmerpad::egift {

class EgiftService;

class EgiftWorker {
public:
    static constexpr std::chrono::seconds kPeriod{60};

    EgiftWorker(EgiftService& service, std::function<bool()> isPrimary, std::shared_ptr<obs::ObsLogger> logger,
                const cloudsync::RestoreInProgress* restore = nullptr, utils::TimerFactory timers = {},
                std::chrono::milliseconds period = kPeriod);
    ~EgiftWorker();

    // Starts the periodic timer and one pass at once; nothing when it already runs.
    void start();
    // Cancels the timer; a pass in flight runs to its end.
    void stop();
    bool running() const;
    // One pass, or the one in flight; completes when it has ended (its failures are reported).
    QCoro::Task<void> runOnce();

private:
    QCoro::Task<void> pass();
    bool mayWork() const;

    EgiftService& service_;
    std::function<bool()> isPrimary_;
    std::shared_ptr<obs::ObsLogger> logger_;
    const cloudsync::RestoreInProgress* restore_;
    utils::TimerFactory timers_;
    std::chrono::milliseconds period_;
    std::unique_ptr<utils::Timer> timer_;
    struct Flight;
    std::shared_ptr<Flight> flight_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

} // namespace glimmerpad::egift
