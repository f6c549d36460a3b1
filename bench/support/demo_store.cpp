#include "demo_store.h"

#include "core/database/app_database.h"
#include "core/storage/store_files.h"
#include "core/admin/demo_sales.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/database/tables/tickets_table.h"
#include "core/utils/calendar_days.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <stdexcept>

namespace glimmerpad::bench {

namespace {

// Benchmark stores only: the default staff need six PINs to exist.
constexpr const char* kBenchFirstRun = R"({"defaultStaffPins": ["1111", "2222", "3333", "4444", "5555", "6666"]})";

// Bumped whenever the data set changes what it writes, so cached stores are made again.
constexpr int kDemoStoreFormat = 1;

// Calendar days of history that give about `tickets` tickets: 4 to 7 a day in the last week, 2 to 4
// up to a month back, 1 or 2 before that.
int historyDays(std::int64_t tickets) {
    constexpr double firstMonth = 8 * 5.5 + 23 * 3.0;
    if (tickets <= firstMonth)
        return 30;
    return 30 + static_cast<int>(std::ceil((static_cast<double>(tickets) - firstMonth) / 1.5));
}

} // namespace

DemoStoreFacts makeDemoStore(const QString& path, std::int64_t tickets) {
    storage::removeStoreFiles(path);
    QTemporaryDir config;
    {
        QFile file(config.filePath(QStringLiteral("first_run.json")));
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the benchmark first-run configuration");
        file.write(kBenchFirstRun);
    }
    const QString configPath = config.filePath(QStringLiteral("first_run.json"));

    db::AppDatabase store(db::AppDatabase::Options{path, false});
    db::DemoRandom random(20250604);
    QDateTime now = kDemoStoreNow;
    const QDateTime today(now.date(), QTime(0, 0), Qt::LocalTime);
    store.transaction([&] {
        db::runDemoSeeds(store, now, random, utils::addCalendarDays(today, -historyDays(tickets)), configPath);
    });
    // Short of the mark (the counts are drawn): a few more recent days, as a later run would add them.
    std::int64_t made = store.tickets().countWhere(db::Where::all());
    while (made < tickets) {
        now = utils::addCalendarDays(now, static_cast<int>(std::max<std::int64_t>(1, (tickets - made) / 5)));
        db::seedAllDemoData(store, true, db::DemoSeedInputs{now, &random, configPath, network::seedDemoSalesIfMissing});
        made = store.tickets().countWhere(db::Where::all());
    }
    return {made, now};
}

QString cachedDemoStore(std::int64_t tickets) {
    QString folder = qEnvironmentVariable("GLIMMERPAD_BENCH_CACHE");
    if (folder.isEmpty())
        folder = QDir(QDir::tempPath()).filePath(QStringLiteral("glimmerpad-bench"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("demo-v%1-%2.db").arg(kDemoStoreFormat).arg(tickets));
    if (!QFile::exists(path)) {
        const QString partial = path + QStringLiteral(".partial");
        makeDemoStore(partial, tickets);
        storage::moveStoreFiles(partial, path);
    }
    return path;
}

} // namespace glimmerpad::bench
