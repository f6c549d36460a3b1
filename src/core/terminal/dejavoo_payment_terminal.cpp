#include "core/terminal/dejavoo_payment_terminal.h"

#include "core/observability/obs_logger.h"

#include <QCoroSignal>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <cctype>
#include <regex>

Q_LOGGING_CATEGORY(lcDejavoo, "glimmerpad.terminal.dejavoo")

namespace glimmerpad::terminal {

using Json = nlohmann::ordered_json;

namespace {

std::string between(const std::string& body, const std::string& tag) {
    const std::string open = "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    const auto start = body.find(open);
    if (start == std::string::npos) {
        return "";
    }
    const auto from = start + open.size();
    const auto end = body.find(close, from);
    if (end == std::string::npos) {
        return "";
    }
    return body.substr(from, end - from);
}

std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

std::string percentDecoded(const std::string& text) {
    // Text that is not valid percent-encoding stays as it is.
    const QByteArray raw = QByteArray::fromStdString(text);
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%') {
            if (i + 2 >= raw.size() || !isxdigit(static_cast<unsigned char>(raw[i + 1])) ||
                !isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
                return text;
            }
        }
    }
    const QByteArray decoded = QByteArray::fromPercentEncoding(raw);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString s = utf8(decoded);
    return utf8.hasError() ? text : s.toStdString();
}

std::string extValue(const std::string& ext, const std::string& key) {
    const std::string needle = key + "=";
    std::size_t pos = 0;
    while ((pos = ext.find(needle, pos)) != std::string::npos) {
        if (pos == 0 || ext[pos - 1] == ',') {
            const auto from = pos + needle.size();
            const auto end = ext.find(',', from);
            return ext.substr(from, end == std::string::npos ? std::string::npos : end - from);
        }
        pos += needle.size();
    }
    return "";
}

void element(std::string& out, const char* tag, const std::string& value) {
    out += std::string("<") + tag + ">" + value + "</" + tag + ">";
}

[[noreturn]] void refuse(std::string message) { throw PaymentTerminalException(std::move(message)); }

void checkReference(const std::string& reference) {
    if (!isValidDejavooReference(reference)) {
        refuse("dejavoo: invalid reference \"" + reference + "\"");
    }
}

void checkAmount(Money amount) {
    if (amount.cents() <= 0) {
        refuse("dejavoo: amount must be positive");
    }
}

} // namespace

DejavooResponse DejavooResponse::parse(const std::string& body) {
    DejavooResponse r;
    r.resultCode = trimmed(between(body, "ResultCode"));
    const std::string respMsg = between(body, "RespMSG");
    r.message = percentDecoded(respMsg.empty() ? between(body, "Message") : respMsg);
    r.transType = trimmed(between(body, "TransType"));
    r.authCode = trimmed(between(body, "AuthCode"));
    r.transNum = trimmed(between(body, "TransNum"));
    const std::string ext = between(body, "ExtData");
    r.cardLast4 = trimmed(extValue(ext, "AcntLast4"));
    r.cardType = trimmed(percentDecoded(extValue(ext, "CardType")));
    return r;
}

std::string DejavooRequest::text() const {
    std::string out = "<request>";
    element(out, "PaymentType", "Credit");
    element(out, "TransType", transType);
    if (amountCents) {
        element(out, "Amount", centsText(*amountCents));
    }
    if (tipCents) {
        element(out, "Tip", centsText(*tipCents));
    }
    if (refId) {
        element(out, "RefId", *refId);
    }
    if (transType != "Settle") {
        element(out, "SigCapture", "No");
    }
    element(out, "PrintReceipt", "No");
    if (param) {
        element(out, "Param", *param);
    }
    return out + "</request>";
}

bool isValidDejavooReference(const std::string& reference) {
    static const std::regex pattern("^[A-Za-z0-9_-]{1,50}$");
    return std::regex_match(reference, pattern);
}

