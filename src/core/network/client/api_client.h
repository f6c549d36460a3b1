#pragma once

#include "core/network/http/api_error.h"
#include "core/network/http/http_types.h"
#include "core/network/http/pipeline.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class QNetworkAccessManager;

namespace glimmerpad::network {

// Carries one request to the peer. Answers replies of any status; throws ApiError for transport failures.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual QCoro::Task<ApiReply> send(const ApiRequest& request) = 0;
    // Cancels requests in flight and refuses new ones (ApiErrorKind::cancel).
    virtual void close() {}
};

using PinGetter = std::function<std::optional<std::string>()>;

// Qt Network over TLS. Pinned: no system CAs, and the handshake passes only when the peer
// certificate's SHA-256 fingerprint equals the pin (read at each request). Insecure (pin getter
// empty and acceptAny): discovery and health probes only.
class QtHttpTransport : public HttpTransport {
public:
    QtHttpTransport(std::string baseUrl, PinGetter pin);
    static std::shared_ptr<QtHttpTransport> acceptingAnyCertificate(std::string baseUrl);
    ~QtHttpTransport() override;
    QCoro::Task<ApiReply> send(const ApiRequest& request) override;
    void close() override;

private:
    std::string baseUrl_;
    PinGetter pin_;
    bool acceptAny_ = false;
    std::optional<std::string> lastPin_;
    std::shared_ptr<QNetworkAccessManager> manager_;   // one per pinned peer: reused connections skip the check
    std::shared_ptr<bool> closed_ = std::make_shared<bool>(false);
};

// Calls a server pipeline directly; failures can be injected for tests.
class InProcessTransport : public HttpTransport {
public:
    InProcessTransport(std::shared_ptr<const Pipeline> pipeline, std::string servedFingerprint, std::string remoteAddress = "127.0.0.1")
        : pipeline_(std::move(pipeline)), fingerprint_(std::move(servedFingerprint)), remote_(std::move(remoteAddress)) {}
    // Answer a failure of this kind instead of calling the pipeline, while set.
    std::function<std::optional<ApiErrorKind>(const ApiRequest&)> inject;
    // How long sending the request takes, while set: a request whose send limit is shorter fails
    // with ApiErrorKind::sendTimeout once that limit has passed, and never reaches the pipeline.
    std::function<std::chrono::milliseconds(const ApiRequest&)> sendDuration;
    int calls() const { return calls_; }
    QCoro::Task<ApiReply> send(const ApiRequest& request) override;
    void close() override { *closed_ = true; }

private:
    std::shared_ptr<bool> closed_ = std::make_shared<bool>(false);
    std::shared_ptr<const Pipeline> pipeline_;
    std::string fingerprint_;
    std::string remote_;
    int calls_ = 0;
};

class ApiClient;

// onResponse may change the reply; onError answers a reply to resolve the request, or none to
// pass the (possibly changed) error on to the next interceptor.
class Interceptor {
public:
    virtual ~Interceptor() = default;
    virtual QCoro::Task<> onRequest(ApiRequest&) { co_return; }
    virtual QCoro::Task<> onResponse(const ApiRequest&, ApiReply&) { co_return; }
    virtual QCoro::Task<std::optional<ApiReply>> onError(ApiError&) { co_return std::nullopt; }
};

// How long a client waits for the TLS connection, then for the request to be sent (body included;
// none: as long as it takes), then for each stretch of the reply.
struct ClientLimits {
    constexpr ClientLimits(std::chrono::milliseconds connect = std::chrono::milliseconds(5000),
                           std::chrono::milliseconds receive = std::chrono::milliseconds(10000),
                           std::optional<std::chrono::milliseconds> send = std::nullopt)
        : connect(connect), receive(receive), send(send) {}
    std::chrono::milliseconds connect;
    std::chrono::milliseconds receive;
    std::optional<std::chrono::milliseconds> send;
};

// A closed client may still be finishing a request; when the client is held by a shared pointer it
// keeps itself alive until that request ends.
class ApiClient : public std::enable_shared_from_this<ApiClient> {
public:
    ApiClient(std::shared_ptr<HttpTransport> transport, Headers defaultHeaders = {}, ClientLimits limits = {})
        : transport_(std::move(transport)), defaults_(std::move(defaultHeaders)), limits_(limits) {}

    const ClientLimits& limits() const { return limits_; }
    // Closes the transport: requests in flight end with ApiErrorKind::cancel, and so do later ones.
    void close() { transport_->close(); }

    void addInterceptor(std::shared_ptr<Interceptor> interceptor) { interceptors_.push_back(std::move(interceptor)); }
    // A 2xx reply (or a 304 for a request with the option "acceptNotModified"), or ApiError (kind
    // badResponse for other statuses) after every interceptor saw it.
    QCoro::Task<ApiReply> send(ApiRequest request);

    QCoro::Task<ApiReply> get(std::string path) { return send(make("GET", std::move(path), std::nullopt)); }
    QCoro::Task<ApiReply> post(std::string path, nlohmann::ordered_json body) { return send(make("POST", std::move(path), std::move(body))); }
    static ApiRequest make(std::string method, std::string path, std::optional<nlohmann::ordered_json> body);

private:
    std::shared_ptr<HttpTransport> transport_;
    Headers defaults_;
    ClientLimits limits_;
    std::vector<std::shared_ptr<Interceptor>> interceptors_;
};

inline constexpr ClientLimits kLanProbeLimits{std::chrono::seconds(3), std::chrono::seconds(5), std::nullopt};

// The client that probes a primary's health on the store network: no base address (requests carry
// the whole URL) and any server certificate accepted, so it must never carry anything secret.
std::shared_ptr<ApiClient> makeLanProbeClient();

// A fresh client idempotency key: 16 secure random bytes, URL-safe Base64 with padding (24 characters).
std::string newIdempotencyKey();

} // namespace glimmerpad::network
