#pragma once

// The one client of the cloud's gift-card API on the primary: card balances, deductions and their
// reversals. Every exchange ends as a plain result, never an exception: a refusal, a success, or an
// open outcome that the ledger asks again with the same operation key. The card number travels only
// in request bodies and never reaches a log line.

#include "core/cloud/cloud_http.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::network {
class CloudSyncConfig;
}

namespace glimmerpad::egift {

using network::CloudHttpClient;
using network::CloudSyncConfig;
using network::CloudTlsTrust;

enum class EgiftOutcome { succeeded, rejected, unresolved };
// What kind of send a reply answers: the first send of a deduction, a deduction sent again, the first
// send of a reversal, a reversal sent again.
enum class EgiftSend { first, replay, reversal, reversalReplay };

struct EgiftResult {
    EgiftOutcome outcome = EgiftOutcome::unresolved;
    // False only when the request certainly never left this device.
    bool sent = false;
    std::optional<std::string> operationId;
    std::optional<std::int64_t> availableBalanceMinor;
    std::optional<std::string> errorCode;
};

struct EgiftBalance {
    std::string maskedCardReference;
    std::int64_t availableMinor = 0;
    std::string cardStatus;
};

// Exactly one of the two is set.
struct EgiftBalanceResult {
    std::optional<EgiftBalance> card;
    std::optional<std::string> errorCode;
};

// One exchange before it is classified: the reply's body and status, or why there is none.
struct EgiftRawExchange {
    std::optional<std::string> body;
    std::optional<std::string> failure;
    bool sent = false;
    std::optional<int> status;
};

EgiftResult classifyEgiftReply(const EgiftRawExchange& raw, EgiftSend kind);
EgiftBalanceResult classifyEgiftBalance(const EgiftRawExchange& raw);

// What the ledger and the routes ask of the cloud; tests put a scripted cloud in its place.
class EgiftCloud {
public:
    virtual ~EgiftCloud() = default;
    virtual QCoro::Task<EgiftBalanceResult> balance(std::string cardNumber) = 0;
    virtual QCoro::Task<EgiftResult> deduct(std::int64_t amountMinor, std::string cardNumber, bool isReplay,
                                            std::string operationKey) = 0;
    virtual QCoro::Task<EgiftResult> reverse(std::int64_t amountMinor, std::string operationId, bool isReplay,
                                             std::string operationKey, std::string reason) = 0;
    // Whether a cloud address and a device token are both at hand.
    virtual QCoro::Task<bool> isOnboarded() = 0;
};

class EgiftCloudClient final : public EgiftCloud {
public:
    // The device token as the secure store keeps it ("device_token"); a failure of the store throws.
    using TokenSource = std::function<std::optional<std::string>()>;

    // The address comes only from the cloud configuration, which counts an address the cloud client
    // refuses (plain http to another machine) as none; both sources are read on every call.
    EgiftCloudClient(std::shared_ptr<const CloudSyncConfig> config, TokenSource deviceToken, CloudTlsTrust trust = {});

    QCoro::Task<EgiftBalanceResult> balance(std::string cardNumber) override;
    QCoro::Task<EgiftResult> deduct(std::int64_t amountMinor, std::string cardNumber, bool isReplay,
                                    std::string operationKey) override;
    QCoro::Task<EgiftResult> reverse(std::int64_t amountMinor, std::string operationId, bool isReplay,
                                     std::string operationKey, std::string reason) override;
    QCoro::Task<bool> isOnboarded() override;

    static constexpr std::chrono::seconds kTimeLimit{10};

private:
    QCoro::Task<EgiftRawExchange> post(std::string path, QByteArray body);

    std::shared_ptr<const CloudSyncConfig> config_;
    TokenSource deviceToken_;
    CloudHttpClient http_;
};

} // namespace glimmerpad::egift