QByteArray dejavooFormEncode(const std::string& text) {
    QByteArray out;
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

PaymentResult DejavooPaymentTerminal::toResult(const DejavooResponse& response, const std::string& orderNo) const {
    auto orNone = [](const std::string& s) { return s.empty() ? std::nullopt : std::optional<std::string>(s); };
    PaymentResult r;
    const bool approved = response.resultCode == "0";
    r.outcome = approved ? PaymentOutcome::approved : PaymentOutcome::declined;
    r.merchantOrderNo = orderNo;
    r.responseCode = response.resultCode;
    r.message = orNone(response.message);
    r.transNo = orNone(response.transNum);
    r.authCode = orNone(response.authCode);
    r.cardLast4 = orNone(response.cardLast4);
    r.cardBrand = orNone(response.cardType);
    r.transStatus = approved ? "approved" : "declined";
    r.terminalIp = options_.address;
    return r;
}

QCoro::Task<DejavooResponse> DejavooPaymentTerminal::send(std::string requestText, std::chrono::milliseconds timeout) {
    const std::string origin = "http://" + options_.address + ":" + std::to_string(options_.port);
    QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(origin + "/cgi.html?TerminalTransaction=") +
                                     dejavooFormEncode(requestText),
                                 QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        const std::string error = "invalid address";
        qCDebug(lcDejavoo).noquote() << "[DejavooPaymentTerminal] connect failed"
                                     << QString::fromStdString(options_.address + ":" + std::to_string(options_.port) +
                                                               ": " + error);
        throw PaymentTerminalException("connect failed (" + origin + "): " + error, false, true);
    }
    // A client of its own per request, never through a proxy, closed whatever happens.
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setRawHeader("Connection", "close");
    QPointer<QNetworkReply> reply = manager.post(request, QByteArray());

    struct Phase {
        bool sent = false;
        bool connectTimedOut = false;
        bool deadlinePassed = false;
    };
    auto phase = std::make_shared<Phase>();
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    // One deadline for the whole request, the body read included: a terminal that trickles its answer
    // cannot hold the cashier past it.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::requestSent, &connectTimer, [phase, &connectTimer] {
        phase->sent = true;
        connectTimer.stop();
    });
    QObject::connect(&connectTimer, &QTimer::timeout, reply, [phase, reply] {
        if (!phase->sent) {
            phase->connectTimedOut = true;
            reply->abort();
        }
    });
    QObject::connect(&deadline, &QTimer::timeout, reply, [phase, reply] {
        phase->deadlinePassed = true;
        reply->abort();
    });
    connectTimer.start(options_.connectTimeout);
    deadline.start(timeout);
    if (!reply->isFinished()) {
        co_await qCoro(reply.data(), &QNetworkReply::finished);
    }
    connectTimer.stop();
    deadline.stop();

    const auto error = reply->error();
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool neverSent = phase->connectTimedOut || (!phase->sent && (error == QNetworkReply::ConnectionRefusedError ||
                                                                       error == QNetworkReply::HostNotFoundError));
    if (neverSent) {
        const std::string text = phase->connectTimedOut ? "connect timeout" : reply->errorString().toStdString();
        qCDebug(lcDejavoo).noquote() << "[DejavooPaymentTerminal] connect failed"
                                     << QString::fromStdString(options_.address + ":" + std::to_string(options_.port) +
                                                               ": " + text);
        throw PaymentTerminalException("connect failed (" + origin + "): " + text, false, true);
    }
    if (phase->deadlinePassed) {
        throw PaymentTerminalException("response timeout", true);
    }
    if (!statusValue.isValid()) {
        throw PaymentTerminalException("dejavoo: " + reply->errorString().toStdString(), true);
    }
    const int status = statusValue.toInt();
    if (status != 200) {
        throw PaymentTerminalException("dejavoo: HTTP " + std::to_string(status), status >= 500);
    }
    const QByteArray bytes = reply->readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString body = utf8(bytes);
    if (utf8.hasError()) {
        throw PaymentTerminalException("dejavoo: the answer is not UTF-8", true);
    }
    DejavooResponse parsed = DejavooResponse::parse(body.toStdString());
    if (parsed.resultCode.empty()) {
        if (options_.logger) {
            obs::ObsEventDraft draft;
            draft.type = "card_terminal_failure";
            draft.severity = obs::ObsSeverity::warning;
            draft.message = "DejavooPaymentTerminal unreadable response";
            draft.context = Json{{"bodyLength", body.size()}};
            options_.logger->reportError(std::move(draft));
        }
        throw PaymentTerminalException("dejavoo: unreadable response", true);
    }
    co_return parsed;
}

QCoro::Task<PaymentResult> DejavooPaymentTerminal::sale(PaymentSaleRequest request) {
    checkReference(request.merchantOrderNo);
    checkAmount(request.amountCents);
    const auto amount = request.amountCents.cents();
    const auto tip = request.tipCents.cents();
    auto r = DejavooRequest::make("Sale");
    if (tip > 0 && tip < amount) {
        r.amountCents = amount - tip;
        r.tipCents = tip;
    } else {
        r.amountCents = amount;
    }
    r.refId = request.merchantOrderNo;
    std::string text = r.text();
    auto response = co_await send(std::move(text), options_.saleTimeout);
    co_return toResult(response, request.merchantOrderNo);
}

