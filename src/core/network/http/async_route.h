#pragma once

// Routes whose handlers are coroutines: they wait on the cloud or a peer before they answer, and
// never hold a transaction across the wait. Every other route answers at once through router.h.

#include "core/network/http/router.h"
#include "core/network/http/server_errors.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace glimmerpad::network {

using AsyncHandler = std::function<QCoro::Task<HttpResponse>(HttpRequest&)>;

struct AsyncRoute {
    AsyncHandler handler;
};

inline void addAsync(Router& router, std::string method, std::string pattern, AsyncHandler handler) {
    router.addAsync(std::move(method), std::move(pattern), std::make_shared<const AsyncRoute>(AsyncRoute{std::move(handler)}));
}
inline void getAsync(Router& router, std::string pattern, AsyncHandler handler) {
    addAsync(router, "GET", std::move(pattern), std::move(handler));
}
inline void postAsync(Router& router, std::string pattern, AsyncHandler handler) {
    addAsync(router, "POST", std::move(pattern), std::move(handler));
}
inline void putAsync(Router& router, std::string pattern, AsyncHandler handler) {
    addAsync(router, "PUT", std::move(pattern), std::move(handler));
}
inline void patchAsync(Router& router, std::string pattern, AsyncHandler handler) {
    addAsync(router, "PATCH", std::move(pattern), std::move(handler));
}
inline void delAsync(Router& router, std::string pattern, AsyncHandler handler) {
    addAsync(router, "DELETE", std::move(pattern), std::move(handler));
}

// Calls `syncNow` (without waiting) after an answer below 400; the coroutine form of synced() in
// command_identity.h.
AsyncHandler synced(AsyncHandler handler, std::function<void()> syncNow);

// guarded() for a coroutine handler: the same answers for the same refusals.
template <class F>
QCoro::Task<HttpResponse> guardedAsync(HttpRequest& request, F body) {
    std::optional<HttpResponse> answer;
    try {
        answer = co_await body();
    } catch (const HttpError& e) {
        answer = e.toResponse();
    } catch (const PermissionDeniedException& e) {
        answer = e.toResponse();
    } catch (const db::InvalidDataException& e) {
        answer = invalidDataResponse(e);
    } catch (const std::exception& e) {
        answer = serverError(request, e.what());
    } catch (...) {
        answer = serverError(request, "unknown error");
    }
    co_return std::move(*answer);
}

} // namespace glimmerpad::network
