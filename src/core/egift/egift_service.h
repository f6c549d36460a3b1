#pragma once

// The e-gift ledger on the primary: the only writer of egift_deductions and egift_returns. Every
// cloud call is made from a row in three steps: a short transaction that claims the row and counts
// the attempt, the call with no transaction open, and a short transaction that applies the answer
// to the row as it then stands. An open answer keeps the row; it is sent again with the same
// operation key and the replay flag. One send per row is in flight at a time, across every service
// over the same store.

#include "core/egift/egift_card_seal.h"
#include "core/egift/egift_cloud_client.h"
#include "core/egift/egift_ledger.h"
#include "core/network/http/clock.h"
#include "core/sales/sale_session.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::obs {
class ObsLogger;
}
namespace glimmerpad::cloudsync {
class RestoreInProgress;
}

namespace glimmerpad::egift {

class EgiftFlights;

struct EgiftCashResolution {
    std::int64_t amountCents = 0;
    std::int64_t cashMovementId = 0;
    std::int64_t deductionId = 0;
    std::int64_t returnId = 0;
    std::int64_t sessionId = 0;
    std::int64_t ticketId = 0;
};

struct EgiftServiceDeps {
    db::AppDatabase* database = nullptr;
    EgiftCloud* cloud = nullptr;
    EgiftCardSeal* seal = nullptr;
    std::shared_ptr<obs::ObsLogger> logger;           // none: debug lines only
    std::function<bool()> isPrimary;                  // empty: primary
    // Whether a cloud restore or a switch to primary runs; empty: never.
    std::function<bool()> restoreRunning;
    // The business session a cash pay-out books into (may open one); throws "no_open_session".
    network::SessionSource session;
    network::Clock clock = network::systemClock();
};

class EgiftService {
public:
    explicit EgiftService(EgiftServiceDeps deps);
    ~EgiftService();

    static constexpr std::int64_t kHoldSeconds = 900;

    // A new pending deduction of the ticket (its card number sealed); "invalid_input" for a blank
    // card number or reference or an amount below 1, "locked" while the ticket has an open one.
    db::EgiftDeduction createPending(std::int64_t amountCents, const std::string& cardNumber,
                                     const std::string& maskedRef, std::optional<std::int64_t> staffId,
                                     std::int64_t ticketId);
    std::optional<db::EgiftDeduction> openFor(std::int64_t ticketId);
    // Sends the deduction when it may go and answers the row after the attempt. Never inside a
    // transaction.
    QCoro::Task<db::EgiftDeduction> send(std::int64_t deductionId);
    void setCardStarted(std::int64_t deductionId, bool started, std::optional<std::int64_t> staffId,
                        const std::string& deviceId);
    // Drops the hold; may run inside the caller's transaction and makes no cloud call.
    void requestRelease(std::int64_t deductionId);
    // The deduction's send, its release return and its pending returns, one after the other.
    QCoro::Task<void> retryNow(std::int64_t deductionId);
    // Pays a failed return back in cash from the till, in one transaction.
    EgiftCashResolution resolveWithCash(std::int64_t returnId, const std::string& deviceId,
                                        std::optional<std::string> note, std::optional<std::int64_t> staffId,
                                        const network::SessionSource& session = {});
    QCoro::Task<void> sendReturnOnce(std::int64_t returnId);

    // Sends again what is still open (with back-off: only rows due now).
    QCoro::Task<void> drain(bool backoff = false);
    static bool isDue(std::int64_t attempts, db::DateTime createdAt, db::DateTime updatedAt, db::DateTime now);
    // Settles deductions a payment uses, releases forgotten holds and files the attention bells.
    QCoro::Task<void> sweep();

    // The drain without back-off, or a deduction's retry, started once the current request (and its
    // transaction) has ended; nothing waits for it and a failure is reported.
    void drainSoon();
    void retryNowSoon(std::int64_t deductionId);

    // Whether sends may go out now: primary, and no restore running.
    bool mayWork() const;

private:
    struct DeductionClaim;
    struct ReturnClaim;

    db::DateTime now() const;
    void requireNoTransaction() const;
    void report(const std::string& label, std::exception_ptr failure) const;

    std::optional<DeductionClaim> claimDeduction(std::int64_t id);
    db::EgiftDeduction applyDeduction(std::int64_t id, std::int64_t attempt, const EgiftResult& result);
    QCoro::Task<db::EgiftDeduction> sendDeduction(std::int64_t id);
    std::optional<ReturnClaim> claimReturn(std::int64_t id);
    void applyReturn(std::int64_t id, const EgiftResult& result);
    QCoro::Task<void> sendReturn(std::int64_t id);
    void ensureReleaseReturn(std::int64_t deductionId);
    void requestReleaseNow(std::int64_t deductionId);

    std::vector<std::int64_t> listIds(const std::string& sql);
    bool rowDue(const std::string& table, std::int64_t id, db::DateTime at);
    void guardedReleaseReturn(std::int64_t deductionId);
    std::vector<std::int64_t> pendingReturnsOf(std::int64_t deductionId);
    std::vector<std::int64_t> autoReleaseCandidates(db::DateTime at);
    bool settleSpent(std::int64_t id);
    bool autoRelease(std::int64_t id);
    void notifyAttention(db::DateTime now);

    EgiftServiceDeps deps_;
    db::AppDatabase& db_;
    std::shared_ptr<EgiftFlights> flights_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

} // namespace glimmerpad::egift
