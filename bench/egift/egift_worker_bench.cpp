// One pass of the e-gift worker over a store with 10,000 settled deductions (each with its return
// back on the card) and 20 open ones that are not due, beside its floor: the pass's list queries run
// alone on the same store. No row is due, so the pass makes no cloud call.

#include "support/smoke.h"

#include "core/database/app_database.h"
#include "core/egift/egift_card_seal.h"
#include "core/egift/egift_cloud_client.h"
#include "core/egift/egift_service.h"
#include "core/egift/egift_worker.h"
#include "core/storage/secure_credential_store.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace glimmerpad;

// A cloud that is never reached in these passes; a call would be an error of the case.
class UnreachedCloud final : public egift::EgiftCloud {
public:
    // Counts the balance, deduct and reverse calls over all passes; the worker benchmark reports
    // an error if it is not zero at the end.
    int calls = 0;
    QCoro::Task<egift::EgiftBalanceResult> balance(std::string) override {
        ++calls;
        egift::EgiftBalanceResult r;
        r.errorCode = "unavailable";
        co_return r;
    }
    QCoro::Task<egift::EgiftResult> deduct(std::int64_t, std::string, bool, std::string) override {
        ++calls;
        const egift::EgiftResult none;
        co_return none;
    }
    QCoro::Task<egift::EgiftResult> reverse(std::int64_t, std::string, bool, std::string, std::string) override {
        ++calls;
        const egift::EgiftResult none;
        co_return none;
    }
    // Answers without raising the count, so asking whether the store is onboarded does not pass
    // for a sent row.
    QCoro::Task<bool> isOnboarded() override { co_return true; }
};

// Runs a task to its end on this thread by turning the Qt event loop. The lambda captures nothing
// and takes all it needs as parameters, because the lambda object is gone after the statement
// while its coroutine may still be suspended. Its references to error and done stay valid, since
// this function does not return before done is set.
void await(QCoro::Task<> task) {
    bool done = false;
    std::exception_ptr error;
    [](QCoro::Task<> t, std::exception_ptr& e, bool& d) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
        // Set after the try block, so that a task that throws also ends the waiting loop; the
        // exception is thrown again below.
        d = true;
    }(std::move(task), error, done);
    // A task that finishes without suspending has already set done, and the loop is then not
    // entered.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    if (error)
        std::rethrow_exception(error);
}

// The order of the members matters. The seal is built on secrets, and the service receives plain
// pointers to the database, the cloud and the seal. Members are destroyed in reverse, so the
// worker goes first, then the service, and only then what they point to.
struct LedgerStore {
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(false);
    storage::InMemorySecureStore secrets;
    egift::EgiftCardSeal seal{secrets};
    UnreachedCloud cloud;
    std::unique_ptr<egift::EgiftService> service;
    std::unique_ptr<egift::EgiftWorker> worker;

    explicit LedgerStore(int settled) {
        const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
        // One sealed card number serves all the open rows, so the sealing is done once and not for
        // each row.
        const std::string sealed = seal.seal("6000100000000100");
        db->transaction([&] {
            // The first rows are settled and the last 20 open: with 10,000 settled, rows 0 to
            // 9,999 are consumed and rows 10,000 to 10,019 are pending.
            for (int i = 0; i < settled + 20; ++i) {
                db->execute("INSERT INTO tickets (status, created_at) VALUES ('completed', ?)", {now - 86400});
                // last_insert_rowid gives the latest insert on this connection, so it must be read
                // before the next insert. The same holds for the deduction's id below.
                const std::int64_t ticket = std::get<std::int64_t>(*db->selectValue("SELECT last_insert_rowid()"));
                const bool open = i >= settled;
                // A settled row has a cloud operation id and no card number; an open row has the
                // sealed card number and no operation id. The due check reads attempts, created_at
                // and updated_at, so other values here can make the open rows due.
                db->execute("INSERT INTO egift_deductions (ticket_id, operation_key, card_number, created_here, "
                            "masked_card_ref, amount_cents, status, attempts, cloud_operation_id, created_at, updated_at) "
                            "VALUES (?, ?, ?, 1, '****0100', 2000, ?, ?, ?, ?, ?)",
                            {ticket, "pos-egift-deduct-" + std::to_string(i),
                             open ? db::SqlValue(sealed) : db::SqlValue(nullptr),
                             std::string(open ? "pending" : "consumed"), std::int64_t{1},
                             open ? db::SqlValue(nullptr) : db::SqlValue("op-" + std::to_string(i)),
                             open ? now : now - 86400, now});
                const std::int64_t deduction = std::get<std::int64_t>(*db->selectValue("SELECT last_insert_rowid()"));
                if (!open) {
                    // The payment's amount is in whole units and the deduction's in cents: 20 here
                    // is the 2000 above. The return of 500 cents puts a quarter of it back on the
                    // card.
                    db->execute("INSERT INTO payments (ticket_id, method, amount, paid_at, egift_deduction_id) "
                                "VALUES (?, 'egift_card', 20, ?, ?)",
                                {ticket, now - 86400, deduction});
                    db->execute("INSERT INTO egift_returns (deduction_id, ticket_id, source, operation_key, amount_cents, "
                                "status, attempts, reason, created_at, updated_at) VALUES (?, ?, 'refund', ?, 500, "
                                "'succeeded', 1, 'POS e-gift refund', ?, ?)",
                                {deduction, ticket, "pos-egift-return-" + std::to_string(i), now - 80000, now - 80000});
                }
            }
        });
        egift::EgiftServiceDeps deps;
        deps.database = db.get();
        deps.cloud = &cloud;
        deps.seal = &seal;
        service = std::make_unique<egift::EgiftService>(std::move(deps));
        worker = std::make_unique<egift::EgiftWorker>(*service, std::function<bool()>{}, nullptr);
    }
};

