#pragma once

// One HTTP call to the store's cloud service: the primary's cloud bridges, the account service and
// the diagnostics upload all go through it. Bearer tokens travel only to an accepted cloud address
// (https, or plain http to this machine's loopback address): any other address is refused before
// anything is sent.

#include "core/network/http/api_error.h"
#include "core/network/http/http_types.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QNetworkAccessManager;

namespace glimmerpad::network {

class Interceptor;

// An https address with a host, or an http address whose host is a loopback address (127.0.0.0/8,
// ::1, "localhost").
bool isAcceptedCloudEndpoint(const std::string& address);

// Which server certificates a cloud client accepts: those the system trusts. Tests add the one
// certificate of their fake cloud on 127.0.0.1 by its SHA-256 fingerprint ("sha256:<hex>"); the
// program never sets it.
struct CloudTlsTrust {
    std::optional<std::string> extraCertificateFingerprint;
};

struct CloudCall {
    std::string method = "GET";
    std::string url;
    Headers headers;
    QByteArray body;
    // Sent as "Authorization: Bearer <token>".
    std::optional<std::string> bearer;
    // The longest wait until the connection stands (the TLS session, the first bytes sent or the
    // answer's head); none: no limit of its own.
    std::optional<std::chrono::milliseconds> connectLimit;
    // The longest pause while sending or receiving; the longest the whole call may take (none: no
    // limit beyond the pauses).
    std::chrono::milliseconds idleLimit{25000};
    std::optional<std::chrono::milliseconds> overallLimit;
};

struct CloudAnswer {
    enum class Failure { none, timeout, connectTimeout, badCertificate, transport, refusedAddress };
    Failure failure = Failure::none;
    int status = 0; // when failure is none
    Headers headers;
    std::string body;
    std::string failureText; // the transport's own words, for a transport failure
    bool answered() const { return failure == Failure::none; }
};

// Calls run on the thread that makes the first call; one connection pool per client. An interceptor
// (the diagnostics of cloud traffic) sees every exchange: the request before it goes, then its answer
// or its failure; it never changes either.
class CloudHttpClient {
public:
    explicit CloudHttpClient(CloudTlsTrust trust = {}, std::shared_ptr<Interceptor> interceptor = nullptr);
    ~CloudHttpClient();
    CloudHttpClient(const CloudHttpClient&) = delete;
    CloudHttpClient& operator=(const CloudHttpClient&) = delete;

    // The answer whatever its status, or why there is none.
    QCoro::Task<CloudAnswer> send(CloudCall call);
    // The answer whatever its status. No answer throws ApiError naming `described`: a refused
    // address `unknown`, no connection in time `connectionTimeout`, a pause or the whole call too
    // long `receiveTimeout`, a failed TLS handshake `badCertificate`, anything else
    // `connectionError`.
    QCoro::Task<ApiReply> exchange(CloudCall call, ApiRequest described);

    const CloudTlsTrust& trust() const { return trust_; }
    const std::shared_ptr<Interceptor>& interceptor() const { return interceptor_; }

private:
    CloudTlsTrust trust_;
    std::shared_ptr<Interceptor> interceptor_;
    std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager*)> manager_;
};

// The endpoint without its trailing slashes, followed by the path.
std::string cloudUrl(std::string endpoint, const std::string& path);

// The answer text cut to its first 500 characters plus "…" when longer.
std::string cloudBodyExcerpt(const std::string& body);

} // namespace glimmerpad::network
