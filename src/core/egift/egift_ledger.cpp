/*
 * Reads and writes the ledger's deduction and return rows and gives its failures one shape. Money
 * going back to a card takes one path: queueEgiftReturnForTicket calls queueEgiftReturn, which
 * checks the deduction and what is left of it in a transaction and inserts a pending return.
 * Nothing here talks to the cloud; the stored operation key lets a later send do so. Failures
 * travel as exceptions that carry the ids involved, and the last two functions turn them into 409
 * replies for ticket routes.
 */
#include "core/egift/egift_ledger.h"

#include "core/database/app_database.h"
#include "core/network/http/server_errors.h"
#include "core/sales/egift_reads.h"

#include <QDebug>
#include <QString>
#include <QUuid>

#include <SQLiteCpp/Exception.h>
#include <nlohmann/json.hpp>

#include <typeinfo>

namespace glimmerpad::egift {

namespace {

std::string idText(const std::optional<std::int64_t>& id) { return id ? std::to_string(*id) : "null"; }

// Builds a text such as "EgiftLedgerException(over_cap, ticket: 7, deduction: 12, return: null)".
// It holds only the kind and row ids, so it can go into a log or a server error.
std::string ledgerText(const std::string& kind, const std::optional<std::int64_t>& t,
                       const std::optional<std::int64_t>& d, const std::optional<std::int64_t>& r) {
    return "EgiftLedgerException(" + kind + ", ticket: " + idText(t) + ", deduction: " + idText(d) +
           ", return: " + idText(r) + ")";
}

network::HttpResponse json409(const nlohmann::ordered_json& body) {
    network::HttpResponse r = network::HttpResponse::json(409, body);
    r.headers.set("content-type", "application/json");
    return r;
}

// The code alone would fit other constraints too; SQLite names the column in its message, and that
// narrows it to the ticket of a deduction. Renaming the table or column without changing this text
// would turn the lock into write_failed.
bool isOpenIndexFailure(const SQLite::Exception& e) {
    return e.getExtendedErrorCode() == 2067 && std::string(e.what()).find("egift_deductions.ticket_id") != std::string::npos;
}

} // namespace

// The base class is built first, so ledgerText still sees the whole kind before it is moved into
// kind_.
EgiftLedgerException::EgiftLedgerException(std::string kind, std::optional<std::int64_t> ticketId,
                                           std::optional<std::int64_t> deductionId,
                                           std::optional<std::int64_t> returnId)
    : std::runtime_error(ledgerText(kind, ticketId, deductionId, returnId)), kind_(std::move(kind)),
      ticketId_(ticketId), deductionId_(deductionId), returnId_(returnId) {}

// Needs a non-null failure and never returns normally. Ledger exceptions and logic errors pass
// unchanged; the rest becomes write_failed with the given ids. SQLite::Exception is itself a
// std::exception, so its clause must come first for the lock to be recognised.
void rethrowLedgerFailure(std::exception_ptr failure, const GuardIds& ids) {
    try {
        std::rethrow_exception(failure);
    } catch (const EgiftLedgerException&) {
        throw;
    } catch (const std::logic_error&) {
        throw;
    } catch (const SQLite::Exception& e) {
        // A ticket that already has an open deduction shows up as a failed insert and is reported
        // as a lock, not as a broken write.
        if (isOpenIndexFailure(e))
            throw EgiftLockException(ids.ticketId.value_or(-1), ids.deductionId);
        qDebug().noquote() << "egift ledger write failed:" << typeid(e).name() << e.getExtendedErrorCode();
        throw EgiftLedgerException("write_failed", ids.ticketId, ids.deductionId, ids.returnId);
    } catch (const std::exception& e) {
        qDebug().noquote() << "egift ledger write failed:" << typeid(e).name() << "";
        throw EgiftLedgerException("write_failed", ids.ticketId, ids.deductionId, ids.returnId);
    } catch (...) {
        qDebug().noquote() << "egift ledger write failed: unknown";
        throw EgiftLedgerException("write_failed", ids.ticketId, ids.deductionId, ids.returnId);
    }
}

// Each call makes a new key, such as "pos-egift-return-" and a UUID. Make it once per operation
// and store it: a resend with a fresh key would count as another operation.
std::string newEgiftOperationKey(const char* kind) {
    return std::string("pos-egift-") + kind + "-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

db::EgiftDeduction readEgiftDeduction(db::AppDatabase& db, std::int64_t id) {
    auto row = db.egiftDeductions().selectOne(db::Where("id = ?", {id}));
    if (!row)
        throw EgiftLedgerException("not_found", std::nullopt, id);
    return std::move(*row);
}

// Puts the id in the return's place of the exception, which is how egiftFailureReply tells a
// missing return from a missing deduction.
db::EgiftReturn readEgiftReturn(db::AppDatabase& db, std::int64_t id) {
    auto row = db.egiftReturns().selectOne(db::Where("id = ?", {id}));
    if (!row)
        throw EgiftLedgerException("not_found", std::nullopt, std::nullopt, id);
    return std::move(*row);
}

// The new version is counted from the row passed in: read at 3, it is written as 4. The condition
// names only the id, so a change made since that read is not noticed; read and update belong in
// one transaction. Values the caller set for updatedAt or version are overwritten.
void updateEgiftDeduction(db::AppDatabase& db, const db::EgiftDeduction& read, db::EgiftDeductionsCompanion changes,
                          db::DateTime now) {
    changes.updatedAt = now;
    changes.version = read.version + 1;
    db.egiftDeductions().update(changes, db::Where("id = ?", {read.id}));
}

void updateEgiftReturn(db::AppDatabase& db, const db::EgiftReturn& read, db::EgiftReturnsCompanion changes,
                       db::DateTime now) {
    changes.updatedAt = now;
    changes.version = read.version + 1;
    db.egiftReturns().update(changes, db::Where("id = ?", {read.id}));
}

// Checks nothing itself, so the caller must have settled the amount and the deduction's state. The
// operation key is made here and stored with the pending row, ready for the first send and its
// repeats.
std::int64_t insertEgiftReturn(db::AppDatabase& db, std::int64_t deductionId, std::int64_t ticketId,
                               std::int64_t amountCents, const std::string& source, const std::string& reason,
                               std::optional<std::int64_t> refundId, db::DateTime at) {
    auto row = db::EgiftReturnsCompanion::insert(deductionId, ticketId, source, newEgiftOperationKey("return"),
                                                 amountCents, "pending", reason, at, at);
    row.attempts = std::int64_t{0};
    if (refundId)
        row.refundId = *refundId;
    return db.egiftReturns().insert(row);
}

std::string cleanEgiftReason(const std::string& reason, const std::string& source) {
    QString text = QString::fromStdString(reason).trimmed();
    if (text.isEmpty())
        return "POS e-gift " + source;
    if (text.size() > 1000) {
        // Lengths count UTF-16 units. A character outside the basic plane takes two; if its first
        // half sits at index 999, a cut at 1000 would leave that half alone, so the cut moves to
        // 999.
        const bool splitsPair = text.at(999).isHighSurrogate();
        text.truncate(splitsPair ? 999 : 1000);
        // The cut can leave blanks at the end. The text starts with a non-blank after trimming, so
        // this loop cannot empty it.
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
    }
    return text.toStdString();
}

void queueEgiftReturn(db::AppDatabase& db, std::int64_t amountCents, std::int64_t deductionId, db::DateTime at,
                      const std::string& reason, std::optional<std::int64_t> refundId, const std::string& source) {
    ledgerGuard(GuardIds{std::nullopt, deductionId, std::nullopt}, [&] {
        if ((source != "void" && source != "refund" && source != "exchange") || amountCents <= 0)
            throw EgiftLedgerException("invalid_input", std::nullopt, deductionId);
        // The check and the insert share a transaction, so two returns cannot both use the same
        // remaining amount.
        db.transaction([&] {
            const db::EgiftDeduction d = readEgiftDeduction(db, deductionId);
            // Only a consumed deduction can be paid back this way, and it must have a cloud
            // operation id, which is what a reversal names.
            if (d.status != "consumed" || !d.cloudOperationId)
                throw EgiftLedgerException("invalid_state", d.ticketId, d.id);
            // With 5000 deducted and 3000 already returned, 2000 remain: a return of 2000 passes
            // and one of 2001 is over_cap.
            const std::int64_t remaining = d.amountCents - network::egiftNonReleaseReturnedCents(db, d.id);
            if (remaining < amountCents)
                throw EgiftLedgerException("over_cap", d.ticketId, d.id);
            insertEgiftReturn(db, d.id, d.ticketId, amountCents, source, cleanEgiftReason(reason, source), refundId, at);
        });
    });
}

void queueEgiftReturnForTicket(db::AppDatabase& db, std::int64_t amountCents, std::int64_t deductionId,
                               db::DateTime at, const std::string& reason, std::optional<std::int64_t> refundId,
                               const std::string& source) {
    try {
        queueEgiftReturn(db, amountCents, deductionId, at, reason, refundId, source);
    } catch (const EgiftLockException& e) {
        throw network::HttpError(409, "egift_lock", {{"ticketId", e.ticketId().value_or(-1)}});
    } catch (const EgiftDeductionInvalidException&) {
        throw network::HttpError(409, "egift_deduction_invalid");
    } catch (const EgiftLedgerException& e) {
        // These two kinds mean the ticket's state forbids the return, so the client gets a 409
        // with the reason. Other kinds go on as ledger exceptions for the caller to handle.
        if (e.kind() == "over_cap" || e.kind() == "invalid_state")
            throw network::HttpError(409, "egift_return_refused", {{"reason", e.kind()}});
        throw;
    }
}

// Gives the same answers as queueEgiftReturnForTicket, but as a finished reply for a failure
// already caught. None means the failure is not one of these and the caller must still deal with
// it.
std::optional<network::HttpResponse> mapEgiftTicketError(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const EgiftLockException& e) {
        return json409({{"error", "egift_lock"}, {"ticketId", e.ticketId().value_or(-1)}});
    } catch (const EgiftDeductionInvalidException&) {
        return json409({{"error", "egift_deduction_invalid"}});
    } catch (const EgiftLedgerException& e) {
        if (e.kind() == "over_cap" || e.kind() == "invalid_state")
            return json409({{"error", "egift_return_refused"}, {"reason", e.kind()}});
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace glimmerpad::egift
