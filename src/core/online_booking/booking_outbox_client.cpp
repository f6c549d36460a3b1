/*
 * Builds the HTTP calls of the booking outbox, sends them through one shared HTTP client and turns
 * each answer into a result record. Every call gets its time limits and bearer from callOf, and
 * its answer is first asked whether it was answered at all, before status or body are read. The
 * calls differ in how they treat a bad reply: a fetched page lets decode errors reach the caller,
 * an acknowledgement turns an unreadable reply into false, and a refusal turns any exception into
 * an empty result.
 */
#include "core/online_booking/booking_outbox_client.h"

#include "core/models/json_read.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUrl>

#include <chrono>

namespace glimmerpad::online_booking {

namespace {

using models::JsonDocument;
using models::JsonView;
using network::CloudAnswer;
using network::CloudCall;

constexpr auto kConnectLimit = std::chrono::seconds(8);
constexpr auto kIdleLimit = std::chrono::seconds(25);

// Failures other than these three give false, so the result then carries no flag and its reader
// sees an unclassified failure.
bool isNetworkFailure(CloudAnswer::Failure failure) {
    return failure == CloudAnswer::Failure::timeout || failure == CloudAnswer::Failure::connectTimeout ||
           failure == CloudAnswer::Failure::transport;
}

CloudCall callOf(std::string method, std::string url, std::optional<std::string> bearer) {
    CloudCall call;
    call.method = std::move(method);
    call.url = std::move(url);
    call.bearer = std::move(bearer);
    call.connectLimit = kConnectLimit;
    call.idleLimit = kIdleLimit;
    return call;
}

// Keeps a value inside its query parameter: the store id "a&b" goes out as "a%26b" and cannot
// start a second parameter.
std::string encoded(const std::string& value) {
    return QUrl::toPercentEncoding(QString::fromStdString(value)).toStdString();
}

// The answer's body as an object: an empty body reads as an empty object, text that is no JSON is
// none (the caller's unclassified failure), and JSON that is no object throws.
std::optional<JsonDocument> bodyOf(const CloudAnswer& answer) {
    // Tested before parsing, because blank text is no JSON and would otherwise count as
    // unreadable. With "{}" in its place, fetchOutbox returns an ok page without items.
    if (models::isBlankJsonText(answer.body))
        return JsonDocument("{}", "booking outbox reply");
    auto document = JsonDocument::tryParse(answer.body);
    if (!document)
        return std::nullopt;
    models::json::requireObject(document->root(), "booking outbox reply");
    return document;
}

// Bytes that are not valid UTF-8 become the replacement character; with the default handler dump
// would throw on them.
QByteArray dumped(const nlohmann::ordered_json& body) {
    return QByteArray::fromStdString(body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

} // namespace

BookingOutboxItem BookingOutboxItem::fromJson(JsonView item) {
    models::json::requireObject(item, "items[]");
    BookingOutboxItem out;
    const auto seq = models::json::member(item, "seq");
    // The number is read as a double, so integers stay exact up to 2^53 and a fraction is dropped:
    // 12.9 becomes 12.
    if (!seq || !seq->isNumber())
        throw models::JsonDecodeError("seq", seq ? "is not a number" : "is missing");
    out.seq = static_cast<std::int64_t>(seq->asDouble());
    out.intent = models::json::text(item, "intent").toStdString();
    out.bookingId = models::json::text(item, "bookingId").toStdString();
    if (const auto payload = models::json::member(item, "payload"); payload && !payload->isNull()) {
        if (!payload->isObject())
            throw models::JsonDecodeError("payload", "is not an object");
        out.payload = payload->toJson();
    }
    return out;
}

BookingOutboxClient::BookingOutboxClient(network::CloudTlsTrust trust)
    : http_(std::make_shared<network::CloudHttpClient>(std::move(trust))) {}

QCoro::Task<BookingOutboxPage> BookingOutboxClient::fetchOutbox(std::string endpoint, std::string storeId,
                                                                std::optional<std::int64_t> cursor,
                                                                std::optional<std::string> token) {
    // The coroutine holds its own reference, so the HTTP client outlives the send even if this
    // object is destroyed while the call is suspended. The parameters are taken by value for the
    // same reason.
    const std::shared_ptr<network::CloudHttpClient> http = http_;
    std::string url = network::cloudUrl(endpoint, "/v1/booking/outbox") + "?storeId=" + encoded(storeId);
    // Without a cursor the parameter is left out altogether, not sent as 0.
    if (cursor)
        url += "&cursor=" + std::to_string(*cursor);
    // Made in a statement of its own: GCC 12 destroys the temporaries of a co_await expression twice.
    QCoro::Task<CloudAnswer> sent = http->send(callOf("GET", std::move(url), std::move(token)));
    const CloudAnswer answer = co_await std::move(sent);
    BookingOutboxPage page;
    if (!answer.answered()) {
        page.networkError = isNetworkFailure(answer.failure);
        co_return page;
    }
    // Only 200 goes on to the body. Another status, such as 204 or 500, leaves every flag false,
    // and the worker logs it as "unknown".
    if (answer.status != 200) {
        page.unauthorized = answer.status == 401;
        page.badRequest = answer.status == 400;
        co_return page;
    }
    const std::optional<JsonDocument> body = bodyOf(answer);
    if (!body)
        co_return page;
    const JsonView root = body->root();
    if (const auto items = models::json::member(root, "items"); items && !items->isNull()) {
        if (!items->isList())
            throw models::JsonDecodeError("items", "is not a list");
        // Counts along only to name the element in an error: a missing "seq" in the third item is
        // reported within items[2]. One bad item fails the whole page, since the exception
        // discards the items read before it.
        std::size_t index = 0;
        for (const JsonView item : items->elements()) {
            try {
                page.items.push_back(BookingOutboxItem::fromJson(item));
            } catch (const models::JsonDecodeError& e) {
                throw e.within("items[" + std::to_string(index) + "]");
            }
            ++index;
        }
    }
    // A "nextCursor" that is absent, null or not a number means there is no further page; it is
    // not an error.
    if (const auto next = models::json::member(root, "nextCursor"); next && next->isNumber())
        page.nextCursor = static_cast<std::int64_t>(next->asDouble());
    // Set last, so every earlier return leaves ok false.
    page.ok = true;
    co_return page;
}

QCoro::Task<bool> BookingOutboxClient::ackOutbox(std::string endpoint, std::string storeId, std::int64_t cursor,
                                                 std::optional<std::string> token) {
    const std::shared_ptr<network::CloudHttpClient> http = http_;
    CloudCall call = callOf("POST", network::cloudUrl(endpoint, "/v1/booking/outbox/ack"), std::move(token));
    call.headers.set("Content-Type", "application/json");
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["storeId"] = storeId;
    body["cursor"] = cursor;
    call.body = dumped(body);
    QCoro::Task<CloudAnswer> sent = http->send(std::move(call));
    const CloudAnswer answer = co_await std::move(sent);
    if (!answer.answered() || answer.status != 200)
        co_return false;
    // Parsed directly, not through bodyOf: a body that is no object gives false here instead of an
    // exception.
    const auto document = JsonDocument::tryParse(answer.body);
    if (!document || !document->root().isObject())
        co_return false;
    const auto ok = models::json::member(document->root(), "ok");
    // Only a JSON true counts; 1 or the text "true" is a refusal.
    co_return ok && ok->isBoolean() && ok->asBool();
}

// Unset optionals are left out of the body, not written as null. The ordered JSON type keeps the
// members in the order they are added here.
QByteArray BookingOutboxClient::rejectBody(const std::string& storeId, const std::string& cloudBookingId,
                                           const std::optional<std::string>& scope,
                                           const std::optional<std::int64_t>& requestedStartMs) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["storeId"] = storeId;
    body["cloudBookingId"] = cloudBookingId;
    if (scope)
        body["scope"] = *scope;
    // The closing Z is a plain character of the pattern, so the time must already be in UTC when
    // it is formatted: 1500 gives "1970-01-01T00:00:01.500Z".
    if (requestedStartMs)
        body["requestedStart"] = QDateTime::fromMSecsSinceEpoch(*requestedStartMs, QTimeZone::utc())
                                     .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))
                                     .toStdString();
    return dumped(body);
}

