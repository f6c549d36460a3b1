#include "core/terminal/lan_payment_terminal.h"

#include "core/observability/error_summary.h"
#include "core/observability/obs_logger.h"

#include <QCoroSignal>
#include <QLoggingCategory>
#include "core/utils/wake_timer.h"

#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <chrono>

Q_LOGGING_CATEGORY(lcLanTerminal, "glimmerpad.terminal.lan")

namespace glimmerpad::terminal {

using Json = nlohmann::ordered_json;

namespace {

constexpr const char* kTopicOrder = "ecrhub.pay.order";
constexpr const char* kTopicQuery = "ecrhub.pay.query";

void warn(obs::ObsLogger* logger, std::string message, Json context, std::exception_ptr error = nullptr) {
    if (logger == nullptr) {
        return;
    }
    obs::ObsEventDraft draft;
    draft.type = "card_terminal_failure";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = std::move(message);
    draft.context = std::move(context);
    draft.error = std::move(error);
    logger->reportError(std::move(draft));
}

std::optional<std::string> plainText(const Json* v) {
    if (v == nullptr || v->is_null()) {
        return std::nullopt;
    }
    return v->is_string() ? v->get<std::string>() : v->dump();
}

// Members that must be text when present; an answer that breaks this is not accepted.
bool textOrAbsent(const Json* v) { return v == nullptr || v->is_null() || v->is_string(); }

} // namespace

Json safeBizData(const Json* value, obs::ObsLogger* logger, const std::string& orderNo) {
    if (value == nullptr) {
        return Json::object();
    }
    if (value->is_object()) {
        return *value;
    }
    if (!value->is_string() || QString::fromStdString(value->get<std::string>()).trimmed().isEmpty()) {
        return Json::object();
    }
    try {
        Json parsed = Json::parse(value->get<std::string>());
        return parsed.is_object() ? parsed : Json::object();
    } catch (...) {
        const auto error = std::current_exception();
        const std::string kind = obs::errorTypeName(error);
        warn(logger, "ECR biz_data malformed: " + kind,
             Json{{"reason", "ecr_biz_data_malformed"}, {"kind", kind}, {"merchantOrderNo", orderNo}}, error);
        return Json::object();
    }
}

PaymentResult parseHubResponse(const Json& biz, const std::string& orderNo, const std::optional<std::string>& code,
                               const std::optional<std::string>& msg) {
    PaymentResult r;
    r.merchantOrderNo = orderNo;
    if (code == "0" || code == "000") {
        r.outcome = PaymentOutcome::approved;
    } else if (looksLikeTimeout(msg)) {
        r.outcome = PaymentOutcome::unknown;
    } else {
        r.outcome = PaymentOutcome::declined;
    }
    r.responseCode = code;
    r.message = msg;
    r.transNo = plainText(jsonMember(biz, "trans_no"));
    r.authCode = plainText(jsonMember(biz, "auth_code"));
    r.refNo = plainText(jsonMember(biz, "ref_no"));
    r.transStatus = plainText(jsonMember(biz, "trans_status"));
    r.cardLast4 = lastFour(jsonMember(biz, "card_no"));
    r.cardBrand = jsonMember(biz, "card_brand") != nullptr && !jsonMember(biz, "card_brand")->is_null()
                      ? plainText(jsonMember(biz, "card_brand"))
                      : plainText(jsonMember(biz, "pay_method_id"));
    r.tipAmountCents = tipCents(jsonMember(biz, "tip_amount"));
    r.merchantNo = textValue(jsonMember(biz, "merchant_no"));
    return r;
}

PaymentResult applyUnreferencedRefundResponse(PaymentResult result) {
    if (result.declined() && result.responseCode != "110" && result.responseCode != "CANCELLED") {
        result.outcome = PaymentOutcome::unknown;
    }
    return result;
}

PaymentResult applyUnreferencedRefundOutcome(PaymentResult result) {
    result.outcome = PaymentOutcome::unknown;
    return result;
}

Json saleBizData(const PaymentSaleRequest& request) {
    const auto amount = request.amountCents.cents();
    const auto tip = request.tipCents.cents();
    Json biz = Json::object();
    biz["trans_type"] = "1";
    biz["merchant_order_no"] = request.merchantOrderNo;
    if (tip > 0 && tip < amount) {
        biz["order_amount"] = centsText(amount - tip);
        biz["tip_amount"] = centsText(tip);
    } else {
        biz["order_amount"] = centsText(amount);
    }
    biz["pay_scenario"] = request.payScenario;
    return biz;
}

namespace {
Json refundBizData(const UnreferencedRefundRequest& request) {
    Json biz = Json::object();
    biz["trans_type"] = "3";
    biz["merchant_order_no"] = request.merchantOrderNo;
    biz["order_amount"] = centsText(request.amountCents.cents());
    biz["pay_scenario"] = request.payScenario;
    return biz;
}

void checkRefundAmount(Money amount) {
    if (amount.cents() <= 0) {
        throw PaymentTerminalException("unreferenced refund amount must be positive", false, false, std::nullopt,
                                       TerminalFailureReason::invalidAmount);
    }
}
} // namespace

LanPaymentTerminal::LanPaymentTerminal(LanPaymentTerminalOptions options) : options_(std::move(options)) {
    if (!options_.clock) {
        options_.clock = epochMs;
    }
}

QCoro::Task<PaymentResult> LanPaymentTerminal::sale(PaymentSaleRequest request) {
    Json biz = saleBizData(request);
    co_return co_await exchange(kTopicOrder, std::move(biz), request.merchantOrderNo);
}

QCoro::Task<PaymentResult> LanPaymentTerminal::unreferencedRefund(UnreferencedRefundRequest request) {
    checkRefundAmount(request.amountCents);
    Json biz = refundBizData(request);
    auto r = co_await exchange(kTopicOrder, std::move(biz), request.merchantOrderNo);
    co_return applyUnreferencedRefundResponse(std::move(r));
}

QCoro::Task<PaymentResult> LanPaymentTerminal::queryUnreferencedRefund(std::string merchantOrderNo) {
    Json biz = Json::object();
    biz["merchant_order_no"] = merchantOrderNo;
    auto r = co_await exchange(kTopicQuery, std::move(biz), merchantOrderNo);
    co_return applyUnreferencedRefundOutcome(std::move(r));
}

QCoro::Task<PaymentResult> LanPaymentTerminal::exchange(const char* topic, Json bizData, std::string orderNo) {
    const std::string requestId = "req-" + orderNo + "-" + std::to_string(options_.clock());
    const QString endpoint = QStringLiteral("ws://%1:%2").arg(QString::fromStdString(options_.address)).arg(options_.port);
    obs::ObsLogger* logger = options_.logger.get();

    struct State {
        bool connected = false;
        bool closed = false;
        std::optional<QString> connectError;
        std::optional<PaymentResult> result;
        std::optional<PaymentTerminalException> failure;
    };
    auto st = std::make_shared<State>();
    // The socket outlives the wake-up timer, so no handler runs while the socket is taken down.
    QWebSocket socket;
    utils::WakeTimer wake;
    wake.setSingleShot(true);
    QObject::connect(&socket, &QWebSocket::connected, &wake, [st, &wake] {
        st->connected = true;
        wake.start(0);
    });
    QObject::connect(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &wake, [st, &wake, &socket](QAbstractSocket::SocketError) {
        if (!st->connected) {
            st->connectError = socket.errorString();
        } else if (!st->result && !st->failure) {
            st->failure.emplace("ws error: " + socket.errorString().toStdString(), true);
        }
        wake.start(0);
    });
    QObject::connect(&socket, &QWebSocket::disconnected, &wake, [st, &wake] {
        st->closed = true;
        if (st->connected && !st->result && !st->failure) {
            st->failure.emplace("ws closed before response", true);
        }
        wake.start(0);
    });
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &wake,
                     [st, &wake, requestId, orderNo, logger](const QString& text) {
                         if (st->result || st->failure) {
                             return;
                         }
                         Json frame;
                         try {
                             frame = Json::parse(text.toStdString());
                             if (!frame.is_object()) {
                                 throw std::runtime_error("frame is not a JSON object");
                             }
                         } catch (...) {
                             const auto error = std::current_exception();
                             warn(logger, "LanPaymentTerminal._exchange non-JSON frame: " + obs::failureText(error),
                                  Json{{"kind", obs::errorTypeName(error)}, {"merchantOrderNo", orderNo}}, error);
                             return;
                         }
                         const Json* id = jsonMember(frame, "request_id");
                         if (id == nullptr || !id->is_string() || id->get<std::string>() != requestId) {
                             return;
                         }
                         const Json* code = jsonMember(frame, "response_code");
                         const Json* msg = jsonMember(frame, "response_msg");
                         const Json biz = safeBizData(jsonMember(frame, "biz_data"), logger, orderNo);
                         if (!textOrAbsent(code) || !textOrAbsent(msg) || !textOrAbsent(jsonMember(biz, "trans_no")) ||
                             !textOrAbsent(jsonMember(biz, "auth_code")) || !textOrAbsent(jsonMember(biz, "ref_no"))) {
                             return;  // not accepted: the response time-out ends the exchange
                         }
                         st->result = parseHubResponse(biz, orderNo, plainText(code), plainText(msg));
                         wake.start(0);
                     });

