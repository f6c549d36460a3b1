#pragma once

// The recording step the refund and the void share: one idempotency key for every try, the retry
// question after a lost answer, and a retry only while the same staff member is signed in and, until
// card money has moved, while the panel still shows the ticket.

#include "shared/ui/money_commit.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace glimmerpad::ticket {

struct ReversalCommitGuard {
    std::function<bool()> showing;
    std::function<std::optional<std::int64_t>()> signedIn;   // none: nobody is checked
    std::optional<std::int64_t> actor;                       // who started the commit
    bool cardMoved = false;                                  // the terminal already moved money
    std::function<QCoro::Task<bool>(QString)> askRetry;      // none: never retried
    QString question;
    bool askOnlyWhileShowing = false;
};

template <class T>
QCoro::Task<T> commitReversalUnderOneKey(ReversalCommitGuard guard, std::function<std::string()> makeKey,
                                         std::function<QCoro::Task<T>(std::string key)> commit) {
    MoneyCommitSteps<T> steps;
    steps.makeKey = std::move(makeKey);
    steps.commit = std::move(commit);
    steps.ask = [guard](std::exception_ptr) {
        return [](std::decay_t<decltype(guard)> guard) -> QCoro::Task<bool> {
            if (!guard.askRetry || (guard.askOnlyWhileShowing && !guard.showing()))
                co_return false;
            co_return co_await guard.askRetry(guard.question);
        }(guard);
    };
    steps.mayContinue = [guard] {
        const bool sameStaff = !guard.signedIn || guard.signedIn() == guard.actor;
        return sameStaff && (guard.cardMoved || guard.showing());
    };
    co_return co_await commitUnderOneKey(std::move(steps));
}

} // namespace glimmerpad::ticket
