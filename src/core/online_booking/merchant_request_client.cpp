#include "core/online_booking/merchant_request_client.h"

#include "core/network/http/json_body.h"

#include <QUrl>

#include <chrono>

namespace glimmerpad::online_booking {

namespace {

using network::CloudAnswer;
using network::CloudCall;

bool merchantNetworkFailure(CloudAnswer::Failure failure) {
    return failure == CloudAnswer::Failure::timeout || failure == CloudAnswer::Failure::connectTimeout ||
           failure == CloudAnswer::Failure::transport;
}

CloudCall merchantCall(std::string method, std::string url, std::optional<std::string> bearer) {
    CloudCall call;
    call.method = std::move(method);
    call.url = std::move(url);
    call.bearer = std::move(bearer);
    call.connectLimit = std::chrono::seconds(8);
    call.idleLimit = std::chrono::seconds(25);
    return call;
}

std::string merchantErrorOf(const CloudAnswer& answer) {
    const auto body = network::parseBodyJson(answer.body);
    if (!body || !body->is_object())
        return {};
    const auto it = body->find("error");
    return it != body->end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

MerchantRequestClient::MerchantRequestClient(std::shared_ptr<network::CloudHttpClient> http) : http_(std::move(http)) {}

std::optional<std::string> MerchantRequestClient::pathSegment(const std::string& requestId) {
    if (requestId.empty() || requestId == "." || requestId == "..")
        return std::nullopt;
    return QUrl::toPercentEncoding(QString::fromStdString(requestId)).toStdString();
}

QCoro::Task<MerchantRequestPage> MerchantRequestClient::fetchPending(std::string endpoint, std::string storeId,
                                                                     std::optional<std::string> token) {
    MerchantRequestPage page;
    try {
        const std::shared_ptr<network::CloudHttpClient> http = http_;
        std::string url = network::cloudUrl(endpoint, "/v1/booking/merchant-requests") + "?storeId=" +
                          QUrl::toPercentEncoding(QString::fromStdString(storeId)).toStdString();
        QCoro::Task<CloudAnswer> sent = http->send(merchantCall("GET", std::move(url), std::move(token)));
        const CloudAnswer answer = co_await std::move(sent);
        if (!answer.answered()) {
            page.networkError = merchantNetworkFailure(answer.failure);
            co_return page;
        }
        if (answer.status >= 500)
            co_return page;
        if (answer.status != 200) {
            page.unauthorized = answer.status == 401;
            co_return page;
        }
        const auto body = network::parseBodyJson(answer.body);
        const auto items = body && body->is_object() ? body->find("items") : nlohmann::json::const_iterator();
        if (!body || !body->is_object() || items == body->end() || !items->is_array()) {
            page.protocolError = true;
            co_return page;
        }
        for (const auto& item : *items) {
            MerchantRequestParse parsed = MerchantRequest::parse(item);
            if (auto* request = std::get_if<MerchantRequest>(&parsed))
                page.requests.push_back(std::move(*request));
            else if (auto* invalid = std::get_if<InvalidMerchantRequest>(&parsed))
                page.invalid.push_back(std::move(*invalid));
            else
                ++page.skipped;
        }
        page.fetched = true;
    } catch (...) {
        page = MerchantRequestPage{};
    }
    co_return page;
}

QCoro::Task<MerchantReportResult> MerchantRequestClient::reportOnce(std::string url, QByteArray body,
                                                                    std::optional<std::string> token) {
    MerchantReportResult result;
    const std::shared_ptr<network::CloudHttpClient> http = http_;
    CloudCall call = merchantCall("POST", std::move(url), std::move(token));
    call.headers.set("Content-Type", "application/json");
    call.body = std::move(body);
    QCoro::Task<CloudAnswer> sent = http->send(std::move(call));
    const CloudAnswer answer = co_await std::move(sent);
    if (!answer.answered()) {
        result.networkError = merchantNetworkFailure(answer.failure);
        co_return result;
    }
    result.statusCode = answer.status;
    if (answer.status < 500) {
        result.error = merchantErrorOf(answer);
        result.alreadyResolved = answer.status == 409 && result.error == "already_resolved";
        result.notFound = answer.status == 404 && result.error == "request_not_found";
    }
    co_return result;
}

QCoro::Task<MerchantReportResult> MerchantRequestClient::report(std::string endpoint, std::string requestId,
                                                                std::optional<std::string> resultCode, std::string status,
                                                                std::string storeId, std::optional<std::string> token) {
    MerchantReportResult result;
    try {
        const auto segment = pathSegment(requestId);
        if (!segment)
            co_return result;
        const std::string url = network::cloudUrl(endpoint, "/v1/booking/merchant-requests/" + *segment + "/result");
        const auto bodyOf = [&](const std::optional<std::string>& code) {
            nlohmann::ordered_json body = nlohmann::ordered_json::object();
            body["storeId"] = storeId;
            body["status"] = status;
            if (status == "rejected" && code)
                body["resultCode"] = *code;
            return QByteArray::fromStdString(body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
        };
        QCoro::Task<MerchantReportResult> first = reportOnce(url, bodyOf(resultCode), token);
        result = co_await std::move(first);
        // A cloud that does not know "fully_booked" yet takes the older "staff_conflict".
        if (result.statusCode == 400 && result.error == "invalid_report" && status == "rejected" &&
            resultCode == "fully_booked") {
            QCoro::Task<MerchantReportResult> second = reportOnce(url, bodyOf(std::string("staff_conflict")), token);
            result = co_await std::move(second);
        }
    } catch (...) {
        result = MerchantReportResult{};
    }
    co_return result;
}

} // namespace glimmerpad::online_booking
