#include "standin_cloud/frame/script_book.h"

#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "standin_cloud/frame/standin_context.h"

#include <cctype>

namespace glimmerpad::standin {

using network::HttpError;

ScriptedAnswer ScriptedAnswer::fromJson(const nlohmann::json& json) {
    network::JsonBody body{nlohmann::json(json)};
    ScriptedAnswer a;
    a.method = body.requiredText("method");
    for (char& c : a.method)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    a.path = body.requiredText("path");
    if (a.method.empty() || a.path.empty() || a.path.front() != '/')
        throw HttpError(400, "invalid_body");
    if (auto times = json.find("times"); times != json.end() && !times->is_null()) {
        if (times->is_string() && times->get<std::string>() == "always")
            a.times.reset();
        else if (const auto n = body.optionalInt("times"); n && *n >= 1 && *n <= 1'000'000)
            a.times = static_cast<int>(*n);
        else
            body.refuse("times");
    }
    if (body.optionalBool("silence").value_or(false))
        a.action = Action::silence;
    if (body.optionalBool("drop").value_or(false))
        a.action = Action::drop;
    if (const auto status = body.optionalInt("status")) {
        if (*status < 100 || *status > 599)
            body.refuse("status");
        a.status = static_cast<int>(*status);
    }
    if (const auto delay = body.optionalInt("delayMs")) {
        if (*delay < 0 || *delay > 600'000)
            body.refuse("delayMs");
        a.delay = std::chrono::milliseconds(*delay);
    }
    if (const auto headers = body.optionalObject("headers"))
        for (const auto& [name, value] : headers->json().items()) {
            if (!value.is_string())
                headers->refuse(name);
            a.headers.emplace_back(name, value.get<std::string>());
        }
    if (auto text = json.find("body"); text != json.end() && !text->is_null()) {
        if (text->is_string()) {
            a.body = text->get<std::string>();
        } else {
            a.body = text->dump();
            bool typed = false;
            for (const auto& [name, value] : a.headers)
                typed = typed || network::Headers::sameName(name, "Content-Type");
            if (!typed)
                a.headers.emplace_back("Content-Type", "application/json");
        }
    }
    return a;
}

nlohmann::json ScriptedAnswer::toJson() const {
    nlohmann::json headerList = nlohmann::json::object();
    for (const auto& [name, value] : headers)
        headerList[name] = value;
    return {{"method", method},
            {"path", path},
            {"times", times ? nlohmann::json(*times) : nlohmann::json("always")},
            {"action", action == Action::silence ? "silence" : action == Action::drop ? "drop" : "answer"},
            {"status", status},
            {"headers", std::move(headerList)},
            {"body", body},
            {"delayMs", delay.count()}};
}

std::size_t ScriptBook::clear() {
    const std::size_t n = answers_.size();
    answers_.clear();
    return n;
}

std::optional<ListenerReply> ScriptBook::take(const std::string& method, const std::string& path) {
    for (auto it = answers_.begin(); it != answers_.end(); ++it) {
        if (it->method != method || !pathMatches(it->path, path))
            continue;
        ListenerReply reply;
        reply.kind = it->action == ScriptedAnswer::Action::silence ? ListenerReply::Kind::silence
                     : it->action == ScriptedAnswer::Action::drop  ? ListenerReply::Kind::drop
                                                                   : ListenerReply::Kind::answer;
        reply.response.status = it->status;
        for (const auto& [name, value] : it->headers)
            reply.response.headers.add(name, value);
        reply.response.body = it->body;
        reply.delay = it->delay;
        if (it->times && --*it->times <= 0)
            answers_.erase(it);
        return reply;
    }
    return std::nullopt;
}

nlohmann::json ScriptBook::list() const {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& a : answers_)
        out.push_back(a.toJson());
    return out;
}

} // namespace glimmerpad::standin
