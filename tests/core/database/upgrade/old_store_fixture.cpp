/*
 * Writes database files in the shape of earlier schema versions and turns a database back into
 * text or sets that tests can compare. writeOldStore builds version 1 from fixed SQL, version 42
 * from a mix of fixed SQL and current table descriptions, and versions 93 and 137 from the current
 * descriptions less what came later. A column or table added to the descriptions must therefore
 * also be entered in the lists of later additions, or the old files would already contain it.
 * upgradingStore opens a file with the upgrade installed, and rows, schemaShape and contentsDump
 * show the result.
 */
#include "old_store_fixture.h"

#include "core/database/upgrade/schema_upgrade.h"
#include "core/database/upgrade/upgrade_steps.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <sstream>
#include <vector>

using namespace glimmerpad::db;

namespace glimmerpad::test {

namespace {

// The tables of a version-1 file, as the first release wrote them.
const char* const kVersion1[] = {
    R"(CREATE TABLE customers (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, phone TEXT NULL,
        email TEXT NULL, tags TEXT NULL, notes TEXT NULL, created_at INTEGER NOT NULL DEFAULT (0),
        updated_at INTEGER NOT NULL DEFAULT (0), device_id TEXT NOT NULL DEFAULT '', version INTEGER NOT NULL DEFAULT 1,
        synced_to_cloud INTEGER NOT NULL DEFAULT 0))",
    R"(CREATE TABLE staff (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, phone TEXT NULL,
        email TEXT NULL, role TEXT NULL, pin TEXT NOT NULL, default_commission_rate REAL NOT NULL DEFAULT 0.4,
        is_active INTEGER NOT NULL DEFAULT 1, created_at INTEGER NOT NULL DEFAULT (0),
        synced_to_cloud INTEGER NOT NULL DEFAULT 0))",
    R"(CREATE TABLE services (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, category TEXT,
        price REAL NOT NULL, estimated_minutes INTEGER NOT NULL DEFAULT 45, is_active INTEGER NOT NULL DEFAULT 1,
        synced_to_cloud INTEGER NOT NULL DEFAULT 0))",
    R"(CREATE TABLE tickets (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, status TEXT NOT NULL,
        device_id TEXT NOT NULL DEFAULT '', version INTEGER NOT NULL DEFAULT 1, created_at INTEGER NOT NULL DEFAULT (0),
        updated_at INTEGER NOT NULL DEFAULT (0), void_reason TEXT NULL, synced_to_cloud INTEGER NOT NULL DEFAULT 0))",
    R"(CREATE TABLE ticket_customers (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
        ticket_id INTEGER NOT NULL REFERENCES tickets (id), customer_id INTEGER NULL REFERENCES customers (id),
        walk_in_name TEXT))",
    R"(CREATE TABLE ticket_services (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
        ticket_id INTEGER NOT NULL REFERENCES tickets (id), customer_id INTEGER NULL REFERENCES customers (id),
        service_id INTEGER NOT NULL REFERENCES services (id), service_name TEXT NOT NULL, price REAL NOT NULL,
        staff_id INTEGER, status TEXT NOT NULL, started_at INTEGER NULL, completed_at INTEGER NULL,
        synced_to_cloud INTEGER NOT NULL DEFAULT 0))",
    R"(CREATE TABLE staff_assignments (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
        ticket_service_id INTEGER NOT NULL REFERENCES ticket_services (id), staff_id INTEGER NOT NULL REFERENCES staff (id),
        ratio REAL NOT NULL))",
    R"(CREATE TABLE payments (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, ticket_id INTEGER NOT NULL REFERENCES tickets (id),
        method TEXT NOT NULL, amount REAL NOT NULL, paid_at INTEGER NOT NULL, synced_to_cloud INTEGER NOT NULL DEFAULT 0))",
    R"(CREATE TABLE ticket_notes (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, ticket_id INTEGER NOT NULL REFERENCES tickets (id),
        content TEXT NOT NULL, type TEXT NOT NULL, created_by_staff_id TEXT NOT NULL, created_at INTEGER NOT NULL))",
    R"(CREATE TABLE appointments (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
        customer_id INTEGER NOT NULL REFERENCES customers (id), service_id INTEGER, staff_id INTEGER,
        scheduled_at INTEGER NOT NULL, status TEXT NOT NULL, notes TEXT NULL, reminder_sent INTEGER NOT NULL DEFAULT 0,
        synced_to_cloud INTEGER NOT NULL DEFAULT 0))",
    R"(CREATE TABLE sync_buffer (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, operation TEXT NOT NULL,
        created_at INTEGER NOT NULL, uploaded INTEGER NOT NULL DEFAULT 0))",
    R"(CREATE TABLE app_settings (key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY (key)))",
};

