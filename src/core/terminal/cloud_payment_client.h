#pragma once

// The card vendor's cloud payments API: signed JSON over HTTPS for the operations that refer to an
// earlier sale (void, refund, tip adjustment, lookups, batch close).

#include "core/terminal/payment_terminal.h"

#include <QByteArray>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QNetworkAccessManager;

namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::terminal {

// The secure credential store's key of the store's signing key.
inline constexpr const char* kCodePaySigningKeyCredential = "codepay_signing_key";

// The canonical text that is signed: every present parameter but "sign", sorted by key, key=value
// joined with "&".
std::string buildSignContent(const nlohmann::ordered_json& params);

// An RSA private key read from PKCS#1 or PKCS#8, PEM or bare base64 DER.
class RsaPrivateKey {
public:
    // Throws std::runtime_error("unreadable RSA private key") when no format reads.
    static RsaPrivateKey parse(const std::string& text);
    ~RsaPrivateKey();
    RsaPrivateKey(RsaPrivateKey&& other) noexcept;
    RsaPrivateKey& operator=(RsaPrivateKey&& other) noexcept;
    RsaPrivateKey(const RsaPrivateKey&) = delete;
    RsaPrivateKey& operator=(const RsaPrivateKey&) = delete;

    // RSA-SHA256 with PKCS#1 v1.5 padding over the UTF-8 bytes, standard base64 with padding.
    std::string signRsa2(const std::string& content) const;

private:
    explicit RsaPrivateKey(void* key) : key_(key) {}
    void* key_ = nullptr;  // EVP_PKEY
};

// A result re-graded as a lookup: a sale lookup is approved by "trans_status" 2 or 4, a reversal
// lookup by 3; anything not approved becomes unknown.
PaymentResult applyQueryOutcome(PaymentResult result, bool reversal);
// The gateway's answer object as a result under the order number.
PaymentResult mapCloudResponse(const nlohmann::ordered_json& answer, obs::ObsLogger* logger,
                               const std::string& merchantOrderNo);
std::optional<CloudFailure> classifyGatewayRejection(const std::optional<std::string>& msg);
const char* cloudOpPath(CloudOp op);

struct CloudPaymentClientOptions {
    std::string appId = "qe5c91ab07f4e3d6a2";
    std::string baseUrl;                                       // a setting: the vendor's endpoint
    std::function<std::optional<std::string>()> signingKey;    // read from the secure credential store
    std::function<QCoro::Task<std::optional<std::string>>()> merchantNoLookup;
    std::function<std::int64_t()> clock;                       // epoch milliseconds
    std::shared_ptr<obs::ObsLogger> logger;
    std::chrono::milliseconds connectTimeout{8000};
    std::chrono::milliseconds sendTimeout{7000};
    std::chrono::milliseconds receiveTimeout{15000};
};

class CloudPaymentClient : public ReferenceOps {
public:
    explicit CloudPaymentClient(CloudPaymentClientOptions options);
    ~CloudPaymentClient() override;

    QCoro::Task<PaymentResult> voidTxn(PaymentReversalRequest request) override;
    QCoro::Task<PaymentResult> refund(PaymentReversalRequest request) override;
    QCoro::Task<PaymentResult> tipAdjust(PaymentTipAdjustRequest request) override;
    QCoro::Task<PaymentResult> query(std::string merchantOrderNo) override;
    QCoro::Task<PaymentResult> queryReversal(ReversalQuery query) override;
    QCoro::Task<PaymentResult> batchClose() override;

    // The transport failure kinds: those that certainly sent nothing make the cloud "unreachable".
    struct HttpAnswer {
        std::optional<std::string> failureKind;  // none: an HTTP answer came
        bool neverSent = false;
        int status = 0;
        QByteArray body;
    };

private:
    QCoro::Task<PaymentResult> send(CloudOp op, nlohmann::ordered_json opKeys, std::string orderNo,
                                    std::optional<std::string> merchantNo = std::nullopt);
    QCoro::Task<std::optional<std::string>> merchantNo();
    QCoro::Task<HttpAnswer> post(std::string url, QByteArray body);

    CloudPaymentClientOptions options_;
};

} // namespace glimmerpad::terminal
