#pragma once

#include "core/models/card_reversal_hold_dto.h"
#include "core/models/json_read.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace glimmerpad::network {
class ApiClient;
class ApiError;
} // namespace glimmerpad::network

namespace glimmerpad::booking {

// Why settling a deposit refund that was left open failed.
enum class DepositBillRefundError {
    offline,
    noAccess,
    oldPrimary,
    depositNotFound,
    proofNotFound,
    intentNotFound,
    proofUnresolved,
    proofTooRecent,
    wrongState,
    inProgress,
    notOnboarded,
    cardReversalInProgress,
    reversalPending,
    refundUnavailable,
    refused
};
// The kind's name as events name it ("intentNotFound").
const char* depositBillRefundErrorName(DepositBillRefundError kind);

class DepositBillRefundException : public std::runtime_error {
public:
    explicit DepositBillRefundException(DepositBillRefundError kind);
    DepositBillRefundError kind;
    std::optional<QString> depositStatus;
    std::optional<int> retryAfterSeconds;
    std::optional<std::int64_t> amountCents;
    // The card reversal hold that keeps the refund back, when the primary named one.
    std::optional<models::CardReversalHoldDto> hold;
};

// The failure a refused or unanswered call of the deposit routes stands for.
DepositBillRefundException depositBillRefundFailure(const network::ApiError& error);

struct BookingDepositResolution {
    bool cloudMayStillRefund = false;
    bool done = false;
    std::optional<QString> status;
};

// The cloud's proof that the deposit part of a ticket refund went back to the card.
struct DepositRefundProof {
    models::Json body;
};

// Settles deposit refunds whose outcome was left open. Every failure of the primary's answer is a
// DepositBillRefundException.
class OnlineDepositsRepository {
public:
    explicit OnlineDepositsRepository(std::shared_ptr<network::ApiClient> client) : client_(std::move(client)) {}

    QCoro::Task<BookingDepositResolution> resolveByBooking(QString bookingId);
    // None when nothing was pending.
    QCoro::Task<std::optional<DepositRefundProof>> resolveTicketRefund(std::int64_t ticketId);

private:
    std::shared_ptr<network::ApiClient> client_;
};

} // namespace glimmerpad::booking
