/*
 * Keeps the store's e-gift ledger in step with the cloud. A deduction or return is first stored as
 * pending, then claimed in a short transaction, sent with no transaction held by the send, and
 * settled in a second transaction that reads the row again, because it may have changed during the
 * call. Sends of one row are shared through flights held per database. Releasing a deduction the
 * cloud has taken queues a return over what is left of it. drain resends unanswered rows, while
 * sweep settles spent deductions, releases abandoned ones and raises notices.
 */
#include "core/egift/egift_service.h"

#include "core/cloud_sync/restore_in_progress.h"
#include "core/database/app_database.h"
#include "core/database/tables/cash_movements_table.h"
#include "core/network/server/idempotency_guard.h"
#include "core/notifications/egift_attention_texts.h"
#include "core/notifications/notification_service.h"
#include "core/observability/obs_logger.h"
#include "core/sales/catalog_line_lookup.h"
#include "core/sales/egift_reads.h"
#include "core/till/session_service.h"
#include "core/utils/detach.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDebug>
#include <QPromise>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <typeinfo>

namespace glimmerpad::egift {

using nlohmann::ordered_json;

// The sends in flight of one store: every service over the same database shares them.
class EgiftFlights {
public:
    // What a flight hands to those waiting on it. A deduction flight fills either row or error; a
    // return flight leaves row empty, so there a null error alone means the send ended normally.
    struct Outcome {
        std::optional<db::EgiftDeduction> row;
        std::exception_ptr error;
    };
    // Both maps are keyed by row id and hold an entry just while its send runs. They have no lock
    // of their own, so the services sharing them must send from one thread.
    std::map<std::int64_t, QFuture<Outcome>> deductions;
    std::map<std::int64_t, QFuture<Outcome>> returns;
};

// What the claiming transaction passes on to the cloud call: the opened card number, the row as
// read before its attempt was counted, and the attempt number after counting. The first send
// therefore has attempt 1 while row.attempts is still 0.
struct EgiftService::DeductionClaim {
    std::int64_t attempt = 0;
    std::string cardNumber;
    db::EgiftDeduction row;
};

// A return is sent against the cloud's id of the original deduction, so the claim carries that id
// next to the return row as read before its attempt was counted.
struct EgiftService::ReturnClaim {
    std::string deductionOperationId;
    db::EgiftReturn row;
    bool replay = false;
};

namespace {

// Finds or makes the flights for a database by its address. The registry holds weak pointers, so
// the flights live as long as a service or a running send holds them, and the mutex covers the
// registry, not the maps inside the flights.
std::shared_ptr<EgiftFlights> flightsOf(db::AppDatabase& db) {
    static std::mutex mutex;
    static std::map<const db::AppDatabase*, std::weak_ptr<EgiftFlights>> registry;
    std::lock_guard lock(mutex);
    // Dropping expired entries on each call keeps databases that were closed long ago from piling
    // up in the static map.
    for (auto it = registry.begin(); it != registry.end();)
        it = it->second.expired() ? registry.erase(it) : std::next(it);
    if (auto existing = registry[&db].lock())
        return existing;
    auto made = std::make_shared<EgiftFlights>();
    registry[&db] = made;
    return made;
}

// Reduces a failure to a short label: a ledger exception gives its kind, another standard
// exception its type name rather than its message text.
std::string failureKind(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const EgiftLedgerException& e) {
        return e.kind();
    } catch (const std::exception& e) {
        return typeid(e).name();
    } catch (...) {
        return "unknown";
    }
}

// A missing note and one of nothing but white space both come back empty, so resolveWithCash
// stores null and leaves the audit reason alone. The limit of 500 counts UTF-16 units, not bytes.
std::optional<std::string> cleanNote(const std::optional<std::string>& note) {
    if (!note)
        return std::nullopt;
    QString text = QString::fromStdString(*note).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.size() > 500)
        text.truncate(500);
    return text.toStdString();
}

GuardIds forDeduction(std::int64_t id) { return GuardIds{std::nullopt, id, std::nullopt}; }
GuardIds forReturn(std::int64_t id) { return GuardIds{std::nullopt, std::nullopt, id}; }

constexpr const char* kReleaseReason = "E-gift payment released before checkout";

} // namespace

// The dependencies are moved first and the other members read from deps_, so deps_ has to stay
// declared ahead of db_ and flights_ in the class. The database pointer is dereferenced here,
// before the body checks anything, and must not be null.
EgiftService::EgiftService(EgiftServiceDeps deps)
    : deps_(std::move(deps)), db_(*deps_.database), flights_(flightsOf(*deps_.database)) {
    // The client and the seal are used without a test later on, so their absence stops
    // construction. The restore check, primary check, logger and session source may be left out
    // and are tested where they are used.
    if (!deps_.cloud || !deps_.seal)
        throw std::logic_error("the e-gift ledger needs its cloud client and card seal");
}

EgiftService::~EgiftService() = default;

db::DateTime EgiftService::now() const {
    return db::DateTime::fromMsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(deps_.clock().time_since_epoch()).count());
}

// A transaction open across a co_await would stay open for the whole network call and take in
// writes from other code running meanwhile. The public coroutines that reach the cloud therefore
// check this before their first step.
void EgiftService::requireNoTransaction() const {
    if (db_.connection().inTransaction())
        throw std::logic_error("e-gift cloud calls must not run inside a transaction");
}

// A running restore blocks work, and so does not being the primary; with no primary check
// configured the device counts as primary. The answer can change during an await, so the loops ask
// again before each row and the claims ask inside their transaction.
bool EgiftService::mayWork() const {
    if (deps_.restoreRunning && deps_.restoreRunning())
        return false;
    return !deps_.isPrimary || deps_.isPrimary();
}

