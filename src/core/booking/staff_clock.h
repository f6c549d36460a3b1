#pragma once

// The time clock as an input of a staff member's duty (staff_duty.h): who is clocked in at a moment.

#include <QDateTime>

#include <cstdint>
#include <set>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::booking {

// The staff with a time clock entry that began by `at` and is still open.
std::set<std::int64_t> staffClockedInAt(db::AppDatabase& db, const QDateTime& at);

// The clock tells who works now, not who will work later: it counts only for a moment less than
// 5 whole minutes away from now, either side, as the devices' own staff views read it.
bool clockCountsAt(const QDateTime& moment, const QDateTime& now);

} // namespace glimmerpad::booking
