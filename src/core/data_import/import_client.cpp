/*
 * Talks to the cloud about import jobs: it lists the pending ones, downloads a payload and posts
 * the row results back. Each of the three coroutines builds its call with callOf, sends it through
 * watched and translates the HTTP status into fields of its result. Transport errors come back
 * from watched as an answer that carries a failure, while other exceptions are caught in the
 * coroutine, logged by type and answered with a fresh default result. Callers therefore read the
 * result's fields and need no handler for a failed request.
 */
#include "core/data_import/import_client.h"

#include "core/cloud/cloud_http.h"
#include "core/data_import/import_log.h"
#include "core/network/http/api_error.h"
#include "core/observability/error_summary.h"

#include <QUrl>

#include <chrono>

Q_LOGGING_CATEGORY(lcImport, "glimmerpad.dataimport")

namespace glimmerpad::dataimport {

using network::CloudAnswer;
using network::CloudCall;
using nlohmann::json;

namespace {

constexpr auto kConnectLimit = std::chrono::seconds(8);
constexpr auto kIdleLimit = std::chrono::seconds(25);

// Keeps an id within one path segment: "a/b" becomes "a%2Fb" and adds no level to the address.
std::string segment(const std::string& value) {
    return QUrl::toPercentEncoding(QString::fromStdString(value)).toStdString();
}

CloudCall callOf(std::string method, std::string url, std::string token) {
    CloudCall call;
    call.method = std::move(method);
    call.url = std::move(url);
    call.bearer = std::move(token);
    call.connectLimit = kConnectLimit;
    call.idleLimit = kIdleLimit;
    return call;
}

// An answer that is no JSON object counts as an empty object.
json objectOf(const std::string& body) {
    // With exceptions turned off, text that is not JSON gives a discarded value, which is no
    // object either.
    json value = json::parse(body, nullptr, false);
    return value.is_object() ? value : json::object();
}

// An "error" member of another type counts as no code.
std::optional<std::string> errorCodeOf(const json& body) {
    const auto it = body.find("error");
    if (it != body.end() && it->is_string())
        return it->get<std::string>();
    return std::nullopt;
}

// Which failure is chosen matters to unreachable: badCertificate and refusedAddress are not among
// those it accepts, while kinds without a case of their own become transport and are.
CloudAnswer::Failure failureOf(network::ApiErrorKind kind) {
    switch (kind) {
    case network::ApiErrorKind::connectionTimeout:
        return CloudAnswer::Failure::connectTimeout;
    case network::ApiErrorKind::sendTimeout:
    case network::ApiErrorKind::receiveTimeout:
        return CloudAnswer::Failure::timeout;
    case network::ApiErrorKind::badCertificate:
        return CloudAnswer::Failure::badCertificate;
    case network::ApiErrorKind::unknown:
        return CloudAnswer::Failure::refusedAddress;
    default:
        return CloudAnswer::Failure::transport;
    }
}

// The call through the client's interceptor, so the diagnostics see import traffic as they see the
// other cloud calls; the answer whatever its status, or why there is none.
QCoro::Task<CloudAnswer> watched(std::shared_ptr<network::CloudHttpClient> http, CloudCall call) {
    network::ApiRequest described;
    // Copied before the call is moved into exchange. The path holds the full address.
    described.method = call.method;
    described.path = call.url;
    CloudAnswer answer;
    try {
        // Made in a statement of its own: GCC 12 destroys the temporaries of a co_await expression twice.
        QCoro::Task<network::ApiReply> sent = http->exchange(std::move(call), std::move(described));
        const network::ApiReply reply = co_await std::move(sent);
        answer.status = reply.status;
        answer.headers = reply.headers;
        answer.body = reply.body;
    } catch (const network::ApiError& e) {
        // Only ApiError becomes a failure here; other exceptions go on to the calling coroutine's
        // own handler.
        answer.failure = failureOf(e.kind);
        answer.failureText = e.what();
    }
    co_return answer;
}

bool unreachable(CloudAnswer::Failure failure) {
    return failure == CloudAnswer::Failure::transport || failure == CloudAnswer::Failure::timeout ||
           failure == CloudAnswer::Failure::connectTimeout;
}

// Logs the type of the error and leaves out its message.
void debugFailure(const std::exception_ptr& error) {
    qCDebug(lcImport).noquote() << "ImportClient:" << QString::fromStdString(obs::errorTypeName(error));
}

// All or nothing: one malformed job makes the whole list unreadable. An empty "jobs" array gives
// an empty list, which stays distinct from nullopt.
std::optional<std::vector<ImportPendingJob>> jobsOf(const json& body) {
    const auto jobs = body.find("jobs");
    if (jobs == body.end() || !jobs->is_array())
        return std::nullopt;
    std::vector<ImportPendingJob> out;
    for (const json& item : *jobs) {
        if (!item.is_object())
            return std::nullopt;
        const auto id = item.find("jobId");
        const auto kind = item.find("dataType");
        if (id == item.end() || !id->is_string() || kind == item.end() || !kind->is_string())
            return std::nullopt;
        // Checked for its type only; the count is not passed on.
        if (const auto count = item.find("rowCount"); count != item.end() && !count->is_null() && !count->is_number())
            return std::nullopt;
        out.push_back({id->get<std::string>(), kind->get<std::string>()});
    }
    return out;
}

QByteArray resultBody(const std::vector<ImportRowResult>& rows) {
    const nlohmann::ordered_json body{{"rows", rowResultsJson(rows)}};
    // Bytes that are not valid UTF-8 are replaced by U+FFFD. The default handler would throw
    // instead, and the results could not be sent.
    return QByteArray::fromStdString(body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

} // namespace

ImportClient::ImportClient(std::shared_ptr<network::CloudHttpClient> http) : http_(std::move(http)) {}

std::string ImportClient::baseUrl(const std::string& endpoint, const std::string& storeId) {
    return network::cloudUrl(endpoint, "/v1/stores/" + segment(storeId) + "/imports");
}

// The suffix brings its own leading slash.
std::string ImportClient::jobUrl(const std::string& endpoint, const std::string& storeId, const std::string& jobId,
                                 const char* suffix) {
    return baseUrl(endpoint, storeId) + "/" + segment(jobId) + suffix;
}

QCoro::Task<ImportPendingResult> ImportClient::pending(std::string endpoint, std::string storeId, std::string token) {
    // A copy in the coroutine's frame keeps the HTTP client alive while the call is suspended,
    // even if this object goes away. The parameters are taken by value so that they last as long.
    const std::shared_ptr<network::CloudHttpClient> http = http_;
    ImportPendingResult result;
    std::exception_ptr failure;
    try {
        CloudCall call = callOf("GET", baseUrl(endpoint, storeId) + "/pending", std::move(token));
        // Made in a statement of its own: GCC 12 destroys the temporaries of a co_await expression twice.
        QCoro::Task<CloudAnswer> sent = watched(http, std::move(call));
        const CloudAnswer answer = co_await std::move(sent);
        // No answer and a server error look the same to the caller: no jobs and no refusal.
        if (!answer.answered() || answer.status >= 500)
            co_return result;
        if (answer.status == 401) {
            result.unauthorized = true;
            co_return result;
        }
        // Any other status, or a body that does not read, leaves jobs without a list.
        if (answer.status == 200)
            result.jobs = jobsOf(objectOf(answer.body));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugFailure(failure);
        co_return ImportPendingResult();
    }
    co_return result;
}

QCoro::Task<ImportPayloadResult> ImportClient::payload(std::string endpoint, std::string jobId, std::string storeId,
                                                       std::string token) {
    const std::shared_ptr<network::CloudHttpClient> http = http_;
    ImportPayloadResult result;
    std::exception_ptr failure;
    try {
        CloudCall call = callOf("GET", jobUrl(endpoint, storeId, jobId, "/payload"), std::move(token));
        // A named task here too, for the reason given in pending.
        QCoro::Task<CloudAnswer> sent = watched(http, std::move(call));
        const CloudAnswer answer = co_await std::move(sent);
        if (!answer.answered()) {
            // Set only for connection trouble and timeouts. A rejected certificate ends the call
            // without this flag.
            result.unreachable = unreachable(answer.failure);
            co_return result;
        }
        switch (answer.status) {
        case 200:
            // A payload that does not read is a failed call with no flag.
            result.payload = ImportPayload::parse(answer.body);
            break;
        case 401:
            result.unauthorized = true;
            break;
        case 404:
            result.notFound = true;
            break;
        case 409:
            result.alreadyDone = true;
            break;
        // Other statuses, server errors included, set nothing.
        default:
            break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugFailure(failure);
        co_return ImportPayloadResult();
    }
    co_return result;
}

QCoro::Task<ImportPostResult> ImportClient::postResult(std::string endpoint, std::string jobId,
                                                       std::vector<ImportRowResult> rows, std::string storeId,
                                                       std::string token) {
    const std::shared_ptr<network::CloudHttpClient> http = http_;
    ImportPostResult result;
    std::exception_ptr failure;
    try {
        CloudCall call = callOf("POST", jobUrl(endpoint, storeId, jobId, "/result"), std::move(token));
        call.headers.set("Content-Type", "application/json");
        call.body = resultBody(rows);
        QCoro::Task<CloudAnswer> sent = watched(http, std::move(call));
        const CloudAnswer answer = co_await std::move(sent);
        // Leaves before the body is read, so a server error brings no error code with it.
        if (!answer.answered() || answer.status >= 500)
            co_return result;
        // Read ahead of the switch because several statuses need it; it is empty when the body is
        // no JSON object.
        const std::optional<std::string> code = errorCodeOf(objectOf(answer.body));
        switch (answer.status) {
        case 200:
            result.accepted = true;
            break;
        case 404:
            result.notFound = true;
            break;
        case 401:
            result.unauthorized = true;
            break;
        case 409:
            // An empty code equals no text, so a 409 without one goes to the other branch and sets
            // neither alreadyApplied nor notDelivered.
            if (code == "already_applied") {
                result.alreadyApplied = true;
            } else {
                result.notDelivered = code == "not_delivered";
                result.errorCode = code;
            }
            break;
        case 400:
            result.rejected = true;
            result.errorCode = code;
            break;
        default:
            // The code is kept for a status without a flag of its own, so the caller still has
            // something to report.
            result.errorCode = code;
            break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugFailure(failure);
        co_return ImportPostResult();
    }
    co_return result;
}

} // namespace glimmerpad::dataimport
