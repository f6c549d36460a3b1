#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <variant>

namespace glimmerpad::data {

// How a request of the HTTP client failed.
enum class HttpFailureKind {
    connectionError,
    connectTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse, // the server answered with an error status
    cancelled,
    unknown,
};

// A failure of the HTTP client: with a response (status and body) or without one (a transport failure).
// The API client throws it (or a subclass); the retry policy and the error-code extraction read it.
class HttpClientFailure : public std::runtime_error {
public:
    // The body as received: already decoded JSON, or raw text.
    using Body = std::variant<std::monostate, nlohmann::ordered_json, QByteArray>;

    HttpClientFailure(HttpFailureKind kind, const std::string& message, std::optional<int> status = std::nullopt,
                      Body body = {}, bool tlsHandshakeFailed = false)
        : std::runtime_error(message), kind_(kind), status_(status), body_(std::move(body)),
          tlsHandshakeFailed_(tlsHandshakeFailed) {}

    HttpFailureKind kind() const { return kind_; }
    bool hasResponse() const { return status_.has_value(); }
    std::optional<int> status() const { return status_; }
    const Body& body() const { return body_; }
    bool tlsHandshakeFailed() const { return tlsHandshakeFailed_; }

private:
    HttpFailureKind kind_;
    std::optional<int> status_;
    Body body_;
    bool tlsHandshakeFailed_;
};

// A failure of the HTTP client without a response whose cause is a TLS handshake failure, a connection
// error or a connect, send or receive time-out; the same of the API client (network::ApiError without
// a reply: a connection error, a time-out or a refused certificate). A reply of any status is never
// retryable.
bool isRetryableTransportFailure(const std::exception_ptr& error);

// A programming error (logic error, bad cast, bad optional or variant access) rather than one raised by
// input, output or a reply.
bool isProgrammingError(const std::exception_ptr& error);

// The container-wide retry policy of cached reads: after the retryCount-th retry failed (0 after the first
// failure), the delay before the next attempt, or none to stop. Only transport failures are retried:
// 200 ms, 400 ms, 800 ms, so a read is tried at most four times.
std::optional<std::chrono::milliseconds> salonProviderRetry(int retryCount, const std::exception_ptr& error);

// The server's refusal code of a failed write: the textual "error" member of the response body (decoded
// when it arrived as text). None for any other failure or body.
std::optional<QString> mutationErrorCode(const std::exception_ptr& error);

} // namespace glimmerpad::data
