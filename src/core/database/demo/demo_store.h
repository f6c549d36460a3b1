#pragma once

// Loading the demonstration store: the one operation behind the administration route that loads it
// and behind the start-up option `GLIMMERPAD_DEMO_STORE=1` (scripts/run.sh --demo), so that the
// program can be tried without the maker's cloud.

#include "core/database/demo/demo_data.h"
#include "core/database/ops/first_run_config.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <string>

namespace glimmerpad::db {

class AppDatabase;
class DemoRandom;

inline constexpr const char* kDemoStoreVariable = "GLIMMERPAD_DEMO_STORE";

// The demonstration data set (with `sales` booked last), then onboarding marked complete, in one
// transaction. Store thread.
void seedDemoStore(AppDatabase& db, DemoRandom& random, const QDateTime& now, const QString& firstRunConfigPath = {},
                   const DemoSalesSeed& sales = {});

// The same, only on a store that has no staff and has not finished onboarding; a store with staff or
// with onboarding finished is never touched. True when it seeded. Store thread.
bool seedDemoStoreIfEmpty(AppDatabase& db, DemoRandom& random, const QDateTime& now,
                          const QString& firstRunConfigPath = {}, const DemoSalesSeed& sales = {});

struct DemoStartOutcome {
    bool seeded = false;
    // The PINs this start made for the default staff, in their order, when there was no first-run
    // configuration to take them from. Besides that file, only the console is shown them, once.
    std::optional<std::array<std::string, kDefaultStaffCount>> newPins;
};

// Start-up: when GLIMMERPAD_DEMO_STORE is "1", posts seedDemoStoreIfEmpty (an unseeded generator, the
// current time) to the store thread, ahead of every statement posted after it, and logs the outcome.
// A new store without a first-run configuration gets one of random PINs, readable by the owner alone;
// a configuration that exists is used as it is. The path is read before the first suspension only;
// empty means first_run.json of the application data directory. Never throws: a failure is logged,
// the store stays as it was, and a configuration this start wrote is removed again.
QCoro::Task<DemoStartOutcome> seedDemoStoreOnStartIfAsked(AppDatabase& db, const QString& firstRunConfigPath,
                                                          DemoSalesSeed sales = {});

// What the console shows of new PINs: one line per default staff member, "Admin (owner): 4821".
std::string demoStaffPinsNotice(const std::array<std::string, kDefaultStaffCount>& pins, const QString& configPath);

} // namespace glimmerpad::db
