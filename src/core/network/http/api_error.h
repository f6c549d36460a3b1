#pragma once

// The messages of an HTTP call to a peer (the primary, the maker's cloud) and the error that ends
// one: what the API client carries, and what the primary's own cloud calls answer with.

#include "core/network/http/http_types.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace glimmerpad::network {

struct ApiRequest {
    std::string method = "GET";
    std::string path;                                                  // may carry "?query"
    nlohmann::ordered_json queryParameters = nlohmann::ordered_json::object();
    Headers headers;
    std::optional<nlohmann::ordered_json> body;
    std::optional<std::string> rawBody;                               // bytes sent as they are, in place of body
    std::map<std::string, bool> options;                              // the request option flags
    // None: the limits of the client that sends it.
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    std::optional<std::chrono::milliseconds> sendTimeout;
    // Names one request across its copies and retries (the write tracker keys on it); the client
    // gives each new request its own.
    std::uint64_t serial = 0;
    // The elevation token of the privileged action this request belongs to. It is sent only while
    // the session says that elevation is live; afterwards the request goes out as any other.
    std::optional<std::string> actionScopeToken;

    bool flag(const std::string& name) const {
        auto it = options.find(name);
        return it != options.end() && it->second;
    }
    void setFlag(const std::string& name, bool value = true) { options[name] = value; }
};

struct ApiReply {
    int status = 0;
    Headers headers;
    std::string body;
    std::string peerFingerprint;   // "sha256:…" of the certificate the peer presented, when known
    nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
};

enum class ApiErrorKind { connectionTimeout, sendTimeout, receiveTimeout, badCertificate, badResponse, cancel,
                          connectionError, unknown };
const char* apiErrorKindName(ApiErrorKind kind);

class ApiError : public std::runtime_error {
public:
    ApiError(ApiErrorKind kind, ApiRequest request, std::optional<ApiReply> reply, std::string message)
        : std::runtime_error(std::move(message)), kind(kind), request(std::move(request)), reply(std::move(reply)) {}
    ApiErrorKind kind;
    ApiRequest request;
    std::optional<ApiReply> reply;
    std::exception_ptr cause;
    // Set by an interceptor whose retry already ran the whole chain: later interceptors skip it.
    bool settled = false;
    // The reply body's "error" member, when the body is a JSON object holding a text there.
    std::string errorCode() const;
};

// The HTTP status of the reply an ApiError carries; 0 for any other failure and for none.
int replyStatus(const std::exception_ptr& failure);
// The reply body's "error" code of an ApiError (ApiError::errorCode); empty for any other failure.
std::string replyCode(const std::exception_ptr& failure);

} // namespace glimmerpad::network
