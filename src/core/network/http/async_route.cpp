#include "core/network/http/async_route.h"

namespace glimmerpad::network {

AsyncHandler synced(AsyncHandler handler, std::function<void()> syncNow) {
    if (!syncNow)
        return handler;
    return [handler = std::move(handler), syncNow = std::move(syncNow)](HttpRequest& req) -> QCoro::Task<HttpResponse> {
        HttpResponse r = co_await handler(req);
        if (r.status < 400)
            syncNow();
        co_return r;
    };
}

} // namespace glimmerpad::network
