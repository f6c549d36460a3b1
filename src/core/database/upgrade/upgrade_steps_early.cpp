// Steps 2 to 43: raw column additions, tables written out as the old releases wrote them, the rebuilds
// of ticket_customers, ticket_services, services, tickets and staff, the first system rows, and the
// start of change capture.

#include "core/database/upgrade/upgrade_steps.h"

#include <nlohmann/json.hpp>

namespace glimmerpad::db::upgrade {

namespace literal {

// The step functions below run these statements in two ways. Those with IF NOT EXISTS create a
// table directly and do nothing when one of that name is there, whatever its columns. Those named
// ..._new lack that clause and serve a rebuild: create the new shape, copy the rows, drop the old
// table, rename. Later steps build on these exact shapes, so a column added here could collide
// with a later plain ADD COLUMN or be missing from files that passed the step long ago.
const char* const kMembershipTiersV5 = R"sql(CREATE TABLE IF NOT EXISTS membership_tiers (
    id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    min_spend REAL NOT NULL DEFAULT 0.0,
    discount_rate REAL NOT NULL DEFAULT 0.0,
    color_hex TEXT NOT NULL DEFAULT '#A8B2C0',
    icon_name TEXT NOT NULL DEFAULT 'star'
))sql";

const char* const kAppointmentServicesV13 = R"sql(CREATE TABLE IF NOT EXISTS appointment_services (
    id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    appointment_id INTEGER NOT NULL REFERENCES appointments (id),
    service_id INTEGER NOT NULL REFERENCES services (id),
    staff_id INTEGER NOT NULL REFERENCES staff (id),
    sort_order INTEGER NOT NULL DEFAULT 0
))sql";

const char* const kServiceAvailabilityV16 = R"sql(CREATE TABLE IF NOT EXISTS service_availability (
    id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    service_id INTEGER NOT NULL REFERENCES services (id),
    weekday INTEGER NOT NULL,
    start_minute INTEGER NOT NULL,
    end_minute INTEGER NOT NULL
))sql";

const char* const kRecurringSeriesV17 = R"sql(CREATE TABLE IF NOT EXISTS recurring_appointment_series (
    id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    customer_id INTEGER NOT NULL REFERENCES customers (id),
    recurrence TEXT NOT NULL,
    occurrences INTEGER NOT NULL,
    end_date INTEGER NULL,
    created_at INTEGER NOT NULL,
    device_id TEXT NOT NULL DEFAULT ''
))sql";

// Staff and service preferences are held as JSON array text, so no foreign key covers the ids
// inside them; '[]' is the empty default, which spares readers a NULL case.
const char* const kWaitlistV18 = R"sql(CREATE TABLE IF NOT EXISTS waitlist (
    id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    customer_id INTEGER NOT NULL REFERENCES customers (id),
    preferred_staff_ids TEXT NOT NULL DEFAULT '[]',
    preferred_service_ids TEXT NOT NULL DEFAULT '[]',
    preferred_date_start INTEGER NULL,
    preferred_date_end INTEGER NULL,
    priority TEXT NOT NULL DEFAULT 'fifo',
    max_response_min INTEGER NOT NULL DEFAULT 0,
    status TEXT NOT NULL DEFAULT 'waiting',
    offered_at INTEGER NULL,
    created_at INTEGER NOT NULL,
    notes TEXT NULL
))sql";

// customer_id accepts NULL here. ADD COLUMN cannot change the constraints of a column that exists,
// so a new table is the way to give the whole list this shape.
const char* const kTicketCustomersNewV20 = R"sql(CREATE TABLE ticket_customers_new (
    id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    ticket_id INTEGER NOT NULL REFERENCES tickets (id),
    customer_id INTEGER NULL REFERENCES customers (id)
))sql";

// This is the shape at step 20: resource_id and resource_name are absent because step 37 adds them
// to the rebuilt table.
const char* const kTicketServicesNewV20 = R"sql(CREATE TABLE ticket_services_new (
    id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    ticket_id INTEGER NOT NULL REFERENCES tickets (id),
    customer_id INTEGER NULL REFERENCES customers (id),
    service_id INTEGER NOT NULL REFERENCES services (id),
    service_name TEXT NOT NULL,
    price REAL NOT NULL,
    status TEXT NOT NULL,
    started_at INTEGER NULL,
    completed_at INTEGER NULL,
    synced_to_cloud INTEGER NOT NULL DEFAULT 0
))sql";