const TableInfo& table(std::string_view name) { return upgrade::tableNamed(name); }

// The current description of a table without the given columns.
std::string createWithout(std::string_view name, const std::set<std::string>& omitted) {
    // Works on a copy, because the description belongs to the shared registry and other code reads
    // it too.
    TableInfo copy = table(name);
    std::vector<ColumnInfo> kept;
    // The remaining columns keep their order. A name in the omitted set that the table does not
    // have is passed over silently, so a misspelt entry leaves its column in the old file. Only
    // the column list is cut, and the rest of the description goes into the statement unchanged.
    for (const auto& c : copy.columns)
        if (!omitted.count(std::string(c.sqlName)))
            kept.push_back(c);
    copy.columns = kept;
    return createTableStatement(copy);
}

// Columns that versions after 93 added, by table; tables they created.
const std::map<std::string, std::set<std::string>> kAddedAfter93 = {
    {"appointments",
     {"booked_name", "deposit_amount_cents", "deposit_total_cents", "deposit_status", "deposit_refund_cents", "version",
      "customer_notify"}},
    {"store_settings",
     {"operating_mode", "online_group_booking_enabled", "appt_max_advance_days", "booking_deposit_enabled",
      "booking_deposit_mode", "booking_deposit_value", "booking_deposit_new_customers_only",
      "booking_deposit_min_total_cents", "booking_deposit_peak_windows", "booking_deposit_services_scope",
      "booking_deposit_staff_scope", "holidays_json", "staff_load_unit_minutes", "hide_staff_selection",
      "online_gift_card_enabled", "turn_sheet_json", "prompt_staff_on_service_add"}},
    {"tickets", {"tax_exempt", "guest_index"}},
    {"staff", {"display_order", "booking_deposit_required", "provides_services"}},
    {"gift_card_transactions", {"promo_rule_id"}},
    {"ticket_gift_cards", {"promo_rule_id", "bonus_amount"}},
    {"appointment_services", {"start_offset_min", "duration_override_min", "guest_index"}},
    {"customers", {"is_guest"}},
    {"booking_requests",
     {"guests_json", "cloud_reject_pending_since", "reschedule_of_appointment_id", "last_intent_seq",
      "deposit_amount_cents", "deposit_total_cents", "deposit_status"}},
    {"ticket_services",
     {"start_offset_min", "duration_override_min", "add_on_of_line_id", "discount_share", "voucher_id"}},
    {"services",
     {"price_type", "booking_deposit_required", "booking_deposit_mode", "booking_deposit_value", "add_on_auto_prompt"}},
    {"products", {"price_type"}},
    {"staff_assignments", {"commission_amount", "commission_reversed_amount"}},
    {"ticket_products", {"commission_amount", "commission_reversed_amount", "discount_share"}},
    {"ticket_packages", {"sale_commission_amount"}},
    {"refund_lines", {"commission_reversed_amount"}},
    {"exchange_lines", {"commission_reversed_amount"}},
    {"card_transactions", {"terminal_ip"}},
    {"service_packages", {"is_certificate"}},
    {"payments", {"egift_deduction_id"}},
};
// Tables named here are skipped whole, so they need no entry in the column lists above.
const std::set<std::string> kCreatedAfter93 = {
    "customer_notes",  "gift_card_promo_rules", "appointment_guests", "deposit_forfeits",   "service_add_ons",
    "store_holidays",  "ticket_vouchers",       "vouchers",           "voucher_transactions", "merchant_request_log",
    "void_reason_types", "egift_deductions",    "egift_returns",      "unbooked_card_charges", "payment_types",
    "customer_reschedule_requests"};

void exec(SQLite::Database& raw, const std::string& sql) { raw.exec(sql); }

