#pragma once

// The cloud tick: one run of all the primary's cloud work, in this order. Each step is a slot that
// the work it names fills once that work exists; an empty slot is skipped. "Awaited" steps finish
// before the next one starts; the others are started and left to run beside the rest. A step that
// throws ends the tick (the scheduler logs and files it; the next tick runs as usual).

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace glimmerpad::cloudsync {

struct CloudTickSteps {
    // 1. Online booking intake: pull and apply the booking intents (BookingOutboxWorker.runOnce). Awaited.
    std::function<QCoro::Task<>()> bookingOutboxPull;
    // 2. Merchant requests: one pass of the merchant request worker. Not awaited.
    std::function<void()> merchantRequestPass;
    // 3. and 5. Booking requests and changes: a pass of the pending booking rejects. Not awaited.
    std::function<void()> bookingRejectDrain;
    // 4. Cloud sync: the unforced push of the outbox. Awaited.
    std::function<QCoro::Task<>()> syncPass;
    // 6. Cloud accounts and roster: the booking link refresh when its 900 s are up. Awaited.
    std::function<QCoro::Task<>()> configRefresh;
    // 7. Cloud sync: the idempotency-key pruner, at most once an hour. Awaited.
    std::function<QCoro::Task<>()> idempotencyPrune;
    // 8. Merchant requests: the merchant request log pruner, at most once an hour. Awaited.
    std::function<QCoro::Task<>()> merchantLogPrune;
    // 9. Online deposits and push: the push controller's due registration retry. Awaited.
    std::function<QCoro::Task<>()> pushPeriodic;
    // 10. Remote diagnostics: the command poll. Not awaited.
    std::function<void()> commandPoll;
};

// The steps in order. The slots are read as each step comes, so a slot filled during a tick counts
// from its next step on.
inline QCoro::Task<> runCloudTick(std::shared_ptr<const CloudTickSteps> shared) {
    const CloudTickSteps& steps = *shared;
    if (steps.bookingOutboxPull)
        co_await steps.bookingOutboxPull();
    if (steps.merchantRequestPass)
        steps.merchantRequestPass();
    if (steps.bookingRejectDrain)
        steps.bookingRejectDrain();
    if (steps.syncPass)
        co_await steps.syncPass();
    if (steps.bookingRejectDrain)
        steps.bookingRejectDrain();
    if (steps.configRefresh)
        co_await steps.configRefresh();
    if (steps.idempotencyPrune)
        co_await steps.idempotencyPrune();
    if (steps.merchantLogPrune)
        co_await steps.merchantLogPrune();
    if (steps.pushPeriodic)
        co_await steps.pushPeriodic();
    if (steps.commandPoll)
        steps.commandPoll();
}

} // namespace glimmerpad::cloudsync
