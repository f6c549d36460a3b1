#pragma once

// The demonstration data set: a believable salon for demonstrations and guided tours (staff with
// schedules, a menu, customers, packages and coupons, sixty days of tickets, appointments, cash
// sessions, card records, loyalty points and gift cards). One driver runs every seed in a fixed order
// inside one transaction; a failure anywhere leaves the store as it was. Running it again adds only
// what the days since the last run call for.
//
// Store thread (AppDatabase::run from elsewhere).

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace glimmerpad::db {

class AppDatabase;
class DemoRandom;

// The sales the demonstration store books through the till's own steps (the server areas, which this
// layer cannot see): run last, with the store's "now", inside the same transaction.
using DemoSalesSeed = std::function<void(AppDatabase&, const QDateTime& now)>;

struct DemoSeedInputs {
    std::optional<QDateTime> now; // the current local time when none
    DemoRandom* random = nullptr; // an unseeded generator when none
    QString
        firstRunConfigPath; // where the default staff take their PINs; first_run.json of the data directory when empty
    DemoSalesSeed sales;    // none: the data set without those sales
};

// Runs the whole data set when seedDemo is true; with seedDemo false it returns without a statement.
// Raises the first error of any seed after the transaction has been rolled back.
void seedAllDemoData(AppDatabase& db, bool seedDemo, const DemoSeedInputs& inputs = {});

// The first day whose history a run fills: local midnight of the day after the newest ticket, but
// never earlier than 60 calendar days before today (and that when there is no ticket).
QDateTime demoGapStart(AppDatabase& db, const QDateTime& now);

// The driver's seeds, in order, with a given gap start and inside the caller's transaction. The driver
// passes demoGapStart; benchmarks pass an earlier one to make a longer history.
void runDemoSeeds(AppDatabase& db, const QDateTime& now, DemoRandom& random, const QDateTime& gapStart,
                  const QString& configPath = {});

} // namespace glimmerpad::db
