/*
 * Fills a new database with the demonstration data, either at once, only when the store is new, or
 * at start-up when an environment variable asks for it. The data and the two flags that mark the
 * store are written in one transaction, so a failure leaves neither behind. The guarded paths test
 * for a new store inside the transaction that then seeds, so transactions nest here. The start-up
 * path runs its database work through db.run and turns a standard exception from loading into an
 * empty outcome and a warning.
 */
#include "core/database/demo/demo_store.h"
#include "core/models/demo_store_mark.h"

#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/database/ops/app_settings_store.h"
#include "core/database/ops/first_run_defaults.h"
#include "core/database/tables/staff_table.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDemoStore, "glimmerpad.database.demo")

namespace glimmerpad::db {

namespace {

FlagSetting onboardingCompleteSetting() {
    return {"onboarding_complete"};
}

// Both conditions must hold, and an unset flag reads as false. A store whose staff were all
// deleted after onboarding is therefore not new.
bool isNewStore(AppDatabase& db) {
    return db.staff().countWhere(Where::all()) == 0 && !AppSettingsStore(db).getOr(onboardingCompleteSetting(), false);
}

} // namespace

void seedDemoStore(AppDatabase& db, DemoRandom& random, const QDateTime& now, const QString& firstRunConfigPath,
                   const DemoSalesSeed& sales) {
    db.transaction([&] {
        seedAllDemoData(db, true, DemoSeedInputs{now, &random, firstRunConfigPath, sales});
        AppSettingsStore(db).set(onboardingCompleteSetting(), true);
        AppSettingsStore(db).set(FlagSetting{models::kDemoStoreSetting}, true);
    });
}

bool seedDemoStoreIfEmpty(AppDatabase& db, DemoRandom& random, const QDateTime& now,
                          const QString& firstRunConfigPath, const DemoSalesSeed& sales) {
    return db.transaction([&] {
        if (!isNewStore(db))
            return false;
        seedDemoStore(db, random, now, firstRunConfigPath, sales);
        return true;
    });
}

QCoro::Task<DemoStartOutcome> seedDemoStoreOnStartIfAsked(AppDatabase& db, const QString& configFile,
                                                          DemoSalesSeed sales) {
    // Any other value, "true" included, ends here with an empty outcome and no log line.
    if (qEnvironmentVariable(kDemoStoreVariable) != QLatin1String("1"))
        co_return DemoStartOutcome{};
    // configFile is a reference that may not outlive a suspension, so the path is settled here and
    // the lambda captures its own copy.
    const QString configPath = configFile.isEmpty() ? firstRunConfigPath() : configFile;
    // Named, not a temporary in the co_await: GCC 12 destroys captured temporaries there twice.
    const auto load = [configPath, sales](AppDatabase& store) {
        DemoStartOutcome result;
        bool wroteConfig = false;
        try {
            result.seeded = store.transaction([&] {
                if (!isNewStore(store))
                    return false;
                // Someone trying the program has no PINs yet: they are made here rather than asked
                // for. A configuration that is there, even a faulty one, is the owner's and is kept.
                if (!QFileInfo::exists(configPath)) {
                    result.newPins = makeDefaultStaffPins();
                    writeDefaultStaffPins(configPath, *result.newPins);
                    // Marks the file as written by this run, so that the catch never deletes a
                    // configuration that was already there.
                    wroteConfig = true;
                }
                DemoRandom random = DemoRandom::unseeded();
                seedDemoStore(store, random, QDateTime::currentDateTime(), configPath, sales);
                return true;
            });
        } catch (const std::exception& e) {
            // PINs that no staff member holds would only mislead the next start: it makes new ones.
            if (wroteConfig)
                QFile::remove(configPath);
            // newPins may already be set when a later step throws. Without this reset the caller
            // would receive PINs whose staff were rolled back.
            result = DemoStartOutcome{};
            qCWarning(lcDemoStore) << "[DemoStore] the demonstration store could not be loaded:" << e.what();
        }
        return result;
    };
    const DemoStartOutcome outcome = co_await db.run(load);
    // The log names only the path; the PINs themselves travel in the outcome.
    if (outcome.newPins)
        qCInfo(lcDemoStore).noquote() << "[DemoStore] made the default staff PINs and wrote them to" << configPath;
    if (outcome.seeded)
        qCInfo(lcDemoStore) << "[DemoStore] loaded the demonstration store and marked onboarding complete";
    else
        qCInfo(lcDemoStore)
            << "[DemoStore] left the store as it was: it has staff or finished onboarding, or loading failed";
    co_return outcome;
}

std::string demoStaffPinsNotice(const std::array<std::string, kDefaultStaffCount>& pins, const QString& configPath) {
    // The loop below indexes the staff list and the PINs with the same i, so their lengths must
    // agree.
    static_assert(kDefaultStaff.size() == kDefaultStaffCount);
    std::string text = "Demonstration store: the staff sign in with these PINs (kept in " + configPath.toStdString() +
                       ", readable by you alone):\n";
    for (std::size_t i = 0; i < kDefaultStaffCount; ++i)
        text += std::string("  ") + kDefaultStaff[i].name + " (" +
                QString::fromLatin1(kDefaultStaff[i].roleName).toLower().toStdString() + "): " + pins[i] + "\n";
    return text;
}

} // namespace glimmerpad::db
