/*
 * Keeps headers as a list searched without regard to case, and builds the ready-made responses.
 * The JSON and error builders end in jsonText, which sets the content type, while notFound gives a
 * bare 404 flagged for the router.
 */
#include "core/network/http/http_types.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace glimmerpad::network {

bool Headers::sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values other than EOF, so each char passes
               // through unsigned char first.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::string> Headers::get(std::string_view name) const {
    for (const auto& [k, v] : items_)
        if (sameName(k, name))
            return v;
    return std::nullopt;
}

void Headers::set(std::string name, std::string value) {
    // Must run before name is moved from below. The new entry lands at the end of the list, even
    // when it replaces an earlier one.
    remove(name);
    items_.emplace_back(std::move(name), std::move(value));
}

void Headers::add(std::string name, std::string value) { items_.emplace_back(std::move(name), std::move(value)); }

void Headers::remove(std::string_view name) {
    std::erase_if(items_, [&](const auto& kv) { return sameName(kv.first, name); });
}

HttpResponse HttpResponse::json(int status, const nlohmann::ordered_json& body) {
    // Invalid UTF-8 in a string is written as U+FFFD; the default handler would throw here.
    return jsonText(status, body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

HttpResponse HttpResponse::jsonText(int status, std::string body) {
    HttpResponse r;
    r.status = status;
    r.headers.set("Content-Type", "application/json");
    r.body = std::move(body);
    return r;
}

HttpResponse HttpResponse::text(int status, std::string body) {
    HttpResponse r;
    r.status = status;
    r.headers.set("Content-Type", "text/plain; charset=utf-8");
    r.body = std::move(body);
    return r;
}

HttpResponse HttpResponse::error(int status, std::string_view code) {
    return json(status, nlohmann::ordered_json{{"error", std::string(code)}});
}

HttpResponse HttpResponse::notFound() {
    HttpResponse r;
    r.status = 404;
    // error(404, ...) leaves this flag false, which keeps a route's own 404 answer distinct from
    // an unmatched route.
    r.routeNotFound = true;
    return r;
}

} // namespace glimmerpad::network
