#pragma once

// A Dejavoo terminal on the store network: each operation is one HTTP request carrying an XML
// transaction in its query, and one XML answer.

#include "core/terminal/payment_terminal.h"

#include <chrono>
#include <memory>
#include <string>

namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::terminal {

struct DejavooResponse {
    std::string resultCode;
    std::string message;
    std::string transType;
    std::string authCode;
    std::string transNum;
    std::string cardLast4;
    std::string cardType;

    static DejavooResponse parse(const std::string& body);
};

// The request text: elements in a fixed order, no white space, no escaping.
struct DejavooRequest {
    std::string transType;
    std::optional<std::int64_t> amountCents;
    std::optional<std::int64_t> tipCents;
    std::optional<std::string> refId;
    std::optional<std::string> param;

    static DejavooRequest make(std::string transType, std::optional<std::int64_t> amountCents = std::nullopt,
                               std::optional<std::int64_t> tipCents = std::nullopt,
                               std::optional<std::string> refId = std::nullopt,
                               std::optional<std::string> param = std::nullopt) {
        return DejavooRequest{std::move(transType), amountCents, tipCents, std::move(refId), std::move(param)};
    }
    std::string text() const;
};

bool isValidDejavooReference(const std::string& reference);
// Form encoding: letters, digits and "-._~" kept, space as "+", every other byte as %XX.
QByteArray dejavooFormEncode(const std::string& text);

struct DejavooOptions {
    std::string address;
    int port = 8443;
    std::chrono::milliseconds saleTimeout{120000};    // sale and return
    std::chrono::milliseconds shortTimeout{30000};    // void, tip adjust, status
    std::chrono::milliseconds settleTimeout{600000};
    std::chrono::milliseconds connectTimeout{8000};
    std::shared_ptr<obs::ObsLogger> logger;
};

class DejavooPaymentTerminal : public PaymentTerminal {
public:
    explicit DejavooPaymentTerminal(DejavooOptions options) : options_(std::move(options)) {}

    QCoro::Task<PaymentResult> sale(PaymentSaleRequest request) override;
    QCoro::Task<PaymentResult> voidTxn(PaymentReversalRequest request) override;
    QCoro::Task<PaymentResult> refund(PaymentReversalRequest request) override;
    QCoro::Task<PaymentResult> unreferencedRefund(UnreferencedRefundRequest request) override;
    QCoro::Task<PaymentResult> tipAdjust(PaymentTipAdjustRequest request) override;
    QCoro::Task<PaymentResult> query(std::string merchantOrderNo) override;
    QCoro::Task<PaymentResult> queryReversal(ReversalQuery query) override;
    QCoro::Task<PaymentResult> queryUnreferencedRefund(std::string merchantOrderNo) override;
    QCoro::Task<PaymentResult> batchClose() override;

    const std::string& address() const { return options_.address; }

private:
    QCoro::Task<DejavooResponse> send(std::string requestText, std::chrono::milliseconds timeout);
    PaymentResult toResult(const DejavooResponse& response, const std::string& orderNo) const;

    DejavooOptions options_;
};

} // namespace glimmerpad::terminal