// Has to run after the tables are created, since SQLite refuses a trigger on a table that does not
// exist. Synced tables that the old version did not have yet are skipped for the same reason.
void installTriggers(SQLite::Database& raw) {
    for (const TableInfo* t : GeneratedDatabase::syncedTableInfos())
        if (raw.tableExists(std::string(t->sqlName)))
            for (const auto& s : buildSyncTriggerStatements(*t))
                raw.exec(s);
}

// Builds the version 42 tables in three groups: those of the first release as changed since, those
// with their own fixed SQL, and those derived from current descriptions. Unlike writeFromCurrent
// it installs no triggers and inserts no settings row.
void writeVersion42(SQLite::Database& raw) {
    namespace lit = upgrade::literal;
    // The tables of the first release, as steps 2 to 42 left them.
    exec(raw, R"(CREATE TABLE customers (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, phone TEXT NULL,
        email TEXT NULL, tags TEXT NULL, notes TEXT NULL, created_at INTEGER NOT NULL DEFAULT (0),
        updated_at INTEGER NOT NULL DEFAULT (0), device_id TEXT NOT NULL DEFAULT '', version INTEGER NOT NULL DEFAULT 1,
        synced_to_cloud INTEGER NOT NULL DEFAULT 0, birthday INTEGER, referral_source TEXT, deleted_at INTEGER,
        total_spend REAL NOT NULL DEFAULT 0.0, visit_count INTEGER NOT NULL DEFAULT 0,
        points_balance INTEGER NOT NULL DEFAULT 0, last_visit_at INTEGER, store_credit REAL NOT NULL DEFAULT 0.0))");
    // The fixed SQL creates the table under a temporary name, staff_new, so a rename has to
    // follow. The same holds for services, tickets, ticket_customers and ticket_services below.
    exec(raw, lit::kStaffNewV42);
    exec(raw, "ALTER TABLE staff_new RENAME TO staff");
    exec(raw, lit::kServicesNewV21);
    exec(raw, "ALTER TABLE services_new RENAME TO services");
    exec(raw, lit::kTicketsNewV38);
    exec(raw, "ALTER TABLE tickets_new RENAME TO tickets");
    exec(raw, lit::kTicketCustomersNewV20);
    exec(raw, "ALTER TABLE ticket_customers_new RENAME TO ticket_customers");
    exec(raw, lit::kTicketServicesNewV20);
    exec(raw, "ALTER TABLE ticket_services_new RENAME TO ticket_services");
    // The resources table is created only further down. SQLite accepts a reference to a missing
    // table in a declaration and looks for the parent only when rows are written with foreign keys
    // enforced.
    exec(raw, "ALTER TABLE ticket_services ADD COLUMN resource_id INTEGER REFERENCES resources(id)");
    exec(raw, "ALTER TABLE ticket_services ADD COLUMN resource_name TEXT");
    // Taken from the version 1 list by position, as are entries 7 to 11 below. Inserting or moving
    // an entry in that list shifts these indexes and would create the wrong table here.
    exec(raw, kVersion1[6]);  // staff_assignments
    exec(raw, "ALTER TABLE staff_assignments ADD COLUMN commission_rate REAL");
    exec(raw, kVersion1[7]);  // payments
    exec(raw, "ALTER TABLE payments ADD COLUMN session_id INTEGER REFERENCES business_sessions(id)");
    exec(raw, kVersion1[8]);  // ticket_notes
    exec(raw, kVersion1[9]);  // appointments
    // SQLite adds one column per ALTER TABLE, hence one statement for each.
    for (const char* c : {"cancel_reason TEXT", "device_id TEXT", "end_at INTEGER", "override_minutes INTEGER",
                          "series_id INTEGER", "occurrence_index INTEGER"})
        exec(raw, std::string("ALTER TABLE appointments ADD COLUMN ") + c);
    exec(raw, kVersion1[10]);  // sync_buffer
    exec(raw, kVersion1[11]);  // app_settings
    // Tables the early steps wrote out.
    for (const char* sql : {lit::kMembershipTiersV5, lit::kAppointmentServicesV13, lit::kServiceAvailabilityV16,
                            lit::kRecurringSeriesV17, lit::kWaitlistV18, lit::kOrderAuditLogV32, lit::kRefundsV34,
                            lit::kRefundLinesV34, lit::kExchangesV36, lit::kExchangeLinesV36})
        exec(raw, sql);
    exec(raw, "ALTER TABLE refunds ADD COLUMN session_id INTEGER REFERENCES business_sessions(id)");
    exec(raw, "ALTER TABLE exchanges ADD COLUMN session_id INTEGER REFERENCES business_sessions(id)");
    // Tables the early steps made from the descriptions of their day (the current ones, less later columns).
    const std::map<std::string, std::set<std::string>> later = {
        {"time_clocks", {"manual", "edited_at"}},
        {"time_off_types", {"is_system", "effect"}},
        {"ticket_products",
         {"seller_staff_id", "commission_rate", "commission_discount", "commission_type", "commission_flat",
          "commission_reversed_at", "commission_reversed_session_id", "tax", "commission_amount",
          "commission_reversed_amount", "discount_share"}},
        {"gift_card_transactions", {"promo_rule_id"}},
        {"ticket_gift_cards", {"promo_rule_id", "bonus_amount"}},
        {"products", {"price_type"}},
    };
    // These tables start from today's descriptions, so a column that any of them gains later has
    // to go into the list above as well as into the one for version 93.
    // ticket_products.commission_amount, for example, stands in both.
    for (const char* t : {"staff_schedules", "staff_time_off", "time_off_types", "time_clocks", "cancel_reason_types",
                          "resources", "service_resources", "appointment_resources", "categories", "products",
                          "coupons", "gift_cards", "loyalty_transactions", "ticket_products", "gift_card_transactions",
                          "ticket_gift_cards", "business_sessions", "cash_movements", "staff_service_categories",
                          "roles"}) {
        // A table without an entry has gained no columns since, so it is created with the full
        // current description.
        auto found = later.find(t);
        exec(raw, createWithout(t, found == later.end() ? std::set<std::string>{} : found->second));
    }
    // Created without IF NOT EXISTS, so an index that already exists makes the fixture fail
    // instead of passing unnoticed. They come last because their tables must exist first.
    for (const char* sql :
         {"CREATE INDEX idx_order_audit_log_order_id ON order_audit_log(order_id)",
          "CREATE INDEX idx_refunds_order_id ON refunds(order_id)",
          "CREATE INDEX idx_refund_lines_refund_id ON refund_lines(refund_id)",
          "CREATE INDEX idx_exchanges_order_id ON exchanges(order_id)",
          "CREATE INDEX idx_exchange_lines_exchange_id ON exchange_lines(exchange_id)",
          "CREATE INDEX idx_payments_session_id ON payments(session_id)",
          "CREATE INDEX idx_tickets_session_id ON tickets(session_id)",
          "CREATE INDEX idx_cash_movements_session_id ON cash_movements(session_id)",
          "CREATE INDEX idx_ticket_services_ticket_id ON ticket_services(ticket_id)",
          "CREATE INDEX idx_staff_assignments_ticket_service_id ON staff_assignments(ticket_service_id)"})
        exec(raw, sql);
}

