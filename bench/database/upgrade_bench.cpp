// Upgrading a version-1 store holding 10,000 tickets (each with a service line and a payment) to the
// current version: the whole ladder, the settings move, the repairs and the open-time installation.

#include "core/database/app_database.h"
#include "core/storage/store_files.h"

// The old-file writer of the upgrade tests, so that the benchmark upgrades the same version-1 file.
#include "../../tests/core/database/upgrade/old_store_fixture.cpp"

#include <QFile>
#include <QTemporaryDir>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>
#include "support/smoke.h"

namespace {

// Times the first connection to a version-1 store file, which is where the upgrade runs. The
// writer fills one source file with staff, a service, settings, customers and tickets through raw
// SQL, as the current table layer does not fit the old layout. Each pass then upgrades its own
// copy of that file, checks the version reached and removes the copy, with the timer stopped
// around everything but the connection.
void writeVersion1Store(const QString& path, int tickets) {
    glimmerpad::test::writeOldStore(path, 1);
    auto raw = glimmerpad::test::rawStore(path);
    SQLite::Transaction tx(*raw);
    raw->exec("INSERT INTO staff (id, name, role, pin) VALUES (1, 'Mia', 'manager', '1'), (2, 'Lu', 'stylist', '2')");
    raw->exec("INSERT INTO services (id, name, price) VALUES (1, 'Cut', 30.0)");
    raw->exec("INSERT INTO app_settings (key, value) VALUES ('store_name', 'Glow'), ('tax_rate', '0.08')");
    SQLite::Statement customer(*raw, "INSERT INTO customers (id, name, phone, notes) VALUES (?, 'C', '(555) 010-0000', 'n')");
    for (int c = 1; c <= tickets / 10; ++c) {
        customer.bind(1, c);
        customer.exec();
        // A statement that has run must be reset before it takes new values, here and in the
        // ticket loop.
        customer.reset();
    }
    SQLite::Statement ticket(*raw, "INSERT INTO tickets (id, status, created_at, updated_at) VALUES (?, 'completed', ?, ?)");
    SQLite::Statement line(*raw, "INSERT INTO ticket_services (ticket_id, customer_id, service_id, service_name, price, "
                                 "status) VALUES (?, ?, 1, 'Cut', 30.0, 'completed')");
    SQLite::Statement payment(*raw, "INSERT INTO payments (ticket_id, method, amount, paid_at) VALUES (?, 'cash', 30.0, ?)");
    for (int i = 1; i <= tickets; ++i) {
        ticket.bind(1, i);
        ticket.bind(2, 1'700'000'000 + i);
        ticket.bind(3, 1'700'000'000 + i);
        ticket.exec();
        ticket.reset();
        line.bind(1, i);
        // Spreads the lines over the customers written above: with 10,000 tickets there are 1,000
        // customers, ticket 999 goes to customer 1,000 and ticket 1,000 to customer 1. At least 10
        // tickets are needed, since the divisor would otherwise be zero.
        line.bind(2, 1 + i % (tickets / 10));
        line.exec();
        line.reset();
        payment.bind(1, i);
        payment.bind(2, 1'700'000'000 + i);
        payment.exec();
        payment.reset();
    }
    // Without the commit, the transaction would roll all the rows back when it goes out of scope.
    tx.commit();
}

} // namespace

static void BM_UpgradeVersion1Store(benchmark::State& state) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("v1.db"));
    writeVersion1Store(source, int(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = dir.filePath(QStringLiteral("copy%1.db").arg(n++));
        // The upgrade changes the file it opens, so the source is copied and stays at version 1
        // for the next pass.
        glimmerpad::storage::copyStoreFiles(source, path);
        auto db = glimmerpad::test::upgradingStore(path);
        state.ResumeTiming();
        db->connection();
        state.PauseTiming();
        if (std::get<std::int64_t>(*db->selectValue("PRAGMA user_version")) != AppDatabase::kSchemaVersion)
            state.SkipWithError("not upgraded");
        // The store is closed first, so that its files are no longer in use when they are removed.
        db.reset();
        glimmerpad::storage::removeStoreFiles(path);
        // The timer has to be running when a pass ends, because the next one begins by pausing it.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UpgradeVersion1Store)->Arg(glimmerpad::bench::sized(10'000, 100))->Unit(benchmark::kMillisecond);
