/*
 * Builds a till store for tests: the constructor seeds two staff and mints their tokens on top of
 * CatalogServer, and the row writers insert straight through SQL, so a test can set up a state
 * without going through the services. The writers chain by id: a session id feeds ticket and
 * payment, and a ticket id feeds payment and serviceLine. Times are stored as epoch seconds, while
 * the clock is set to the millisecond.
 */
#pragma once

// A primary on an in-memory store with every route of the registry, a clock set to local wall-clock
// times, the action tokens of a manager (sessions, cash, reports) and of a cashier, and row writers
// for the sales, payments, refunds and commission rows the till and the reports read.

#include "core/catalogue/catalog_fixture.h"

#include <QDateTime>

namespace glimmerpad::test {

struct TillStore : CatalogServer {
    std::string managerToken; // staff `manager`: every session, cash and report permission
    std::string cashierToken2; // staff `cashier`: signed in, no session or report permission
    // Row ids of the two staff, 0 until the constructor body has inserted them.
    std::int64_t manager = 0, cashier = 0;

    TillStore() : TillStore(db::AppDatabase::inMemory(false)) {}
    // Takes over the database it is given. The staff rows go in before the tokens are minted,
    // because the tokens carry the staff ids.
    explicit TillStore(std::unique_ptr<db::AppDatabase> store) : CatalogServer(std::move(store)) {
        manager = insert("INSERT INTO staff (name, pin, hourly_rate) VALUES ('Mona', 'p1', 20)");
        cashier = insert("INSERT INTO staff (name, pin) VALUES ('Cal', 'p2')");
        using network::Permission;
        managerToken = fx.tokens
                           .mint({Permission::closeSession, Permission::viewCloseoutReport,
                                  Permission::manageCashMovement, Permission::accessReports},
                                 true, manager, 43200s)
                           .token;
        cashierToken2 = fx.tokens.mint({Permission::editOrderItems}, true, cashier, 43200s).token;
        // Each new store starts at 10:00 local time on 5 March 2026; a test that needs another
        // moment calls setLocalNow again.
        setLocalNow(at(2026, 3, 5, 10, 0));
    }

    // The value is wall-clock time in the machine's own zone, so the epoch seconds behind it
    // differ from machine to machine; compare through secs(), not with fixed numbers.
    static QDateTime at(int y, int m, int d, int hh, int mm, int ss = 0) {
        return QDateTime(QDate(y, m, d), QTime(hh, mm, ss), Qt::LocalTime);
    }
    static std::int64_t secs(const QDateTime& t) { return t.toSecsSinceEpoch(); }

    // Writes through the pointer the clock holds, so the time changes in place and no new clock
    // has to be handed out.
    void setLocalNow(const QDateTime& local) {
        *fx.clock.now = std::chrono::system_clock::time_point(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
    }
    std::int64_t insert(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        db->execute(sql, binds);
        // last_insert_rowid() answers for the latest insert on the connection, so it must be read
        // before another insert runs.
        return integer("SELECT last_insert_rowid()");
    }
    // SQLite can give a number back as an integer or as a double, so both are accepted. No row,
    // NULL or text gives -1, so a -1 in a failed comparison may mean that no number was found.
    double real(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        const auto v = db->selectValue(sql, binds);
        if (v && std::holds_alternative<double>(*v))
            return std::get<double>(*v);
        return v && std::holds_alternative<std::int64_t>(*v) ? double(std::get<std::int64_t>(*v)) : -1;
    }

    // A session row as the till leaves it.
    std::int64_t session(const std::string& status, const std::string& businessDate, const QDateTime& openedAt,
                         std::optional<double> startingFloat = std::nullopt) {
        // The trigger is fixed to 'manual', which lets a test tell this row from one opened
        // automatically. A float left out is stored as NULL, which is not the same as 0.
        return insert("INSERT INTO business_sessions (status, business_date, opened_at, open_trigger, starting_float) "
                      "VALUES (?, ?, ?, 'manual', ?)",
                      {status, businessDate, secs(openedAt),
                       startingFloat ? db::SqlValue(*startingFloat) : db::SqlValue(nullptr)});
    }
    // Tax is fixed at 0 and total is stored as given, not worked out from subtotal and tip, so the
    // caller must pass figures that agree. Both timestamps get the same moment.
    std::int64_t ticket(const std::string& status, double subtotal, double total, std::optional<std::int64_t> session,
                        const QDateTime& updatedAt, double tip = 0) {
        return insert("INSERT INTO tickets (status, subtotal, tax, tip, total, session_id, created_at, updated_at) "
                      "VALUES (?, ?, 0, ?, ?, ?, ?, ?)",
                      {status, subtotal, tip, total, session ? db::SqlValue(*session) : db::SqlValue(nullptr),
                       secs(updatedAt), secs(updatedAt)});
    }
    // The session is passed separately from the ticket's, so a payment can be booked to a
    // different session than its sale, or to none.
    std::int64_t payment(std::int64_t ticket, const std::string& method, double amount, const QDateTime& paidAt,
                         std::optional<std::int64_t> session) {
        return insert("INSERT INTO payments (ticket_id, method, amount, paid_at, session_id) VALUES (?, ?, ?, ?, ?)",
                      {ticket, method, amount, secs(paidAt), session ? db::SqlValue(*session) : db::SqlValue(nullptr)});
    }
    // One service line with one staff member on it; answers the assignment id.
    std::int64_t serviceLine(std::int64_t ticket, double price, std::int64_t staff, double rate = 0.4,
                             std::optional<double> storedCommission = std::nullopt) {
        // The line is inserted first because the assignment refers to it by id.
        const std::int64_t line = insert(
            "INSERT INTO ticket_services (ticket_id, service_id, service_name, price, status) VALUES (?, 1, 'Cut', ?, 'done')",
            {ticket, price});
        // A ratio of 1 gives the whole line to this one person; without storedCommission the
        // amount stays NULL.
        return insert("INSERT INTO staff_assignments (ticket_service_id, staff_id, ratio, commission_rate, commission_amount) "
                      "VALUES (?, ?, 1, ?, ?)",
                      {line, staff, rate, storedCommission ? db::SqlValue(*storedCommission) : db::SqlValue(nullptr)});
    }

    Reply getAs(const std::string& target, const std::string& token) { return call("GET", target, {}, token); }
    Reply postAs(const std::string& target, const nlohmann::json& body, const std::string& token,
                 const std::map<std::string, std::string>& headers = {}) {
        return call("POST", target, body.dump(), token, headers);
    }
};

} // namespace glimmerpad::test
