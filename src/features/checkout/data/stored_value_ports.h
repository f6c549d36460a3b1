#pragma once

// Gift card lookups and e-gift deductions. No area of the primary serves these routes yet, so the
// program wires the refusing ports below; tests give their own.

#include "core/utils/money.h"

#include <QCoro/QCoroTask>
#include <QString>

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
    bool open() const { return status == QLatin1String("pending") || status == QLatin1String("succeeded"); }
};

class EgiftPort {
public:
    virtual ~EgiftPort() = default;
    // The ticket's open deduction, none when there is none.
    virtual QCoro::Task<std::optional<EgiftDeductionDto>> openDeduction(std::int64_t ticketId) = 0;
    virtual QCoro::Task<EgiftDeductionDto> release(std::int64_t deductionId) = 0;
};

inline constexpr const char* kStoredValueUnavailable = "stored_value_unavailable";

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