// Records a failure of background work, which has no caller to throw to. The debug line is written
// even without a logger; the structured event needs one.
void EgiftService::report(const std::string& label, std::exception_ptr failure) const {
    const std::string text = failureKind(failure);
    qDebug().noquote() << QString::fromStdString("egift drain: " + label + " failed (" + text + ")");
    if (!deps_.logger)
        return;
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = "e-gift drain: " + label + " failed (" + text + ")";
    draft.context = ordered_json::object();
    draft.context["kind"] = text;
    draft.error = failure;
    deps_.logger->reportError(std::move(draft));
}

// ---- deductions ----

db::EgiftDeduction EgiftService::createPending(std::int64_t amountCents, const std::string& cardNumber,
                                               const std::string& maskedRef, std::optional<std::int64_t> staffId,
                                               std::int64_t ticketId) {
    // Writes the deduction before anything is sent, so that its operation key is on disk whatever
    // happens to the first call. The guard carries the ticket id because a second open deduction
    // for the same ticket is refused by the open index and must surface as "locked".
    return ledgerGuard(GuardIds{ticketId, std::nullopt, std::nullopt}, [&] {
        if (QString::fromStdString(cardNumber).trimmed().isEmpty() ||
            QString::fromStdString(maskedRef).trimmed().isEmpty() || amountCents <= 0)
            throw EgiftLedgerException("invalid_input", ticketId);
        // Sealing comes before the transaction starts, so a failing seal touches no rows and the
        // plain card number does not reach the insert.
        const std::string sealed = deps_.seal->seal(cardNumber);
        return db_.transaction([&] {
            const db::DateTime at = now();
            // The operation key is made once, here, and each later send reuses it. That lets a
            // resend be recognised as the same operation instead of a second charge.
            auto row = db::EgiftDeductionsCompanion::insert(ticketId, newEgiftOperationKey("deduct"), maskedRef,
                                                            amountCents, "pending", at, at);
            row.cardNumber = sealed;
            // Rows without this flag are left out of drain's resends and of automatic release, and
            // their request may have gone out elsewhere even when their attempt count is 0.
            row.createdHere = true;
            row.attempts = std::int64_t{0};
            row.cardStarted = false;
            if (staffId)
                row.staffId = *staffId;
            const std::int64_t id = db_.egiftDeductions().insert(row);
            return readEgiftDeduction(db_, id);
        });
    });
}

std::optional<db::EgiftDeduction> EgiftService::openFor(std::int64_t ticketId) {
    // No open deduction is an ordinary answer here and gives an empty result, whereas
    // readEgiftDeduction would throw "not_found".
    return ledgerGuard(GuardIds{ticketId, std::nullopt, std::nullopt}, [&]() -> std::optional<db::EgiftDeduction> {
        const auto id = network::openEgiftDeduction(db_, ticketId);
        if (!id)
            return std::nullopt;
        return readEgiftDeduction(db_, *id);
    });
}

// Sends a deduction at most once at a time. The first caller does the work and later callers wait
// for its outcome, receiving the same row or the same exception.
QCoro::Task<db::EgiftDeduction> EgiftService::send(std::int64_t deductionId) {
    requireNoTransaction();
    // The local shared pointer keeps the maps alive for the length of this coroutine, across its
    // awaits.
    auto flights = flights_;
    if (auto it = flights->deductions.find(deductionId); it != flights->deductions.end()) {
        // The future is copied out before waiting because the sending side erases the map entry,
        // which would leave the iterator dangling after the await.
        QFuture<EgiftFlights::Outcome> joined = it->second;
        const EgiftFlights::Outcome outcome = co_await joined;
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        co_return *outcome.row;
    }
    QPromise<EgiftFlights::Outcome> promise;
    promise.start();
    // The flight is entered before the first await, so a second call arriving while the cloud is
    // being asked finds it and joins.
    flights->deductions.emplace(deductionId, promise.future());
    EgiftFlights::Outcome outcome;
    try {
        outcome.row = co_await sendDeduction(deductionId);
    } catch (...) {
        // Holding the exception back lets the lines below remove the flight and wake the waiters
        // on failure too; otherwise the id would stay blocked and the waiters would hang.
        outcome.error = std::current_exception();
    }
    // Erased before the promise finishes, so that a waiter which wakes and sends again starts a
    // new flight instead of joining the one that just ended.
    flights->deductions.erase(deductionId);
    promise.addResult(outcome);
    promise.finish();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return *outcome.row;
}

// Counts the attempt before the call is made. If the program stops during the call, the row
// already shows attempts of 1 or more, so drain picks it up and the next send goes out as a
// replay.
std::optional<EgiftService::DeductionClaim> EgiftService::claimDeduction(std::int64_t id) {
    return db_.transaction([&]() -> std::optional<DeductionClaim> {
        // Asked inside the transaction, so a restore or a loss of the primary role since the
        // caller's own check still stops the send before an attempt is counted.
        if (!mayWork())
            return std::nullopt;
        const db::EgiftDeduction d = readEgiftDeduction(db_, id);
        if (!network::egiftDeductionCanResend(d))
            return std::nullopt;
        db::EgiftDeductionsCompanion changes;
        changes.attempts = d.attempts + 1;
        updateEgiftDeduction(db_, d, changes, now());
        return DeductionClaim{d.attempts + 1, deps_.seal->open(*d.cardNumber), d};
    });
}

