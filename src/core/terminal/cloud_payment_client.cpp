#include "core/terminal/cloud_payment_client.h"

#include "core/observability/error_summary.h"
#include "core/observability/obs_logger.h"

#include <QCoroSignal>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

Q_LOGGING_CATEGORY(lcCloudPay, "glimmerpad.terminal.cloud")

namespace glimmerpad::terminal {

using Json = nlohmann::ordered_json;

// ---- signing ----

std::string buildSignContent(const Json& params) {
    std::vector<std::pair<std::string, std::string>> items;
    for (auto it = params.begin(); it != params.end(); ++it) {
        const Json& v = it.value();
        if (it.key() == "sign" || v.is_null()) {
            continue;
        }
        if ((v.is_string() && v.get_ref<const std::string&>().empty()) || ((v.is_array() || v.is_object()) && v.empty())) {
            continue;
        }
        items.emplace_back(it.key(), v.is_string() ? v.get<std::string>() : v.dump());
    }
    // std::string compares bytes; keys are ASCII, where bytes and code units order alike.
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (const auto& [k, v] : items) {
        if (!out.empty()) {
            out += '&';
        }
        out += k + "=" + v;
    }
    return out;
}

namespace {

struct KeyAttemptFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

EVP_PKEY* readPem(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (bio == nullptr) {
        throw KeyAttemptFailed("no memory");
    }
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ERR_clear_error();
    if (key == nullptr) {
        throw KeyAttemptFailed("not a PEM private key");
    }
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        EVP_PKEY_free(key);
        throw KeyAttemptFailed("not an RSA key");
    }
    return key;
}

std::string wrapPem(const std::string& body, const char* label) {
    std::string out = std::string("-----BEGIN ") + label + "-----\n";
    // Base64 lines of 64 characters, as PEM readers expect.
    std::string compact;
    for (char c : body) {
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t') {
            compact += c;
        }
    }
    for (std::size_t i = 0; i < compact.size(); i += 64) {
        out += compact.substr(i, 64) + "\n";
    }
    out += std::string("-----END ") + label + "-----\n";
    return out;
}

} // namespace

RsaPrivateKey RsaPrivateKey::parse(const std::string& raw) {
    const std::string text = QString::fromStdString(raw).trimmed().toStdString();
    std::vector<std::string> attempts;
    const bool pkcs1 = text.find("-----BEGIN RSA PRIVATE KEY-----") != std::string::npos;
    const bool pkcs8 = text.find("-----BEGIN PRIVATE KEY-----") != std::string::npos;
    if (pkcs1) {
        attempts.push_back(text + "\n");
    }
    if (pkcs8) {
        attempts.push_back(text + "\n");
    }
    if (text.find("-----") == std::string::npos) {
        attempts.push_back(wrapPem(text, "PRIVATE KEY"));
        attempts.push_back(wrapPem(text, "RSA PRIVATE KEY"));
    }
    for (const auto& pem : attempts) {
        try {
            return RsaPrivateKey(readPem(pem));
        } catch (const std::exception& e) {
            qCDebug(lcCloudPay).noquote() << "[cloud_signer] key format attempt failed:"
                                          << QString::fromStdString(obs::errorTypeName(e));
        }
    }
    throw std::runtime_error("unreadable RSA private key");
}

RsaPrivateKey::~RsaPrivateKey() { EVP_PKEY_free(static_cast<EVP_PKEY*>(key_)); }
RsaPrivateKey::RsaPrivateKey(RsaPrivateKey&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }
RsaPrivateKey& RsaPrivateKey::operator=(RsaPrivateKey&& other) noexcept {
    std::swap(key_, other.key_);
    return *this;
}

std::string RsaPrivateKey::signRsa2(const std::string& content) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_PKEY_CTX* pctx = nullptr;
    std::string signature;
    bool ok = ctx != nullptr && EVP_DigestSignInit(ctx, &pctx, EVP_sha256(), nullptr, static_cast<EVP_PKEY*>(key_)) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) == 1;
    std::size_t length = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(content.data());
    ok = ok && EVP_DigestSign(ctx, nullptr, &length, data, content.size()) == 1;
    if (ok) {
        signature.resize(length);
        ok = EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length, data, content.size()) == 1;
        signature.resize(length);
    }
    EVP_MD_CTX_free(ctx);
    if (!ok) {
        ERR_clear_error();
        throw std::runtime_error("RSA signature failed");
    }
    return QByteArray::fromStdString(signature).toBase64().toStdString();
}