// category_id is required and has no default, so an insert that leaves it out fails.
// extra_times_json and duration_minutes repeat what steps 11 and 13 added to the old table;
// leaving them out would lose them, since this table replaces that one.
const char* const kServicesNewV21 = R"sql(CREATE TABLE services_new (
    id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    name_alt TEXT NULL,
    price REAL NOT NULL,
    estimated_minutes INTEGER NOT NULL DEFAULT 45,
    duration_minutes INTEGER NOT NULL DEFAULT 45,
    category_id INTEGER NOT NULL REFERENCES categories (id),
    default_commission_rate REAL NOT NULL DEFAULT 0.4,
    is_active INTEGER NOT NULL DEFAULT 1,
    sort_order INTEGER NOT NULL DEFAULT 0,
    extra_times_json TEXT NULL,
    synced_to_cloud INTEGER NOT NULL DEFAULT 0
))sql";

// session_id is absent on purpose of order: step 38 adds it, once business_sessions exists. The
// same holds for exchanges.
const char* const kRefundsV34 = R"sql(CREATE TABLE IF NOT EXISTS refunds (
    id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    order_id INTEGER NOT NULL REFERENCES tickets (id),
    kind TEXT NOT NULL,
    target TEXT NOT NULL,
    method TEXT NOT NULL,
    amount REAL NOT NULL,
    reason TEXT NULL,
    actor_staff_id INTEGER NULL,
    created_at INTEGER NOT NULL,
    device_id TEXT NOT NULL DEFAULT '',
    version INTEGER NOT NULL DEFAULT 1,
    synced_to_cloud INTEGER NOT NULL DEFAULT 0
))sql";

const char* const kRefundLinesV34 = R"sql(CREATE TABLE IF NOT EXISTS refund_lines (
    id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    refund_id INTEGER NOT NULL REFERENCES refunds (id),
    source_type TEXT NOT NULL,
    source_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    quantity INTEGER NOT NULL,
    amount REAL NOT NULL
))sql";

const char* const kExchangesV36 = R"sql(CREATE TABLE IF NOT EXISTS exchanges (
    id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    order_id INTEGER NOT NULL REFERENCES tickets (id),
    returned_value REAL NOT NULL,
    added_value REAL NOT NULL,
    net_amount REAL NOT NULL,
    net_method TEXT NOT NULL,
    net_target TEXT NULL,
    reason TEXT NULL,
    actor_staff_id INTEGER NULL,
    created_at INTEGER NOT NULL,
    device_id TEXT NOT NULL DEFAULT '',
    version INTEGER NOT NULL DEFAULT 1,
    synced_to_cloud INTEGER NOT NULL DEFAULT 0
))sql";

const char* const kExchangeLinesV36 = R"sql(CREATE TABLE IF NOT EXISTS exchange_lines (
    id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    exchange_id INTEGER NOT NULL REFERENCES exchanges (id),
    direction TEXT NOT NULL,
    source_type TEXT NOT NULL,
    source_id INTEGER NOT NULL,
    product_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    quantity INTEGER NOT NULL,
    price REAL NOT NULL,
    amount REAL NOT NULL
))sql";

// It has the columns named in the copy of step 38 plus session_id. A column that earlier steps
// gave tickets, such as notes from step 33, has to appear both here and in that copy, or its data
// goes when the old table is dropped.
const char* const kTicketsNewV38 = R"sql(CREATE TABLE tickets_new (
    id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    status TEXT NOT NULL,
    device_id TEXT NOT NULL DEFAULT '',
    version INTEGER NOT NULL DEFAULT 1,
    created_at INTEGER NOT NULL DEFAULT (0),
    updated_at INTEGER NOT NULL DEFAULT (0),
    void_reason TEXT NULL,
    synced_to_cloud INTEGER NOT NULL DEFAULT 0,
    subtotal REAL NOT NULL DEFAULT 0.0,
    tax REAL NOT NULL DEFAULT 0.0,
    surcharge REAL NOT NULL DEFAULT 0.0,
    tip REAL NOT NULL DEFAULT 0.0,
    total REAL NOT NULL DEFAULT 0.0,
    discount_amount REAL NULL,
    discount_source TEXT NULL,
    points_earned INTEGER NULL,
    points_redeemed INTEGER NULL,
    points_value REAL NULL,
    products_subtotal REAL NULL,
    gift_card_subtotal REAL NULL,
    appointment_id INTEGER NULL,
    order_number INTEGER NULL,
    notes TEXT NULL,
    session_id INTEGER NULL REFERENCES business_sessions (id)
))sql";

