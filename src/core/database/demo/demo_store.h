#pragma once

// Loading the demonstration store: the one operation behind the administration route that loads it
// and behind the start-up option `GLIMMERPAD_DEMO_STORE=1` (scripts/run.sh --demo), so that the
// program can be tried without the maker's cloud.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

namespace glimmerpad::db {

class AppDatabase;
class DemoRandom;

inline constexpr const char* kDemoStoreVariable = "GLIMMERPAD_DEMO_STORE";

// The demonstration data set, then onboarding marked complete, in one transaction. Store thread.
void seedDemoStore(AppDatabase& db, DemoRandom& random, const QDateTime& now, const QString& firstRunConfigPath = {});

// The same, only on a store that has no staff and has not finished onboarding; a store with staff or
// with onboarding finished is never touched. True when it seeded. Store thread.
bool seedDemoStoreIfEmpty(AppDatabase& db, DemoRandom& random, const QDateTime& now,
                          const QString& firstRunConfigPath = {});

// Start-up: when GLIMMERPAD_DEMO_STORE is "1", posts seedDemoStoreIfEmpty (an unseeded generator, the
// current time) to the store thread, ahead of every statement posted after it, and logs the outcome.
// Completes with true when it seeded; never throws (a failure is logged and the store stays as it was).
QCoro::Task<bool> seedDemoStoreOnStartIfAsked(AppDatabase& db);

} // namespace glimmerpad::db