// ---- answers ----

const char* cloudOpPath(CloudOp op) {
    switch (op) {
    case CloudOp::cancel:
        return "/api/payments/cancel";
    case CloudOp::refund:
        return "/api/payments/refund";
    case CloudOp::tipAdjust:
        return "/api/payments/tip-adjustment";
    case CloudOp::recall:
        return "/api/payments/recall";
    case CloudOp::batchClose:
        return "/api/payments/batch-close";
    }
    return "/api/payments/recall";
}

std::optional<CloudFailure> classifyGatewayRejection(const std::optional<std::string>& msg) {
    const QString lower = QString::fromStdString(msg.value_or("")).toLower();
    if (lower.contains(QStringLiteral("timestamp"))) {
        return CloudFailure::clockSkew;
    }
    if (lower.contains(QStringLiteral("sign")) || lower.contains(QStringLiteral("app_id")) ||
        lower.contains(QStringLiteral("appid"))) {
        return CloudFailure::notConfigured;
    }
    return std::nullopt;
}

namespace {
// The value as text the way the gateway's loosely typed members are read: absent and null are none.
std::optional<std::string> asText(const Json* v) {
    if (v == nullptr || v->is_null()) {
        return std::nullopt;
    }
    return v->is_string() ? v->get<std::string>() : v->dump();
}

std::optional<Json> asObject(const Json* v) {
    if (v == nullptr) {
        return std::nullopt;
    }
    if (v->is_object()) {
        return *v;
    }
    if (v->is_string()) {
        Json parsed = Json::parse(v->get_ref<const std::string&>(), nullptr, false);
        if (!parsed.is_discarded() && parsed.is_object()) {
            return parsed;
        }
    }
    return std::nullopt;
}
} // namespace

PaymentResult mapCloudResponse(const Json& answer, obs::ObsLogger* logger, const std::string& orderNo) {
    PaymentResult r;
    r.merchantOrderNo = orderNo;
    const auto code = asText(jsonMember(answer, "code"));
    const auto msg = asText(jsonMember(answer, "msg"));
    if (code != "0") {
        r.responseCode = code;
        r.message = msg;
        if (looksLikeTimeout(msg)) {
            r.outcome = PaymentOutcome::unknown;
            r.cloudFailure = CloudFailure::unconfirmed;
        } else {
            r.outcome = PaymentOutcome::declined;
            r.cloudFailure = classifyGatewayRejection(msg);
        }
        return r;
    }
    const auto data = asObject(jsonMember(answer, "data"));
    if (!data) {
        if (logger != nullptr) {
            obs::ObsEventDraft draft;
            draft.type = "card_terminal_failure";
            draft.severity = obs::ObsSeverity::warning;
            draft.message = "CodePay cloud response has no usable data (code " + *code + ")";
            draft.context = Json{{"reason", "cloud_response_no_usable_data"},
                                 {"merchantOrderNo", orderNo},
                                 {"responseCode", *code},
                                 {"unknown", true}};
            logger->reportError(std::move(draft));
        }
        r.outcome = PaymentOutcome::unknown;
        r.cloudFailure = CloudFailure::unconfirmed;
        r.responseCode = code;
        r.message = msg;
        return r;
    }
    const auto respCode = asText(jsonMember(*data, "resp_code"));
    const Json* respMsgValue = jsonMember(*data, "resp_msg");
    const auto respMsg = respMsgValue != nullptr ? asText(respMsgValue) : msg;
    if (!respCode || *respCode == "0" || *respCode == "00" || *respCode == "000") {
        r.outcome = PaymentOutcome::approved;
    } else if (looksLikeTimeout(respMsg)) {
        r.outcome = PaymentOutcome::unknown;
        r.cloudFailure = CloudFailure::unconfirmed;
    } else {
        r.outcome = PaymentOutcome::declined;
    }
    r.responseCode = respCode ? respCode : code;
    r.message = respMsg;
    r.transNo = textValue(jsonMember(*data, "trans_no"));
    r.authCode = jsonMember(*data, "auth_no") != nullptr ? textValue(jsonMember(*data, "auth_no"))
                                                      : textValue(jsonMember(*data, "auth_code"));
    r.transStatus = textValue(jsonMember(*data, "trans_status"));
    r.merchantNo = jsonMember(*data, "merchant_no") != nullptr ? textValue(jsonMember(*data, "merchant_no"))
                                                            : textValue(jsonMember(answer, "merchant_no"));
    r.cardLast4 = lastFour(jsonMember(*data, "card_no"));
    r.cardBrand = textValue(jsonMember(*data, "card_brand"));
    r.refNo = textValue(jsonMember(*data, "ref_no"));
    r.tipAmountCents = tipCents(jsonMember(*data, "tip_amount"));
    return r;
}