// role_id takes the place of the old role text. It is nullable, so a staff row whose role lookup
// finds nothing can still be stored.
const char* const kStaffNewV42 = R"sql(CREATE TABLE staff_new (
    id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    phone TEXT NULL,
    email TEXT NULL,
    role_id INTEGER NULL REFERENCES roles (id),
    pin TEXT NOT NULL,
    default_commission_rate REAL NOT NULL DEFAULT 0.4,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at INTEGER NOT NULL DEFAULT (0),
    synced_to_cloud INTEGER NOT NULL DEFAULT 0
))sql";

const char* const kOrderAuditLogV32 = R"sql(CREATE TABLE IF NOT EXISTS order_audit_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    order_id INTEGER NOT NULL REFERENCES tickets(id),
    action TEXT NOT NULL,
    actor_staff_id INTEGER,
    reason TEXT,
    before_json TEXT NOT NULL,
    after_json TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    device_id TEXT NOT NULL DEFAULT '',
    version INTEGER NOT NULL DEFAULT 1,
    synced_to_cloud INTEGER NOT NULL DEFAULT 0
))sql";

} // namespace literal

namespace {

// This list and the next become the permissions_json of the Manager and Receptionist rows in step
// 42. The strings are stored as written, so changing one alters what upgraded files hold, while
// files already at version 42 or above keep their earlier text.
const char* const kManagerPermissionsV42[] = {
    "accessReports",      "accessSettings",   "adjustPackage",  "closeSession",       "editOrderItems",
    "exchangeOrder",      "manageBookingRequests", "manageCashMovement", "manageGiftCards", "managePackages",
    "manageStaff",        "overrideDiscount", "refundOrder",    "viewCloseoutReport", "voidTicket"};
const char* const kReceptionistPermissionsV42[] = {"accessReports", "viewCloseoutReport"};

// Takes the array by reference so that the compiler deduces its length N; a plain pointer will not
// bind. The names keep their order, and the receptionist list gives
// ["accessReports","viewCloseoutReport"].
template <std::size_t N>
std::string permissionList(const char* const (&names)[N]) {
    nlohmann::json list = nlohmann::json::array();
    for (const char* n : names)
        list.push_back(n);
    return list.dump();
}

// Runs three separate tolerant statements, so a column that is already there costs just its own
// ALTER and the others are still added. Existing rows get '', 1 and 0 through the defaults. The
// table name is joined into the SQL unquoted, so pass a fixed identifier, as steps 25 and 27 do.
void addResourceSyncColumns(Ladder& l, const char* table) {
    const std::string t(table);
    l.tolerant("ALTER TABLE " + t + " ADD COLUMN device_id TEXT NOT NULL DEFAULT ''");
    l.tolerant("ALTER TABLE " + t + " ADD COLUMN version INTEGER NOT NULL DEFAULT 1");
    l.tolerant("ALTER TABLE " + t + " ADD COLUMN synced_to_cloud INTEGER NOT NULL DEFAULT 0");
}

} // namespace

