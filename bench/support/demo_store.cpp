/*
 * Builds demonstration stores in two stages and keeps finished ones for reuse. Seeding with a
 * fixed date and random seed comes first; if it yields fewer tickets than asked, seeded sales are
 * copied onto earlier days to make up the shortfall. The copying takes column names from the live
 * schema, loads the source rows into memory and inserts them under new ids, so parents have to be
 * written before the rows that point at them.
 */
#include "demo_store.h"

#include "core/database/app_database.h"
#include "core/storage/store_files.h"
#include "core/admin/demo_sales.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/database/tables/tickets_table.h"
#include "core/utils/calendar_days.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include <stdexcept>

namespace glimmerpad::bench {

namespace {

// Benchmark stores only: the default staff need six PINs to exist.
constexpr const char* kBenchFirstRun = R"({"defaultStaffPins": ["1111", "2222", "3333", "4444", "5555", "6666"]})";

// Bumped whenever the data set changes what it writes, so cached stores are made again.
constexpr int kDemoStoreFormat = 2;

// The demonstration data set's own history: its last month.
constexpr int kDemoHistoryDays = 30;

// A busy salon's day before that month: this many tickets in one session.
constexpr int kBusyDayTickets = 55;

// The tables of one ticket's sale that a copy carries, parents before children.
constexpr const char* kCopiedTables[] = {"ticket_customers", "ticket_services", "staff_assignments",
                                         "ticket_products",  "payments",        "card_transactions"};

// Null, text and floating-point values come back as 0 rather than throwing.
std::int64_t integerOf(const db::SqlValue& v) {
    return std::holds_alternative<std::int64_t>(v) ? std::get<std::int64_t>(v) : 0;
}

// `id` is left out so that each inserted copy is given a new one; the other columns follow the
// schema without a list to maintain here.
std::vector<std::string> columnsOf(db::AppDatabase& store, const std::string& table) {
    std::vector<std::string> out;
    for (const auto& row : store.select("SELECT name FROM pragma_table_info(?) ORDER BY cid", {table}))
        if (std::get<std::string>(row.at(0)) != "id")
            out.push_back(std::get<std::string>(row.at(0)));
    return out;
}

// The rows of one table that belong to the template tickets: their own id, then every other column.
struct TemplateRows {
    std::string table;
    // Same order as the placeholders in `insert`; column c sits at position c + 1 of a row,
    // because the old id stands first.
    std::vector<std::string> columns;
    std::string insert;
    std::map<std::int64_t, std::vector<std::vector<db::SqlValue>>> byTicket; // template ticket -> rows (id first)
};

// Fills the days before the demonstration's history with a busy salon's years: one closed session a
// day holding `kBusyDayTickets` tickets, each a copy of one of the history's plain completed sales
// (customer, service lines with their staff, products, payments and card records) moved to that day.
// Adds `count` tickets, on the days counted back from the day before `firstDay`.
void fillBusyDays(db::AppDatabase& store, std::int64_t count, const QDate& firstDay) {
    // Sales with rows in tables the copy does not carry are ruled out, since their copies would be
    // incomplete. The IS NOT NULL inside the refund and exchange lists matters: in SQL, NOT IN
    // over a list holding a null is never true, so one null order_id would reject every ticket.
    const std::string plain =
        "status = 'completed' AND session_id IS NOT NULL AND merged_into_ticket_id IS NULL "
        "AND id NOT IN (SELECT order_id FROM refunds WHERE order_id IS NOT NULL) "
        "AND id NOT IN (SELECT order_id FROM exchanges WHERE order_id IS NOT NULL) "
        "AND id NOT IN (SELECT ticket_id FROM ticket_gift_cards) AND id NOT IN (SELECT ticket_id FROM ticket_packages) "
        "AND id NOT IN (SELECT ticket_id FROM ticket_vouchers) AND id NOT IN (SELECT ticket_id FROM tip_allocations)";
    const std::vector<std::string> ticketColumns = columnsOf(store, "tickets");
    std::string columnList;
    for (const auto& c : ticketColumns)
        columnList += (columnList.empty() ? "" : ", ") + c;
    // Read before anything is inserted, so that copies never serve as templates. The id order
    // makes each run use the same sources in the same sequence.
    const auto templates = store.select("SELECT id, " + columnList + " FROM tickets WHERE " + plain + " ORDER BY id");
    if (templates.empty())
        throw std::runtime_error("the demonstration history holds no completed sale to copy");
    const std::string ids = "(SELECT id FROM tickets WHERE " + plain + ")";

    std::vector<TemplateRows> children;
    for (const char* table : kCopiedTables) {
        TemplateRows rows{table, columnsOf(store, table), {}, {}};
        std::string list, marks;
        for (const auto& c : rows.columns) {
            list += (list.empty() ? "" : ", ") + c;
            marks += marks.empty() ? "?" : ", ?";
        }
        rows.insert = "INSERT INTO " + rows.table + " (" + list + ") VALUES (" + marks + ")";
        const std::string owner = rows.table == "staff_assignments"
                                      ? "(SELECT ticket_id FROM ticket_services s WHERE s.id = staff_assignments.ticket_service_id)"
                                      : "ticket_id";
        for (auto& row : store.select("SELECT " + owner + ", id, " + list + " FROM " + rows.table + " WHERE " + owner +
                                      " IN " + ids + " ORDER BY id")) {
            const std::int64_t ticket = integerOf(row.front());
            row.erase(row.begin());
            rows.byTicket[ticket].push_back(std::move(row));
        }
        children.push_back(std::move(rows));
    }
    std::string marks;
    for (std::size_t i = 0; i < ticketColumns.size(); ++i)
        marks += i ? ", ?" : "?";
    const std::string insertTicket = "INSERT INTO tickets (" + columnList + ") VALUES (" + marks + ")";
    const auto lastId = [&] { return integerOf(*store.selectValue("SELECT last_insert_rowid()")); };
    const std::size_t createdAt = static_cast<std::size_t>(
        std::find(ticketColumns.begin(), ticketColumns.end(), "created_at") - ticketColumns.begin());
    // Marks the end of the queue before the fill, so the delete at the end spares entries the
    // seeding left there.
    const std::int64_t outboxBefore = integerOf(store.selectValue("SELECT COALESCE(MAX(seq), 0) FROM sync_outbox").value());

    store.transaction([&] {
        std::int64_t session = 0;
        for (std::int64_t i = 0; i < count; ++i) {
            // Days fill backwards: tickets 0 to 54 go to firstDay - 1, and ticket 55 starts
            // firstDay - 2. Templates are used in rotation when there are fewer of them than
            // tickets wanted.
            const std::int64_t inDay = i % kBusyDayTickets;
            const QDate day = firstDay.addDays(-1 - i / kBusyDayTickets);
            const auto& source = templates[static_cast<std::size_t>(i) % templates.size()];
            const std::int64_t sourceId = integerOf(source.front());
            const QDate sourceDay = QDateTime::fromSecsSinceEpoch(integerOf(source.at(1 + createdAt))).date();
            // Measured from noon to noon in local time, so a daytime sale keeps its clock time
            // even when daylight saving changed between the two dates. Two days back without such
            // a change is -172800 seconds.
            const std::int64_t shift = QDateTime(day, QTime(12, 0)).toSecsSinceEpoch() - QDateTime(sourceDay, QTime(12, 0)).toSecsSinceEpoch();
            // The first ticket of a day makes that day's session, and `session` keeps its id for
            // the rest. The earliest day may be short: 120 tickets give sessions of 55, 55 and 10.
            if (inDay == 0) {
                const std::int64_t opened = QDateTime(day, QTime(9, 0)).toSecsSinceEpoch();
                const std::int64_t closed = QDateTime(day, QTime(21, 0)).toSecsSinceEpoch();
                store.execute("INSERT INTO business_sessions (status, business_date, opened_at, closed_at, open_trigger, "
                              "close_trigger, ticket_count, created_at, updated_at, synced_to_cloud) "
                              "VALUES ('closed', ?, ?, ?, 'manual', 'manual', ?, ?, ?, 1)",
                              {day.toString(Qt::ISODate).toStdString(), opened, closed,
                               std::min<std::int64_t>(kBusyDayTickets, count - i), opened, closed});
                session = lastId();
            }
            // Still 0 while the ticket row itself is written; `moved` holds it by reference and so
            // sees the real id once the children are copied.
            std::int64_t newTicket = 0;
            std::map<std::string, std::int64_t> ticketIds;
            std::map<std::int64_t, std::int64_t> serviceIds, paymentIds;
            // One column's value in the copy.
            const auto moved = [&](const std::string& column, const db::SqlValue& v) -> db::SqlValue {
                if (std::holds_alternative<std::nullptr_t>(v))
                    return v;
                if (column == "ticket_id")
                    return newTicket;
                if (column == "session_id")
                    return session;
                // Relies on kCopiedTables listing ticket_services before staff_assignments; a line
                // that has not been copied yields null instead of a reference to the template's
                // line.
                if (column == "ticket_service_id")
                    return serviceIds.count(integerOf(v)) ? db::SqlValue(serviceIds[integerOf(v)]) : db::SqlValue(nullptr);
                if (column == "payment_id")
                    return paymentIds.count(integerOf(v)) ? db::SqlValue(paymentIds[integerOf(v)]) : db::SqlValue(nullptr);
                if (column == "appointment_id")
                    return nullptr;
                if (column == "order_number")
                    return inDay + 1;
                // The new ticket's id keeps the number distinct between copies of one sale: "A7"
                // copied to ticket 900 becomes "A7-900".
                if (column == "merchant_order_no" && std::holds_alternative<std::string>(v) && !std::get<std::string>(v).empty())
                    return std::get<std::string>(v) + "-" + std::to_string(newTicket);
                // Integer timestamps, recognised by their `_at` ending, all move by the same
                // amount, which keeps the gaps between a sale's events.
                if (column.size() > 3 && column.ends_with("_at") && std::holds_alternative<std::int64_t>(v))
                    return std::get<std::int64_t>(v) + shift;
                return v;
            };
            std::vector<db::SqlValue> binds;
            for (std::size_t c = 0; c < ticketColumns.size(); ++c)
                binds.push_back(moved(ticketColumns[c], source[c + 1]));
            store.execute(insertTicket, binds);
            newTicket = lastId();
            for (const TemplateRows& rows : children) {
                const auto it = rows.byTicket.find(sourceId);
                if (it == rows.byTicket.end())
                    continue;
                for (const auto& row : it->second) {
                    binds.clear();
                    for (std::size_t c = 0; c < rows.columns.size(); ++c)
                        binds.push_back(moved(rows.columns[c], row[c + 1]));
                    store.execute(rows.insert, binds);
                    // row.front() is the template's id; the pair recorded here lets later tables
                    // point at the new row.
                    if (rows.table == "ticket_services")
                        serviceIds[integerOf(row.front())] = lastId();
                    else if (rows.table == "payments")
                        paymentIds[integerOf(row.front())] = lastId();
                }
            }
        }
        // Years-old sales were sent to the cloud long ago.
        store.execute("DELETE FROM sync_outbox WHERE seq > ?", {outboxBefore});
    });
}

} // namespace

// Seeded sales are never trimmed: with 1,000 tickets asked and 1,200 seeded, the store keeps
// 1,200, which is why the count is read again for the result.
DemoStoreFacts makeDemoStore(const QString& path, std::int64_t tickets) {
    storage::removeStoreFiles(path);
    QTemporaryDir config;
    {
        // The inner scope closes the file, and so flushes it, before the seeding is handed its
        // path. The folder around it lasts until the function returns.
        QFile file(config.filePath(QStringLiteral("first_run.json")));
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the benchmark first-run configuration");
        file.write(kBenchFirstRun);
    }
    const QString configPath = config.filePath(QStringLiteral("first_run.json"));

    db::AppDatabase store(db::AppDatabase::Options{path, false});
    db::DemoRandom random(20250604);
    const QDateTime now = kDemoStoreNow;
    const QDateTime today(now.date(), QTime(0, 0), Qt::LocalTime);
    // With the fixed date of 4 June 2025 this is 5 May 2025, so the first copied day is 4 May.
    const QDateTime historyStart = utils::addCalendarDays(today, -kDemoHistoryDays);
    store.transaction([&] { db::runDemoSeeds(store, now, random, historyStart, configPath); });
    const std::int64_t made = store.tickets().countWhere(db::Where::all());
    if (made < tickets)
        fillBusyDays(store, tickets - made, historyStart.date());
    return {store.tickets().countWhere(db::Where::all()), now};
}

QString cachedDemoStore(std::int64_t tickets) {
    QString folder = qEnvironmentVariable("GLIMMERPAD_BENCH_CACHE");
    if (folder.isEmpty())
        folder = QDir(QDir::tempPath()).filePath(QStringLiteral("glimmerpad-bench"));
    QDir().mkpath(folder);
    // Format and ticket count are both in the name, as in demo-v2-100000.db, so a change of either
    // leads to a new build.
    const QString path = QDir(folder).filePath(QStringLiteral("demo-v%1-%2.db").arg(kDemoStoreFormat).arg(tickets));
    if (!QFile::exists(path)) {
        // An interrupted build leaves only the partial file, which the next attempt removes before
        // starting over. makeDemoStore has closed its database by the time the files are moved.
        const QString partial = path + QStringLiteral(".partial");
        makeDemoStore(partial, tickets);
        storage::moveStoreFiles(partial, path);
    }
    return path;
}

} // namespace glimmerpad::bench
