#pragma once

// The one interface every card operation goes through, whatever device or service carries it out.
// An operation answers approved, declined or unknown; unknown means the request may have reached
// the terminal and nobody knows whether money moved, so callers never send it again.

#include "core/utils/money.h"

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace glimmerpad::terminal {

enum class PaymentOutcome { approved, declined, unknown };
enum class CloudFailure { unreachable, unconfirmed, clockSkew, notConfigured, missingMerchantNo, missingTransNo };
enum class TerminalFailureReason { approvalNotRecorded, invalidAmount, noLocalTerminal, pendingOperation,
                                   unsupportedTransport };
enum class ReversalType { voidTxn, refund };
enum class CloudOp { cancel, refund, tipAdjust, recall, batchClose };

// Bare value names, the persisted forms.
const char* outcomeName(PaymentOutcome outcome);
const char* cloudFailureName(CloudFailure failure);
const char* failureReasonName(TerminalFailureReason reason);
const char* reversalTypeName(ReversalType type);
// None for any text but "voidTxn" and "refund".
std::optional<ReversalType> reversalTypeFromName(std::string_view name);
// "PaymentOutcome.approved" and the like.
std::string outcomeText(PaymentOutcome outcome);

inline constexpr const char* kPayScenarioSwipe = "SWIPE_CARD";

struct PaymentSaleRequest {
    Money amountCents;      // tip included
    Money tipCents;
    std::string merchantOrderNo;
    std::string payScenario = kPayScenarioSwipe;
};

struct PaymentReversalRequest {
    Money amountCents;
    std::string merchantOrderNo;      // the reversal's own number
    std::string origMerchantOrderNo;  // the sale reversed
    std::optional<std::string> origTransNo;
};

struct PaymentTipAdjustRequest {
    std::string merchantOrderNo;  // the sale adjusted
    Money tipAmountCents;
    std::optional<std::string> transNo;
    Money cardAmountCents;        // card total after the adjustment, tip included
};

struct ReversalQuery {
    ReversalType reversalType = ReversalType::refund;
    std::string merchantOrderNo;
    std::string origMerchantOrderNo;  // "" when unknown
    std::optional<std::string> origTransNo;
};

struct UnreferencedRefundRequest {
    Money amountCents;
    std::string merchantOrderNo;
    std::string payScenario = kPayScenarioSwipe;
};

class PaymentTerminalException : public std::exception {
public:
    explicit PaymentTerminalException(std::string message, bool unknown = false, bool connectionFailed = false,
                                      std::optional<CloudFailure> cloudFailure = std::nullopt,
                                      std::optional<TerminalFailureReason> reason = std::nullopt)
        : message(std::move(message)), unknown(unknown), connectionFailed(connectionFailed),
          cloudFailure(cloudFailure), reason(reason), text_("PaymentTerminalException: " + this->message) {}

    const char* what() const noexcept override { return text_.c_str(); }
    const std::string& toString() const { return text_; }

    std::string message;
    bool unknown = false;
    bool connectionFailed = false;
    std::optional<CloudFailure> cloudFailure;
    std::optional<TerminalFailureReason> reason;

private:
    std::string text_;
};

struct PaymentResult {
    PaymentOutcome outcome = PaymentOutcome::unknown;
    std::string merchantOrderNo;
    std::optional<std::string> responseCode;
    std::optional<std::string> message;
    std::optional<std::string> transNo;
    std::optional<std::string> authCode;
    std::optional<std::string> cardLast4;
    std::optional<std::string> cardBrand;
    std::optional<std::string> refNo;
    std::optional<std::string> transStatus;
    bool connectionFailed = false;
    std::optional<std::int64_t> tipAmountCents;
    std::optional<std::string> merchantNo;
    std::optional<CloudFailure> cloudFailure;
    std::optional<TerminalFailureReason> failureReason;
    std::optional<std::string> terminalIp;

    bool approved() const { return outcome == PaymentOutcome::approved; }
    bool declined() const { return outcome == PaymentOutcome::declined; }
    bool unknown() const { return outcome == PaymentOutcome::unknown; }

    // A copy with the new outcome; the failure reason replaced only when one is given.
    PaymentResult copyWith(PaymentOutcome newOutcome,
                           std::optional<TerminalFailureReason> reason = std::nullopt) const;
    // Unknown when the exception says so, else declined (never approved).
    static PaymentResult fromException(const PaymentTerminalException& e, const std::string& merchantOrderNo);

    // Every field in the documented order; absent fields left out. For diagnostics and tests.
    nlohmann::ordered_json toJson() const;
    bool operator==(const PaymentResult&) const = default;
};

// The card fields the checkout sends with a card payment: nine keys always (absent as null), then
// "terminalIp" when known.
nlohmann::ordered_json cardSaleResultFields(const PaymentResult& result);

// Operations that refer to an earlier card sale, or to the batch.
class ReferenceOps {
public:
    virtual ~ReferenceOps() = default;
    virtual QCoro::Task<PaymentResult> voidTxn(PaymentReversalRequest request) = 0;
    virtual QCoro::Task<PaymentResult> refund(PaymentReversalRequest request) = 0;
    virtual QCoro::Task<PaymentResult> tipAdjust(PaymentTipAdjustRequest request) = 0;
    virtual QCoro::Task<PaymentResult> query(std::string merchantOrderNo) = 0;
    virtual QCoro::Task<PaymentResult> queryReversal(ReversalQuery query) = 0;
    virtual QCoro::Task<PaymentResult> batchClose() = 0;
};

// Operations done on the card device itself, with the card present.
class UnreferencedRefundTransport {
public:
    virtual ~UnreferencedRefundTransport() = default;
    virtual QCoro::Task<PaymentResult> sale(PaymentSaleRequest request) = 0;
    virtual QCoro::Task<PaymentResult> unreferencedRefund(UnreferencedRefundRequest request) = 0;
    virtual QCoro::Task<PaymentResult> queryUnreferencedRefund(std::string merchantOrderNo) = 0;
};

class PaymentTerminal : public ReferenceOps, public UnreferencedRefundTransport {};

// Shared value conversions of the vendor answers.
bool looksLikeTimeout(const std::optional<std::string>& text);
// None stays none; otherwise the value's text trimmed; empty text becomes none.
std::optional<std::string> textValue(const nlohmann::ordered_json* value);
// The last 4 characters of a text of at least 4; otherwise none.
std::optional<std::string> lastFour(const nlohmann::ordered_json* value);
// The value's decimal text × 100, rounded half away from zero; none when empty or not a number.
std::optional<std::int64_t> tipCents(const nlohmann::ordered_json* value);

// The system clock in epoch milliseconds.
std::int64_t epochMs();
// The member of an object, or none when the value is not an object or lacks it.
const nlohmann::ordered_json* jsonMember(const nlohmann::ordered_json& object, const char* key);

// Cents as dollars with exactly two decimals and an optional "-" ("12.50", "0.05").
std::string centsText(std::int64_t cents);

} // namespace glimmerpad::terminal