QCoro::Task<BookingRejectResult> BookingOutboxClient::reject(std::string endpoint, std::string storeId,
                                                             std::string cloudBookingId,
                                                             std::optional<std::string> scope,
                                                             std::optional<std::int64_t> requestedStartMs,
                                                             std::optional<std::string> token) {
    BookingRejectResult result;
    // Covers building the call as well as sending and reading it, so a throw at any of these steps
    // ends in the catch below.
    try {
        const std::shared_ptr<network::CloudHttpClient> http = http_;
        CloudCall call = callOf("POST", network::cloudUrl(endpoint, "/v1/booking/reject"), std::move(token));
        call.headers.set("Content-Type", "application/json");
        call.body = rejectBody(storeId, cloudBookingId, scope, requestedStartMs);
        QCoro::Task<CloudAnswer> sent = http->send(std::move(call));
        const CloudAnswer answer = co_await std::move(sent);
        if (!answer.answered()) {
            result.networkError = isNetworkFailure(answer.failure);
            co_return result;
        }
        // Kept for refused calls too, because slowRetry() decides by it: a 409 makes the caller
        // slow down.
        result.statusCode = answer.status;
        const auto document = JsonDocument::tryParse(answer.body);
        if (document && document->root().isObject()) {
            const JsonView root = document->root();
            const auto ok = models::json::member(root, "ok");
            // Any 2xx status will do here, where ackOutbox insists on 200, but the body must still
            // say true.
            result.ok = answer.status >= 200 && answer.status <= 299 && ok && ok->isBoolean() && ok->asBool();
            if (const auto outcome = models::json::member(root, "outcome"); outcome && outcome->isText())
                result.outcome = std::string(outcome->asText());
        }
    } catch (...) {
        // Clears what was filled in before the throw. A status already stored would otherwise make
        // slowRetry() answer for a reply that could not be read.
        result = BookingRejectResult{};
    }
    co_return result;
}

} // namespace glimmerpad::online_booking
