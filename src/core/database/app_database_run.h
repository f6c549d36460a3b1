/*
 * Carries a callable's outcome from the store thread back to a waiting coroutine. A shared
 * QPromise links the two sides: the posted lambda fills it and the coroutine awaits its future.
 */
#pragma once

// AppDatabase::run(): work posted to the store thread from elsewhere, its result awaited.

#include "core/database/app_database.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>

#include <memory>
#include <type_traits>

namespace glimmerpad::db {

template <class F>
auto AppDatabase::run(F fn) -> QCoro::Task<std::invoke_result_t<F&, AppDatabase&>> {
    using R = std::invoke_result_t<F&, AppDatabase&>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    post([this, promise, fn = std::move(fn)]() mutable {
        try {
            if constexpr (std::is_void_v<R>) {
                connection();
                fn(*this);
            } else {
                connection();
                promise->addResult(fn(*this));
            }
        } catch (...) {
            // The exception is handed over instead of escaping on the store thread, and co_await
            // rethrows it on the awaiting side. A failure of connection() takes this path too.
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    if constexpr (std::is_void_v<R>)
        co_await future;
    else
        co_return co_await future;
}

} // namespace glimmerpad::db
