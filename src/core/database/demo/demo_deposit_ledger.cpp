#include "core/database/demo/demo_seeds.h"
#include "core/database/demo/demo_support.h"

#include "core/database/tables/appointments_table.h"
#include "core/database/tables/deposit_forfeits_table.h"
#include "core/database/tables/exchange_lines_table.h"
#include "core/database/tables/exchanges_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/tickets_table.h"

namespace glimmerpad::db {

using namespace demo;

namespace {

// Two product swaps on this month's sales: the product bought goes back and another product of the
// menu takes its place, the difference settled in cash at the desk.
void seedExchanges(AppDatabase& db, const QDateTime& now, const QDateTime& monthStart) {
    if (db.exchanges().countWhere(Where::all()) > 0)
        return;
    const auto products = db.products().select(Where("is_active = 1", {}), "ORDER BY id");
    if (products.size() < 2)
        return;
    const auto tickets = db.tickets().select(
        Where("status = 'completed' AND created_at >= ? AND created_at <= ?", {sqlTime(monthStart), sqlTime(now)}),
        "ORDER BY created_at DESC, id DESC");
    int made = 0;
    for (const auto& ticket : tickets) {
        if (made == 2)
            break;
        const auto bought = db.ticketProducts().selectOne(Where("ticket_id = ?", {ticket.id}), "ORDER BY id LIMIT 1");
        if (!bought)
            continue;
        // The next product of the menu whose price differs from the one bought.
        const Product* swap = nullptr;
        for (const auto& p : products)
            if (p.id != bought->productId && Money::fromDollarsChecked(p.price) != bought->price) {
                swap = &p;
                break;
            }
        if (!swap)
            continue;
        const Money returned = bought->price;
        const Money added = Money::fromDollarsChecked(swap->price);
        QDateTime at = localTime(ticket.createdAt).addSecs(45 * 60);
        if (at > now)
            at = now;
        auto exchange = ExchangesCompanion::insert(ticket.id, returned, added, added - returned, "cash", stored(at));
        exchange.reason = std::string(made == 0 ? "Wrong shade" : "Prefers the larger size");
        if (ticket.sessionId)
            exchange.sessionId = *ticket.sessionId;
        const std::int64_t id = db.exchanges().insert(exchange);
        db.exchangeLines().insert(ExchangeLinesCompanion::insert(id, "return", "product", bought->id, bought->productId,
                                                                 bought->productName, 1, returned, returned));
        db.exchangeLines().insert(
            ExchangeLinesCompanion::insert(id, "add", "product", 0, swap->id, swap->name, 1, added, added));
        ++made;
    }
}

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

void seedDemoReportExtrasIfEmpty(AppDatabase& db, const QDateTime& nowIn) {
    const QDateTime now = localTime(nowIn);
    const QDateTime monthStart = utils::localMidnight(QDate(now.date().year(), now.date().month(), 1));
    seedExchanges(db, now, monthStart);
    seedDepositForfeits(db, now, monthStart);
}

} // namespace glimmerpad::db