// Settles a deduction from the cloud's answer. A pending row becomes succeeded or failed, a
// releasing row that was refused becomes released, and an unresolved answer normally leaves the
// status as it is for a later resend.
db::EgiftDeduction EgiftService::applyDeduction(std::int64_t id, std::int64_t attempt, const EgiftResult& r) {
    return db_.transaction([&] {
        const db::EgiftDeduction d = readEgiftDeduction(db_, id);
        const bool releasing = d.status == "releasing";
        // The row may have moved on while the call was out, for example to consumed when sweep
        // found its payment. Such a late answer changes nothing and the caller gets the row as it
        // stands.
        if (d.status != "pending" && !releasing) {
            qDebug().noquote() << QString::fromStdString("egift: reply for deduction " + std::to_string(id) +
                                                         " ignored (" + d.status + ")");
            return d;
        }
        db::EgiftDeductionsCompanion changes;
        // An unresolved first attempt that was not sent cannot have taken money, so it counts as a
        // refusal. On attempt 2 the same result proves nothing, because attempt 1 may have reached
        // the cloud.
        const bool neverLeft = r.outcome == EgiftOutcome::unresolved && !r.sent && attempt == 1;
        if (r.outcome == EgiftOutcome::succeeded) {
            changes.cloudOperationId = r.operationId;
            changes.balanceAfterCents = r.availableBalanceMinor;
            changes.errorCode = std::nullopt;
            // A known outcome needs no resend, and a reversal works with the cloud operation id,
            // so the sealed card number is dropped.
            changes.cardNumber = std::nullopt;
            // A row being released stays releasing after a success, since the money now taken
            // still has to go back and ensureReleaseReturn acts on that status alone.
            if (!releasing)
                changes.status = std::string("succeeded");
        } else if (r.outcome == EgiftOutcome::rejected || neverLeft) {
            // After a refusal no money was taken, so a release is complete at once, without a
            // return.
            changes.status = std::string(releasing ? "released" : "failed");
            changes.errorCode = r.errorCode;
            if (r.operationId)
                changes.cloudOperationId = *r.operationId;
            changes.cardNumber = std::nullopt;
        } else {
            // With the outcome unknown, the status and card number stay, so the same request can
            // be sent again under the same key.
            changes.errorCode = r.errorCode;
        }
        updateEgiftDeduction(db_, d, changes, now());
        // Must follow the update: ensureReleaseReturn reads the row afresh and does nothing until
        // the cloud operation id is stored.
        if (releasing && r.outcome == EgiftOutcome::succeeded)
            ensureReleaseReturn(id);
        return readEgiftDeduction(db_, id);
    });
}

// Runs claim, call and settlement for one deduction. The two database steps each sit in a try
// block instead of ledgerGuard, so failures of the cloud call itself pass through unmapped.
QCoro::Task<db::EgiftDeduction> EgiftService::sendDeduction(std::int64_t id) {
    const GuardIds ids = forDeduction(id);
    std::optional<DeductionClaim> claim;
    try {
        claim = claimDeduction(id);
    } catch (...) {
        rethrowLedgerFailure(std::current_exception(), ids);
    }
    // No claim means the row may not be sent now, which is not an error: the caller gets the
    // current row and judges by its status.
    if (!claim) {
        try {
            co_return readEgiftDeduction(db_, id);
        } catch (...) {
            rethrowLedgerFailure(std::current_exception(), ids);
        }
    }
    const std::int64_t amount = claim->row.amountCents;
    // Attempt 1 goes out as a new request and attempt 2 onwards as a replay of it.
    const bool replay = claim->attempt > 1;
    const std::string card = claim->cardNumber;
    const std::string key = claim->row.operationKey;
    const std::int64_t attempt = claim->attempt;
    claim.reset();
    // Other code can run during this wait and, for instance, turn the row from pending to
    // releasing. That is why applyDeduction takes only the id and attempt and not the claimed row.
    const EgiftResult result = co_await deps_.cloud->deduct(amount, card, replay, key);
    try {
        co_return applyDeduction(id, attempt, result);
    } catch (...) {
        rethrowLedgerFailure(std::current_exception(), ids);
    }
}

void EgiftService::setCardStarted(std::int64_t deductionId, bool started, std::optional<std::int64_t> staffId,
                                  const std::string& deviceId) {
    // The mark keeps a deduction out of automatic release, so clearing it makes an old deduction
    // eligible again. Setting it needs a succeeded deduction; clearing it is accepted in any
    // status.
    ledgerGuard(forDeduction(deductionId), [&] {
        db_.transaction([&] {
            const db::EgiftDeduction d = readEgiftDeduction(db_, deductionId);
            if (started && d.status != "succeeded")
                throw EgiftLedgerException("invalid_state", d.ticketId, d.id);
            db::EgiftDeductionsCompanion changes;
            changes.cardStarted = started;
            const db::DateTime at = now();
            updateEgiftDeduction(db_, d, changes, at);
            // Just the change from set to cleared is audited, in the same transaction as the
            // change. Clearing a mark that was not set leaves no audit entry.
            if (d.cardStarted && !started)
                network::writeAuditLog(db_, "egift_card_started_cleared", staffId, ordered_json{{"cardStarted", false}},
                                       ordered_json{{"deductionId", d.id}, {"status", d.status}, {"cardStarted", true}},
                                       d.ticketId, "ticket", at.msSinceEpoch(), deviceId);
        });
    });
}

void EgiftService::requestRelease(std::int64_t deductionId) {
    // The guard sits here and not in requestReleaseNow because autoRelease calls that method from
    // inside its own guard and transaction.
    ledgerGuard(forDeduction(deductionId), [&] { requestReleaseNow(deductionId); });
}

