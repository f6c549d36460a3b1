#pragma once

// The stand-in cloud's listener: plain HTTP/1.1 with keep-alive on one I/O thread, which is also
// the thread that owns the stand-in's state. Requests of a connection are answered in order.

#include "core/network/http/http_types.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace glimmerpad::standin {

// How a request is answered: a reply (after a pause, when one is given), never, or by closing
// the connection without a reply.
struct ListenerReply {
    enum class Kind { answer, silence, drop };
    Kind kind = Kind::answer;
    network::HttpResponse response;
    std::chrono::milliseconds delay{0};
};

struct ListenerSettings {
    std::size_t headerLimit = 16 * 1024;
    // The body limit of a request path; over it the request is answered 413 without being read.
    std::function<std::size_t(const std::string& path)> bodyLimit;
    std::chrono::milliseconds idleTimeout{60'000};
    std::chrono::milliseconds readTimeout{30'000};
};

using ListenerDispatch = std::function<ListenerReply(network::HttpRequest&)>;

class PlainHttpListener {
public:
    PlainHttpListener(ListenerSettings settings, ListenerDispatch dispatch);
    ~PlainHttpListener();
    PlainHttpListener(const PlainHttpListener&) = delete;
    PlainHttpListener& operator=(const PlainHttpListener&) = delete;

    // Binds 127.0.0.1:port (0: a free port) and starts the I/O thread; throws when the bind fails.
    void start(std::uint16_t port);
    void stop();
    std::uint16_t port() const { return port_; }
    // Runs `work` on the I/O thread and waits for it.
    void runOnThread(const std::function<void()>& work);
    bool onThread() const;

    struct Runtime;

private:
    ListenerSettings settings_;
    ListenerDispatch dispatch_;
    std::unique_ptr<Runtime> runtime_;
    std::uint16_t port_ = 0;
};

} // namespace glimmerpad::standin