QCoro::Task<PaymentResult> DejavooPaymentTerminal::voidTxn(PaymentReversalRequest request) {
    checkReference(request.origMerchantOrderNo);
    checkAmount(request.amountCents);
    auto r = DejavooRequest::make("Void", request.amountCents.cents(), std::nullopt, request.origMerchantOrderNo);
    std::string text = r.text();
    auto response = co_await send(std::move(text), options_.shortTimeout);
    co_return toResult(response, request.merchantOrderNo);
}

QCoro::Task<PaymentResult> DejavooPaymentTerminal::refund(PaymentReversalRequest request) {
    checkReference(request.merchantOrderNo);
    checkAmount(request.amountCents);
    auto r = DejavooRequest::make("Return", request.amountCents.cents(), std::nullopt, request.merchantOrderNo);
    std::string text = r.text();
    auto response = co_await send(std::move(text), options_.saleTimeout);
    co_return toResult(response, request.merchantOrderNo);
}

QCoro::Task<PaymentResult> DejavooPaymentTerminal::unreferencedRefund(UnreferencedRefundRequest request) {
    checkReference(request.merchantOrderNo);
    checkAmount(request.amountCents);
    auto r = DejavooRequest::make("Return", request.amountCents.cents(), std::nullopt, request.merchantOrderNo);
    std::string text = r.text();
    auto response = co_await send(std::move(text), options_.saleTimeout);
    co_return toResult(response, request.merchantOrderNo);
}

QCoro::Task<PaymentResult> DejavooPaymentTerminal::tipAdjust(PaymentTipAdjustRequest request) {
    const auto tip = request.tipAmountCents.cents();
    const auto base = request.cardAmountCents.cents() - tip;
    if (tip < 0 || base <= 0) {
        refuse("dejavoo: tip adjust amounts are inconsistent");
    }
    checkReference(request.merchantOrderNo);
    auto r = DejavooRequest::make("TipAdjust", base, tip, request.merchantOrderNo);
    std::string text = r.text();
    auto response = co_await send(std::move(text), options_.shortTimeout);
    co_return toResult(response, request.merchantOrderNo);
}

namespace {
template <class... Type>
PaymentResult regrade(PaymentResult result, const DejavooResponse& response, Type... types) {
    bool ok = response.resultCode == "0";
    bool typeOk = false;
    for (const char* t : {types...}) {
        typeOk = typeOk || response.transType == t;
    }
    result.outcome = ok && typeOk ? PaymentOutcome::approved : PaymentOutcome::unknown;
    return result;
}
} // namespace

QCoro::Task<PaymentResult> DejavooPaymentTerminal::query(std::string merchantOrderNo) {
    checkReference(merchantOrderNo);
    auto r = DejavooRequest::make("Status", std::nullopt, std::nullopt, merchantOrderNo);
    std::string text = r.text();
    const auto response = co_await send(std::move(text), options_.shortTimeout);
    co_return regrade(toResult(response, merchantOrderNo), response, "Sale", "Purchase");
}

QCoro::Task<PaymentResult> DejavooPaymentTerminal::queryReversal(ReversalQuery query) {
    const bool isVoid = query.reversalType == ReversalType::voidTxn;
    const std::string reference = isVoid ? query.origMerchantOrderNo : query.merchantOrderNo;
    checkReference(reference);
    auto r = DejavooRequest::make("Status", std::nullopt, std::nullopt, reference);
    std::string text = r.text();
    const auto response = co_await send(std::move(text), options_.shortTimeout);
    co_return regrade(toResult(response, query.merchantOrderNo), response, isVoid ? "Void" : "Return");
}

QCoro::Task<PaymentResult> DejavooPaymentTerminal::queryUnreferencedRefund(std::string merchantOrderNo) {
    checkReference(merchantOrderNo);
    auto r = DejavooRequest::make("Status", std::nullopt, std::nullopt, merchantOrderNo);
    std::string text = r.text();
    const auto response = co_await send(std::move(text), options_.shortTimeout);
    co_return regrade(toResult(response, merchantOrderNo), response, "Return");
}

QCoro::Task<PaymentResult> DejavooPaymentTerminal::batchClose() {
    auto r = DejavooRequest::make("Settle", std::nullopt, std::nullopt, std::nullopt, "Force");
    std::string text = r.text();
    auto response = co_await send(std::move(text), options_.settleTimeout);
    co_return toResult(response, "batch");
}

} // namespace glimmerpad::terminal