PaymentResult applyQueryOutcome(PaymentResult result, bool reversal) {
    if (!result.approved()) {
        result.outcome = PaymentOutcome::unknown;
        return result;
    }
    const auto& s = result.transStatus;
    if (!reversal) {
        if (s == "2" || s == "4") {
            result.outcome = PaymentOutcome::approved;
        } else if (s == "1" || s == "3") {
            result.outcome = PaymentOutcome::declined;
        } else {
            result.outcome = PaymentOutcome::unknown;
        }
    } else {
        if (s == "3") {
            result.outcome = PaymentOutcome::approved;
        } else if (s == "1") {
            result.outcome = PaymentOutcome::declined;
        } else {
            result.outcome = PaymentOutcome::unknown;
        }
    }
    return result;
}

// ---- the client ----

namespace {
[[noreturn]] void fail(std::string message, bool unknown, CloudFailure failure) {
    throw PaymentTerminalException(std::move(message), unknown, false, failure);
}

Json amountValue(Money cents) { return static_cast<double>(cents.cents()) / 100.0; }
} // namespace

CloudPaymentClient::CloudPaymentClient(CloudPaymentClientOptions options) : options_(std::move(options)) {
    if (!options_.clock) {
        options_.clock = epochMs;
    }
}

CloudPaymentClient::~CloudPaymentClient() = default;

QCoro::Task<std::optional<std::string>> CloudPaymentClient::merchantNo() {
    if (!options_.merchantNoLookup) {
        co_return std::nullopt;
    }
    try {
        auto value = co_await options_.merchantNoLookup();
        if (!value) {
            co_return std::nullopt;
        }
        auto trimmed = QString::fromStdString(*value).trimmed().toStdString();
        if (trimmed.empty()) {
            co_return std::nullopt;
        }
        co_return trimmed;
    } catch (...) {
        const auto error = std::current_exception();
        const std::string kind = obs::errorTypeName(error);
        qCDebug(lcCloudPay).noquote() << "[CloudPaymentClient] merchant_no lookup failed:" << QString::fromStdString(kind);
        if (options_.logger) {
            obs::ObsEventDraft draft;
            draft.type = "card_terminal_failure";
            draft.severity = obs::ObsSeverity::warning;
            draft.message = "CodePay cloud merchant_no lookup failed: " + kind;
            draft.context["reason"] = "cloud_merchant_no_lookup_failed";
            draft.context["kind"] = kind;
            draft.error = error;
            options_.logger->reportError(std::move(draft));
        }
        co_return std::nullopt;
    }
}

