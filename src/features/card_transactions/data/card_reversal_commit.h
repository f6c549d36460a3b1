#pragma once

// The record of a card refund that the terminal already paid out: repeated while the primary cannot
// answer, given up on a refusal that repeating cannot change.

#include "core/utils/timer.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace glimmerpad::card_transactions {

// The clock of the saved-at stamps of the pending card refund records.
using CardReversalClock = std::function<QDateTime()>;
// The local time now.
CardReversalClock systemCardReversalClock();

// The waits between the attempts of such a record: 1 s, then 2 s.
std::vector<std::chrono::milliseconds> cardReversalCommitRetryDelays();

// A failure worth repeating: the client's error with an answer of 500 or more, or with no answer at
// all, save a cancelled request. A 4xx answer and any other failure are not.
bool isTransientFailure(const std::exception_ptr& failure);

// A refusal of the record that no repeat can change, so the device's pending record of the refund
// can only be resolved by hand; `forPackage` adds the package refunds' own two.
bool isPermanentCardReversalRefusal(const std::optional<std::string>& code, bool forPackage = false);

// Completes after the delay on a timer of the factory (the event loop's when empty).
QCoro::Task<> waitOn(utils::TimerFactory timers, std::chrono::milliseconds delay);

// Runs the operation; after a transient failure waits the next delay and runs it again, as long as
// delays remain. Any other failure, and the last one, is rethrown as it was.
template <class T>
QCoro::Task<T> retryTransient(std::function<QCoro::Task<T>()> operation, std::vector<std::chrono::milliseconds> delays,
                              utils::TimerFactory timers = {}) {
    for (std::size_t attempt = 0;; ++attempt) {
        std::exception_ptr failure;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await operation();
                co_return;
            } else {
                co_return co_await operation();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (attempt >= delays.size() || !isTransientFailure(failure))
            std::rethrow_exception(failure);
        co_await waitOn(timers, delays[attempt]);
    }
}

} // namespace glimmerpad::card_transactions