// Every table of the registry that existed then, from the current descriptions less what came later.
void writeFromCurrent(SQLite::Database& raw, const std::map<std::string, std::set<std::string>>& addedLater,
                      const std::set<std::string>& createdLater) {
    // Goes through the whole registry, so a newly described table turns up in the old file unless
    // it is listed in createdLater.
    for (const TableInfo* t : GeneratedDatabase::tableInfos()) {
        const std::string name(t->sqlName);
        if (createdLater.count(name))
            continue;
        // As above, a missing entry means that no column is left out.
        auto found = addedLater.find(name);
        exec(raw, createWithout(name, found == addedLater.end() ? std::set<std::string>{} : found->second));
    }
    exec(raw, "CREATE INDEX IF NOT EXISTS idx_audit_log_entity ON audit_log(entity_type, entity_id)");
    exec(raw, "CREATE INDEX IF NOT EXISTS idx_refunds_order_id ON refunds(order_id)");
    exec(raw, "CREATE INDEX IF NOT EXISTS idx_refund_lines_refund_id ON refund_lines(refund_id)");
    exec(raw, "CREATE INDEX IF NOT EXISTS idx_exchanges_order_id ON exchanges(order_id)");
    exec(raw, "CREATE INDEX IF NOT EXISTS idx_exchange_lines_exchange_id ON exchange_lines(exchange_id)");
    exec(raw, "CREATE INDEX IF NOT EXISTS idx_payments_session_id ON payments(session_id)");
    exec(raw, "CREATE INDEX IF NOT EXISTS idx_tickets_session_id ON tickets(session_id)");
    exec(raw, "CREATE INDEX IF NOT EXISTS idx_cash_movements_session_id ON cash_movements(session_id)");
    exec(raw, "CREATE INDEX IF NOT EXISTS idx_ticket_services_ticket_id ON ticket_services(ticket_id)");
    exec(raw, "CREATE INDEX IF NOT EXISTS idx_staff_assignments_ticket_service_id ON staff_assignments(ticket_service_id)");
    exec(raw, "CREATE INDEX IF NOT EXISTS idx_app_notifications_created_at ON app_notifications(created_at DESC, id DESC)");
    exec(raw, "CREATE INDEX IF NOT EXISTS idx_idempotency_keys_created_at ON idempotency_keys(created_at) "
              "WHERE response_json IS NOT NULL");
    // Version 93 lists customer_notes as created later, and an index on a missing table would
    // fail. Version 137 has the table and gets the index.
    if (!createdLater.count("customer_notes"))
        exec(raw, "CREATE INDEX IF NOT EXISTS idx_customer_notes_customer ON customer_notes(customer_id, deleted_at)");
    // All tables exist by now, and the triggers cover just those that were written.
    installTriggers(raw);
    // Only the id is given, so each remaining column of store_settings must be nullable or have a
    // default, also after columns were left out.
    exec(raw, "INSERT INTO store_settings (id) VALUES (1)");
}

} // namespace

