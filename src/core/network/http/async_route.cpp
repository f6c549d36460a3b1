/*
 * Wraps a coroutine handler so that syncNow runs after an answer below 400, and not after a throw.
 */
#include "core/network/http/async_route.h"

namespace glimmerpad::network {

AsyncHandler synced(AsyncHandler handler, std::function<void()> syncNow) {
    if (!syncNow)
        return handler;
    return [handler = std::move(handler), syncNow = std::move(syncNow)](HttpRequest& req) {
        // Both callables go in as parameters, which are copied into the coroutine frame; captures
        // would die with the lambda if it were destroyed during a wait. The request stays a
        // reference, so the caller must keep it alive until the task ends.
        return [](std::decay_t<decltype(handler)> handler, std::decay_t<decltype(syncNow)> syncNow,
                  HttpRequest& req) -> QCoro::Task<HttpResponse> {
            HttpResponse r = co_await handler(req);
            if (r.status < 400)
                syncNow();
            co_return r;
        }(handler, syncNow, req);
    };
}

} // namespace glimmerpad::network
