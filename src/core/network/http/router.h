#pragma once

#include "core/network/http/http_types.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace glimmerpad::network {

using AsyncHandler = std::function<QCoro::Task<HttpResponse>(HttpRequest&)>;

// Matches routes in registration order. A pattern segment "<x>" captures one path segment; the
// captures land in HttpRequest::params. GET routes also answer HEAD. A handler that answers
// HttpResponse::notFound() lets the search go on; when nothing answers: 404 "Route not found".
class Router {
public:
    template <class F>
    void get(std::string pattern, F&& f) { add("GET", std::move(pattern), wrap(std::forward<F>(f))); }
    template <class F>
    void post(std::string pattern, F&& f) { add("POST", std::move(pattern), wrap(std::forward<F>(f))); }
    template <class F>
    void put(std::string pattern, F&& f) { add("PUT", std::move(pattern), wrap(std::forward<F>(f))); }
    template <class F>
    void patch(std::string pattern, F&& f) { add("PATCH", std::move(pattern), wrap(std::forward<F>(f))); }
    template <class F>
    void del(std::string pattern, F&& f) { add("DELETE", std::move(pattern), wrap(std::forward<F>(f))); }

    void add(std::string method, std::string pattern, AsyncHandler handler);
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
    QCoro::Task<HttpResponse> handle(HttpRequest& request) const;

    static HttpResponse routeNotFound();   // the final 404 answer

    // Accepts handlers answering HttpResponse directly or a Task of one.
    template <class F>
    static AsyncHandler wrap(F&& f) {
        using R = std::invoke_result_t<F&, HttpRequest&>;
        if constexpr (std::is_same_v<R, HttpResponse>) {
            return [f = std::forward<F>(f)](HttpRequest& r) mutable -> QCoro::Task<HttpResponse> { co_return f(r); };
        } else {
            return AsyncHandler(std::forward<F>(f));
        }
    }

private:
    struct Route {
        std::string method;
        std::vector<std::string> segments;
        AsyncHandler handler;
    };
    static bool match(const Route& route, const std::string& path, std::vector<std::string>& params);
    std::vector<Route> routes_;
    std::vector<std::shared_ptr<void>> owned_;
};

} // namespace glimmerpad::network
