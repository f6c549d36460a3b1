/*
 * Middleware that runs the rest of the pipeline, then adds a header if the request's action token
 * was taken over.
 */
#include "core/network/server/session_takeover.h"

#include "core/network/server/action_tokens.h"

#include <string>

namespace glimmerpad::network {

Middleware sessionTakeoverMiddleware(std::function<ActionTokenService&()> service) {
    return [service](HttpRequest& request, Next next) {
        // The coroutine takes parameters instead of captures, because captures would die with this
        // temporary lambda while the task is still suspended.
        return
            [](std::decay_t<decltype(service)> service, HttpRequest& request, Next next) -> QCoro::Task<HttpResponse> {
                HttpResponse response = co_await next(request);
                const std::string token = request.header("X-Action-Token");
                if (!token.empty() && service().wasTakenOver(token))
                    response.headers.set("X-Session-Taken-Over", "true");
                co_return response;
            }(service, request, std::move(next));
    };
}

} // namespace glimmerpad::network
