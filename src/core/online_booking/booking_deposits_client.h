#pragma once

// The primary's client of the cloud's online deposits: the store's deposits listed, a deposit
// refunded (made idempotent by its key) and a failed refund tried again. One HTTP call each over the
// shared cloud client; none throws: every failure is a result with `failure` set. Deposit money is
// whole cents.

#include "core/cloud/cloud_http.h"
#include "core/models/json_view.h"

#include <nlohmann/json.hpp>

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::online_booking {

// One deposit as the cloud holds it.
struct OnlineDeposit {
    std::string id;
    std::string kind;
    std::optional<std::string> bookingId;
    std::string status; // as the cloud states it
    std::int64_t amountCents = 0;
    std::int64_t remainingCents = 0;
    std::optional<std::int64_t> capturedAmountCents;
    std::optional<std::int64_t> refundCents;
    std::optional<std::int64_t> refundedCents;
    std::optional<std::int64_t> refundableCents;
    std::string currency;
    std::optional<std::string> cardBrand;
    std::optional<std::string> cardLast4;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<std::string> voidReason;
    std::optional<QDateTime> voidedAt;

    // None when the value is no deposit (a required member missing or of the wrong type).
    static std::optional<OnlineDeposit> fromJson(models::JsonView value);
    // The seventeen members in order; instants as UTC text with milliseconds and a trailing Z.
    nlohmann::ordered_json toJson() const;
};

enum class DepositFailure { badRequest, unauthorized, notFound, wrongState, server, network };

struct DepositListResult {
    std::vector<OnlineDeposit> items;
    std::optional<std::string> nextBefore;
    int skipped = 0; // unreadable items of the answer
    std::optional<DepositFailure> failure;
    std::optional<std::string> error; // the cloud's error code
};

struct DepositActionResult {
    std::optional<OnlineDeposit> deposit; // exactly on success
    std::optional<DepositFailure> failure;
    std::optional<std::string> error;
    std::optional<std::string> status; // the deposit's status behind a wrong-state refusal
};

struct DepositListQuery {
    std::optional<std::string> status;
    std::optional<std::string> bookingId;
    std::optional<int> limit;
    std::optional<std::string> before;
    // The longest the whole call may take; none: only the client's pauses limit it.
    std::optional<std::chrono::milliseconds> timeLimit;
};

// "pos-" and the SHA-256 of the parts joined by "|", in lowercase hex: the same parts, the same key.
std::string depositRefundIdempotencyKey(const std::vector<std::string>& parts);

class BookingDepositsClient {
public:
    explicit BookingDepositsClient(std::shared_ptr<network::CloudHttpClient> http);
    virtual ~BookingDepositsClient() = default;

    // GET <endpoint>/v1/booking/deposits?storeId=…[&status=…][&bookingId=…][&limit=…][&before=…].
    virtual QCoro::Task<DepositListResult> list(std::string endpoint, std::string storeId, std::string token,
                                                DepositListQuery query = {});
    // POST <endpoint>/v1/booking/deposits/<id>/refund {"storeId", "refundCents", "idempotencyKey"}.
    virtual QCoro::Task<DepositActionResult> refund(std::string endpoint, std::string storeId, std::string token,
                                                    std::string depositId, std::int64_t refundCents,
                                                    std::string idempotencyKey);
    // POST <endpoint>/v1/booking/deposits/<id>/retry-refund {"storeId"}.
    virtual QCoro::Task<DepositActionResult> retryRefund(std::string endpoint, std::string storeId, std::string token,
                                                         std::string depositId);

private:
    QCoro::Task<DepositActionResult> action(std::string endpoint, std::string token, std::string depositId,
                                            std::string verb, nlohmann::ordered_json body);

    std::shared_ptr<network::CloudHttpClient> http_;
};

} // namespace glimmerpad::online_booking
