/*
 * Derives a stable hash from a request's method, path and input, and wraps handlers so that a
 * successful answer triggers a sync.
 */
#include "core/network/command_identity.h"

#include "core/network/crypto.h"

namespace glimmerpad::network {

std::string commandHash(const std::string& method, const std::string& path, const nlohmann::json& input) {
    const nlohmann::json canonical{{"input", input}, {"method", method}, {"path", path}};
    // Invalid UTF-8 is written as the replacement character; the default strict handler would
    // throw here.
    return sha256Hex(canonical.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

nlohmann::json commandInput(const std::string& body) {
    if (body.empty())
        return nlohmann::json::object();
    // With exceptions off, bad JSON yields a discarded value, which fails is_object() and becomes
    // {}.
    nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json::object();
}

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
