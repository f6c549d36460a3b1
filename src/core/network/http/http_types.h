#pragma once

#include <nlohmann/json_fwd.hpp>

#include <any>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glimmerpad::network {

// Header list with case-insensitive names; keeps the order headers were added in.
class Headers {
public:
    std::optional<std::string> get(std::string_view name) const;
    std::string value(std::string_view name) const { return get(name).value_or(std::string()); }
    bool has(std::string_view name) const { return get(name).has_value(); }
    void set(std::string name, std::string value);   // replaces every header of that name
    void add(std::string name, std::string value);
    void remove(std::string_view name);
    const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }

    static bool sameName(std::string_view a, std::string_view b);

private:
    std::vector<std::pair<std::string, std::string>> items_;
};

// One request as the pipeline sees it, whatever transport carried it.
struct HttpRequest {
    std::string method;          // upper case
    std::string path;            // raw path as received, without the query
    std::string query;           // text after '?', without it
    Headers headers;
    std::string body;
    std::string remoteAddress;
    std::vector<std::string> params;            // the router's <x> captures, in pattern order
    std::map<std::string, std::any> context;    // request-scoped values of the stages

    std::string header(std::string_view name) const { return headers.value(name); }
    template <class T>
    const T* contextValue(const std::string& key) const {
        auto it = context.find(key);
        return it == context.end() ? nullptr : std::any_cast<T>(&it->second);
    }
};

struct HttpResponse {
    int status = 200;
    Headers headers;
    std::string body;
    bool routeNotFound = false;   // the router's "try the next route" sentinel

    static HttpResponse json(int status, const nlohmann::ordered_json& body);
    // A reply whose JSON text its route wrote itself (core/utils/json_sink.h), as json() writes it.
    static HttpResponse jsonText(int status, std::string body);
    static HttpResponse text(int status, std::string body);
    static HttpResponse error(int status, std::string_view code);   // {"error": code}
    static HttpResponse notFound();                                 // the sentinel
};

} // namespace glimmerpad::network
