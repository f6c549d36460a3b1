#pragma once

#include "core/network/http/router.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace glimmerpad::network {

using Next = std::function<QCoro::Task<HttpResponse>(HttpRequest&)>;
using Middleware = std::function<QCoro::Task<HttpResponse>(HttpRequest&, Next)>;

// The stages in front of the router, outermost first. Never throws: the outermost frame turns
// anything that escapes into a sanitised 500.
class Pipeline {
public:
    Pipeline(std::vector<Middleware> stages, std::shared_ptr<const Router> router)
        : stages_(std::move(stages)), router_(std::move(router)) {}

    QCoro::Task<HttpResponse> handle(HttpRequest& request) const;
    const Router& router() const { return *router_; }

private:
    QCoro::Task<HttpResponse> run(size_t index, HttpRequest& request) const;

    std::vector<Middleware> stages_;
    std::shared_ptr<const Router> router_;
};

// Answers OPTIONS at once and puts the three CORS headers on every other answer.
Middleware corsMiddleware();
// One debug line per request, a ServerErrorHolder in the request context, and the outer error
// frame: an exception escaping the rest becomes 500 {"error": sanitised text}.
Middleware requestLogMiddleware();

} // namespace glimmerpad::network