// Moves a deduction towards released according to what the cloud may have done with it. A consumed
// one is refused, while one already releasing, released or failed is left as it is, so repeating
// the request does no harm.
void EgiftService::requestReleaseNow(std::int64_t deductionId) {
    db_.transaction([&] {
        const db::EgiftDeduction d = readEgiftDeduction(db_, deductionId);
        const bool open = d.status == "pending" || d.status == "succeeded";
        // A payment can already use the deduction while its status still reads pending or
        // succeeded, until settleSpent catches up. Releasing it then would give back money that
        // has paid for something.
        if (open && network::egiftDeductionSpent(db_, d.id))
            throw EgiftLedgerException("invalid_state", d.ticketId, d.id);
        db::EgiftDeductionsCompanion changes;
        if (d.status == "pending") {
            // A row made here with no attempt counted has sent nothing, because claimDeduction
            // counts before it sends. It can be released on the spot, with no cloud call and no
            // return.
            if (d.createdHere && d.attempts == 0) {
                changes.status = std::string("released");
                changes.cardNumber = std::nullopt;
            } else {
                // A request may have reached the cloud, so the outcome has to be learned first. A
                // later success queues the return and a later refusal ends the release.
                changes.status = std::string("releasing");
            }
            updateEgiftDeduction(db_, d, changes, now());
        } else if (d.status == "succeeded") {
            changes.status = std::string("releasing");
            updateEgiftDeduction(db_, d, changes, now());
            // The status is stored first because ensureReleaseReturn ignores a row that is not yet
            // releasing.
            ensureReleaseReturn(d.id);
        } else if (d.status == "consumed") {
            throw EgiftLedgerException("invalid_state", d.ticketId, d.id);
        }
    });
}

// Queues the one return that undoes a released deduction. It can be called repeatedly, and drain
// and retryNow do so to cover a release whose return was not queued earlier.
void EgiftService::ensureReleaseReturn(std::int64_t deductionId) {
    db_.transaction([&] {
        const db::EgiftDeduction d = readEgiftDeduction(db_, deductionId);
        // Without the cloud's operation id there is nothing to reverse against; applyDeduction
        // calls again once the id is known.
        if (d.status != "releasing" || !d.cloudOperationId)
            return;
        // An earlier release return counts in any status, even failed. A failed one is settled
        // through resolveWithCash, and queueing another would offer the same money twice.
        if (db_.selectValue("SELECT 1 FROM egift_returns WHERE deduction_id = ? AND source = 'release' LIMIT 1", {d.id}))
            return;
        // Money already going back through other returns is left out. For a deduction of 2500
        // cents with 1000 returned, 1500 is queued; with 2500 returned, nothing remains and the
        // deduction is released directly.
        const std::int64_t remaining = d.amountCents - network::egiftNonReleaseReturnedCents(db_, d.id);
        if (remaining > 0) {
            insertEgiftReturn(db_, d.id, d.ticketId, remaining, "release", kReleaseReason, std::nullopt, now());
        } else {
            db::EgiftDeductionsCompanion changes;
            changes.status = std::string("released");
            updateEgiftDeduction(db_, d, changes, now());
        }
    });
}

// The order matters: the send can supply the cloud operation id, the release return needs that id
// to be queued, and the returns are listed last so that a newly queued one is sent in the same
// run.
QCoro::Task<void> EgiftService::retryNow(std::int64_t deductionId) {
    requireNoTransaction();
    co_await send(deductionId);
    guardedReleaseReturn(deductionId);
    const std::vector<std::int64_t> pending = pendingReturnsOf(deductionId);
    for (const std::int64_t id : pending)
        co_await sendReturnOnce(id);
}

// Starts a drain from the event loop, after the calling code has returned, so a caller still
// inside a transaction does not trip requireNoTransaction. Passing false skips the waiting times.
void EgiftService::drainSoon() {
    std::weak_ptr<int> alive = life_;
    EgiftService* self = this;
    QTimer::singleShot(0, [alive, self] {
        // The timer is not tied to the service, so the raw pointer may be used only while the life
        // token still exists.
        if (!alive.lock())
            return;
        utils::detach(self->drain(false), [alive, self](std::exception_ptr failure) {
            if (alive.lock())
                self->report("drain", failure);
        });
    });
}

// Like drainSoon, but for one deduction. Its failure handler uses nothing of the service, so it
// needs no second look at the life token.
void EgiftService::retryNowSoon(std::int64_t deductionId) {
    std::weak_ptr<int> alive = life_;
    EgiftService* self = this;
    QTimer::singleShot(0, [alive, self, deductionId] {
        if (!alive.lock())
            return;
        utils::detach(self->retryNow(deductionId), [](std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const EgiftLedgerException& e) {
                qDebug().noquote() << QString::fromStdString("egift release send failed: " + e.kind());
            } catch (const std::exception& e) {
                qDebug().noquote() << "egift release send failed:" << typeid(e).name();
            } catch (...) {
            }
        });
    });
}

// ---- returns ----

