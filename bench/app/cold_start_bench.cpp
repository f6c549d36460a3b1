// Cold start of the real program to its first screen, as its own timing log reports it, with a
// store of 10,000 tickets: one program run per iteration, on a store and identity made beforehand.

#include "core/database/app_database.h"
#include "core/database/tables/tickets_table.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <iostream>
#include "support/smoke.h"

using namespace glimmerpad::db;

namespace {

void fillTickets(const QString& path, int count) {
    AppDatabase store(AppDatabase::Options{path, false});
    store.transaction([&] {
        for (int i = 0; i < count; ++i) {
            auto c = TicketsCompanion::insert(i % 10 == 0 ? "waiting" : "closed");
            c.deviceId = "bench";
            c.createdAt = DateTime::fromSecsSinceEpoch(1'700'000'000 + i * 60);
            c.updatedAt = c.createdAt;
            c.subtotal = glimmerpad::Money::fromCents(4250);
            c.total = glimmerpad::Money::fromCents(4500);
            c.orderNumber = i;
            store.tickets().insert(c);
        }
    });
}

struct Run {
    double sinceLoadMs = -1;     // the program's own figure: module loaded to first screen frame
    double sinceProcessMs = -1;  // the same, counted from the process start
    QString breakdown;
};

// Starts the program on the data directory and reads its timing log until the first screen frame.
Run launch(const QString& dataDirectory) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("GLIMMERPAD_DATA_DIR"), dataDirectory);
    env.insert(QStringLiteral("GLIMMERPAD_API_BIND"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("GLIMMERPAD_API_PORT"), QStringLiteral("0"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(GLIMMERPAD_PROGRAM), {});
    program.waitForStarted(5000);
    static const QRegularExpression frame(
        QStringLiteral("first screen frame (\\d+) ms after the program was loaded(?: \\((\\d+) ms after the process started\\))?"));
    static const QRegularExpression done(QStringLiteral("start-up done: ([^\\n]*)"));
    QByteArray log;
    Run run;
    for (int i = 0; i < 200 && run.sinceLoadMs < 0; ++i) {
        program.waitForReadyRead(100);
        log += program.readAllStandardError();
        if (const auto m = frame.match(QString::fromUtf8(log)); m.hasMatch()) {
            run.sinceLoadMs = m.captured(1).toDouble();
            run.sinceProcessMs = m.captured(2).isEmpty() ? -1 : m.captured(2).toDouble();
        }
    }
    if (const auto m = done.match(QString::fromUtf8(log)); m.hasMatch())
        run.breakdown = m.captured(1);
    program.terminate();
    program.waitForFinished(5000);
    return run;
}

} // namespace

static void BM_ColdStartToFirstScreen(benchmark::State& state) {
    QTemporaryDir dir;
    const int tickets = static_cast<int>(state.range(0));
    // The store and the device identity exist: what is measured is a start, not a first run.
    fillTickets(dir.filePath(QStringLiteral("glimmerpad.db")), tickets);
    launch(dir.path());
    Run last;
    for (auto _ : state) {
        last = launch(dir.path());
        if (last.sinceLoadMs < 0) {
            state.SkipWithError("the program drew no first screen");
            break;
        }
        state.SetIterationTime(last.sinceLoadMs / 1000.0);
    }
    state.counters["tickets"] = tickets;
    state.counters["fromProcessStartMs"] = last.sinceProcessMs;
    std::cerr << "last start-up: " << last.breakdown.toStdString() << std::endl;
}
BENCHMARK(BM_ColdStartToFirstScreen)->Arg(glimmerpad::bench::sized(10'000, 50))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(8));