    qCDebug(lcLanTerminal).noquote() << "[LanPaymentTerminal] connecting to" << endpoint << "…";
    wake.start(options_.connectTimeout);
    socket.open(QUrl(endpoint));
    co_await qCoro(&wake, &utils::WakeTimer::fired);
    if (!st->connected) {
        socket.abort();
        if (st->connectError) {
            qCDebug(lcLanTerminal).noquote() << "[LanPaymentTerminal] connect failed for" << QString::fromStdString(requestId)
                                             << ":" << *st->connectError;
            throw PaymentTerminalException("connect failed (" + endpoint.toStdString() + "): " +
                                               st->connectError->toStdString(),
                                           false, true);
        }
        qCDebug(lcLanTerminal).noquote() << "[LanPaymentTerminal] connect timeout for" << QString::fromStdString(requestId);
        throw PaymentTerminalException("connect timeout", false, true);
    }

    Json envelope = Json::object();
    envelope["topic"] = topic;
    envelope["request_id"] = requestId;
    envelope["app_id"] = options_.appId;
    envelope["timestamp"] = std::to_string(options_.clock());
    envelope["version"] = "2.0";
    envelope["biz_data"] = std::move(bizData);
    qCDebug(lcLanTerminal).noquote() << "[LanPaymentTerminal] connected, sending" << QString::fromStdString(requestId);
    socket.sendTextMessage(QString::fromStdString(envelope.dump()));
    if (!st->result && !st->failure) {
        wake.start(options_.responseTimeout);
        co_await qCoro(&wake, &utils::WakeTimer::fired);
    }