QCoro::Task<CloudPaymentClient::HttpAnswer> CloudPaymentClient::post(std::string url, QByteArray body) {
    // A manager of its own per call: no kept-alive connection that a peer may close under a POST,
    // which the manager would then send again.
    auto manager = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request{QUrl(QString::fromStdString(url))};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    // A POST whose connection closed early must not go out a second time.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setRawHeader("Connection", "close");
    QPointer<QNetworkReply> reply = manager->post(request, body);

    struct Phase {
        bool connected = false;
        bool sent = false;
        std::optional<std::string> timeoutKind;
    };
    auto phase = std::make_shared<Phase>();
    QTimer timer;
    timer.setSingleShot(true);
    const auto receive = options_.receiveTimeout;
    QObject::connect(reply, &QNetworkReply::encrypted, &timer, [phase, &timer, send = options_.sendTimeout] {
        phase->connected = true;
        if (!phase->sent) {
            timer.start(send);
        }
    });
    QObject::connect(reply, &QNetworkReply::requestSent, &timer, [phase, &timer, receive] {
        phase->sent = true;
        timer.start(receive);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &timer, [&timer, receive] { timer.start(receive); });
    QObject::connect(&timer, &QTimer::timeout, reply, [phase, reply] {
        phase->timeoutKind = phase->sent ? "receiveTimeout" : (phase->connected ? "sendTimeout" : "connectionTimeout");
        reply->abort();
    });
    timer.start(options_.connectTimeout);
    if (!reply->isFinished()) {
        co_await qCoro(reply.data(), &QNetworkReply::finished);
    }
    timer.stop();
    HttpAnswer answer;
    const auto error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (phase->timeoutKind) {
        answer.failureKind = phase->timeoutKind;
        answer.neverSent = *phase->timeoutKind == "connectionTimeout";
    } else if (!status.isValid()) {
        const QString text = reply->errorString().toLower();
        switch (error) {
        case QNetworkReply::SslHandshakeFailedError:
            answer.failureKind = "badCertificate";
            answer.neverSent = true;
            break;
        case QNetworkReply::OperationCanceledError:
            answer.failureKind = "cancel";
            break;
        case QNetworkReply::ConnectionRefusedError:
            answer.failureKind = "connectionError";
            answer.neverSent = true;
            break;
        case QNetworkReply::HostNotFoundError:
            answer.failureKind = "connectionError";
            answer.neverSent = true;
            break;
        default:
            answer.failureKind = error == QNetworkReply::UnknownNetworkError || error == QNetworkReply::RemoteHostClosedError ||
                                         error == QNetworkReply::TemporaryNetworkFailureError
                                     ? "connectionError"
                                     : "unknown";
            answer.neverSent = !phase->sent && (text.contains(QStringLiteral("network is unreachable")) ||
                                                text.contains(QStringLiteral("no route to host")) ||
                                                text.contains(QStringLiteral("connection refused")) ||
                                                text.contains(QStringLiteral("host not found")));
            break;
        }
    } else {
        answer.status = status.toInt();
        answer.body = reply->readAll();
    }
    reply->deleteLater();
    co_return answer;
}

QCoro::Task<PaymentResult> CloudPaymentClient::send(CloudOp op, Json opKeys, std::string orderNo,
                                                    std::optional<std::string> knownMerchantNo) {
    const auto rawKey = options_.signingKey ? options_.signingKey() : std::nullopt;
    if (!rawKey || QString::fromStdString(*rawKey).trimmed().isEmpty()) {
        fail("codepay cloud not configured", false, CloudFailure::notConfigured);
    }
    std::optional<RsaPrivateKey> key;
    try {
        key.emplace(RsaPrivateKey::parse(*rawKey));
    } catch (const std::exception&) {
        fail("codepay cloud private key unreadable", false, CloudFailure::notConfigured);
    }
    std::optional<std::string> merchant = knownMerchantNo;
    if (!merchant) {
        merchant = co_await merchantNo();
    }
    Json params = Json::object();
    params["app_id"] = options_.appId;
    params["format"] = "JSON";
    params["charset"] = "UTF-8";
    params["sign_type"] = "RSA2";
    params["version"] = "1.0";
    params["timestamp"] = std::to_string(options_.clock());
    if (merchant) {
        params["merchant_no"] = *merchant;
    }
    for (auto it = opKeys.begin(); it != opKeys.end(); ++it) {
        params[it.key()] = it.value();
    }
    params["sign"] = key->signRsa2(buildSignContent(params));

    std::string url = options_.baseUrl + cloudOpPath(op);
    QByteArray body = QByteArray::fromStdString(params.dump());
    const HttpAnswer answer = co_await post(std::move(url), std::move(body));
    if (answer.failureKind) {
        if (answer.neverSent) {
            fail("codepay cloud unreachable (" + *answer.failureKind + ")", false, CloudFailure::unreachable);
        }
        fail("codepay cloud no answer (" + *answer.failureKind + ")", true, CloudFailure::unconfirmed);
    }
    const int status = answer.status;
    std::optional<Json> object;
    if (!answer.body.trimmed().isEmpty()) {
        Json parsed = Json::parse(answer.body.toStdString(), nullptr, false);
        if (!parsed.is_discarded() && parsed.is_object()) {
            object = std::move(parsed);
        }
    }
    if (status >= 500 || !object) {
        fail("codepay cloud unusable answer (http " + std::to_string(status) + ")", true, CloudFailure::unconfirmed);
    }
    if (status >= 400 && status <= 499 && !object->contains("code")) {
        fail("codepay cloud unrecognized error response (http " + std::to_string(status) + ")", false,
             CloudFailure::notConfigured);
    }
    co_return mapCloudResponse(*object, options_.logger.get(), orderNo);
}

namespace {
void requireTransNo(const std::optional<std::string>& transNo) {
    if (!transNo || transNo->empty()) {
        fail("codepay cloud: original sale has no trans_no", false, CloudFailure::missingTransNo);
    }
}
} // namespace

QCoro::Task<PaymentResult> CloudPaymentClient::voidTxn(PaymentReversalRequest request) {
    requireTransNo(request.origTransNo);
    Json keys{{"merchant_order_no", request.merchantOrderNo}, {"trans_no", *request.origTransNo}};
    co_return co_await send(CloudOp::cancel, std::move(keys), request.merchantOrderNo);
}

QCoro::Task<PaymentResult> CloudPaymentClient::refund(PaymentReversalRequest request) {
    requireTransNo(request.origTransNo);
    Json keys{{"merchant_order_no", request.merchantOrderNo},
              {"trans_no", *request.origTransNo},
              {"order_amount", amountValue(request.amountCents)}};
    co_return co_await send(CloudOp::refund, std::move(keys), request.merchantOrderNo);
}

QCoro::Task<PaymentResult> CloudPaymentClient::tipAdjust(PaymentTipAdjustRequest request) {
    requireTransNo(request.transNo);
    Json keys{{"trans_no", *request.transNo}, {"tip_amount", amountValue(request.tipAmountCents)}};
    co_return co_await send(CloudOp::tipAdjust, std::move(keys), request.merchantOrderNo);
}

QCoro::Task<PaymentResult> CloudPaymentClient::query(std::string merchantOrderNo) {
    Json keys{{"merchant_order_no", merchantOrderNo}};
    auto result = co_await send(CloudOp::recall, std::move(keys), merchantOrderNo);
    co_return applyQueryOutcome(std::move(result), false);
}

QCoro::Task<PaymentResult> CloudPaymentClient::queryReversal(ReversalQuery query) {
    if (query.reversalType == ReversalType::voidTxn && query.origTransNo && !query.origTransNo->empty()) {
        Json keys{{"trans_no", *query.origTransNo}};
        auto result = co_await send(CloudOp::recall, std::move(keys), query.merchantOrderNo);
        co_return applyQueryOutcome(std::move(result), true);
    }
    PaymentResult r;
    r.outcome = PaymentOutcome::unknown;
    r.cloudFailure = CloudFailure::unconfirmed;
    r.merchantOrderNo = query.merchantOrderNo;
    co_return r;
}

QCoro::Task<PaymentResult> CloudPaymentClient::batchClose() {
    std::optional<std::string> merchant;
    merchant = co_await merchantNo();
    if (!merchant) {
        fail("codepay cloud: no merchant_no captured yet", false, CloudFailure::missingMerchantNo);
    }
    Json noKeys = Json::object();
    std::string batch = "batch";
    co_return co_await send(CloudOp::batchClose, std::move(noKeys), std::move(batch), merchant);
}

} // namespace glimmerpad::terminal