// The stored version is read once into the ladder and stays the same throughout: a file at 36 runs
// steps 37 to 43 in one pass, and a file at 43 or above runs none. Blocks must stay in ascending
// order, because later ones rely on tables and columns made earlier.
void runStepsUpTo43(Ladder& l) {
    if (l.below(2)) {
        // SQLite reports an error when a column is added twice, and exec does not swallow it as
        // tolerant does. Checking each column separately also handles a table that has just one of
        // the two.
        if (!hasColumn(l.db, "customers", "birthday"))
            l.exec("ALTER TABLE customers ADD COLUMN birthday INTEGER");
        if (!hasColumn(l.db, "customers", "referral_source"))
            l.exec("ALTER TABLE customers ADD COLUMN referral_source TEXT");
    }
    if (l.below(3))
        l.exec("ALTER TABLE customers ADD COLUMN deleted_at INTEGER");
    if (l.below(4)) {
        // SQLite accepts a NOT NULL column in ADD COLUMN only with a non-null default, and
        // existing customers take that 0. last_visit_at is nullable, so a customer without a known
        // visit reads NULL instead of a false date.
        l.exec("ALTER TABLE customers ADD COLUMN total_spend REAL NOT NULL DEFAULT 0.0");
        l.exec("ALTER TABLE customers ADD COLUMN visit_count INTEGER NOT NULL DEFAULT 0");
        l.exec("ALTER TABLE customers ADD COLUMN points_balance INTEGER NOT NULL DEFAULT 0");
        l.exec("ALTER TABLE customers ADD COLUMN last_visit_at INTEGER");
    }
    if (l.below(5)) {
        l.exec("ALTER TABLE customers ADD COLUMN store_credit REAL NOT NULL DEFAULT 0.0");
        l.exec(literal::kMembershipTiersV5);
    }
    if (l.below(6)) {
        l.create("staff_schedules");
        l.create("staff_time_off");
    }
    if (l.below(7)) {
        l.create("time_off_types");
        // Taken once so that the three rows share one creation time.
        const SqlValue now = DateTime::now().storedSeconds();
        // OR IGNORE skips a row that would break a uniqueness constraint, where a plain INSERT
        // would fail the step.
        l.exec("INSERT OR IGNORE INTO time_off_types (name, color, sort_order, created_at, device_id) VALUES "
               "('leave', '#5B8DEE', 0, ?, 'system')",
               {now});
        l.exec("INSERT OR IGNORE INTO time_off_types (name, color, sort_order, created_at, device_id) VALUES "
               "('sick', '#E55353', 1, ?, 'system')",
               {now});
        l.exec("INSERT OR IGNORE INTO time_off_types (name, color, sort_order, created_at, device_id) VALUES "
               "('extra', '#3CC07A', 2, ?, 'system')",
               {now});
    }
    if (l.below(8))
        l.tolerant("ALTER TABLE appointments ADD COLUMN cancel_reason TEXT");
    if (l.below(9))
        l.create("time_clocks");
    if (l.below(10))
        l.tolerant("ALTER TABLE staff_schedules ADD COLUMN effective_date TEXT");
    if (l.below(11))
        l.tolerant("ALTER TABLE services ADD COLUMN extra_times_json TEXT");
    if (l.below(12)) {
        l.tolerant("ALTER TABLE appointments ADD COLUMN device_id TEXT");
        l.tolerant("ALTER TABLE appointments ADD COLUMN end_at INTEGER");
    }
    if (l.below(13)) {
        l.exec(literal::kAppointmentServicesV13);
        // Turns the single service and staff member of an appointment into its first line, with
        // sort_order 0. Both target columns are NOT NULL, so the filter is needed: an appointment
        // with service 3 and no staff member gets no line, and without the filter it would fail
        // the whole insert.
        l.exec("INSERT INTO appointment_services (appointment_id, service_id, staff_id, sort_order) "
               "SELECT id, service_id, staff_id, 0 FROM appointments "
               "WHERE service_id IS NOT NULL AND staff_id IS NOT NULL");
        // Failures are ignored here, yet these tickets columns must exist by step 38: its copy
        // names them in a plain exec, which fails if one is missing.
        l.tolerant("ALTER TABLE tickets ADD COLUMN appointment_id INTEGER");
        l.tolerant("ALTER TABLE tickets ADD COLUMN subtotal REAL NOT NULL DEFAULT 0.0");
        l.tolerant("ALTER TABLE tickets ADD COLUMN tax REAL NOT NULL DEFAULT 0.0");
        l.tolerant("ALTER TABLE tickets ADD COLUMN surcharge REAL NOT NULL DEFAULT 0.0");
        l.tolerant("ALTER TABLE tickets ADD COLUMN tip REAL NOT NULL DEFAULT 0.0");
        l.tolerant("ALTER TABLE tickets ADD COLUMN total REAL NOT NULL DEFAULT 0.0");
        l.tolerant("ALTER TABLE services ADD COLUMN duration_minutes INTEGER NOT NULL DEFAULT 45");
    }
    if (l.below(14))
        l.tolerant("ALTER TABLE appointments ADD COLUMN override_minutes INTEGER");
    if (l.below(15)) {
        l.create("cancel_reason_types");
        const SqlValue now = DateTime::now().storedSeconds();
        const char* const reasons[] = {"Customer Request", "Staff Unavailable", "Rescheduling", "Other"};
        // The index is also the stored sort_order, so "Customer Request" gets 0 and "Other" gets
        // 3. The bound of 4 has to match the length of reasons; a new entry needs both changed.
        for (std::int64_t i = 0; i < 4; ++i)
            l.exec("INSERT INTO cancel_reason_types (name, sort_order, created_at, device_id) VALUES (?, ?, ?, ?)",
                   {std::string(reasons[i]), i, now, std::string("system")});
    }
    if (l.below(16))
        l.exec(literal::kServiceAvailabilityV16);
    if (l.below(17)) {
        l.exec(literal::kRecurringSeriesV17);
        l.tolerant("ALTER TABLE appointments ADD COLUMN series_id INTEGER");
        l.tolerant("ALTER TABLE appointments ADD COLUMN occurrence_index INTEGER");
    }
    if (l.below(18))
        l.exec(literal::kWaitlistV18);
    if (l.below(19)) {
        l.create("resources");
        l.create("service_resources");
        l.create("appointment_resources");
    }
    if (l.below(20)) {
        // The order of a rebuild is fixed: the copy reads the old table, so it precedes the drop,
        // and the rename needs the old name to be free.
        l.exec(literal::kTicketCustomersNewV20);
        l.exec("INSERT INTO ticket_customers_new (id, ticket_id, customer_id) "
               "SELECT id, ticket_id, customer_id FROM ticket_customers");
        l.exec("DROP TABLE ticket_customers");
        l.exec("ALTER TABLE ticket_customers_new RENAME TO ticket_customers");
        l.exec(literal::kTicketServicesNewV20);
        // The ids are copied along with the data, so rows elsewhere that hold a ticket service id,
        // such as staff_assignments.ticket_service_id, still point at the same line.
        l.exec("INSERT INTO ticket_services_new (id, ticket_id, customer_id, service_id, service_name, price, status, "
               "started_at, completed_at, synced_to_cloud) SELECT id, ticket_id, customer_id, service_id, "
               "service_name, price, status, started_at, completed_at, synced_to_cloud FROM ticket_services");
        l.exec("DROP TABLE ticket_services");
        l.exec("ALTER TABLE ticket_services_new RENAME TO ticket_services");
    }
    if (l.below(21)) {
        l.create("categories");
        l.create("products");
        // The old services are removed, not copied. services_new demands a category_id, and this
        // step writes no rows to it, so services is empty after the rename. categories is created
        // first because the new table refers to it.
        l.exec("DELETE FROM services");
        l.exec(literal::kServicesNewV21);
        l.exec("DROP TABLE services");
        l.exec("ALTER TABLE services_new RENAME TO services");
    }
    if (l.below(22)) {
        l.create("coupons");
        l.tolerant("ALTER TABLE tickets ADD COLUMN discount_amount REAL");
        l.tolerant("ALTER TABLE tickets ADD COLUMN discount_source TEXT");
    }
    if (l.below(23))
        l.create("gift_cards");
    if (l.below(24)) {
        l.create("loyalty_transactions");
        l.tolerant("ALTER TABLE tickets ADD COLUMN points_earned INTEGER");
        l.tolerant("ALTER TABLE tickets ADD COLUMN points_redeemed INTEGER");
        l.tolerant("ALTER TABLE tickets ADD COLUMN points_value REAL");
        // Discards balances held since step 4, so that points start from zero together with the
        // newly created loyalty_transactions table.
        l.exec("UPDATE customers SET points_balance = 0");
    }
    if (l.below(25))
        addResourceSyncColumns(l, "resources");
    if (l.below(26)) {
        l.create("ticket_products");
        l.tolerant("ALTER TABLE tickets ADD COLUMN products_subtotal REAL");
    }
    if (l.below(27)) {
        addResourceSyncColumns(l, "service_resources");
        addResourceSyncColumns(l, "appointment_resources");
    }
    if (l.below(28))
        l.tolerant("ALTER TABLE resources ADD COLUMN sort_order INTEGER NOT NULL DEFAULT 0");
    if (l.below(29))
        l.tolerant("ALTER TABLE products ADD COLUMN track_inventory INTEGER NOT NULL DEFAULT 0");
    if (l.below(30)) {
        l.create("gift_card_transactions");
        l.create("ticket_gift_cards");
        // Cards that existed before this step get 0 in both times, which means that no time was
        // recorded and not a real date.
        l.tolerant("ALTER TABLE gift_cards ADD COLUMN created_at INTEGER NOT NULL DEFAULT 0");
        l.tolerant("ALTER TABLE gift_cards ADD COLUMN updated_at INTEGER NOT NULL DEFAULT 0");
        l.tolerant("ALTER TABLE tickets ADD COLUMN gift_card_subtotal REAL");
    }
    if (l.below(31)) {
        l.tolerant("ALTER TABLE tickets ADD COLUMN order_number INTEGER");
        // Numbers existing tickets without gaps in id order: ids 3, 7 and 9 become orders 1, 2 and
        // 3. It has to come before the unique index, which checks the rows present when it is
        // built. SQLite treats NULLs as distinct in such an index, so several tickets without a
        // number can coexist.
        l.exec("UPDATE tickets SET order_number = ranked.n FROM (SELECT id, ROW_NUMBER() OVER (ORDER BY id) AS n "
               "FROM tickets) AS ranked WHERE ranked.id = tickets.id");
        l.exec("CREATE UNIQUE INDEX IF NOT EXISTS ux_tickets_order_number ON tickets(order_number)");
    }
    if (l.below(32)) {
        l.exec(literal::kOrderAuditLogV32);
        l.exec("CREATE INDEX IF NOT EXISTS idx_order_audit_log_order_id ON order_audit_log(order_id)");
    }
    if (l.below(33))
        l.tolerant("ALTER TABLE tickets ADD COLUMN notes TEXT");
    if (l.below(34)) {
        l.exec(literal::kRefundsV34);
        l.exec(literal::kRefundLinesV34);
        l.exec("CREATE INDEX IF NOT EXISTS idx_refunds_order_id ON refunds(order_id)");
        l.exec("CREATE INDEX IF NOT EXISTS idx_refund_lines_refund_id ON refund_lines(refund_id)");
    }
    // Nullable and without a default, so assignments made before this step hold NULL, which can be
    // told apart from a rate of 0.
    if (l.below(35))
        l.tolerant("ALTER TABLE staff_assignments ADD COLUMN commission_rate REAL");
    if (l.below(36)) {
        l.exec(literal::kExchangesV36);
        l.exec(literal::kExchangeLinesV36);
        l.exec("CREATE INDEX IF NOT EXISTS idx_exchanges_order_id ON exchanges(order_id)");
        l.exec("CREATE INDEX IF NOT EXISTS idx_exchange_lines_exchange_id ON exchange_lines(exchange_id)");
    }
    if (l.below(37)) {
        // With foreign keys enforced, SQLite lets ADD COLUMN carry a REFERENCES clause only when
        // the default is NULL, so older lines start without a resource.
        l.tolerant("ALTER TABLE ticket_services ADD COLUMN resource_id INTEGER REFERENCES resources(id)");
        l.tolerant("ALTER TABLE ticket_services ADD COLUMN resource_name TEXT");
    }
    if (l.below(38)) {
        // Comes first because tickets_new and the three session_id columns added below refer to
        // it.
        l.create("business_sessions");
        l.exec(literal::kTicketsNewV38);
        // One list serves both the INSERT and the SELECT, so source and target columns cannot
        // drift apart. session_id is left out, since the old table is not expected to have it, and
        // older tickets therefore get NULL there.
        const char* const columns =
            "id, status, device_id, version, created_at, updated_at, void_reason, synced_to_cloud, subtotal, tax, "
            "surcharge, tip, total, discount_amount, discount_source, points_earned, points_redeemed, points_value, "
            "products_subtotal, gift_card_subtotal, appointment_id, order_number, notes";
        l.exec(std::string("INSERT INTO tickets_new (") + columns + ") SELECT " + columns + " FROM tickets");
        l.exec("DROP TABLE tickets");
        l.exec("ALTER TABLE tickets_new RENAME TO tickets");
        // These tables need one more nullable column and no other change, so an ALTER is enough
        // and no rebuild takes place.
        for (const char* table : {"payments", "refunds", "exchanges"})
            l.tolerant(std::string("ALTER TABLE ") + table +
                       " ADD COLUMN session_id INTEGER REFERENCES business_sessions(id)");
    }
    if (l.below(39))
        l.create("cash_movements");
    if (l.below(40))
        l.create("staff_service_categories");
    if (l.below(41)) {
        // These indexes need the session_id columns of step 38 and the cash_movements table of
        // step 39. They run through plain exec, so a missing column stops the upgrade here, even
        // where the ALTER that should have added it was tolerant.
        l.exec("CREATE INDEX IF NOT EXISTS idx_payments_session_id ON payments(session_id)");
        l.exec("CREATE INDEX IF NOT EXISTS idx_tickets_session_id ON tickets(session_id)");
        l.exec("CREATE INDEX IF NOT EXISTS idx_cash_movements_session_id ON cash_movements(session_id)");
        l.exec("CREATE INDEX IF NOT EXISTS idx_ticket_services_ticket_id ON ticket_services(ticket_id)");
        l.exec("CREATE INDEX IF NOT EXISTS idx_staff_assignments_ticket_service_id ON "
               "staff_assignments(ticket_service_id)");
    }
    if (l.below(42)) {
        l.create("roles");
        // The staff copy below finds these rows by lowercased name, so a name changed here must
        // change in its CASE as well; otherwise the lookup yields NULL. The two bound values fill
        // the placeholders in order, Manager first and then Receptionist.
        l.exec("INSERT INTO roles (name, is_system, is_owner, permissions_json) VALUES ('Owner', 1, 1, '[]'),"
               "('Manager', 1, 0, ?),('Receptionist', 1, 0, ?),('Stylist', 1, 0, '[]')",
               {permissionList(kManagerPermissionsV42), permissionList(kReceptionistPermissionsV42)});
        l.exec(literal::kStaffNewV42);
        // A file without the old role column gives every member the Stylist role.
        const std::string role = hasColumn(l.db, "staff", "role") ? "s.role" : "NULL";
        // Maps the role text to a role id without regard to ASCII case: 'MANAGER' finds the
        // Manager row, while NULL, '' or an unknown word such as 'cashier' falls through to
        // 'stylist'. If two roles share a name, the lowest id wins. Staff ids are kept, so
        // appointment lines that refer to them still match.
        l.exec("INSERT INTO staff_new (id, name, phone, email, role_id, pin, default_commission_rate, is_active, "
               "created_at, synced_to_cloud) SELECT s.id, s.name, s.phone, s.email, (SELECT r.id FROM roles r WHERE "
               "lower(r.name) = CASE lower(COALESCE(" + role + ", '')) WHEN 'owner' THEN 'owner' WHEN 'manager' "
               "THEN 'manager' WHEN 'receptionist' THEN 'receptionist' ELSE 'stylist' END ORDER BY r.id LIMIT 1), "
               "s.pin, s.default_commission_rate, s.is_active, s.created_at, s.synced_to_cloud FROM staff s");
        l.exec("DROP TABLE staff");
        l.exec("ALTER TABLE staff_new RENAME TO staff");
    }
    if (l.below(43)) {
        l.create("sync_outbox");
        // Queues the rows that exist before change capture begins. It comes last in this range so
        // that it reads the rebuilt tables with their final ids. hasTable skips a listed table
        // that the file does not have yet; a table made later needs its own backfill, as
        // customer_notes gets in step 96.
        for (const TableInfo* t : GeneratedDatabase::syncedTableInfos())
            if (hasTable(l.db, t->sqlName))
                l.exec(buildSyncBackfillStatement(*t));
    }
}

} // namespace glimmerpad::db::upgrade