    // Close, waiting a little for the hub to see it; a failure to close is of no consequence.
    std::optional<PaymentResult> result = st->result;
    std::optional<PaymentTerminalException> failure = st->failure;
    if (!st->closed && socket.state() != QAbstractSocket::UnconnectedState) {
        socket.close();
        if (!st->closed && socket.state() != QAbstractSocket::UnconnectedState) {
            wake.start(3000);
            co_await qCoro(&wake, &utils::WakeTimer::fired);
        }
        if (socket.state() != QAbstractSocket::UnconnectedState) {
            qCDebug(lcLanTerminal).noquote() << "[LanPaymentTerminal] sink close for" << QString::fromStdString(requestId)
                                             << "ignored: close timed out";
            socket.abort();
        }
    }
    if (result) {
        qCDebug(lcLanTerminal).noquote() << "[LanPaymentTerminal] response received for" << QString::fromStdString(requestId);
        co_return *result;
    }
    if (failure) {
        throw *failure;
    }
    qCDebug(lcLanTerminal).noquote() << "[LanPaymentTerminal] response timeout for" << QString::fromStdString(requestId);
    throw PaymentTerminalException("response timeout", true);
}

// ---- the on-terminal path ----

namespace {
[[noreturn]] void notAvailable() {
    throw PaymentTerminalException("intent: on-terminal payments are not available on this device", false, true);
}
} // namespace

QCoro::Task<PaymentResult> IntentPaymentTerminal::sale(PaymentSaleRequest) {
    notAvailable();
    co_return PaymentResult{};
}

QCoro::Task<PaymentResult> IntentPaymentTerminal::unreferencedRefund(UnreferencedRefundRequest request) {
    checkRefundAmount(request.amountCents);
    notAvailable();
    co_return PaymentResult{};
}

QCoro::Task<PaymentResult> IntentPaymentTerminal::queryUnreferencedRefund(std::string) {
    notAvailable();
    co_return PaymentResult{};
}

} // namespace glimmerpad::terminal
