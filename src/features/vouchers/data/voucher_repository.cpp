/*
 * Sends the certificate requests and decodes their answers as coroutines. Each call fetches the
 * current client through client(), sends a request with its path, headers and flags, and passes
 * any answer it needs to the records' fromJson functions. Nothing is caught here, so a failure in
 * sending or decoding reaches whoever awaits the task. Adding a line also records its ticket in
 * the optional registry, which is held by plain pointer and must outlive this object.
 */
#include "features/vouchers/data/voucher_repository.h"

#include "core/network/client/api_client.h"
#include "core/network/client/client_state.h"

#include <QUrl>

#include <chrono>
#include <stdexcept>

namespace glimmerpad::vouchers {

namespace {

constexpr std::chrono::seconds kRefundRequestLimit{5};

// The tail brings its own leading slash and must not be null: 12 with "/checkout" gives
// "/api/tickets/12/checkout".
std::string ticketPath(std::int64_t ticketId, const char* tail) {
    return "/api/tickets/" + std::to_string(ticketId) + tail;
}

std::string voucherPath(std::int64_t voucherId, const char* tail) {
    return "/api/vouchers/" + std::to_string(voucherId) + tail;
}

// Checks that the body is present and parses; whether the root is an object is left to fromJson.
// Callers use root() within the same expression, which keeps the temporary document alive until
// fromJson returns.
models::JsonDocument replyObject(const network::ApiReply& reply, const char* what) {
    if (reply.body.empty())
        throw models::JsonDecodeError(what, "empty reply");
    auto body = models::JsonDocument::tryParse(reply.body);
    if (!body)
        throw models::JsonDecodeError(what, "reply is not JSON");
    return std::move(*body);
}

void refundLimits(network::ApiRequest& request) {
    request.sendTimeout = kRefundRequestLimit;
    request.receiveTimeout = kRefundRequestLimit;
}

// Optional fields that are not set are left out of the body rather than sent as null. The ticket
// id travels in the path, and the keys and tokens in headers or on the request.
Json lineBody(const VoucherLineRequest& line) {
    Json body = Json::object();
    body["packageId"] = line.packageId;
    body["code"] = line.code.toStdString();
    if (line.staffId)
        body["staffId"] = *line.staffId;
    if (line.presentedBy)
        body["presentedBy"] = line.presentedBy->toStdString();
    if (line.recipientName)
        body["recipientName"] = line.recipientName->toStdString();
    if (line.recipientPhone)
        body["recipientPhone"] = line.recipientPhone->toStdString();
    return body;
}

} // namespace

// Asks the source on each call, so a replaced client is picked up by the next request. The
// returned pointer lives in the awaiting coroutine until the call ends, which keeps the client
// alive through its own request. A missing source and a null client fail alike.
std::shared_ptr<network::ApiClient> VoucherRepository::client() const {
    std::shared_ptr<network::ApiClient> c = client_ ? client_() : nullptr;
    if (!c)
        throw std::runtime_error("no API client");
    return c;
}

QCoro::Task<std::vector<VoucherDto>> VoucherRepository::list(VoucherFilters filters) {
    auto request = network::ApiClient::make("GET", "/api/vouchers", std::nullopt);
    // Unset filters produce no parameters, so default filters send a bare request.
    for (const auto& [name, value] : filters.toQuery())
        request.queryParameters[name.toStdString()] = value.toStdString();
    const network::ApiReply reply = co_await client()->send(std::move(request));
    co_return models::json::decodeList<VoucherDto>(reply.body, "vouchers");
}

QCoro::Task<VoucherDetailDto> VoucherRepository::detail(std::int64_t id) {
    const network::ApiReply reply = co_await client()->get(voucherPath(id, ""));
    co_return VoucherDetailDto::fromJson(replyObject(reply, "voucher").root());
}

QCoro::Task<VoucherDto> VoucherRepository::byCode(QString code) {
    // Encoding keeps a serial with a slash or space inside one path segment: "A/1" becomes
    // "A%2F1".
    const std::string path = "/api/vouchers/by-code/" + QUrl::toPercentEncoding(code).toStdString();
    const network::ApiReply reply = co_await client()->get(path);
    co_return VoucherDto::fromJson(replyObject(reply, "voucher").root());
}

// The line is taken by value because its ticket id is needed again after the wait, when a caller's
// object could be gone.
QCoro::Task<VoucherLineAdded> VoucherRepository::addVoucherLine(VoucherLineRequest line) {
    auto request = network::ApiClient::make("POST", ticketPath(line.ticketId, "/vouchers"), lineBody(line));
    request.setFlag("neverBuffer");
    if (line.idempotencyKey)
        request.headers.set("Idempotency-Key", *line.idempotencyKey);
    if (line.actionToken) {
        request.headers.set("X-Action-Token", *line.actionToken);
        request.setFlag("explicitActionToken");
    }
    request.actionScopeToken = line.scopeToken;
    const network::ApiReply reply = co_await client()->send(std::move(request));
    // Decoded before the registry is touched, so a failed request or unreadable answer does not
    // record the ticket.
    VoucherLineAdded added = VoucherLineAdded::fromJson(replyObject(reply, "voucher line").root());
    if (registry_)
        registry_->add(line.ticketId);
    co_return added;
}

QCoro::Task<> VoucherRepository::removeVoucherLine(std::int64_t ticketId, std::int64_t lineId) {
    auto request = network::ApiClient::make(
        "DELETE", ticketPath(ticketId, "/vouchers/") + std::to_string(lineId), std::nullopt);
    request.setFlag("neverBuffer");
    // The answer's body is not read; completion without an exception is the result.
    co_await client()->send(std::move(request));
}

QCoro::Task<> VoucherRepository::checkoutVoucherTicket(std::int64_t ticketId, Json body,
                                                       std::optional<std::string> actionToken,
                                                       std::optional<std::string> taxExemptToken,
                                                       bool taxExemptTokenIsApproval) {
    auto request = network::ApiClient::make("POST", ticketPath(ticketId, "/checkout"), std::move(body));
    if (actionToken)
        request.headers.set("X-Action-Token", *actionToken);
    if (taxExemptToken) {
        request.headers.set("X-Tax-Exempt-Token", *taxExemptToken);
        // The flag depends on the tax-exempt token being an approval. An action token alone does
        // not set it here, unlike in addVoucherLine.
        if (taxExemptTokenIsApproval)
            request.setFlag("explicitActionToken");
    }
    request.setFlag("neverBuffer");
    co_await client()->send(std::move(request));
}

QCoro::Task<CertificateRefundPreview> VoucherRepository::refundPreview(std::int64_t voucherId, QString holdKey) {
    auto request = network::ApiClient::make("POST", voucherPath(voucherId, "/refund-preview"), std::nullopt);
    // Passing this same key to refund makes both requests carry the same hold value.
    request.headers.set("X-Card-Reversal-Hold", holdKey.toStdString());
    request.setFlag("noEmergencyBuffer");
    request.setFlag("skipElevationToken");
    refundLimits(request);
    const network::ApiReply reply = co_await client()->send(std::move(request));
    co_return CertificateRefundPreview::fromJson(replyObject(reply, "refund preview").root());
}

QCoro::Task<std::optional<Money>> VoucherRepository::refund(std::int64_t voucherId,
                                                            std::optional<std::string> actionToken, Json body,
                                                            QString key) {
    auto request = network::ApiClient::make("POST", voucherPath(voucherId, "/refund"), std::move(body));
    request.headers.set("Idempotency-Key", key.toStdString());
    if (actionToken)
        request.headers.set("X-Action-Token", *actionToken);
    request.headers.set("X-Card-Reversal-Hold", key.toStdString());
    request.setFlag("noEmergencyBuffer");
    refundLimits(request);
    const network::ApiReply reply = co_await client()->send(std::move(request));
    // Read leniently because the request has already come back: an unreadable answer gives none
    // instead of an exception. None therefore means the amount is unknown, while a failed send
    // throws above. A number is taken as dollars.
    const auto answer = models::JsonDocument::tryParse(reply.body);
    if (answer && answer->root().isObject())
        if (const auto it = answer->root().find("refunded"); it && it->isNumber())
            co_return Money::fromDollars(it->asDouble());
    co_return std::nullopt;
}

} // namespace glimmerpad::vouchers
