#pragma once

// The demonstration store's sales that go through the till's own steps, so that each of their tickets
// shows lines, payments and card journal rows that agree, as a real day leaves them: two gift cards
// sold this month (one paid in cash, one by card with its terminal result) and two product exchanges
// (one that collects a difference in cash, one that gives one back). The database layer's data set
// cannot reach those steps; the demonstration loads hand this to it (db::DemoSeedInputs::sales).

#include <QDateTime>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// The codes of the two gift cards sold.
inline constexpr const char* kDemoCashGiftCardCode = "GC-0418";
inline constexpr const char* kDemoCardGiftCardCode = "GC-0731";

// Books what the store does not hold yet (a sale whose card exists, exchanges once there is any), in
// today's open session at fixed times before `now`, never before the month or the session began. A
// sale or exchange the steps refuse is left out and logged; the rest is kept. Store thread, inside the
// data set's transaction.
void seedDemoSalesIfMissing(db::AppDatabase& db, const QDateTime& now);

} // namespace glimmerpad::network
