#pragma once

#include "core/network/http/http_types.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace glimmerpad::network {

// What a LAN peer may ask of the transport before it is cut off.
struct ServerLimits {
    size_t headerLimit = 16 * 1024;
    size_t bodyLimit = 1024 * 1024;
    // Request paths (the target without its query) whose bodies may be of another size than bodyLimit.
    std::map<std::string, size_t> routeBodyLimits;
    std::chrono::milliseconds handshakeTimeout{10'000};
    std::chrono::milliseconds readTimeout{15'000};     // from the first byte of a request to its end
    std::chrono::milliseconds idleTimeout{60'000};     // keep-alive wait for the next request
    std::chrono::milliseconds writeTimeout{15'000};
    int maxConnections = 128;
    int ioThreads = 2;

    // The body limit of a request target ("/path?query").
    size_t bodyLimitFor(std::string_view target) const;
    size_t largestBodyLimit() const;
};

// Hands a parsed request to the pipeline; the pipeline calls `reply` exactly once, from any thread.
using Dispatch = std::function<void(HttpRequest request, std::function<void(HttpResponse)> reply)>;

// TLS listener on Boost.Beast. Requests of one connection are handled one after another, so
// replies always go back in request order. Oversized headers or bodies get 413 JSON and the
// connection closes without the pipeline seeing the request.
class HttpsListener {
public:
    HttpsListener(ServerLimits limits, Dispatch dispatch);
    ~HttpsListener();
    HttpsListener(const HttpsListener&) = delete;
    HttpsListener& operator=(const HttpsListener&) = delete;

    // Binds and starts serving; throws std::runtime_error when the TLS material or the bind fails.
    void start(const std::string& certPem, const std::string& keyPem, const std::string& bindAddress,
               std::uint16_t port);
    // Closes the listener and drops every open connection.
    void stop();
    std::uint16_t port() const { return port_; }
    int openConnections() const;
    // Connections of every listener of the process still held in memory (for leak checks).
    static int liveSessions();

    struct State;
    struct Runtime;

private:
    ServerLimits limits_;
    Dispatch dispatch_;
    std::shared_ptr<State> state_;
    std::unique_ptr<Runtime> runtime_;
    std::uint16_t port_ = 0;
};

} // namespace glimmerpad::network
