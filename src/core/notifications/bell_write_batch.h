#pragma once

// Groups many bell writes into one change event: while any batch is open, the change streams of
// the bell table hold their events back; when the outermost batch ends they give one event, and
// only when the table changed meanwhile. The state is one per process and may be touched from any
// thread.

#include <QCoro/QCoroTask>

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace glimmerpad::notifications {

class BellWriteBatch {
public:
    // Runs an operation that answers a task; its result or failure is passed on. The batch ends
    // whether the operation succeeded or failed.
    template <class F>
    requires std::invocable<F&>
    static auto run(F op) -> std::invoke_result_t<F&> {
        Scope scope;
        co_return co_await op();
    }

    // The same for an operation that runs at once.
    template <class F>
    requires std::invocable<F&>
    static auto runNow(F op) -> std::invoke_result_t<F&> {
        Scope scope;
        return op();
    }

    // True while a batch is open; otherwise false. A stream that saw a change while a batch was
    // open marks it pending with `holdBack`.
    static bool holdBack();

    using EndedListener = std::function<void()>;
    // Told once when the outermost batch ends after a held-back change. Kept while the handle lives.
    [[nodiscard]] static std::shared_ptr<EndedListener> listenToEnds(EndedListener listener);

    // The open-batch depth (tests).
    static int depth();

private:
    struct Scope {
        Scope() { enter(); }
        ~Scope() { leave(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
    static void enter();
    static void leave();
};

} // namespace glimmerpad::notifications
