#pragma once

#include <QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QTimer>

#include <chrono>
#include <memory>

namespace glimmerpad::printing {

// Waits until the object emits the signal or the time is up; true when it was emitted. Unlike
// QCoro's signal wait, a signal emitted several times before the waiter resumes is safe: only the
// first emission counts and nothing is left pointing at the finished wait.
template <class T, class Signal>
QCoro::Task<bool> signalWithin(T* object, Signal signal, std::chrono::milliseconds timeout) {
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    const auto settle = [promise](bool emitted) {
        if (!promise->future().isFinished()) {
            promise->addResult(emitted);
            promise->finish();
        }
    };
    QObject guard;   // ends both connections when the wait ends
    QObject::connect(object, signal, &guard, [settle](auto&&...) { settle(true); });
    QTimer::singleShot(timeout, &guard, [settle] { settle(false); });
    co_return co_await future;
}

} // namespace glimmerpad::printing
