#pragma once

// Scripted answers: what the stand-in answers a (method, route) with in place of its modules, for
// a number of requests or always.

#include "standin_cloud/frame/plain_http_listener.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::standin {

struct ScriptedAnswer {
    enum class Action { answer, silence, drop };
    std::string method = "GET";
    std::string path;                 // as the router writes a route: "/v1/stores/<storeId>/media"
    std::optional<int> times = 1;     // none: always
    Action action = Action::answer;
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::chrono::milliseconds delay{0};

    // From {"method", "path", "times": n | "always", "status", "headers": {...}, "body": text or
    // any JSON, "delayMs", "silence": true, "drop": true}; anything else throws 400 invalid_body.
    static ScriptedAnswer fromJson(const nlohmann::json& body);
    nlohmann::json toJson() const;
};

class ScriptBook {
public:
    void add(ScriptedAnswer answer) { answers_.push_back(std::move(answer)); }
    std::size_t clear();
    // The first script for the request, counted down (and gone once used up).
    std::optional<ListenerReply> take(const std::string& method, const std::string& path);
    nlohmann::json list() const;

private:
    std::vector<ScriptedAnswer> answers_;
};

} // namespace glimmerpad::standin
