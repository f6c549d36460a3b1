#include "app/platform/exit_program_service.h"

#include "app/host_bridge.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QLoggingCategory>
#include <QPromise>

Q_LOGGING_CATEGORY(lcExit, "glimmerpad.exit")

namespace glimmerpad::platform {

namespace {

// The exit's last wait, held by the application: it goes with it when the host's close ends the
// event loop first, and with itself once it fired.
struct FallbackTimer : QObject {
    using QObject::QObject;
    std::unique_ptr<utils::Timer> timer;
};

// One step's race against its limit; settles once, whichever comes first.
struct StepRace {
    std::string name;
    bool settled = false;
    std::unique_ptr<utils::Timer> limit;
};

} // namespace

ExitProgramService::ExitProgramService(std::vector<Step> steps, StepFailure onStepFailure, ExitOperation exitOperation,
                                       utils::TimerFactory timers, std::chrono::milliseconds stepLimit)
    : steps_(std::move(steps)), onStepFailure_(std::move(onStepFailure)), exitOperation_(std::move(exitOperation)),
      timers_(utils::orEventLoopTimers(std::move(timers))), stepLimit_(stepLimit) {}

ExitProgramService::~ExitProgramService() = default;

QCoro::Task<> ExitProgramService::exit() {
    if (*exiting_)
        co_return;
    *exiting_ = true;

    // Every step starts at once; the exit waits until each has finished, failed or run over.
    auto allSettled = std::make_shared<QPromise<void>>();
    allSettled->start();
    QFuture<void> settled = allSettled->future();
    auto remaining = std::make_shared<int>(static_cast<int>(steps_.size()));
    const StepFailure report = onStepFailure_;
    const auto settle = [allSettled, remaining, report](const std::shared_ptr<StepRace>& race, std::exception_ptr error) {
        if (race->settled)
            return;
        race->settled = true;
        race->limit.reset();
        if (error && report) {
            try {
                report(race->name, error);
            } catch (...) {
                // A failing report must not hold up the exit.
            }
        }
        if (--*remaining == 0)
            allSettled->finish();
    };
    if (steps_.empty())
        allSettled->finish();
    for (const Step& step : steps_) {
        auto race = std::make_shared<StepRace>();
        race->name = step.name;
        race->limit = timers_();
        race->limit->start(stepLimit_, [race, settle] { settle(race, std::make_exception_ptr(StepTimedOut())); });
        // A step over its limit is not cancelled: it goes on until the process ends.
        [](std::function<QCoro::Task<>()> run, std::shared_ptr<StepRace> race, auto settle) -> QCoro::Task<> {
            std::exception_ptr failure;
            try {
                co_await run();
            } catch (...) {
                failure = std::current_exception();
            }
            settle(race, failure);
        }(step.run, race, settle);
    }
    co_await settled;

    try {
        co_await exitOperation_();
    } catch (...) {
        *exiting_ = false;
        throw;
    }
}

void requestProgramExit(HostBridge& bridge) {
    switch (bridge.closeWindow()) {
    case HostBridge::Reply::Success:
        return;
    case HostBridge::Reply::NotImplemented:
        throw std::runtime_error("MissingPluginException: no handler for glimmerpad/window close");
    case HostBridge::Reply::Failed:
        break;
    }
    throw std::runtime_error("PlatformException: the host refused glimmerpad/window close");
}

QCoro::Task<> exitProgramWithFallback(HostBridge& bridge, utils::TimerFactory timers, std::function<void(int)> endProcess,
                                      QObject* owner) {
    timers = utils::orEventLoopTimers(std::move(timers));
    if (!endProcess)
        endProcess = [](int code) { QCoreApplication::exit(code); };
    if (!owner)
        owner = QCoreApplication::instance();
    bool answered = false;
    try {
        // The host answers at once or not at all: its reply is synchronous.
        requestProgramExit(bridge);
        answered = true;
    } catch (const std::exception& e) {
        qCWarning(lcExit).noquote() << "[exitProgramWithFallback] the host did not close the window:" << e.what();
    }
    if (!answered || !owner) {
        endProcess(0);
        co_return;
    }
    auto* fallback = new FallbackTimer(owner);
    fallback->timer = timers();
    fallback->timer->start(std::chrono::milliseconds(2000), [fallback, endProcess] {
        fallback->deleteLater();
        endProcess(0);
    });
}

} // namespace glimmerpad::platform
