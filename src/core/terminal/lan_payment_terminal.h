#pragma once

// Card sales and refunds to any card on a CodePay terminal, through its hub on the store network
// (one WebSocket connection per operation) or, on the terminal device itself, through the
// "codepay/intent" channel, which this platform does not have.

#include "core/terminal/payment_terminal.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::terminal {

// The business data of an answer: an object as is; JSON text of an object decoded; anything else an
// empty object (malformed text is reported).
nlohmann::ordered_json safeBizData(const nlohmann::ordered_json* value, obs::ObsLogger* logger,
                                   const std::string& merchantOrderNo);
PaymentResult parseHubResponse(const nlohmann::ordered_json& bizData, const std::string& merchantOrderNo,
                               const std::optional<std::string>& responseCode,
                               const std::optional<std::string>& responseMsg);
// A declined refund to any card stays declined only for "110" or "CANCELLED"; others become unknown.
PaymentResult applyUnreferencedRefundResponse(PaymentResult result);
// A lookup of a refund to any card never confirms or refuses it.
PaymentResult applyUnreferencedRefundOutcome(PaymentResult result);
// Sale business data: the tip apart only when it is above 0 and below the amount.
nlohmann::ordered_json saleBizData(const PaymentSaleRequest& request);

struct LanPaymentTerminalOptions {
    std::string address;
    int port = 35779;
    std::string appId = "qe5c91ab07f4e3d6a2";
    std::shared_ptr<obs::ObsLogger> logger;
    std::chrono::milliseconds connectTimeout{8000};
    std::chrono::milliseconds responseTimeout{120000};
    std::function<std::int64_t()> clock;  // epoch milliseconds
};

class LanPaymentTerminal : public UnreferencedRefundTransport {
public:
    explicit LanPaymentTerminal(LanPaymentTerminalOptions options);

    QCoro::Task<PaymentResult> sale(PaymentSaleRequest request) override;
    QCoro::Task<PaymentResult> unreferencedRefund(UnreferencedRefundRequest request) override;
    QCoro::Task<PaymentResult> queryUnreferencedRefund(std::string merchantOrderNo) override;

private:
    QCoro::Task<PaymentResult> exchange(const char* topic, nlohmann::ordered_json bizData, std::string orderNo);

    LanPaymentTerminalOptions options_;
};

// The on-terminal path. This platform registers no "codepay/intent" channel: it is never
// supported, and an operation that reaches it sends nothing.
class IntentPaymentTerminal : public UnreferencedRefundTransport {
public:
    static bool isSupported() { return false; }

    QCoro::Task<PaymentResult> sale(PaymentSaleRequest request) override;
    QCoro::Task<PaymentResult> unreferencedRefund(UnreferencedRefundRequest request) override;
    QCoro::Task<PaymentResult> queryUnreferencedRefund(std::string merchantOrderNo) override;
};

} // namespace glimmerpad::terminal