// Opens the file directly through SQLiteCpp, creating it if needed. AppDatabase is bypassed, so
// opening it this way runs no upgrade. The caller owns the connection.
std::unique_ptr<SQLite::Database> rawStore(const QString& path) {
    return std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
}

// Expects a new or empty file: the fixed SQL fails on a table that already exists, while the
// statements built from descriptions say IF NOT EXISTS and would quietly keep it.
void writeOldStore(const QString& path, int version) {
    auto raw = rawStore(path);
    // Everything is written in one transaction. If a statement fails or the version is unknown,
    // the exception destroys tx before the commit, which rolls back and leaves no half-built
    // store.
    SQLite::Transaction tx(*raw);
    switch (version) {
    case 1:
        for (const char* sql : kVersion1)
            exec(*raw, sql);
        break;
    case 42:
        writeVersion42(*raw);
        break;
    case 93:
        // The notes column is added afterwards, because the current description of customers no
        // longer has it and leaving columns out cannot bring it back.
        writeFromCurrent(*raw, kAddedAfter93, kCreatedAfter93);
        // Customer notes were still a column of the customer then.
        exec(*raw, "ALTER TABLE customers ADD COLUMN notes TEXT");
        break;
    case 137:
        // Also without payments.adjustment, which some files passed version 83 without.
        writeFromCurrent(*raw, {{"appointments", {"customer_notify"}}, {"payments", {"adjustment"}}},
                         {"customer_reschedule_requests"});
        break;
    default:
        throw std::invalid_argument("no fixture for version " + std::to_string(version));
    }
    exec(*raw, "PRAGMA user_version = " + std::to_string(version));
    tx.commit();
}

// The upgrade is installed before the database is handed out, so no caller can use it without. The
// caller owns the result.
std::unique_ptr<AppDatabase> upgradingStore(const QString& path) {
    auto db = std::make_unique<AppDatabase>(AppDatabase::Options{path, false});
    upgrade::installSchemaUpgrade(*db);
    return db;
}

