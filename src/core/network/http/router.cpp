/*
 * Keeps routes in one list and answers a request with the first route that fits its method and
 * path and does not pass it on. The path is split once, then compared segment by segment with each
 * route's pattern, which was split at registration. Captured values and their names are put on the
 * request before the handler runs. A GET registration adds a HEAD route sharing its handler.
 */
#include "core/network/http/router.h"

#include "core/network/http/async_route.h"
#include "core/network/http/path_params.h"

namespace glimmerpad::network {
namespace {

// Drops one leading slash and keeps empty segments: "/a/b" gives "a", "b", while "/a/b/" gives
// "a", "b", "" and so does not fit the same pattern.
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> out;
    size_t start = path.empty() || path[0] != '/' ? 0 : 1;
    while (true) {
        size_t slash = path.find('/', start);
        out.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return out;
}

bool isCapture(const std::string& s) { return s.size() >= 2 && s.front() == '<' && s.back() == '>'; }

} // namespace

void Router::add(std::string method, std::string pattern, Handler handler) {
    addRoute(std::move(method), pattern, std::move(handler), nullptr);
}

void Router::addAsync(std::string method, std::string pattern, std::shared_ptr<const AsyncRoute> route) {
    addRoute(std::move(method), pattern, nullptr, std::move(route));
}

void Router::addRoute(std::string method, const std::string& pattern, Handler handler,
                      std::shared_ptr<const AsyncRoute> async) {
    // Read before the next line moves the method away.
    const bool get = method == "GET";
    routes_.push_back({std::move(method), pattern, false, splitPath(pattern), handler, async});
    // The twin directly follows its GET, so it precedes a HEAD route added later for the same
    // pattern.
    if (get)
        routes_.push_back({"HEAD", pattern, true, splitPath(pattern), std::move(handler), std::move(async)});
}

std::vector<RouteEntry> Router::routes() const {
    std::vector<RouteEntry> out;
    out.reserve(routes_.size());
    for (const Route& route : routes_)
        if (!route.headOfGet)
            out.push_back({route.method, route.pattern});
    return out;
}

bool Router::match(const Route& route, const std::vector<std::string>& parts, std::vector<std::string>& params) {
    if (parts.size() != route.segments.size())
        return false;
    // The vector is reused for every route tried; a match that fails halfway leaves captures in
    // it, which must not reach the next.
    params.clear();
    for (size_t i = 0; i < parts.size(); ++i) {
        if (isCapture(route.segments[i])) {
            // A capture needs text: "/api/tickets//services" does not fit
            // "/api/tickets/<id>/services".
            if (parts[i].empty())
                return false;
            params.push_back(parts[i]);
        } else if (route.segments[i] != parts[i]) {
            return false;
        }
    }
    return true;
}

HttpResponse Router::routeNotFound() {
    HttpResponse r;
    r.status = 404;
    r.headers.set("Content-Type", "text/plain; charset=utf-8");
    r.body = "Route not found";
    return r;
}

QCoro::Task<HttpResponse> Router::handle(HttpRequest& request) const {
    std::vector<std::string> params;
    const std::vector<std::string> parts = splitPath(request.path);
    for (const Route& route : routes_) {
        // A path registered only under another method ends in the 404 as well.
        if (route.method != request.method || !match(route, parts, params))
            continue;
        request.params = params;
        std::vector<std::string> names;
        for (const std::string& segment : route.segments)
            if (isCapture(segment))
                names.push_back(segment.substr(1, segment.size() - 2));
        // Replaces the names of an earlier route that passed, and keeps the order of params: for
        // "<id>" and the path segment "7", names[0] is "id" and params[0] is "7".
        request.context[kPathParamNames] = std::move(names);
        // Not a conditional expression: GCC 12 destroys the result of a co_await inside one twice.
        HttpResponse response;
        if (route.async)
            response = co_await route.async->handler(request);
        else
            response = route.handler(request);
        if (response.routeNotFound)
            continue;
        if (request.method == "HEAD") {
            // The transport still announces the length the GET would have had.
            response.headers.set("Content-Length", std::to_string(response.body.size()));
            // Cleared only after its size went into the header.
            response.body.clear();
        }
        co_return response;
    }
    co_return routeNotFound();
}

} // namespace glimmerpad::network
