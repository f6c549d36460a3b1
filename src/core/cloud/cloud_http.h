#pragma once

// One HTTP call to the store's cloud service from the primary, whatever the status: the cloud
// bridges map every answer to a result of their own. Bearer tokens travel only to an accepted
// cloud address (https, or plain http to this machine's loopback address).

#include "core/network/http/http_types.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

class QNetworkAccessManager;

namespace glimmerpad::network {

// An https address with a host, or an http address whose host is a loopback address (127.0.0.0/8,
// ::1, "localhost").
bool isAcceptedCloudEndpoint(const std::string& address);

struct CloudCall {
    std::string method = "GET";
    std::string url;
    Headers headers;
    QByteArray body;
    // The longest pause while sending or receiving; the longest the whole call may take (none: no
    // limit beyond the pauses).
    std::chrono::milliseconds idleLimit{25000};
    std::optional<std::chrono::milliseconds> overallLimit;
};

struct CloudAnswer {
    enum class Failure { none, timeout, transport, refusedAddress };
    Failure failure = Failure::none;
    int status = 0; // when failure is none
    Headers headers;
    std::string body;
    bool answered() const { return failure == Failure::none; }
};

// Calls run on the thread that makes the first call; one connection pool per client.
class CloudHttpClient {
public:
    CloudHttpClient();
    ~CloudHttpClient();
    CloudHttpClient(const CloudHttpClient&) = delete;
    CloudHttpClient& operator=(const CloudHttpClient&) = delete;

    QCoro::Task<CloudAnswer> send(CloudCall call);

private:
    std::unique_ptr<QNetworkAccessManager> manager_;
};

// The answer text cut to its first 500 characters plus "…" when longer.
std::string cloudBodyExcerpt(const std::string& body);

} // namespace glimmerpad::network
