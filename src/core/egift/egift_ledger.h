#pragma once

// The e-gift ledger's failure kinds, its guard and the functions other areas call inside their own
// transactions: queueing a return when a refund, void or exchange gives e-gift money back, and the
// ticket routes' mapping of the ledger's refusals.

#include "core/database/tables/egift_deductions_table.h"
#include "core/database/tables/egift_returns_table.h"
#include "core/network/http/http_types.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::egift {

class EgiftLedgerException : public std::runtime_error {
public:
    EgiftLedgerException(std::string kind, std::optional<std::int64_t> ticketId = std::nullopt,
                         std::optional<std::int64_t> deductionId = std::nullopt,
                         std::optional<std::int64_t> returnId = std::nullopt);
    const std::string& kind() const { return kind_; }
    std::optional<std::int64_t> ticketId() const { return ticketId_; }
    std::optional<std::int64_t> deductionId() const { return deductionId_; }
    std::optional<std::int64_t> returnId() const { return returnId_; }

private:
    std::string kind_;
    std::optional<std::int64_t> ticketId_;
    std::optional<std::int64_t> deductionId_;
    std::optional<std::int64_t> returnId_;
};

// A ticket with an open deduction is changed, or given a second open deduction.
class EgiftLockException : public EgiftLedgerException {
public:
    EgiftLockException(std::int64_t ticketId, std::optional<std::int64_t> deductionId)
        : EgiftLedgerException("locked", ticketId, deductionId) {}
};

// A checkout names a deduction that is not the ticket's succeeded one of that amount.
class EgiftDeductionInvalidException : public EgiftLedgerException {
public:
    EgiftDeductionInvalidException(std::int64_t ticketId, std::int64_t deductionId)
        : EgiftLedgerException("deduction_invalid", ticketId, deductionId) {}
};

struct GuardIds {
    std::optional<std::int64_t> ticketId;
    std::optional<std::int64_t> deductionId;
    std::optional<std::int64_t> returnId;
};

// What a failure inside the ledger becomes: ledger exceptions and programming faults unchanged, a
// second open deduction of a ticket (the open index) "locked", anything else "write_failed".
[[noreturn]] void rethrowLedgerFailure(std::exception_ptr failure, const GuardIds& ids);

template <class F>
auto ledgerGuard(const GuardIds& ids, F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (...) {
        rethrowLedgerFailure(std::current_exception(), ids);
    }
}

// Queues a return of e-gift money (source "refund", "void" or "exchange") inside the caller's
// transaction: the deduction must be consumed and known to the cloud, and the return may not put
// back more than remains of it ("over_cap").
void queueEgiftReturn(db::AppDatabase& db, std::int64_t amountCents, std::int64_t deductionId, db::DateTime at,
                      const std::string& reason, std::optional<std::int64_t> refundId, const std::string& source);

// The same for the ticket routes: the ledger's refusals become their answers (mapEgiftTicketError) as
// HttpError 409.
void queueEgiftReturnForTicket(db::AppDatabase& db, std::int64_t amountCents, std::int64_t deductionId,
                               db::DateTime at, const std::string& reason, std::optional<std::int64_t> refundId,
                               const std::string& source);

// The reason sent with a reversal: trimmed, "POS e-gift <source>" when empty, at most 1000 UTF-16
// units without splitting a surrogate pair.
std::string cleanEgiftReason(const std::string& reason, const std::string& source);

// The ticket routes' answer to a ledger refusal: 409 "egift_lock", "egift_deduction_invalid" or
// "egift_return_refused" with its reason; none for anything else.
std::optional<network::HttpResponse> mapEgiftTicketError(std::exception_ptr failure);

// "pos-egift-deduct-<uuid>" / "pos-egift-return-<uuid>".
std::string newEgiftOperationKey(const char* kind);

// A ledger update of a row as read: the given columns, updated_at = now and version = read + 1.
void updateEgiftDeduction(db::AppDatabase& db, const db::EgiftDeduction& read, db::EgiftDeductionsCompanion changes,
                          db::DateTime now);
void updateEgiftReturn(db::AppDatabase& db, const db::EgiftReturn& read, db::EgiftReturnsCompanion changes,
                       db::DateTime now);
// A deduction or return by id; "not_found" when there is none.
db::EgiftDeduction readEgiftDeduction(db::AppDatabase& db, std::int64_t id);
db::EgiftReturn readEgiftReturn(db::AppDatabase& db, std::int64_t id);

// Inserts a pending return; its id.
std::int64_t insertEgiftReturn(db::AppDatabase& db, std::int64_t deductionId, std::int64_t ticketId,
                               std::int64_t amountCents, const std::string& source, const std::string& reason,
                               std::optional<std::int64_t> refundId, db::DateTime at);

} // namespace glimmerpad::egift
