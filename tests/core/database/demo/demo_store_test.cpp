// Loading the demonstration store: only a new store (no staff, onboarding not finished) becomes one,
// and start-up does it only when asked.

#include "core/database/app_database_run.h"
#include "core/database/demo/demo_store.h"
#include "core/database/ops/app_settings_store.h"
#include "core/database/ops/first_run_config.h"
#include "core/database/ops/first_run_defaults.h"
#include "core/database/tables/staff_table.h"

#include "demo_fixture.h"
#include "wait.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <functional>

using namespace glimmerpad::db;
using namespace glimmerpad::test;

namespace {

// Loads the demonstration store into temporary stores and checks what changed, and what did not
// when loading is refused or fails. The fixture tests call the seeding functions directly with a
// fixed random seed and a fixed moment. The start-up tests instead go through
// seedDemoStoreOnStartIfAsked on an AppDatabase, which depends on a process-wide environment
// variable, so they set and clear it around their calls. Refusals and failures in the fixture
// tests are judged by comparing a dump taken before the call with one taken after it.
class DemoStoreLoading : public DemoStoreTest {
protected:
    // Each call builds its generator anew from seed 5, so when a second call returns false the
    // reason lies in the store and not in a generator that has moved on.
    bool loadIfEmpty() {
        DemoRandom random(5);
        return seedDemoStoreIfEmpty(db(), random, kDemoNow, config());
    }
    std::optional<std::string> onboarding() {
        return text("SELECT value FROM app_settings WHERE key = 'onboarding_complete'");
    }
};

} // namespace

TEST_F(DemoStoreLoading, ANewStoreBecomesAnOnboardedDemonstrationStore) {
    EXPECT_TRUE(loadIfEmpty());
    EXPECT_EQ(onboarding(), "true");
    EXPECT_EQ(text("SELECT value FROM app_settings WHERE key = 'demo_store'"), "true")
        << "the mark that lets its card steps run on the sandbox terminal";
    EXPECT_EQ(count("staff"), 6);
    EXPECT_EQ(count("customers"), 25);
    EXPECT_GT(count("tickets"), 100);

    // The false result alone would not show that the second call wrote nothing, so the whole store
    // is compared as well.
    const StoreDump seeded = dumpStore(db());
    EXPECT_FALSE(loadIfEmpty()) << "a loaded store is not loaded again";
    expectSameStore(seeded, dumpStore(db()));
}

