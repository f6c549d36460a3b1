#include "core/database/demo/demo_seeds.h"
#include "core/database/demo/demo_support.h"

#include "core/database/tables/appointments_table.h"
#include "core/database/tables/deposit_forfeits_table.h"

namespace glimmerpad::db {

using namespace demo;

namespace {

// Three ledger rows of online booking deposits this month: one kept on a no-show, one above its bill,
// and the reversal of a kept deposit that was given back.
void seedDepositForfeits(AppDatabase& db, const QDateTime& now, const QDateTime& monthStart) {
    if (db.depositForfeits().countWhere(Where::all()) > 0)
        return;
    const auto noShow = db.appointments().selectOne(
        Where("status IN ('no_show', 'cancelled') AND scheduled_at >= ? AND scheduled_at <= ?",
              {sqlTime(monthStart), sqlTime(now)}),
        "ORDER BY scheduled_at DESC, id DESC LIMIT 1");
    struct Entry {
        const char* booking;
        const char* kind;
        std::int64_t cents;
        int hoursAgo;
        bool linked;
    };
    const Entry entries[] = {
        {"demo-bk-3f9a61c2", "forfeit", 2500, 26, true},
        {"demo-bk-8d21e7b0", "surplus", 850, 8, false},
        {"demo-bk-5c04ab93", "reversal", -1000, 2, false},
    };
    // The kept deposit belongs to the no-show's online booking: the appointment shows its deposit, and
    // the stand-in cloud lists it as retained, so staff can still refund it.
    if (noShow && !noShow->cloudBookingId) {
        db.execute("UPDATE appointments SET cloud_booking_id = ?, deposit_amount_cents = 2500, deposit_total_cents = 2500, "
                   "deposit_status = 'retained' WHERE id = ?",
                   {std::string("demo-bk-3f9a61c2"), noShow->id});
        // An earlier cancelled visit of another online booking, whose cloud refund failed.
        if (const auto failed = db.appointments().selectOne(
                Where("status = 'cancelled' AND cloud_booking_id IS NULL AND id <> ? AND scheduled_at >= ? AND "
                      "scheduled_at <= ?",
                      {noShow->id, sqlTime(monthStart), sqlTime(now)}),
                "ORDER BY scheduled_at DESC, id DESC LIMIT 1"))
            db.execute("UPDATE appointments SET cloud_booking_id = ?, deposit_amount_cents = 3000, deposit_total_cents = "
                       "3000, deposit_status = 'refund_failed', deposit_refund_cents = 3000 WHERE id = ?",
                       {std::string("demo-bk-e7c2054d"), failed->id});
    }
    for (const Entry& e : entries) {
        const QDateTime at = laterOf(monthStart, now.addSecs(-3600LL * e.hoursAgo));
        auto row = DepositForfeitsCompanion::insert(e.booking, e.kind, e.cents, stored(at));
        row.sourceKey = std::string("demo-") + e.kind;
        if (e.linked && noShow)
            row.appointmentId = noShow->id;
        db.depositForfeits().insert(row);
    }
}

} // namespace

void seedDemoDepositLedgerIfEmpty(AppDatabase& db, const QDateTime& nowIn) {
    const QDateTime now = localTime(nowIn);
    const QDateTime monthStart = utils::localMidnight(QDate(now.date().year(), now.date().month(), 1));
    seedDepositForfeits(db, now, monthStart);
}

} // namespace glimmerpad::db