// Built on the first call and then shared by both benchmarks, which thus read the same rows. The
// build falls before the timed loop, as each benchmark fetches the store first.
LedgerStore& store() {
    static LedgerStore s(bench::sized(10'000, 50));
    return s;
}

void BM_EgiftWorkerPassNothingDue(benchmark::State& state) {
    LedgerStore& s = store();
    for (auto _ : state)
        await(s.worker->runOnce());
    // One check after the loop is enough, because the count runs on through all the passes.
    if (s.cloud.calls != 0)
        state.SkipWithError("a row was sent");
}
BENCHMARK(BM_EgiftWorkerPassNothingDue)->Unit(benchmark::kMillisecond)->MinTime(bench::minSeconds(2.0));

// The pass's reads by themselves: the sweep's settle, auto-release and notice lists, and the drain's
// three lists with the due check of each open row.
void BM_EgiftWorkerListQueriesAlone(benchmark::State& state) {
    LedgerStore& s = store();
    db::AppDatabase& db = *s.db;
    // These queries stand for the pass only while they match the worker's own, so a change to its
    // lists has to be made here too.
    for (auto _ : state) {
        // Finds nothing in the store as built: the pending rows have no payment, and the rows with
        // a payment are consumed.
        benchmark::DoNotOptimize(db.select(
            "SELECT DISTINCT d.id FROM egift_deductions d JOIN payments p ON p.egift_deduction_id = d.id "
            "WHERE d.status IN ('pending', 'succeeded') AND p.method = 'egift_card' AND p.amount > 0 ORDER BY d.id"));
        benchmark::DoNotOptimize(db.egiftDeductions().select(
            db::Where("status IN ('pending', 'succeeded') AND created_here = 1 AND card_started = 0"), "ORDER BY id"));
        // Picks the 20 open rows; the consumed ones all have an operation id and fall outside the
        // second condition.
        benchmark::DoNotOptimize(db.egiftDeductions().select(
            db::Where("status IN ('pending', 'succeeded', 'releasing') OR (status = 'consumed' AND "
                      "cloud_operation_id IS NULL)"),
            "ORDER BY id"));
        benchmark::DoNotOptimize(db.egiftReturns().select(db::Where("status IN ('pending', 'failed')"), "ORDER BY id"));
        benchmark::DoNotOptimize(db.select(
            "SELECT id FROM egift_deductions WHERE status = 'releasing' AND cloud_operation_id IS NOT NULL ORDER BY id"));
        // All 20 open rows pass these conditions, so the loop below adds 20 single-row reads to
        // each pass.
        const auto open = db.select(
            "SELECT id FROM egift_deductions WHERE status IN ('pending', 'releasing') AND created_here = 1 AND "
            "card_number IS NOT NULL AND cloud_operation_id IS NULL AND attempts >= 1 ORDER BY id");
        for (const auto& row : open)
            benchmark::DoNotOptimize(
                db.select("SELECT attempts, created_at, updated_at FROM egift_deductions WHERE id = ?", {row[0]}));
        benchmark::DoNotOptimize(db.select("SELECT id FROM egift_returns WHERE status = 'pending' ORDER BY id"));
    }
}
BENCHMARK(BM_EgiftWorkerListQueriesAlone)->Unit(benchmark::kMillisecond)->MinTime(bench::minSeconds(2.0));

} // namespace
