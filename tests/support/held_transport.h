#pragma once

// A transport that carries each request on to the one inside it, save the requests a test holds:
// a held request waits, unsent, until the test releases it. A test leaves a screen, or moves the
// store on, while a read is in flight, and then lets the read go.

#include "core/network/client/api_client.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

namespace glimmerpad::test {

class HeldTransport : public network::HttpTransport {
public:
    explicit HeldTransport(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}

    // The requests held from now on (none while empty).
    std::function<bool(const network::ApiRequest&)> hold;

    // How many held requests wait.
    int waiting() const { return static_cast<int>(gate_->waiting.size()); }
    // Sends every held request on; each answers its caller as the inner transport does.
    void release() {
        auto waiting = std::move(gate_->waiting);
        gate_->waiting.clear();
        for (std::coroutine_handle<> h : waiting)
            h.resume();
    }

    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        const auto inner = inner_;
        if (hold && hold(request)) {
            // Named: an awaiter made inside the co_await would be destroyed twice.
            Wait wait{gate_};
            co_await wait;
        }
        co_return co_await inner->send(request);
    }
    void close() override { inner_->close(); }

private:
    struct Gate {
        std::vector<std::coroutine_handle<>> waiting;
    };
    struct Wait {
        std::shared_ptr<Gate> gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { gate->waiting.push_back(h); }
        void await_resume() const noexcept {}
    };

    std::shared_ptr<network::HttpTransport> inner_;
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

} // namespace glimmerpad::test
