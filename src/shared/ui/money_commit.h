#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

namespace glimmerpad {

// The end of a money write whose outcome stays unknown: the primary may or may not have recorded
// it. Callers report it as possibly recorded and have staff check the record; it is never a refusal.
class UnconfirmedCommit : public std::runtime_error {
public:
    UnconfirmedCommit(std::exception_ptr failure, bool afterRetry);

    std::exception_ptr failure; // the failure of the last try
    bool afterRetry = false;    // a retry was sent and its answer still leaves the outcome unknown
    // The retry's answer says the primary already applied the write under this key (unconfirmed
    // only in that its reply is lost).
    bool alreadyApplied = false;
};

// A retry answered 401, 403, or 409 with one of the codes that do not say whether an earlier
// try was recorded.
bool retryLeavesItUnknown(const std::exception_ptr& failure);
// A try that ended without any reply because of a time-out or an unreachable primary.
bool failureAsksRetryRecording(const std::exception_ptr& failure);

// What staff read about an unconfirmed money write: the result is being checked.
QString unconfirmedCommitMessage(const UnconfirmedCommit& unconfirmed);

template <class T> struct MoneyCommitSteps {
    std::function<std::string()> makeKey;                             // called exactly once
    std::function<QCoro::Task<T>(std::string key)> commit;            // sends the write under the key
    std::function<QCoro::Task<bool>(std::exception_ptr failure)> ask; // true: staff chose to retry
    std::function<bool()> mayContinue;                                // the screen is still there
};

// Runs a money write under one idempotency key for all of its tries: a try that ends without a
// reply asks staff whether to retry, and the retry goes out with the same key, so the primary
// records it at most once and answers a repeat with its stored reply.
template <class T> QCoro::Task<T> commitUnderOneKey(MoneyCommitSteps<T> steps) {
    const std::string key = steps.makeKey();
    bool retried = false;
    for (;;) {
        std::exception_ptr failure;
        try {
            co_return co_await steps.commit(key);
        } catch (...) {
            failure = std::current_exception();
        }
        if (retried && retryLeavesItUnknown(failure))
            throw UnconfirmedCommit(failure, true);
        if (!failureAsksRetryRecording(failure))
            std::rethrow_exception(failure);
        const bool again = co_await steps.ask(failure);
        if (!again)
            throw UnconfirmedCommit(failure, false);
        retried = true;
        if (!steps.mayContinue())
            throw UnconfirmedCommit(failure, false);
    }
}

// Texts of the retry question and the clear-hold dialog.
class MoneyCommitTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // The default message of the retry question after a time-out: the outcome is being checked.
    Q_INVOKABLE static QString mayBeRecorded();
    Q_INVOKABLE static QString exchangeMayBeRecorded();
    // The warning of the clear-hold dialog, naming the sale.
    Q_INVOKABLE static QString clearHoldWarning(const QString& saleReference);
    // The merchant order number of the reversed sale, or "#" and the ticket id without one.
    Q_INVOKABLE static QString holdSaleReference(const QString& origMerchantOrderNo, qint64 ticketId);
};

} // namespace glimmerpad
