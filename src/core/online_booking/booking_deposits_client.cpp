/*
 * Lists a store's online deposits, refunds one or retries its refund over the cloud's HTTP
 * interface, and turns the JSON replies into typed deposits and failure kinds. Listing and acting
 * each build a CloudCall, wait for the shared HTTP client and sort the outcome: no answer, a
 * refusal mapped from status and error text, or a 200 whose body is parsed as deposits. Both
 * refund calls only build a body and share one POST routine. Standard exceptions raised while a
 * request is built, sent or read become a server failure, so callers look at the result.
 */
#include "core/online_booking/booking_deposits_client.h"

#include <QCryptographicHash>
#include <QTimeZone>
#include <QUrl>

#include <chrono>
#include <cmath>

namespace glimmerpad::online_booking {

namespace {

using models::JsonDocument;
using models::JsonView;
using network::CloudAnswer;
using network::CloudCall;
using nlohmann::ordered_json;

constexpr auto kDepositActionLimit = std::chrono::seconds(25);

// Characters such as "&", "/" and "?" are encoded too, so a value can neither add a query
// parameter nor start another path segment.
std::string depositQueryText(const std::string& value) {
    return QUrl::toPercentEncoding(QString::fromStdString(value)).toStdString();
}

std::optional<QDateTime> depositInstantOf(JsonView value) {
    if (!value.isText())
        return std::nullopt;
    // Text without a UTC offset is read as local time before the conversion to UTC.
    QDateTime parsed = QDateTime::fromString(QString::fromUtf8(value.asText().data(), qsizetype(value.asText().size())),
                                             Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toUTC();
}

std::optional<std::int64_t> depositCentsOf(std::optional<JsonView> value) {
    if (!value || !value->isNumber())
        return std::nullopt;
    // Other numbers go through a double and lose their fraction: 1500.9 becomes 1500.
    if (value->isInteger() && !value->isUnsigned())
        return value->asInt64();
    const double d = std::trunc(value->asDouble());
    // Infinity, NaN and sizes above 9.0e15 give no amount. Up to that bound a double holds whole
    // numbers exactly, and the cast cannot overflow.
    if (!std::isfinite(d) || std::fabs(d) > 9.0e15)
        return std::nullopt;
    return static_cast<std::int64_t>(d);
}

// A missing key, a null and a value of another type all read as absent.
std::optional<std::string> depositTextOf(std::optional<JsonView> value) {
    if (!value || !value->isText())
        return std::nullopt;
    return std::string(value->asText());
}

ordered_json depositJsonOrNull(const std::optional<std::string>& v) {
    return v ? ordered_json(*v) : ordered_json(nullptr);
}
ordered_json depositJsonOrNull(const std::optional<std::int64_t>& v) {
    return v ? ordered_json(*v) : ordered_json(nullptr);
}

// Converted to UTC first, since the "Z" is added by hand: 14:30 at +02:00 becomes 12:30:00.000Z.
std::string depositIsoUtc(const QDateTime& at) {
    const QDateTime utc = at.toUTC();
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString() + "Z";
}

// A map is used as it is; text that is no JSON object reads as an empty object.
JsonDocument depositBodyOf(const CloudAnswer& answer) {
    if (auto document = JsonDocument::tryParse(answer.body); document && document->root().isObject())
        return std::move(*document);
    // Lookups in the empty object find nothing, so a reply that is no JSON, such as an HTML error
    // page, simply has no error text and no items.
    return JsonDocument("{}", "deposit reply");
}

DepositFailure depositFailureOf(int status, const std::optional<std::string>& error) {
    switch (status) {
    case 400:
        return DepositFailure::badRequest;
    case 401:
        return DepositFailure::unauthorized;
    case 404:
        return DepositFailure::notFound;
    // A 409 is told apart by its error text: "invalid_amount" becomes badRequest, while an unknown
    // or missing text means the deposit's state does not allow the action.
    case 409:
        if (error == "deposit_not_found")
            return DepositFailure::notFound;
        if (error == "invalid_amount")
            return DepositFailure::badRequest;
        if (error == "unauthorized")
            return DepositFailure::unauthorized;
        return DepositFailure::wrongState;
    // Any other status, a 403 or 429 for example, counts as a server failure.
    default:
        return DepositFailure::server;
    }
}

// No answer: a connection that failed or timed out is the network's; anything else (a refused
// address, a bad certificate) the server side's.
DepositFailure depositUnansweredFailure(CloudAnswer::Failure failure) {
    return failure == CloudAnswer::Failure::timeout || failure == CloudAnswer::Failure::connectTimeout ||
                   failure == CloudAnswer::Failure::transport
               ? DepositFailure::network
               : DepositFailure::server;
}

// Percent-encoding leaves dots as they are, so "." and ".." would still act as path steps, and an
// empty id would leave the segment blank.
bool isUnsafeDepositSegment(const std::string& id) {
    return id.empty() || id == "." || id == "..";
}

} // namespace

// Id, kind, status, currency, both amounts and both times are required, and without one of them
// there is no deposit. The other fields stay empty when they are missing or of the wrong type.
std::optional<OnlineDeposit> OnlineDeposit::fromJson(JsonView value) {
    if (!value.isObject())
        return std::nullopt;
    OnlineDeposit d;
    const auto id = depositTextOf(value.find("id"));
    const auto kind = depositTextOf(value.find("kind"));
    const auto status = depositTextOf(value.find("status"));
    const auto currency = depositTextOf(value.find("currency"));
    const auto amount = value.find("amountCents");
    const auto remaining = value.find("remainingCents");
    const auto created = value.find("createdAt");
    const auto updated = value.find("updatedAt");
    if (!id || !kind || !status || !currency || !amount || !amount->isNumber() || !remaining || !remaining->isNumber() ||
        !created || !updated)
        return std::nullopt;
    const auto createdAt = depositInstantOf(*created);
    const auto updatedAt = depositInstantOf(*updated);
    const auto amountCents = depositCentsOf(amount);
    const auto remainingCents = depositCentsOf(remaining);
    // The right JSON type is not enough: a createdAt that is no date, or an amount out of range,
    // also rejects the deposit.
    if (!createdAt || !updatedAt || !amountCents || !remainingCents)
        return std::nullopt;
    d.id = *id;
    d.kind = *kind;
    d.bookingId = depositTextOf(value.find("bookingId"));
    d.status = *status;
    d.amountCents = *amountCents;
    d.remainingCents = *remainingCents;
    d.capturedAmountCents = depositCentsOf(value.find("capturedAmountCents"));
    d.refundCents = depositCentsOf(value.find("refundCents"));
    d.refundedCents = depositCentsOf(value.find("refundedCents"));
    d.refundableCents = depositCentsOf(value.find("refundableCents"));
    d.currency = *currency;
    d.cardBrand = depositTextOf(value.find("cardBrand"));
    d.cardLast4 = depositTextOf(value.find("cardLast4"));
    d.createdAt = *createdAt;
    d.updatedAt = *updatedAt;
    d.voidReason = depositTextOf(value.find("voidReason"));
    // An unreadable voidedAt leaves the field empty and does not reject the deposit.
    if (const auto voided = value.find("voidedAt"))
        d.voidedAt = depositInstantOf(*voided);
    return d;
}

// Uses the key names fromJson reads and writes absent fields as null, which fromJson takes as
// absent again.
ordered_json OnlineDeposit::toJson() const {
    ordered_json out = ordered_json::object();
    out["id"] = id;
    out["kind"] = kind;
    out["bookingId"] = depositJsonOrNull(bookingId);
    out["status"] = status;
    out["amountCents"] = amountCents;
    out["remainingCents"] = remainingCents;
    out["capturedAmountCents"] = depositJsonOrNull(capturedAmountCents);
    out["refundCents"] = depositJsonOrNull(refundCents);
    out["refundedCents"] = depositJsonOrNull(refundedCents);
    out["refundableCents"] = depositJsonOrNull(refundableCents);
    out["currency"] = currency;
    out["cardBrand"] = depositJsonOrNull(cardBrand);
    out["cardLast4"] = depositJsonOrNull(cardLast4);
    out["createdAt"] = depositIsoUtc(createdAt);
    out["updatedAt"] = depositIsoUtc(updatedAt);
    out["voidReason"] = depositJsonOrNull(voidReason);
    out["voidedAt"] = voidedAt ? ordered_json(depositIsoUtc(*voidedAt)) : ordered_json(nullptr);
    return out;
}

// The same parts in the same order give the same key: "pos-" and the 64 hex digits of a SHA-256.
// The separator keeps the parts "1", "23" apart from "12", "3".
std::string depositRefundIdempotencyKey(const std::vector<std::string>& parts) {
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            joined += '|';
        joined += parts[i];
    }
    return "pos-" + QCryptographicHash::hash(QByteArray::fromStdString(joined), QCryptographicHash::Sha256).toHex().toStdString();
}

BookingDepositsClient::BookingDepositsClient(std::shared_ptr<network::CloudHttpClient> http) : http_(std::move(http)) {}

// The parameters are taken by value because the coroutine keeps its own copies while suspended;
// references could outlive the caller's strings.
QCoro::Task<DepositListResult> BookingDepositsClient::list(std::string endpoint, std::string storeId, std::string token,
                                                           DepositListQuery query) {
    DepositListResult result;
    try {
        // storeId is always sent and opens the query with "?", so each optional filter below can
        // start with "&".
        std::string url = network::cloudUrl(endpoint, "/v1/booking/deposits") + "?storeId=" + depositQueryText(storeId);
        if (query.status)
            url += "&status=" + depositQueryText(*query.status);
        if (query.bookingId)
            url += "&bookingId=" + depositQueryText(*query.bookingId);
        if (query.limit)
            url += "&limit=" + std::to_string(*query.limit);
        if (query.before)
            url += "&before=" + depositQueryText(*query.before);
        CloudCall call;
        call.url = std::move(url);
        call.bearer = std::move(token);
        // Limits the whole call, where action sets an idle limit instead.
        call.overallLimit = query.timeLimit;
        // This copy keeps the HTTP client alive during the wait, even if this object is destroyed
        // meanwhile; no member is used after the co_await.
        const std::shared_ptr<network::CloudHttpClient> http = http_;
        // Made in a statement of its own: GCC 12 destroys the temporaries of a co_await expression twice.
        QCoro::Task<CloudAnswer> sent = http->send(std::move(call));
        const CloudAnswer answer = co_await std::move(sent);
        if (!answer.answered()) {
            result.failure = depositUnansweredFailure(answer.failure);
            co_return result;
        }
        const JsonDocument body = depositBodyOf(answer);
        const JsonView root = body.root();
        if (answer.status != 200) {
            result.error = depositTextOf(root.find("error"));
            result.failure = answer.status >= 500 ? DepositFailure::server : depositFailureOf(answer.status, result.error);
            co_return result;
        }
        // A 200 without a list of items is a failure, so it cannot be mistaken for a store without
        // deposits.
        const auto items = root.find("items");
        if (!items || !items->isList()) {
            result.failure = DepositFailure::server;
            co_return result;
        }
        // One unreadable item does not lose the page: of three items with one lacking its
        // currency, two are returned and skipped is 1.
        for (const JsonView item : items->elements()) {
            if (auto deposit = OnlineDeposit::fromJson(item))
                result.items.push_back(std::move(*deposit));
            else
                ++result.skipped;
        }
        result.nextBefore = depositTextOf(root.find("nextBefore"));
    } catch (const std::exception&) {
        // Drops items gathered before the exception, so a failure does not come with part of a
        // list.
        result = DepositListResult{};
        result.failure = DepositFailure::server;
    }
    co_return result;
}

// The verb goes into the path unencoded and must be a plain path word; both callers pass a
// literal.
QCoro::Task<DepositActionResult> BookingDepositsClient::action(std::string endpoint, std::string token,
                                                               std::string depositId, std::string verb,
                                                               ordered_json body) {
    DepositActionResult result;
    // The id is one segment of the path: one that would leave it (or name no deposit) is never sent.
    if (isUnsafeDepositSegment(depositId)) {
        result.failure = DepositFailure::badRequest;
        result.error = "invalid_deposit_id";
        co_return result;
    }
    try {
        CloudCall call;
        call.method = "POST";
        call.url = network::cloudUrl(endpoint, "/v1/booking/deposits/" + depositQueryText(depositId) + "/" + verb);
        call.bearer = std::move(token);
        call.headers.set("Content-Type", "application/json");
        // With the replace handler, invalid UTF-8 in a string is written as the replacement
        // character; the default handler would throw.
        call.body = QByteArray::fromStdString(body.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
        call.idleLimit = kDepositActionLimit;
        const std::shared_ptr<network::CloudHttpClient> http = http_;
        QCoro::Task<CloudAnswer> sent = http->send(std::move(call));
        const CloudAnswer answer = co_await std::move(sent);
        if (!answer.answered()) {
            result.failure = depositUnansweredFailure(answer.failure);
            co_return result;
        }
        const JsonDocument reply = depositBodyOf(answer);
        const JsonView root = reply.root();
        if (answer.status == 200) {
            // A 200 whose body is not a complete deposit ends as a server failure with no deposit,
            // although the cloud did answer the POST with success.
            result.deposit = OnlineDeposit::fromJson(root);
            if (!result.deposit)
                result.failure = DepositFailure::server;
            co_return result;
        }
        result.error = depositTextOf(root.find("error"));
        result.failure = answer.status >= 500 ? DepositFailure::server : depositFailureOf(answer.status, result.error);
        // The status text of the reply is kept only for this failure, where the deposit's state is
        // what stood in the way.
        if (result.failure == DepositFailure::wrongState)
            result.status = depositTextOf(root.find("status"));
    } catch (const std::exception&) {
        result = DepositActionResult{};
        result.failure = DepositFailure::server;
    }
    co_return result;
}

// Not a coroutine itself: it builds the body and hands back action's task. The arguments are moved
// into action's own parameters, so nothing refers to this call after it returns.
QCoro::Task<DepositActionResult> BookingDepositsClient::refund(std::string endpoint, std::string storeId,
                                                               std::string token, std::string depositId,
                                                               std::int64_t refundCents, std::string idempotencyKey) {
    ordered_json body = ordered_json::object();
    body["storeId"] = storeId;
    body["refundCents"] = refundCents;
    // The key is the caller's. A repeat of the same refund has to carry the same key to be
    // recognisable as a repeat.
    body["idempotencyKey"] = idempotencyKey;
    return action(std::move(endpoint), std::move(token), std::move(depositId), "refund", std::move(body));
}

QCoro::Task<DepositActionResult> BookingDepositsClient::retryRefund(std::string endpoint, std::string storeId,
                                                                    std::string token, std::string depositId) {
    // Only the store id is sent: a retry names neither an amount nor an idempotency key.
    ordered_json body = ordered_json::object();
    body["storeId"] = storeId;
    return action(std::move(endpoint), std::move(token), std::move(depositId), "retry-refund", std::move(body));
}

} // namespace glimmerpad::online_booking
