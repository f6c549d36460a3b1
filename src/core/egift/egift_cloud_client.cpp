/*
 * Checks gift card balances, deducts from cards and reverses deductions through the cloud, and
 * turns each answer into a result the caller can act on. Every request goes through post(), which
 * reports what happened as an EgiftRawExchange and does not judge it. The classify functions then
 * do the judging from that record alone, without any network access. Their main concern is money:
 * an outcome is called rejected only on specific evidence, and whatever stays unclear is
 * unresolved.
 */
#include "core/egift/egift_cloud_client.h"

#include "core/cloud/cloud_sync_config.h"
#include "core/models/json_view.h"

#include <QDebug>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <regex>
#include <typeinfo>

namespace glimmerpad::egift {

namespace {

using network::CloudAnswer;
using network::CloudCall;
using nlohmann::ordered_json;

constexpr const char* kApiPath = "/v1/bff/pos/gift-cards/";

struct ReplyMembers {
    std::optional<std::string> status;
    std::optional<std::string> operationId;
    std::optional<std::int64_t> balance;
    std::optional<std::string> rawError;
};

// Collects what can be used and leaves the rest empty: a missing body, broken JSON or a member of
// the wrong type is not an error here. The classifiers treat an empty member as no evidence.
ReplyMembers membersOf(const std::optional<std::string>& body) {
    ReplyMembers out;
    if (!body)
        return out;
    const auto doc = models::JsonDocument::tryParse(*body);
    if (!doc || !doc->root().isObject())
        return out;
    const models::JsonView root = doc->root();
    if (auto v = root.find("status"); v && v->isText())
        out.status = std::string(v->asText());
    if (auto v = root.find("operationId"); v && v->isText() && !v->asText().empty())
        out.operationId = std::string(v->asText());
    // A fraction, a text or an integer the view reports as unsigned leaves the balance empty.
    if (auto v = root.find("availableBalanceMinor"); v && v->isInteger() && !v->isUnsigned())
        out.balance = v->asInt64();
    if (auto v = root.find("error"); v && v->isText() && !v->asText().empty())
        out.rawError = std::string(v->asText());
    return out;
}

// Lets only short machine codes through to errorCode: "card_not_found" passes, while "Card not
// found" fails on its capital and spaces.
bool wellFormedCode(const std::string& code) {
    static const std::regex pattern("^[a-z0-9_]{1,64}$");
    return std::regex_match(code, pattern);
}

// A reversal counts as refused only for these pairs of status and code; a bare 400 or 404 is not
// enough.
bool rejectedReversal(int status, const std::string& error, bool replay) {
    if (status == 400)
        return error == "invalid_amount" || error == "currency_mismatch" || error == "invalid_operation_key" ||
               error == "invalid_reversal";
    // On a replay "card_not_found" proves nothing about the earlier send, which may have gone
    // through, so it stays unresolved there.
    if (status == 404)
        return error == "operation_not_found" || (!replay && error == "card_not_found");
    return false;
}

// Used when the body carries no status text, so the HTTP status, the error code and the kind of
// send have to decide.
EgiftOutcome outcomeWithoutStatus(const EgiftRawExchange& raw, const ReplyMembers& m, EgiftSend kind) {
    // No HTTP status means that no answer arrived. This includes calls that were never sent; the
    // sent flag tells those apart.
    if (!raw.status)
        return EgiftOutcome::unresolved;
    const int status = *raw.status;
    switch (kind) {
    case EgiftSend::first:
        // On a first send these statuses are taken as a refusal even without an error code, since
        // no earlier attempt could have taken the money.
        if (status == 400 || status == 401 || status == 403 || status == 404 || status == 429)
            return EgiftOutcome::rejected;
        // A 409 needs a code that rules out a deduction still in progress: "insufficient_funds"
        // would be rejected, but "operation_pending", "idempotency_conflict" or no code at all
        // stays unresolved.
        if (status == 409 && m.rawError && *m.rawError != "operation_pending" && *m.rawError != "idempotency_conflict")
            return EgiftOutcome::rejected;
        return EgiftOutcome::unresolved;
    case EgiftSend::replay:
        // Whatever the HTTP status, a refused replay does not tell whether the first send was
        // carried out. Only a status text in the body can settle it.
        return EgiftOutcome::unresolved;
    case EgiftSend::reversal:
    case EgiftSend::reversalReplay:
        if (m.rawError && rejectedReversal(status, *m.rawError, kind == EgiftSend::reversalReplay))
            return EgiftOutcome::rejected;
        return EgiftOutcome::unresolved;
    }
    return EgiftOutcome::unresolved;
}

std::string failureOf(const CloudAnswer& answer) {
    switch (answer.failure) {
    case CloudAnswer::Failure::timeout:
    case CloudAnswer::Failure::connectTimeout:
    case CloudAnswer::Failure::transport:
        return "offline";
    case CloudAnswer::Failure::refusedAddress:
        return "not_onboarded";
    default:
        return "unavailable";
    }
}

QByteArray balanceBody(const std::string& cardNumber) {
    // The braces build objects, because nlohmann reads a list of pairs that start with a string as
    // one; ordered_json keeps the members in the order written.
    const ordered_json body{{"cardCredential", {{"kind", "card_number"}, {"value", cardNumber}}}, {"currency", "USD"}};
    return QByteArray::fromStdString(body.dump());
}

QByteArray deductionBody(std::int64_t amountMinor, const std::string& cardNumber, const std::string& key) {
    // The amount is in cents: 1250 stands for 12.50 USD.
    const ordered_json body{{"cardCredential", {{"kind", "card_number"}, {"value", cardNumber}}},
                            {"amountMinor", amountMinor},
                            {"currency", "USD"},
                            {"operationKey", key}};
    return QByteArray::fromStdString(body.dump());
}

QByteArray reversalBody(std::int64_t amountMinor, const std::string& key, const std::string& reason) {
    const ordered_json body{{"amountMinor", amountMinor}, {"operationKey", key}, {"reason", reason}};
    return QByteArray::fromStdString(body.dump());
}

CloudCall egiftCall(const std::string& url, const std::string& token, QByteArray body) {
    CloudCall call;
    call.method = "POST";
    call.url = url;
    call.headers.set("Accept", "application/json");
    call.headers.set("Content-Type", "application/json");
    call.headers.set("Device-Token", token);
    call.body = std::move(body);
    // The whole exchange is bounded, not only its pauses: a peer that trickles bytes or a stalled
    // transfer never keeps the checkout waiting past the limit.
    call.connectLimit = EgiftCloudClient::kTimeLimit;
    call.idleLimit = EgiftCloudClient::kTimeLimit;
    call.overallLimit = EgiftCloudClient::kTimeLimit;
    return call;
}

// An empty text counts as missing, so an endpoint or token that is set but blank is treated as not
// onboarded.
bool present(const std::optional<std::string>& v) { return v && !v->empty(); }

} // namespace

EgiftResult classifyEgiftReply(const EgiftRawExchange& raw, EgiftSend kind) {
    const ReplyMembers m = membersOf(raw.body);
    EgiftResult r;
    // A status text in the body outranks the HTTP status: "failed_terminal" is a rejection even
    // with a 500.
    if (m.status) {
        // All three are required. "succeeded" with a 202, or without an operation id, is
        // unresolved; the id is also what reverse() needs to undo the deduction.
        if (*m.status == "succeeded" && raw.status == 200 && m.operationId)
            r.outcome = EgiftOutcome::succeeded;
        else if (*m.status == "failed_terminal")
            r.outcome = EgiftOutcome::rejected;
        else
            r.outcome = EgiftOutcome::unresolved;
    } else {
        r.outcome = outcomeWithoutStatus(raw, m, kind);
    }
    if (r.outcome != EgiftOutcome::succeeded) {
        // The order sets the priority: a 429 wins over the body's code, which wins over a
        // transport failure. A rejection with none of these, such as a bare 401, keeps an empty
        // errorCode.
        if (raw.status == 429)
            r.errorCode = "rate_limited";
        else if (m.rawError && wellFormedCode(*m.rawError))
            r.errorCode = m.rawError;
        else if (raw.failure)
            r.errorCode = raw.failure;
        else if (r.outcome == EgiftOutcome::unresolved)
            r.errorCode = "unavailable";
    }
    r.sent = raw.sent;
    r.operationId = m.operationId;
    r.availableBalanceMinor = m.balance;
    return r;
}

EgiftBalanceResult classifyEgiftBalance(const EgiftRawExchange& raw) {
    EgiftBalanceResult out;
    // All three members must be present with the right type. A 200 that lacks one yields no card
    // and falls through to "unavailable" below.
    if (raw.status == 200 && raw.body) {
        if (const auto doc = models::JsonDocument::tryParse(*raw.body); doc && doc->root().isObject()) {
            const auto masked = doc->root().find("maskedCardReference");
            const auto status = doc->root().find("cardStatus");
            const auto amount = doc->root().find("availableAmountMinor");
            if (masked && masked->isText() && status && status->isText() && amount && amount->isInteger() &&
                !amount->isUnsigned()) {
                out.card = EgiftBalance{std::string(masked->asText()), amount->asInt64(), std::string(status->asText())};
                return out;
            }
        }
    }
    if (raw.failure) {
        out.errorCode = raw.failure;
        return out;
    }
    const ReplyMembers m = membersOf(raw.body);
    // A 403 or 429 decides by itself, but a 404 means an unknown card only when the body says so;
    // otherwise it is "unavailable".
    if (raw.status == 403)
        out.errorCode = "not_enabled";
    else if (raw.status == 429)
        out.errorCode = "rate_limited";
    else if (raw.status == 404 && m.rawError == "card_not_found")
        out.errorCode = "card_not_found";
    else
        out.errorCode = "unavailable";
    return out;
}

EgiftCloudClient::EgiftCloudClient(std::shared_ptr<const CloudSyncConfig> config, TokenSource deviceToken,
                                   CloudTlsTrust trust)
    : config_(std::move(config)), deviceToken_(std::move(deviceToken)), http_(std::move(trust)) {}

QCoro::Task<EgiftRawExchange> EgiftCloudClient::post(std::string path, QByteArray body) {
    EgiftRawExchange raw;
    std::optional<std::string> endpoint;
    std::optional<std::string> token;
    try {
        // Kept in its own try block because a failure here comes before any request, so sent stays
        // false.
        endpoint = co_await config_->endpoint();
        token = deviceToken_();
    } catch (const std::exception& e) {
        // Logs only the exception's type, so neither its message nor anything from the request
        // reaches the log.
        qDebug().noquote() << "egift cloud call failed:" << typeid(e).name();
        raw.failure = "unavailable";
        co_return raw;
    }
    if (!present(endpoint) || !present(token)) {
        raw.failure = "not_onboarded";
        co_return raw;
    }
    try {
        CloudCall call = egiftCall(*endpoint + kApiPath + path, *token, std::move(body));
        const CloudAnswer answer = co_await http_.send(std::move(call));
        // A refused address is handled before sent is set, since no request went out.
        if (answer.failure == CloudAnswer::Failure::refusedAddress) {
            raw.failure = "not_onboarded";
            co_return raw;
        }
        // Set even when no answer came: after a timeout the cloud may still have received and
        // carried out the request.
        raw.sent = true;
        if (!answer.answered()) {
            raw.failure = failureOf(answer);
            co_return raw;
        }
        raw.status = answer.status;
        raw.body = answer.body;
    } catch (const std::exception& e) {
        qDebug().noquote() << "egift cloud call failed:" << typeid(e).name();
        // The exception does not show how far the call got, so it is assumed to have been sent.
        // Reporting false could make a deduction that took place look as if it never left.
        raw.sent = true;
        raw.failure = "unavailable";
    }
    co_return raw;
}

QCoro::Task<EgiftBalanceResult> EgiftCloudClient::balance(std::string cardNumber) {
    const EgiftRawExchange raw = co_await post("balance", balanceBody(cardNumber));
    co_return classifyEgiftBalance(raw);
}

QCoro::Task<EgiftResult> EgiftCloudClient::deduct(std::int64_t amountMinor, std::string cardNumber, bool isReplay,
                                                  std::string operationKey) {
    // The replay flag does not change the request, only how the answer is read. A retry must pass
    // the same operation key to be recognised as the same deduction.
    const EgiftRawExchange raw = co_await post("deductions", deductionBody(amountMinor, cardNumber, operationKey));
    co_return classifyEgiftReply(raw, isReplay ? EgiftSend::replay : EgiftSend::first);
}

QCoro::Task<EgiftResult> EgiftCloudClient::reverse(std::int64_t amountMinor, std::string operationId, bool isReplay,
                                                   std::string operationKey, std::string reason) {
    // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb" and cannot change the
    // route.
    const std::string path =
        "deductions/" + QUrl::toPercentEncoding(QString::fromStdString(operationId)).toStdString() + "/reversals";
    const EgiftRawExchange raw = co_await post(path, reversalBody(amountMinor, operationKey, reason));
    co_return classifyEgiftReply(raw, isReplay ? EgiftSend::reversalReplay : EgiftSend::reversal);
}

// Makes the same two checks as post() but sends no gift card request, so true means configured,
// not reachable.
QCoro::Task<bool> EgiftCloudClient::isOnboarded() {
    std::optional<std::string> endpoint;
    std::optional<std::string> token;
    try {
        endpoint = co_await config_->endpoint();
        token = deviceToken_();
    } catch (const std::exception& e) {
        qDebug().noquote() << "egift onboarding check failed:" << typeid(e).name();
        co_return false;
    }
    co_return present(endpoint) && present(token);
}

} // namespace glimmerpad::egift