TEST_F(DemoStoreLoading, AStoreWithStaffOrFinishedOnboardingIsNeverTouched) {
    struct Case {
        const char* name;
        std::function<void(DemoStore&)> prepare;
    };
    // Each case breaks just one of the two conditions for a new store, so a check that refused
    // only when both were broken would fail here.
    const Case cases[] = {
        {"staff without onboarding", [](DemoStore& s) { seedDefaultStaffIfEmpty(s.db(), s.config()); }},
        {"onboarding without staff",
         [](DemoStore& s) { AppSettingsStore(s.db()).set(FlagSetting{"onboarding_complete"}, true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DemoStore store;
        c.prepare(store);
        // Taken after the preparation, so the rows that the case itself added are in both dumps.
        const StoreDump before = dumpStore(store.db());
        DemoRandom random(5);
        EXPECT_FALSE(seedDemoStoreIfEmpty(store.db(), random, kDemoNow, store.config()));
        expectSameStore(before, dumpStore(store.db()));
    }
}

TEST_F(DemoStoreLoading, TheAdministrationOperationSeedsAStoreWithStaffToo) {
    seedDefaultStaffIfEmpty(db(), config());
    DemoRandom random(5);
    // The staff seeded above would make seedDemoStoreIfEmpty refuse. This call loads anyway, and
    // the count of 6 matches a new store's, so staff already present are not added twice.
    seedDemoStore(db(), random, kDemoNow, config());
    EXPECT_EQ(onboarding(), "true");
    EXPECT_EQ(count("staff"), 6);
    EXPECT_GT(count("tickets"), 100);
}

TEST_F(DemoStoreLoading, AFailedLoadLeavesNeitherDataNorOnboarding) {
    QFile::remove(config()); // the default staff have no PINs to take
    const StoreDump before = dumpStore(db());
    DemoRandom random(5);
    EXPECT_THROW(seedDemoStoreIfEmpty(db(), random, kDemoNow, config()), FirstRunConfigError);
    expectSameStore(before, dumpStore(db()));
}

TEST(DemoStoreAtStart, LoadsOnlyWhenAskedAndOnlyANewStore) {
    TempDir dir;
    qputenv("GLIMMERPAD_DATA_DIR", dir.path().toUtf8());
    {
        // The inner block ends the file's life before the store starts, because QFile flushes and
        // closes in its destructor and the PINs must be on disk when they are read.
        QFile file(dir.file(QStringLiteral("first_run.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One PIN for each of the six staff members expected after the load.
        file.write(R"({"defaultStaffPins": ["2468", "1357", "8642", "9753", "3141", "2718"]})");
    }
    AppDatabase store(AppDatabase::Options{dir.file(QStringLiteral("glimmerpad.db"))});
    auto staff = [&] {
        return glimmerpad::test::waitFor(
            store.run([](AppDatabase& db) { return db.staff().countWhere(Where::all()); }));
    };

    // The variable may be inherited from the shell that runs the tests, so it is cleared before
    // the unasked start.
    qunsetenv(kDemoStoreVariable);
    EXPECT_FALSE(glimmerpad::test::waitFor(seedDemoStoreOnStartIfAsked(store, QString())).seeded);
    EXPECT_EQ(staff(), 0) << "without the variable the store stays new";

    qputenv(kDemoStoreVariable, "1");
    const DemoStartOutcome loaded = glimmerpad::test::waitFor(seedDemoStoreOnStartIfAsked(store, QString()), 30000);
    EXPECT_TRUE(loaded.seeded);
    EXPECT_FALSE(loaded.newPins) << "the owner's configuration is used";
    EXPECT_EQ(staff(), 6);
    EXPECT_EQ(glimmerpad::test::waitFor(store.run([](AppDatabase& db) {
                  return AppSettingsStore(db).getOr(FlagSetting{"onboarding_complete"}, false);
              })),
              true);
    // The variable is still set here, so only the state of the store can cause this refusal.
    EXPECT_FALSE(glimmerpad::test::waitFor(seedDemoStoreOnStartIfAsked(store, QString()), 30000).seeded)
        << "the next start finds staff";

    qunsetenv(kDemoStoreVariable);
    qunsetenv("GLIMMERPAD_DATA_DIR");
}

// Without a first-run configuration, start-up makes the PINs, but only for a store it then loads.
TEST(DemoStoreAtStart, MakesAConfigurationOnlyForAStoreItLoads) {
    struct Case {
        const char* name;
        std::function<void(AppDatabase&)> prepare;
        // Expected for three things at once: the store was loaded, new PINs are reported, and the
        // configuration file remains.
        bool seeded;
    };
    const Case cases[] = {
        {"a new store", [](AppDatabase&) {}, true},
        {"a store with staff", [](AppDatabase& db) { db.execute("INSERT INTO staff (name, pin) VALUES ('Own', 'x')"); },
         false},
        {"loading fails after the configuration was written",
         // A late seed's table is gone: the whole load rolls back.
         [](AppDatabase& db) { db.execute("DROP TABLE gift_card_transactions"); }, false},
    };
    qputenv(kDemoStoreVariable, "1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString config = dir.file(QStringLiteral("first_run.json"));
        AppDatabase store(AppDatabase::Options{dir.file(QStringLiteral("glimmerpad.db"))});
        // Waiting here makes the preparation finish before start-up looks at the store, and keeps
        // c alive while the lambda uses it by reference.
        glimmerpad::test::waitFor(store.run([&c](AppDatabase& db) { c.prepare(db); }));

        const DemoStartOutcome outcome = glimmerpad::test::waitFor(seedDemoStoreOnStartIfAsked(store, config), 30000);
        EXPECT_EQ(outcome.seeded, c.seeded);
        EXPECT_EQ(outcome.newPins.has_value(), c.seeded) << "PINs are shown only for a store that holds them";
        EXPECT_EQ(QFileInfo::exists(config), c.seeded) << "no configuration is left that no staff member holds";
        // The checks below dereference newPins, which has a value only when the store was loaded.
        if (!c.seeded)
            continue;
        EXPECT_EQ(loadDefaultStaffPins(config), *outcome.newPins);
        const auto adminPin = glimmerpad::test::waitFor(store.run(
            [](AppDatabase& db) { return db.staff().selectOne(Where("name = ?", {std::string("Admin")}))->pin; }));
        // The staff row holds the SHA-256 of the PIN as lowercase hex, so the reported PIN is
        // hashed the same way before comparing.
        EXPECT_EQ(adminPin, QCryptographicHash::hash(QByteArray::fromStdString(outcome.newPins->at(0)),
                                                     QCryptographicHash::Sha256)
                                .toHex()
                                .toStdString());
        const std::string notice = demoStaffPinsNotice(*outcome.newPins, config);
        // PINs pair with staff by position: index 0 is Admin's and index 5 Owen Lindqvist's.
        // Checking both ends catches a shifted pairing, and the closing newline ensures nothing
        // follows the PIN.
        EXPECT_NE(notice.find("  Admin (owner): " + outcome.newPins->at(0) + "\n"), std::string::npos) << notice;
        EXPECT_NE(notice.find("  Owen Lindqvist (receptionist): " + outcome.newPins->at(5) + "\n"), std::string::npos)
            << notice;
    }
    qunsetenv(kDemoStoreVariable);
}