QCoro::Task<void> EgiftService::sendReturnOnce(std::int64_t returnId) {
    // Shares one send per return id in the same way as send does for deductions. The outcome
    // carries no row, so those who join learn just whether the send threw.
    auto flights = flights_;
    if (auto it = flights->returns.find(returnId); it != flights->returns.end()) {
        QFuture<EgiftFlights::Outcome> joined = it->second;
        const EgiftFlights::Outcome outcome = co_await joined;
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        co_return;
    }
    QPromise<EgiftFlights::Outcome> promise;
    promise.start();
    flights->returns.emplace(returnId, promise.future());
    EgiftFlights::Outcome outcome;
    try {
        co_await sendReturn(returnId);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    flights->returns.erase(returnId);
    promise.addResult(outcome);
    promise.finish();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
}

// Counts the attempt before the call, as claimDeduction does, and gives nothing when the return
// may not be sent now.
std::optional<EgiftService::ReturnClaim> EgiftService::claimReturn(std::int64_t id) {
    return db_.transaction([&]() -> std::optional<ReturnClaim> {
        if (!mayWork())
            return std::nullopt;
        const db::EgiftReturn r = readEgiftReturn(db_, id);
        if (r.status != "pending")
            return std::nullopt;
        const db::EgiftDeduction d = readEgiftDeduction(db_, r.deductionId);
        // A return whose deduction has no cloud id yet stays pending without using up an attempt,
        // so its waiting time does not grow.
        if (!d.cloudOperationId)
            return std::nullopt;
        db::EgiftReturnsCompanion changes;
        changes.attempts = r.attempts + 1;
        updateEgiftReturn(db_, r, changes, now());
        // The attempt count is the one read before counting, so a first send of a local row is not
        // a replay. A row not created here is sent as a replay even at 0 attempts, since that
        // count may miss an earlier send.
        return ReturnClaim{*d.cloudOperationId, r, r.attempts > 0 || !d.createdHere};
    });
}

// Settles a return from the cloud's answer and, for a release return, finishes the deduction in
// the same transaction, so the two rows do not disagree.
void EgiftService::applyReturn(std::int64_t id, const EgiftResult& result) {
    db_.transaction([&] {
        const db::EgiftReturn r = readEgiftReturn(db_, id);
        // A late answer must not overwrite a return that has left pending, such as one that failed
        // and was then paid out in cash.
        if (r.status != "pending")
            return;
        db::EgiftReturnsCompanion changes;
        if (result.outcome == EgiftOutcome::succeeded) {
            changes.status = std::string("succeeded");
            changes.cloudOperationId = result.operationId;
            changes.errorCode = std::nullopt;
        } else if (result.outcome == EgiftOutcome::rejected) {
            changes.status = std::string("failed");
            changes.errorCode = result.errorCode;
            if (result.operationId)
                changes.cloudOperationId = *result.operationId;
        } else {
            // An unresolved answer keeps the return pending, so drain sends it again under the
            // same key.
            changes.errorCode = result.errorCode;
        }
        updateEgiftReturn(db_, r, changes, now());
        // Only the return made for a release ends the deduction. A succeeded refund, void or
        // exchange return leaves the deduction's status alone.
        if (result.outcome == EgiftOutcome::succeeded && r.source == "release") {
            const db::EgiftDeduction d = readEgiftDeduction(db_, r.deductionId);
            if (d.status == "releasing") {
                db::EgiftDeductionsCompanion released;
                released.status = std::string("released");
                released.cardNumber = std::nullopt;
                updateEgiftDeduction(db_, d, released, now());
            }
        }
    });
}

QCoro::Task<void> EgiftService::sendReturn(std::int64_t id) {
    const GuardIds ids = forReturn(id);
    std::optional<ReturnClaim> claim;
    try {
        claim = claimReturn(id);
    } catch (...) {
        rethrowLedgerFailure(std::current_exception(), ids);
    }
    if (!claim)
        co_return;
    const std::int64_t amount = claim->row.amountCents;
    const std::string operationId = claim->deductionOperationId;
    const bool replay = claim->replay;
    const std::string key = claim->row.operationKey;
    // The stored reason stays as it was entered; trimming, the default text and the length limit
    // are applied to what is sent.
    const std::string reason = cleanEgiftReason(claim->row.reason, claim->row.source);
    claim.reset();
    const EgiftResult result = co_await deps_.cloud->reverse(amount, operationId, replay, key, reason);
    try {
        applyReturn(id, result);
    } catch (...) {
        rethrowLedgerFailure(std::current_exception(), ids);
    }
}

EgiftCashResolution EgiftService::resolveWithCash(std::int64_t returnId, const std::string& deviceId,
                                                  std::optional<std::string> note,
                                                  std::optional<std::int64_t> staffId,
                                                  const network::SessionSource& session) {
    // Pays a return out of the till when the cloud could not take it. The cash movement, the
    // return, the deduction and the audit entry share one transaction, so cash is not booked
    // without the return being closed.
    return ledgerGuard(forReturn(returnId), [&] {
        return db_.transaction([&] {
            const db::EgiftReturn r = readEgiftReturn(db_, returnId);
            const db::EgiftDeduction d = readEgiftDeduction(db_, r.deductionId);
            if (!network::egiftReturnCashPayable(d.status == "releasing", r.source, r.status))
                throw EgiftLedgerException("invalid_state", r.ticketId, d.id, r.id);
            const db::DateTime at = now();
            std::int64_t sessionId = 0;
            try {
                // A session source given by the caller wins over the configured one; with neither,
                // the payout is refused as "no_open_session".
                const network::SessionSource& source = session ? session : deps_.session;
                if (!source)
                    throw EgiftLedgerException("no_open_session", r.ticketId, std::nullopt, r.id);
                sessionId = source(db_, at.toLocalTime());
            } catch (const till::SessionException& e) {
                // Callers of the ledger see ledger kinds only, so a missing session keeps its
                // meaning and other session errors become "write_failed". The HttpError branch
                // below maps the same way.
                throw EgiftLedgerException(e.code() == "no_open_session" ? "no_open_session" : "write_failed",
                                           r.ticketId, std::nullopt, r.id);
            } catch (const network::HttpError& e) {
                throw EgiftLedgerException(e.code() == "no_open_session" ? "no_open_session" : "write_failed",
                                           r.ticketId, std::nullopt, r.id);
            }
            const std::optional<std::string> cleaned = cleanNote(note);
            auto movement = db::CashMovementsCompanion::insert(sessionId, "pay_out", Money::fromCents(r.amountCents), at);
            movement.reason = std::string("egift_return_cash");
            if (staffId)
                movement.staffId = *staffId;
            movement.deviceId = deviceId;
            const std::int64_t movementId = db_.cashMovements().insert(movement);
            // The status is tested again in the update itself, so a return can be closed by one
            // payout only. This statement bypasses updateEgiftReturn and therefore raises version
            // and updated_at on its own.
            const int changed = db_.execute(
                "UPDATE egift_returns SET status = 'resolved', resolved_cash_movement_id = ?, resolved_by_staff_id = ?, "
                "resolve_note = ?, resolved_at = ?, updated_at = ?, version = version + 1 "
                "WHERE id = ? AND status = 'failed'",
                {movementId, staffId ? db::SqlValue(*staffId) : db::SqlValue(nullptr),
                 cleaned ? db::SqlValue(*cleaned) : db::SqlValue(nullptr), at.storedSeconds(), at.storedSeconds(),
                 r.id});
            // No row changed means the return is no longer failed. Throwing here leaves the
            // transaction by exception instead of completing a payout for a return that was not
            // closed.
            if (changed != 1)
                throw EgiftLedgerException("invalid_state", r.ticketId, std::nullopt, r.id);
            bool released = false;
            const db::EgiftDeduction now2 = readEgiftDeduction(db_, d.id);
            // The cash stands in for the release return, so the deduction's release is finished
            // too. For other sources the deduction keeps its status.
            if (r.source == "release" && now2.status == "releasing") {
                db::EgiftDeductionsCompanion changes;
                changes.status = std::string("released");
                changes.cardNumber = std::nullopt;
                updateEgiftDeduction(db_, now2, changes, at);
                released = true;
            }
            ordered_json before{{"returnId", r.id},           {"deductionId", d.id},
                                {"source", r.source},         {"status", r.status},
                                {"amountCents", r.amountCents}, {"errorCode", r.errorCode ? ordered_json(*r.errorCode) : ordered_json()}};
            ordered_json after{{"status", "resolved"},
                               {"cashMovementId", movementId},
                               {"sessionId", sessionId},
                               {"amount", Money::fromCents(r.amountCents).dollars()}};
            if (released)
                after["deductionStatus"] = "released";
            const std::int64_t auditId = network::writeAuditLog(db_, "egift_return_cash", staffId, after, before,
                                                                r.ticketId, "ticket", at.msSinceEpoch(), deviceId);
            // The note goes onto the audit entry just written, which is why the id returned by
            // writeAuditLog is kept.
            if (cleaned)
                db_.execute("UPDATE audit_log SET reason = ? WHERE id = ?", {*cleaned, auditId});
            return EgiftCashResolution{r.amountCents, movementId, d.id, r.id, sessionId, r.ticketId};
        });
    });
}

// ---- drain and sweep ----

bool EgiftService::isDue(std::int64_t attempts, db::DateTime createdAt, db::DateTime updatedAt, db::DateTime now) {
    // Decides whether a resend has waited long enough since the row's last update. A row not yet
    // tried is due at once.
    if (attempts <= 0)
        return true;
    // A last update lying in the future means the clock was set back. Waiting for it to catch up
    // could take arbitrarily long, so the row counts as due.
    if (now < updatedAt)
        return true;
    const std::int64_t ageMs = now.msSinceEpoch() - createdAt.msSinceEpoch();
    // Rows a day old or older are tried every half hour, whatever their attempt count.
    std::int64_t waitSeconds = 1800;
    if (ageMs < 86'400'000) {
        // The wait doubles from 30 seconds: attempts 1 to 5 give 30, 60, 120, 240 and 480, and
        // attempt 6 would give 960 but is held at 600. Capping the shift at 10 keeps a large count
        // from overflowing.
        const std::int64_t shift = std::min<std::int64_t>(attempts - 1, 10);
        waitSeconds = std::min<std::int64_t>(30LL << shift, 600);
    }
    return now.msSinceEpoch() >= updatedAt.msSinceEpoch() + waitSeconds * 1000;
}

// Collects the ids before work starts, since the callers change those same rows, and some await,
// while going through the list. The statement takes no parameters and its first column must be an
// integer id.
std::vector<std::int64_t> EgiftService::listIds(const std::string& sql) {
    return ledgerGuard(GuardIds{}, [&] {
        std::vector<std::int64_t> ids;
        for (const auto& row : db_.select(sql))
            if (!row.empty() && std::holds_alternative<std::int64_t>(row[0]))
                ids.push_back(std::get<std::int64_t>(row[0]));
        return ids;
    });
}

// Works in three passes whose order matters: missing release returns are queued, unanswered
// deductions are sent, then pending returns are sent, including those the first two passes
// created. A failing row is reported and the next one goes on.
QCoro::Task<void> EgiftService::drain(bool backoff) {
    requireNoTransaction();
    const db::DateTime at = now();
    for (const std::int64_t id :
         listIds("SELECT id FROM egift_deductions WHERE status = 'releasing' AND cloud_operation_id IS NOT NULL ORDER BY id")) {
        if (!mayWork())
            co_return;
        try {
            guardedReleaseReturn(id);
        } catch (...) {
            report("release " + std::to_string(id), std::current_exception());
        }
    }
    std::vector<std::int64_t> deductions;
    // Rows with no attempt yet are left out, as their first send belongs to whoever created them.
    // With backoff on, waiting times are judged against the time the drain started.
    for (const std::int64_t id : listIds(
             "SELECT id FROM egift_deductions WHERE status IN ('pending', 'releasing') AND created_here = 1 AND "
             "card_number IS NOT NULL AND cloud_operation_id IS NULL AND attempts >= 1 ORDER BY id"))
        if (!backoff || rowDue("egift_deductions", id, at))
            deductions.push_back(id);
    for (const std::int64_t id : deductions) {
        if (!mayWork())
            co_return;
        try {
            co_await send(id);
        } catch (...) {
            report("deduction " + std::to_string(id), std::current_exception());
        }
    }
    std::vector<std::int64_t> returns;
    // Listed only after the deductions were sent, because a success on a releasing deduction
    // queues a return that can then go out in this run.
    for (const std::int64_t id : listIds("SELECT id FROM egift_returns WHERE status = 'pending' ORDER BY id"))
        if (!backoff || rowDue("egift_returns", id, at))
            returns.push_back(id);
    for (const std::int64_t id : returns) {
        if (!mayWork())
            co_return;
        try {
            co_await sendReturnOnce(id);
        } catch (...) {
            report("return " + std::to_string(id), std::current_exception());
        }
    }
}

// The table name is joined into the statement, so it must be a fixed name from the code and not
// outside input. A row that has vanished is not due.
bool EgiftService::rowDue(const std::string& table, std::int64_t id, db::DateTime at) {
    const auto rows = db_.select("SELECT attempts, created_at, updated_at FROM " + table + " WHERE id = ?", {id});
    if (rows.empty())
        return false;
    // A value that is not an integer reads as 0, and an attempt count of 0 makes the row due.
    const auto whole = [&](int i) {
        return std::holds_alternative<std::int64_t>(rows[0][i]) ? std::get<std::int64_t>(rows[0][i]) : 0;
    };
    return isDue(whole(0), db::DateTime::fromSecsSinceEpoch(whole(1)), db::DateTime::fromSecsSinceEpoch(whole(2)), at);
}

// Adds the error mapping for callers with no guard around them; applyDeduction and
// requestReleaseNow call ensureReleaseReturn directly, inside their own transactions.
void EgiftService::guardedReleaseReturn(std::int64_t deductionId) {
    ledgerGuard(forDeduction(deductionId), [&] { ensureReleaseReturn(deductionId); });
}

std::vector<std::int64_t> EgiftService::pendingReturnsOf(std::int64_t deductionId) {
    return ledgerGuard(forDeduction(deductionId), [&] {
        std::vector<std::int64_t> ids;
        for (const auto& r : db_.egiftReturns().select(db::Where("deduction_id = ? AND status = 'pending'", {deductionId}),
                                                       "ORDER BY id"))
            ids.push_back(r.id);
        return ids;
    });
}

// A first selection of open, locally made deductions without a started card that are past the hold
// time. Things can change before their turn comes, so autoRelease tests each one again.
std::vector<std::int64_t> EgiftService::autoReleaseCandidates(db::DateTime at) {
    const db::DateTime cutoff = db::DateTime::fromMsSinceEpoch(at.msSinceEpoch() - kHoldSeconds * 1000);
    return ledgerGuard(GuardIds{}, [&] {
        std::vector<std::int64_t> ids;
        for (const auto& d : db_.egiftDeductions().select(
                 db::Where("status IN ('pending', 'succeeded') AND created_here = 1 AND card_started = 0"), "ORDER BY id"))
            if (network::egiftOlderThan(d.createdAt, cutoff, at))
                ids.push_back(d.id);
        return ids;
    });
}

// Marks an open deduction consumed when a payment already uses it, and says whether it did. The
// checks and the change share a transaction, so a release cannot slip in between.
bool EgiftService::settleSpent(std::int64_t id) {
    return ledgerGuard(forDeduction(id), [&] {
        return db_.transaction([&] {
            const db::EgiftDeduction d = readEgiftDeduction(db_, id);
            if ((d.status != "pending" && d.status != "succeeded") || !network::egiftDeductionSpent(db_, id))
                return false;
            db::EgiftDeductionsCompanion changes;
            changes.status = std::string("consumed");
            changes.cardNumber = std::nullopt;
            updateEgiftDeduction(db_, d, changes, now());
            return true;
        });
    });
}

bool EgiftService::autoRelease(std::int64_t id) {
    return ledgerGuard(forDeduction(id), [&] {
        return db_.transaction([&] {
            const db::EgiftDeduction d = readEgiftDeduction(db_, id);
            // The age is measured with a fresh clock reading, not the sweep's start time, because
            // earlier rows may have taken a while.
            const db::DateTime fresh = now();
            const db::DateTime cutoff = db::DateTime::fromMsSinceEpoch(fresh.msSinceEpoch() - kHoldSeconds * 1000);
            if ((d.status != "pending" && d.status != "succeeded") || !d.createdHere || d.cardStarted ||
                !network::egiftOlderThan(d.createdAt, cutoff, fresh) || network::egiftDeductionSpent(db_, id))
                return false;
            // Runs its own transaction call nested in this one, so the checks above still hold
            // when the status changes.
            requestReleaseNow(id);
            return true;
        });
    });
}

// Settles spent deductions first, so that a paid one is consumed before the release candidates are
// chosen. Losing the right to work ends the sweep at once, without the notices.
QCoro::Task<void> EgiftService::sweep() {
    requireNoTransaction();
    const db::DateTime at = now();
    for (const std::int64_t id : listIds(
             "SELECT DISTINCT d.id FROM egift_deductions d JOIN payments p ON p.egift_deduction_id = d.id "
             "WHERE d.status IN ('pending', 'succeeded') AND p.method = 'egift_card' AND p.amount > 0 ORDER BY d.id")) {
        if (!mayWork())
            co_return;
        try {
            settleSpent(id);
        } catch (...) {
            report("settle " + std::to_string(id), std::current_exception());
        }
    }
    const std::vector<std::int64_t> candidates = autoReleaseCandidates(at);
    std::vector<std::int64_t> released;
    for (const std::int64_t id : candidates) {
        if (!mayWork())
            co_return;
        try {
            if (autoRelease(id))
                released.push_back(id);
        } catch (...) {
            report("auto-release " + std::to_string(id), std::current_exception());
        }
    }
    // Sending waits until the release decisions are stored, so a slow or failing cloud call does
    // not hold up the others. An untried deduction was released outright, and retryNow normally
    // finds nothing to send for it.
    for (const std::int64_t id : released) {
        if (!mayWork())
            co_return;
        try {
            co_await retryNow(id);
        } catch (...) {
            report("auto-release send " + std::to_string(id), std::current_exception());
        }
    }
    notifyAttention(at);
}

// Looks for rows that need a person's attention and raises a notice for each. The scan gathers
// them first and the notices are raised afterwards, outside the ledger guard.
void EgiftService::notifyAttention(db::DateTime at) {
    namespace n = notifications;
    const db::DateTime day = db::DateTime::fromMsSinceEpoch(at.msSinceEpoch() - 86'400'000);
    const db::DateTime hold = db::DateTime::fromMsSinceEpoch(at.msSinceEpoch() - kHoldSeconds * 1000);
    std::vector<n::EgiftNotice> notices;
    try {
        ledgerGuard(GuardIds{}, [&] {
            const auto deductions = db_.egiftDeductions().select(
                db::Where("status IN ('pending', 'succeeded', 'releasing') OR (status = 'consumed' AND "
                          "cloud_operation_id IS NULL)"),
                "ORDER BY id");
            // Filled by the loop over deductions and read by the loop over returns, so the
            // deductions have to be scanned first.
            std::set<std::int64_t> releasing;
            for (const auto& d : deductions) {
                const bool open = d.status == "pending" || d.status == "succeeded";
                const bool noCloudId = !d.cloudOperationId;
                if (d.status == "releasing")
                    releasing.insert(d.id);
                // The first matching case wins, so specific causes come before plain age. A local
                // pending row 30 hours old with the error "card_not_found" gets the linked-card
                // text, not the unanswered one.
                const char* body = nullptr;
                if (d.status == "consumed")
                    body = n::kEgiftPaymentUnconfirmable;
                else if (open && !d.createdHere)
                    body = n::kEgiftRestoredPaymentOpen;
                else if (d.status == "releasing" && noCloudId && (!d.createdHere || !d.cardNumber))
                    body = n::kEgiftPaymentUnconfirmable;
                else if (noCloudId && d.errorCode == "card_not_found")
                    body = n::kEgiftPaymentLinkedAskCloud;
                else if (noCloudId && d.errorCode == "idempotency_conflict")
                    body = n::kEgiftCloudConflict;
                else if (open && d.cardStarted && network::egiftOlderThan(d.createdAt, hold, at))
                    body = n::kEgiftPaymentHeldCardUnclear;
                else if (d.status == "succeeded")
                    body = nullptr;
                else if (noCloudId && network::egiftOlderThan(d.createdAt, day, at))
                    body = n::kEgiftRequestUnanswered;
                if (body)
                    notices.push_back({body, "deduction:" + std::to_string(d.id), d.ticketId});
            }
            for (const auto& r :
                 db_.egiftReturns().select(db::Where("status IN ('pending', 'failed')"), "ORDER BY id")) {
                // A release return can be paid in cash only while its deduction is still
                // releasing; returns from other sources do not depend on that.
                const bool cashPayable = r.source != "release" || releasing.count(r.deductionId) > 0;
                const char* body = nullptr;
                if (r.status == "failed" && cashPayable && r.errorCode == "card_not_found")
                    body = n::kEgiftCardLinkedPayCash;
                else if (r.status == "failed" && cashPayable)
                    body = n::kEgiftReturnFailed;
                else if (r.status == "failed")
                    body = n::kEgiftPaymentUnconfirmable;
                else if (r.errorCode == "idempotency_conflict")
                    body = n::kEgiftCloudConflict;
                else if (r.errorCode == "card_not_found")
                    body = n::kEgiftReturnLinkedAskCloud;
                else if (network::egiftOlderThan(r.createdAt, day, at))
                    body = n::kEgiftRequestUnanswered;
                if (body)
                    notices.push_back({body, "return:" + std::to_string(r.id), r.ticketId});
            }
        });
    } catch (...) {
        // A failed scan is reported, and the notices gathered up to that point are still raised
        // below.
        report("notice scan", std::current_exception());
    }
    n::NotificationService bell(db_, [at] { return at; });
    for (const auto& notice : notices) {
        try {
            // The key names the row, such as "deduction:12", so a notice can be told apart from
            // those for other rows. Each is raised in its own try block, so one failure does not
            // silence the rest.
            bell.notifyEgiftAttention(notice, at);
        } catch (...) {
            report("notice " + notice.key, std::current_exception());
        }
    }
}

} // namespace glimmerpad::egift
