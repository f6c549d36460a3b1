#include "core/database/demo/demo_store.h"

#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/database/ops/app_settings_store.h"
#include "core/database/tables/staff_table.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDemoStore, "glimmerpad.database.demo")

namespace glimmerpad::db {

namespace {

FlagSetting onboardingCompleteSetting() {
    return {"onboarding_complete"};
}

} // namespace

void seedDemoStore(AppDatabase& db, DemoRandom& random, const QDateTime& now, const QString& firstRunConfigPath) {
    db.transaction([&] {
        seedAllDemoData(db, true, DemoSeedInputs{now, &random, firstRunConfigPath});
        AppSettingsStore(db).set(onboardingCompleteSetting(), true);
    });
}

bool seedDemoStoreIfEmpty(AppDatabase& db, DemoRandom& random, const QDateTime& now,
                          const QString& firstRunConfigPath) {
    return db.transaction([&] {
        if (db.staff().countWhere(Where::all()) > 0 || AppSettingsStore(db).getOr(onboardingCompleteSetting(), false))
            return false;
        seedDemoStore(db, random, now, firstRunConfigPath);
        return true;
    });
}

QCoro::Task<bool> seedDemoStoreOnStartIfAsked(AppDatabase& db) {
    if (qEnvironmentVariable(kDemoStoreVariable) != QLatin1String("1"))
        co_return false;
    const bool seeded = co_await db.run([](AppDatabase& store) {
        try {
            DemoRandom random = DemoRandom::unseeded();
            return seedDemoStoreIfEmpty(store, random, QDateTime::currentDateTime());
        } catch (const std::exception& e) {
            qCWarning(lcDemoStore) << "[DemoStore] the demonstration store could not be loaded:" << e.what();
            return false;
        }
    });
    if (seeded)
        qCInfo(lcDemoStore) << "[DemoStore] loaded the demonstration store and marked onboarding complete";
    else
        qCInfo(lcDemoStore)
            << "[DemoStore] left the store as it was: it has staff or finished onboarding, or loading failed";
    co_return seeded;
}

} // namespace glimmerpad::db
