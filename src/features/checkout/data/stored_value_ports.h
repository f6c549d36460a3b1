#pragma once

// Gift card lookups and e-gift deductions, with refusing ports for a checkout made without them.

#include "core/utils/money.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace glimmerpad::checkout {

// A refusal of a stored-value route, with the code the primary would answer.
class StoredValueRefusal : public std::runtime_error {
public:
    explicit StoredValueRefusal(std::string code) : std::runtime_error(code), code_(std::move(code)) {}
    const std::string& code() const { return code_; }

private:
    std::string code_;
};

struct GiftCardDto {
    std::optional<std::int64_t> id;
    QString code;
    Money balance;
    bool active = false;
};

class GiftCardLookup {
public:
    virtual ~GiftCardLookup() = default;
    // None when no card has that code.
    virtual QCoro::Task<std::optional<GiftCardDto>> lookup(QString code, bool includeInactive) = 0;
};

struct EgiftDeductionDto {
    std::int64_t deductionId = 0;
    std::int64_t ticketId = 0;
    QString status;   // "pending", "succeeded", "failed", "releasing", "released", "consumed"
    Money amount;
    QString maskedRef;
    bool cardStarted = false;
    QString errorCode; // why the cloud declined it, when it did
    bool open() const { return status == QLatin1String("pending") || status == QLatin1String("succeeded"); }
};

inline constexpr const char* kStoredValueUnavailable = "stored_value_unavailable";

// A cloud e-gift as the primary looked it up: the handle the deduction names it by, the masked
// number, what it holds now and its state ("active", "merged", ...).
struct EgiftLookupResult {
    QString lookupId;
    QString maskedRef;
    Money available;
    QString cardStatus;
    bool active() const { return cardStatus == QLatin1String("active"); }
};

// Why a card number could not be looked up, as the cashier is told.
enum class EgiftLookupFailure { notFound, offline, rateLimited, primaryOutdated, unavailable };

class EgiftLookupException : public std::runtime_error {
public:
    explicit EgiftLookupException(EgiftLookupFailure failure)
        : std::runtime_error(std::string("EgiftLookupException(") + name(failure) + ")"), failure_(failure) {}
    EgiftLookupFailure failure() const { return failure_; }
    static const char* name(EgiftLookupFailure f) {
        switch (f) {
        case EgiftLookupFailure::notFound: return "notFound";
        case EgiftLookupFailure::offline: return "offline";
        case EgiftLookupFailure::rateLimited: return "rateLimited";
        case EgiftLookupFailure::primaryOutdated: return "primaryOutdated";
        case EgiftLookupFailure::unavailable: return "unavailable";
        }
        return "unavailable";
    }

private:
    EgiftLookupFailure failure_;
};

// Taking an e-gift amount for a ticket: the card's lookup, the cents, and the checkout body the
// primary dry-runs before it takes money, with the approvals that checkout will send.
struct EgiftCreateRequest {
    std::int64_t ticketId = 0;
    QString lookupId;
    std::int64_t amountCents = 0;
    nlohmann::ordered_json checkout = nlohmann::ordered_json::object();
    std::optional<std::string> actionToken;
    std::optional<std::string> taxExemptToken;
    bool taxExemptTokenIsApproval = false;
};

struct EgiftCreated {
    EgiftDeductionDto deduction;
    // The answer was lost and the ticket's open deduction was read back instead.
    bool recovered = false;
};

// The primary's e-gift routes. Refusals are the client's errors with the primary's reply (a code
// in its body); a lost answer is an error without a reply.
class EgiftPort {
public:
    virtual ~EgiftPort() = default;
    // The ticket's open deduction, none when there is none.
    virtual QCoro::Task<std::optional<EgiftDeductionDto>> openDeduction(std::int64_t ticketId) = 0;
    virtual QCoro::Task<EgiftDeductionDto> release(std::int64_t deductionId) = 0;
    // The card behind a number as typed or swiped; refusals as the other calls give them, or an
    // EgiftLookupException that already says why.
    virtual QCoro::Task<EgiftLookupResult> lookup(QString) {
        throw StoredValueRefusal(kStoredValueUnavailable);
        co_return EgiftLookupResult{};
    }
    virtual QCoro::Task<EgiftCreated> create(EgiftCreateRequest) {
        throw StoredValueRefusal(kStoredValueUnavailable);
        co_return EgiftCreated{};
    }
    virtual QCoro::Task<EgiftDeductionDto> retry(std::int64_t, std::int64_t) {
        throw StoredValueRefusal(kStoredValueUnavailable);
        co_return EgiftDeductionDto{};
    }
    // Tells the primary that a card charge for the rest of the bill started (or was declined).
    virtual QCoro::Task<EgiftDeductionDto> cardStarted(std::int64_t, bool) {
        throw StoredValueRefusal(kStoredValueUnavailable);
        co_return EgiftDeductionDto{};
    }
};

// Gift cards are not served by this store's primary: every lookup is refused.
class UnavailableGiftCards : public GiftCardLookup {
public:
    QCoro::Task<std::optional<GiftCardDto>> lookup(QString, bool) override {
        throw StoredValueRefusal(kStoredValueUnavailable);
        co_return std::nullopt;
    }
};

// No e-gift is open anywhere while the primary serves no e-gift routes; a release is refused.
class UnavailableEgift : public EgiftPort {
public:
    QCoro::Task<std::optional<EgiftDeductionDto>> openDeduction(std::int64_t) override { co_return std::nullopt; }
    QCoro::Task<EgiftDeductionDto> release(std::int64_t) override {
        throw StoredValueRefusal(kStoredValueUnavailable);
        co_return EgiftDeductionDto{};
    }
};

} // namespace glimmerpad::checkout