namespace {

// Text comes out as it is, integers in decimal and reals through formatReal. Any other value, SQL
// NULL included, becomes "NULL".
std::string text(const SqlValue& v) {
    if (auto s = std::get_if<std::string>(&v))
        return *s;
    if (auto i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    if (auto d = std::get_if<double>(&v))
        return formatReal(*d);
    return "NULL";
}

// Each value is followed by a bar, the last one too, so a row of 1 and NULL gives "1|NULL|" and an
// empty text still shows as a column.
std::string joined(const std::vector<SqlValue>& row) {
    std::string s;
    for (const auto& v : row)
        s += text(v) + "|";
    return s;
}

} // namespace

// One line per row in the order the query returns them, so a query over several rows needs an
// ORDER BY for a stable comparison. No rows give an empty text.
std::string rows(AppDatabase& db, const std::string& sql) {
    std::string out;
    for (const auto& row : db.select(sql))
        out += joined(row) + "\n";
    return out;
}

// Reduces a schema to what must agree between an upgraded and a newly created database. Column
// positions are not recorded, so a column appended by ALTER TABLE matches one declared in the
// middle of the table.
SchemaShape schemaShape(AppDatabase& db) {
    SchemaShape shape;
    // SQLite creates sqlite_sequence by itself for AUTOINCREMENT tables, so it is not part of the
    // described schema.
    for (auto& t : db.select("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'")) {
        const std::string name = text(t[0]);
        // The subscript creates the entry, so the table name is recorded as well.
        auto& cols = shape.columns[name];
        for (auto& c : db.select("SELECT name, upper(type), \"notnull\", dflt_value, pk FROM pragma_table_info(?)", {name}))
            cols.insert(joined(c));
        // A table without foreign keys still gets an empty entry. Only the column, the parent
        // table and the parent column are recorded, not actions such as ON DELETE.
        auto& fks = shape.foreignKeys[name];
        for (auto& f : db.select("SELECT \"from\", \"table\", \"to\" FROM pragma_foreign_key_list(?)", {name}))
            fks.insert(joined(f));
        // Origin is "c" for an index made by CREATE INDEX, "u" for one behind a UNIQUE constraint
        // and "pk" for one behind a primary key.
        for (auto& i : db.select("SELECT name, \"unique\", partial, origin FROM pragma_index_list(?)", {name})) {
            std::string columns;
            // The condition key = 1 leaves out the rowid that SQLite appends to an index. The key
            // columns are joined in index order with their direction, so (a, b) and (b, a) count
            // as different indexes.
            for (auto& ic : db.select("SELECT name, desc FROM pragma_index_xinfo(?) WHERE key = 1", {text(i[0])}))
                columns += joined(ic);
            // Automatic indexes of UNIQUE constraints are named by position; the key is what they cover.
            const std::string label = text(i[3]) == "c" ? text(i[0]) : "auto(" + text(i[3]) + ")";
            // Reads as table, label, unique, partial, columns. The plain index on
            // payments(session_id) gives "payments:idx_payments_session_id:0:0:session_id|0|".
            shape.indexes.insert(name + ":" + label + ":" + text(i[1]) + ":" + text(i[2]) + ":" + columns);
        }
    }
    // Triggers are recorded by name alone, so a changed trigger body does not show here.
    // contentsDump includes the full SQL.
    for (auto& t : db.select("SELECT name FROM sqlite_master WHERE type = 'trigger'"))
        shape.triggers.insert(text(t[0]));
    return shape;
}

// Gives the version, the schema and all rows of a file as one text, so two equal dumps mean that
// nothing in them changed. The file is opened read-only on a connection of its own, so taking the
// dump neither upgrades nor alters it.
std::string contentsDump(const QString& path) {
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
    std::ostringstream out;
    out << "version " << raw.execAndGet("PRAGMA user_version").getInt() << "\n";
    auto dump = [&](const std::string& sql, const std::string& prefix) {
        SQLite::Statement q(raw, sql);
        while (q.executeStep()) {
            out << prefix;
            // NULL is spelled out, because getString gives an empty text for it and the two could
            // not be told apart.
            for (int i = 0; i < q.getColumnCount(); ++i)
                out << (q.getColumn(i).isNull() ? std::string("NULL") : q.getColumn(i).getString()) << "|";
            out << "\n";
        }
    };
    // Sorted by type and name, so the order of creation does not matter. Automatic indexes have no
    // SQL of their own and show NULL in that column.
    dump("SELECT type, name, sql FROM sqlite_master ORDER BY type, name", "");
    std::vector<std::string> tables;
    // sqlite_sequence is not excluded here as it is in schemaShape, so a moved AUTOINCREMENT
    // counter also shows as a difference.
    SQLite::Statement t(raw, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (t.executeStep())
        tables.push_back(t.getColumn(0).getString());
    // Ordering by rowid makes the dump repeatable, but it requires that no table is declared
    // WITHOUT ROWID. The prefix tells which table a row came from.
    for (const auto& name : tables)
        dump("SELECT * FROM " + quoteIdentifier(name) + " ORDER BY rowid", name + ": ");
    return out.str();
}

} // namespace glimmerpad::test
