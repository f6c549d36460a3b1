#pragma once

#include "core/utils/timer.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmerpad {
class HostBridge;
}

namespace glimmerpad::platform {

// A shutdown step that ran over its limit.
struct StepTimedOut : std::runtime_error {
    StepTimedOut() : std::runtime_error("TimeoutException: the step ran over its limit") {}
};

// The one orderly way out of the program: the named shutdown steps run side by side, each for at
// most the step limit, then the exit operation ends the program. A failed or late step never stops
// the exit; it is only reported.
class ExitProgramService {
public:
    struct Step {
        std::string name;
        std::function<QCoro::Task<>()> run;
    };
    using StepFailure = std::function<void(const std::string& step, std::exception_ptr error)>;
    using ExitOperation = std::function<QCoro::Task<>()>;
    static constexpr std::chrono::milliseconds kStepLimit{2000};

    ExitProgramService(std::vector<Step> steps, StepFailure onStepFailure, ExitOperation exitOperation,
                       utils::TimerFactory timers = {}, std::chrono::milliseconds stepLimit = kStepLimit);
    ~ExitProgramService();

    // Runs the steps, then the exit operation. A call while an exit runs returns at once. Should the
    // exit operation fail, the service is idle again and the error reaches the caller.
    QCoro::Task<> exit();
    bool exiting() const { return *exiting_; }
    const std::vector<Step>& steps() const { return steps_; }

private:
    std::vector<Step> steps_;
    StepFailure onStepFailure_;
    ExitOperation exitOperation_;
    utils::TimerFactory timers_;
    std::chrono::milliseconds stepLimit_;
    std::shared_ptr<bool> exiting_ = std::make_shared<bool>(false);
};

// Asks the host to close its window over "glimmerpad/window"; throws when the host has no handler
// for the channel or answers with an error.
void requestProgramExit(HostBridge& bridge);

// Asks the host to close (at most 2 s), then ends the process with exit code 0: at once when the
// host did not answer, otherwise 2 s later while the host closes its window. `endProcess` ends it;
// the event loop's exit when empty. The task ends once the host was asked: the 2 s wait is a timer
// that `owner` (the application when none is given) holds, so nothing of it outlives the owner when
// the host's close ends the event loop first.
QCoro::Task<> exitProgramWithFallback(HostBridge& bridge, utils::TimerFactory timers = {},
                                      std::function<void(int code)> endProcess = {}, QObject* owner = nullptr);

} // namespace glimmerpad::platform
