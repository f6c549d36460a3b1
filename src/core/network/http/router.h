#pragma once

#include "core/network/http/http_types.h"

#include <QCoro/QCoroFwd>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace glimmerpad::network {

// A route's handler that answers at once, on the store thread.
using Handler = std::function<HttpResponse(HttpRequest&)>;

// One registered route: its method and its pattern as written ("/api/tickets/<id>/services").
struct RouteEntry {
    std::string method;
    std::string pattern;
    bool operator==(const RouteEntry&) const = default;
};

// A handler that is a coroutine (it waits on the cloud or a peer before it answers); async_route.h
// defines it and registers such routes, so that only the files that have one pay for the task header.
struct AsyncRoute;

// Matches routes in registration order. A pattern segment "<x>" captures one path segment; the
// captures land in HttpRequest::params. GET routes also answer HEAD. A handler that answers
// HttpResponse::notFound() lets the search go on; when nothing answers: 404 "Route not found".
class Router {
public:
    void get(std::string pattern, Handler handler) { add("GET", std::move(pattern), std::move(handler)); }
    void post(std::string pattern, Handler handler) { add("POST", std::move(pattern), std::move(handler)); }
    void put(std::string pattern, Handler handler) { add("PUT", std::move(pattern), std::move(handler)); }
    void patch(std::string pattern, Handler handler) { add("PATCH", std::move(pattern), std::move(handler)); }
    void del(std::string pattern, Handler handler) { add("DELETE", std::move(pattern), std::move(handler)); }

    void add(std::string method, std::string pattern, Handler handler);
    // A coroutine route, in the same order as the others (getAsync() and its kin in async_route.h).
    void addAsync(std::string method, std::string pattern, std::shared_ptr<const AsyncRoute> route);

    // Handler objects whose routes capture them live as long as the router.
    template <class H>
    H& keep(std::shared_ptr<H> handler) {
        H& ref = *handler;
        owned_.push_back(std::move(handler));
        return ref;
    }
    // Builds a handler, mounts it and keeps it alive with the router.
    template <class H, class... Args>
    H& mount(Args&&... args) {
        H& h = keep(std::make_shared<H>(std::forward<Args>(args)...));
        h.mount(*this);
        return h;
    }

    // A body limit of its own for requests to `path` (exact, without the query), in place of the
    // transport's general one; the later declaration of a path wins.
    void limitBody(std::string path, std::size_t bytes) { bodyLimits_[std::move(path)] = bytes; }
    const std::map<std::string, std::size_t>& bodyLimits() const { return bodyLimits_; }

    // Every route in registration order, as registered (the HEAD answer of a GET route is not listed).
    std::vector<RouteEntry> routes() const;

    // Awaiting the answer needs <QCoro/QCoroTask>.
    QCoro::Task<HttpResponse> handle(HttpRequest& request) const;

    static HttpResponse routeNotFound();   // the final 404 answer

private:
    struct Route {
        std::string method;
        std::string pattern;
        bool headOfGet = false;                   // the HEAD twin a GET route registers
        std::vector<std::string> segments;
        Handler handler;                          // empty for a coroutine route
        std::shared_ptr<const AsyncRoute> async;  // the coroutine, for one
    };
    void addRoute(std::string method, const std::string& pattern, Handler handler,
                  std::shared_ptr<const AsyncRoute> async);
    // `parts`: the request path's segments, split once for all the routes tried.
    static bool match(const Route& route, const std::vector<std::string>& parts, std::vector<std::string>& params);
    std::vector<Route> routes_;
    std::vector<std::shared_ptr<void>> owned_;
    std::map<std::string, std::size_t> bodyLimits_;
};

} // namespace glimmerpad::network
