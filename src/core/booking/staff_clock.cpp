/*
 * Finds who has an open time clock entry at a moment, and decides whether that moment is close
 * enough to now for the clock to matter.
 */
#include "core/booking/staff_clock.h"

#include "core/database/app_database.h"

namespace glimmerpad::booking {

std::set<std::int64_t> staffClockedInAt(db::AppDatabase& db, const QDateTime& at) {
    std::set<std::int64_t> out;
    const std::int64_t seconds = db::DateTime::fromMsSinceEpoch(at.toMSecsSinceEpoch()).storedSeconds();
    for (const auto& row : db.select("SELECT DISTINCT staff_id FROM time_clocks WHERE clocked_out_at IS NULL "
                                     "AND clocked_in_at <= ?",
                                     {seconds}))
        if (const auto* id = std::get_if<std::int64_t>(&row[0]))
            out.insert(*id);
    return out;
}

bool clockCountsAt(const QDateTime& moment, const QDateTime& now) {
    // Division cuts toward zero, so both sides behave alike: 299 seconds give 4 and count, 300
    // give 5 and do not.
    const qint64 minutesAway = now.msecsTo(moment) / 60000;
    return minutesAway < 5 && minutesAway > -5;
}

} // namespace glimmerpad::booking
