#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace glimmerpad::obs {

// Runs jobs one after another on a thread of its own. A job's failure reaches only its own future
// and never stops the ones queued after it. The futures can be awaited from a Qt thread or waited
// on from any thread. The destructor finishes the queued jobs first.
class SerialExecutor {
public:
    SerialExecutor();
    ~SerialExecutor();
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    template <class F>
    auto run(F job) -> QFuture<std::invoke_result_t<F&>> {
        using R = std::invoke_result_t<F&>;
        // A wait on a future first offers its job to the future's thread pool; a future without
        // one offers it to the application's, which is gone with the application object, so a
        // wait then (a log write settling as the program ends) would crash. These futures name
        // a pool of their own that lasts as long as the process.
        QFutureInterface<R> state;
        state.setThreadPool(waitPool());
        auto promise = std::make_shared<QPromise<R>>(std::move(state));
        auto future = promise->future();
        promise->start();
        auto shared = std::make_shared<F>(std::move(job));
        enqueue([promise, shared] {
            try {
                if constexpr (std::is_void_v<R>)
                    (*shared)();
                else
                    promise->addResult((*shared)());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    // Blocks until every job queued before the call has finished.
    void drain();

private:
    static QThreadPool* waitPool();
    void enqueue(std::function<void()> job);
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace glimmerpad::obs
