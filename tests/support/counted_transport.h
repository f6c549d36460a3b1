#pragma once

// A transport in front of another that counts the requests not answered yet, so that a test can let
// what a screen set off run out before it shows that nothing more happened:
//   test::settle([&] { return transport->inFlight() == 0; })

#include "core/network/client/api_client.h"

#include <memory>

namespace glimmerpad::test {

class CountedTransport : public network::HttpTransport {
public:
    explicit CountedTransport(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}

    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // Held by the call: the count outlives a transport that goes before its last answer.
        const auto inner = inner_;
        const auto count = inFlight_;
        ++*count;
        struct Answered {
            std::shared_ptr<int> count;
            ~Answered() { --*count; }
        } answered{count};
        co_return co_await inner->send(request);
    }
    void close() override { inner_->close(); }

    // Requests sent and not yet answered or failed.
    int inFlight() const { return *inFlight_; }

private:
    std::shared_ptr<network::HttpTransport> inner_;
    std::shared_ptr<int> inFlight_ = std::make_shared<int>(0);
};

} // namespace glimmerpad::test
