/*
 * Writes a year of sales by plain arithmetic, with no random numbers: a running ticket counter
 * decides staff, prices, extra lines, tips, payments and corrections, so the same arguments give
 * the same sales. Catalogue and staff rows go in first because tickets refer to them by number.
 * Each day then gets a session and its tickets in time order, with the last session left open.
 * Finished stores are kept in a cache folder for later calls.
 */
#include "sales_year_store.h"

#include "core/database/app_database.h"
#include "core/storage/store_files.h"

#include <QDir>
#include <QFile>

namespace glimmerpad::bench {

namespace {

// Bumped whenever the store's contents change, so cached stores are made again.
constexpr int kSalesYearFormat = 1;

// Has to be called straight after the insert it asks about; another insert in between changes the
// answer.
std::int64_t yearId(db::AppDatabase& db) {
    return std::get<std::int64_t>(*db.selectValue("SELECT last_insert_rowid()"));
}

} // namespace

SalesYearFacts makeSalesYearStore(const QString& path, std::int64_t tickets, std::int64_t lastDayTickets) {
    storage::removeStoreFiles(path);
    db::AppDatabase store(db::AppDatabase::Options{path, false});
    SalesYearFacts facts;
    store.transaction([&] {
        // The ids used below rest on insertion order in the new file: category 1 holds services
        // and 2 products, services run from 1 to 10, products from 1 to 5 and staff from 1 to 6.
        store.execute("INSERT INTO categories (name, type) VALUES ('Hair', 'service'), ('Retail', 'product')");
        for (int i = 0; i < 10; ++i)
            store.execute("INSERT INTO services (name, price, category_id) VALUES (?, ?, 1)",
                          {"Service " + std::to_string(i), 30.0 + 5 * i});
        for (int i = 0; i < 5; ++i)
            store.execute("INSERT INTO products (name, price, category_id, cost_price) VALUES (?, ?, 2, ?)",
                          {"Product " + std::to_string(i), 12.0 + i, 5.0 + i});
        for (int i = 0; i < 6; ++i)
            store.execute("INSERT INTO staff (name, pin, default_commission_rate, hourly_rate) VALUES (?, ?, 0.4, 18)",
                          {"Staff " + std::to_string(i), "p" + std::to_string(i)});

        const QDate firstDay = kSalesYearLastDay.addDays(-364);
        const std::int64_t spread = tickets - lastDayTickets;
        std::int64_t made = 0;
        for (int day = 0; day < 365; ++day) {
            const QDate date = firstDay.addDays(day);
            const bool last = day == 364;
            const QDateTime opened(date, QTime(8, 0), Qt::LocalTime);
            store.execute("INSERT INTO business_sessions (status, business_date, opened_at, closed_at, open_trigger, "
                          "starting_float) VALUES (?, ?, ?, ?, 'manual', 150)",
                          {std::string(last ? "open" : "closed"), date.toString(Qt::ISODate).toStdString(),
                           opened.toSecsSinceEpoch(),
                           last ? db::SqlValue(nullptr) : db::SqlValue(opened.addSecs(11 * 3600).toSecsSinceEpoch())});
            const std::int64_t session = yearId(store);
            if (last)
                facts.openSessionId = session;
            // The last day has its own count; the other 364 share the rest, the remainder going
            // one each to the earliest days. A spread of 1,000 gives 272 days 3 tickets and 92
            // days 2. When `tickets` is below `lastDayTickets`, the earlier days get none and the
            // store holds `lastDayTickets`.
            const std::int64_t today = last ? lastDayTickets : spread / 364 + (day < spread % 364 ? 1 : 0);
            for (std::int64_t n = 0; n < today; ++n, ++made) {
                // Spreads the sales evenly over ten hours from 08:01, so they all fall before the
                // 19:00 close. With 100 tickets the last, n = 99, is at 17:55.
                const std::int64_t at = opened.addSecs(60 + n * 36000 / std::max<std::int64_t>(today, 1)).toSecsSinceEpoch();
                // The helper is the next staff member, wrapping from 6 to 1, and so never the same
                // person.
                const std::int64_t staff = 1 + made % 6, helper = 1 + (made + 1) % 6;
                const double price = 30.0 + 5 * (made % 10);
                const bool two = made % 3 == 0, product = made % 4 == 0;
                const double subtotal = two ? price + 30 : price;
                const double products = product ? 12.0 + made % 5 : 0;
                const double tip = made % 2 ? 5 : 0;
                const double total = subtotal + products + tip;
                store.execute("INSERT INTO tickets (status, subtotal, products_subtotal, tax, tip, total, session_id, "
                              "order_number, created_at, updated_at) VALUES ('completed', ?, ?, 0, ?, ?, ?, ?, ?, ?)",
                              {subtotal, products, tip, total, session, n + 1, at, at});
                const std::int64_t ticket = yearId(store);
                store.execute("INSERT INTO ticket_services (ticket_id, service_id, service_name, price, status) "
                              "VALUES (?, ?, 'Service', ?, 'done')",
                              {ticket, 1 + made % 10, price});
                const std::int64_t line = yearId(store);
                store.execute("INSERT INTO staff_assignments (ticket_service_id, staff_id, ratio, commission_rate, "
                              "commission_amount) VALUES (?, ?, 1, 0.4, ?)",
                              {line, staff, price * 0.4});
                if (two) {
                    store.execute("INSERT INTO ticket_services (ticket_id, service_id, service_name, price, status) "
                                  "VALUES (?, 1, 'Service 0', 30, 'done')",
                                  {ticket});
                    const std::int64_t shared = yearId(store);
                    // The second line is split in halves between staff and helper, so its ratios
                    // still add up to 1.
                    store.execute("INSERT INTO staff_assignments (ticket_service_id, staff_id, ratio, commission_rate) "
                                  "VALUES (?, ?, 0.5, 0.4), (?, ?, 0.5, 0.4)",
                                  {shared, staff, shared, helper});
                }
                if (product)
                    store.execute("INSERT INTO ticket_products (ticket_id, product_id, product_name, price, quantity, "
                                  "seller_staff_id, commission_rate) VALUES (?, ?, 'Product', ?, 1, ?, 0.1)",
                                  {ticket, 1 + made % 5, products, helper});
                // Every fifth ticket is paid in two parts that add up to the total: 20 in cash and
                // the rest by card, 70 for made = 15. No total is below 30, so the card part stays
                // positive.
                if (made % 5 == 0) {
                    store.execute("INSERT INTO payments (ticket_id, method, amount, paid_at, session_id) VALUES "
                                  "(?, 'cash', ?, ?, ?), (?, 'credit_card', ?, ?, ?)",
                                  {ticket, 20.0, at, session, ticket, total - 20, at, session});
                } else {
                    store.execute("INSERT INTO payments (ticket_id, method, amount, paid_at, session_id) VALUES (?, ?, ?, ?, ?)",
                                  {ticket, std::string(made % 2 ? "credit_card" : "cash"), total, at, session});
                }
                if (tip > 0 && made % 10 == 1)
                    store.execute("INSERT INTO tip_allocations (ticket_id, staff_id, amount, source, session_id, created_at) "
                                  "VALUES (?, ?, 5, 'checkout', ?, ?)",
                                  {ticket, staff, session, at});
                if (made % 50 == 7)
                    store.execute("INSERT INTO tip_adjustments (ticket_id, session_id, delta, created_at) VALUES (?, ?, 2, ?)",
                                  {ticket, session, at + 600});
                // One ticket in a hundred has its first service line refunded in full, twenty
                // minutes after the sale: for made = 3 that is 45.
                if (made % 100 == 3) {
                    store.execute("INSERT INTO refunds (order_id, kind, target, method, amount, created_at, session_id) "
                                  "VALUES (?, 'line', 'original', 'cash', ?, ?, ?)",
                                  {ticket, price, at + 1200, session});
                    // yearId is evaluated before this insert runs, so it gives the refund's id.
                    store.execute("INSERT INTO refund_lines (refund_id, source_type, source_id, name, quantity, amount) "
                                  "VALUES (?, 'service', ?, 'Service', 1, ?)",
                                  {yearId(store), line, price});
                }
            }
        }
        facts.tickets = made;
    });
    return facts;
}

QString cachedSalesYearStore(std::int64_t tickets, std::int64_t lastDayTickets, SalesYearFacts* facts) {
    QString folder = qEnvironmentVariable("GLIMMERPAD_BENCH_CACHE");
    if (folder.isEmpty())
        folder = QDir(QDir::tempPath()).filePath(QStringLiteral("glimmerpad-bench"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(
        QStringLiteral("sales-year-v%1-%2-%3.db").arg(kSalesYearFormat).arg(tickets).arg(lastDayTickets));
    if (!QFile::exists(path)) {
        // Built beside the final name and moved only when finished, so a build cut short is not
        // taken for a cached store.
        const QString partial = path + QStringLiteral(".partial");
        makeSalesYearStore(partial, tickets, lastDayTickets);
        storage::moveStoreFiles(partial, path);
    }
    // Read from the file, not from the build, so a store made now and one found in the cache
    // answer alike. The last day's session is the only open one, so the query has a single match.
    if (facts) {
        db::AppDatabase store(db::AppDatabase::Options{path, false});
        facts->tickets = std::get<std::int64_t>(*store.selectValue("SELECT COUNT(*) FROM tickets"));
        facts->openSessionId = std::get<std::int64_t>(*store.selectValue("SELECT id FROM business_sessions WHERE status = 'open'"));
    }
    return path;
}

} // namespace glimmerpad::bench
