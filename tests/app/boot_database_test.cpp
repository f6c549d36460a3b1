#include "app/boot/boot_database.h"
#include "core/database/app_database.h"
#include "core/device/device_preferences.h"
#include "features/tour/data/tour_prefs.h"
#include "wait.h"

#include <QtGlobal>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace glimmerpad;

namespace {

// Takes the flag by value, so the coroutine keeps its own copy and does not depend on the lambda
// that called it.
QCoro::Task<bool> seededAnswer(bool seeded) {
    co_return seeded;
}

} // namespace

TEST(BootDatabase, LoadingTheDemonstrationDataOffersTheWelcomeTourAgainAndAStoreLeftAloneKeepsTheFlag) {
    struct Case {
        const char* name;
        bool seeded;
        bool promptedAfter;
    };
    const Case cases[] = {{"the demonstration data loaded", true, false}, {"a store it left as it was", false, true}};
    qputenv("GLIMMERPAD_DEMO_STORE", "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto prefs = std::make_shared<device::InMemoryDevicePreferences>();
        // Set before the boot, so a false read afterwards can only come from the boot clearing it.
        tour::TourPrefs(*prefs).setWelcomePrompted();
        boot::BootDatabaseHooks hooks;
        hooks.makeDatabase = [] { return db::AppDatabase::inMemory(false); };
        hooks.deviceModel = [] { return std::string("Test desk"); };
        const bool seeded = c.seeded;
        hooks.seedDemonstrationStore = [seeded](db::AppDatabase&) { return seededAnswer(seeded); };
        const boot::BootResult result = test::waitFor(boot::bootDatabase(prefs, hooks));
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(tour::TourPrefs(*prefs).welcomePrompted(), c.promptedAfter);
    }
    qunsetenv("GLIMMERPAD_DEMO_STORE");
}
