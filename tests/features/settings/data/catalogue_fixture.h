/*
 * Stands in for the network beneath an ApiClient, so that a test decides what each request gets
 * back and when. A request is recorded first, then possibly parked at a gate, and its reply is
 * looked up only once it goes on. An answer scripted while a request is held therefore applies to
 * that request. Scripts and records stay in the object for its whole life, and a later script for
 * the same route replaces the earlier one.
 */
#pragma once

// A primary of the catalogue tests: answers each request with the reply the test scripted for its
// method and path (200 "[]" otherwise), keeps every request it saw, and holds the requests a test
// holds until it releases them.

#include "core/network/client/api_client.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::test {

class CatalogueScriptedPrimary : public network::HttpTransport {
public:
    struct Answer {
        int status = 200;
        std::string body = "[]";
        std::optional<network::ApiErrorKind> failure; // no reply
        std::string changedDomains;                    // the X-Changed-Domains the reply names
    };

    // "GET /api/services" -> the answer.
    std::map<std::string, Answer> answers;
    // The requests held from now on: they wait, unanswered, until release().
    std::function<bool(const network::ApiRequest&)> hold;
    std::vector<network::ApiRequest> seen;

    void answer(const std::string& route, int status, std::string body, std::string changedDomains = {}) {
        answers[route] = Answer{status, std::move(body), std::nullopt, std::move(changedDomains)};
    }
    // The failure takes precedence over status and body, so the 0 given here never reaches a
    // reply.
    void fail(const std::string& route, network::ApiErrorKind kind) { answers[route] = Answer{0, {}, kind, {}}; }
    int count(const std::string& route) const {
        int n = 0;
        for (const auto& r : seen)
            n += r.method + " " + r.path == route ? 1 : 0;
        return n;
    }
    // At least one request must have been seen, and the reference is good only until the next one,
    // since the list may then move its elements.
    const network::ApiRequest& last() const { return seen.back(); }
    int waiting() const { return static_cast<int>(gate_->waiting.size()); }
    void release() {
        // The list is taken out before anything resumes, because a resumed caller may send another
        // request that is held in turn and would otherwise change the list during the loop.
        auto waiting = std::move(gate_->waiting);
        gate_->waiting.clear();
        for (auto h : waiting)
            h.resume();
    }

    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        seen.push_back(request);
        // The coroutine may be suspended long after the caller's request has gone, so it continues
        // with its own copy.
        const network::ApiRequest copy = request;
        if (hold && hold(copy)) {
            Wait wait{gate_};
            co_await wait;
        }
        co_return replyTo(copy);
    }

    std::shared_ptr<network::ApiClient> client() {
        return std::make_shared<network::ApiClient>(std::shared_ptr<network::HttpTransport>(self_.lock()));
    }
    static std::shared_ptr<CatalogueScriptedPrimary> make() {
        auto p = std::make_shared<CatalogueScriptedPrimary>();
        // The weak pointer lets client() share ownership of the primary without the primary
        // keeping itself alive.
        p->self_ = p;
        return p;
    }

private:
    network::ApiReply replyTo(const network::ApiRequest& request) const {
        const auto found = answers.find(request.method + " " + request.path);
        const Answer a = found == answers.end() ? Answer{} : found->second;
        if (a.failure)
            throw network::ApiError(*a.failure, request, std::nullopt, "no reply");
        network::ApiReply reply;
        reply.status = a.status;
        reply.body = a.body;
        if (!a.changedDomains.empty())
            reply.headers.set("X-Changed-Domains", a.changedDomains);
        return reply;
    }

    struct Gate {
        std::vector<std::coroutine_handle<>> waiting;
    };
    struct Wait {
        std::shared_ptr<Gate> gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { gate->waiting.push_back(h); }
        void await_resume() const noexcept {}
    };
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
    std::weak_ptr<CatalogueScriptedPrimary> self_;
};

} // namespace glimmerpad::test
