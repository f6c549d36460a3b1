// Store files of older versions, written by the tests, opened through the upgrade ladder: they end at
// version 139 with the schema of a new file and with their rows where the steps put them.

#include "old_store_fixture.h"

#include "core/database/upgrade/schema_upgrade.h"

#include "support/temp_dir.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace glimmerpad::db;
using glimmerpad::test::TempDir;
namespace t = glimmerpad::test;

namespace {

// Gives -1 both for a query without a row and for NULL, so a missing value fails a count or id
// check instead of ending the test. A REAL is cut to its whole part, and a text value throws
// std::bad_variant_access.
std::int64_t integer(AppDatabase& db, const std::string& sql, const std::vector<SqlValue>& binds = {}) {
    auto v = db.selectValue(sql, binds);
    if (!v || std::holds_alternative<std::nullptr_t>(*v))
        return -1;
    if (auto d = std::get_if<double>(&*v))
        return static_cast<std::int64_t>(*d);
    return std::get<std::int64_t>(*v);
}

// Accepts an INTEGER as well, because SQLite may hand back a whole number in that form. NULL or
// text throws std::bad_variant_access, which gtest reports as a failure of the calling test.
double real(AppDatabase& db, const std::string& sql, const std::vector<SqlValue>& binds = {}) {
    auto v = db.selectValue(sql, binds);
    if (auto i = std::get_if<std::int64_t>(&*v))
        return double(*i);
    return std::get<double>(*v);
}

// "NULL" stands for both no row and a NULL value, so a check against it does not prove that the
// row exists. Integers are printed as digits. A REAL throws, which is why the money checks below
// format their values with printf inside the SQL.
std::string text(AppDatabase& db, const std::string& sql, const std::vector<SqlValue>& binds = {}) {
    auto v = db.selectValue(sql, binds);
    if (!v || std::holds_alternative<std::nullptr_t>(*v))
        return "NULL";
    if (auto s = std::get_if<std::string>(&*v))
        return *s;
    return std::to_string(std::get<std::int64_t>(*v));
}

// Comparing raw bytes also catches changes that no query over the rows would show, such as a
// rewritten header or moved pages.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The schema of a file created new by this release.
const t::SchemaShape& newFileShape() {
    // Built on first use and then shared by the tests of this process. The shape holds only
    // strings, so the file may go once it is read; db is declared after dir and is therefore
    // closed before the directory is cleaned up.
    static const t::SchemaShape shape = [] {
        TempDir dir;
        auto db = t::upgradingStore(dir.file("new.db"));
        return t::schemaShape(*db);
    }();
    return shape;
}

// Columns that old files keep although the current schema no longer declares them.
void dropLegacyColumns(t::SchemaShape& shape, const std::set<std::string>& legacy) {
    // A column entry begins with its name, so "notes|TEXT|..." in table customers is cut at the
    // first bar and looked up as "customers.notes". A legacy name that the file does not have is
    // passed over silently.
    for (auto& [table, columns] : shape.columns)
        std::erase_if(columns, [&](const std::string& c) { return legacy.count(table + "." + c.substr(0, c.find('|'))); });
}

// Legacy columns are taken out of the upgraded file's shape only, so a new file that declared one
// of them would still show up as a difference. Tables are compared one by one first, to make a
// mismatch name its table.
void expectNewSchema(AppDatabase& db, const std::set<std::string>& legacyColumns = {}) {
    auto shape = t::schemaShape(db);
    dropLegacyColumns(shape, legacyColumns);
    const auto& expected = newFileShape();
    for (const auto& [table, columns] : expected.columns) {
        SCOPED_TRACE(table);
        // Stops here because at() below would throw for an absent table. ASSERT only leaves this
        // helper; the calling test goes on with its own checks.
        ASSERT_TRUE(shape.columns.count(table)) << "missing table";
        EXPECT_EQ(shape.columns.at(table), columns);
        EXPECT_EQ(shape.foreignKeys.at(table), expected.foreignKeys.at(table));
    }
    // The loop above walks the expected tables only. Comparing the sets of names also catches a
    // table that the ladder should have dropped or renamed but left behind.
    std::set<std::string> tables, expectedTables;
    for (auto& [name, c] : shape.columns)
        tables.insert(name);
    for (auto& [name, c] : expected.columns)
        expectedTables.insert(name);
    EXPECT_EQ(tables, expectedTables);
    EXPECT_EQ(shape.indexes, expected.indexes);
    EXPECT_EQ(shape.triggers, expected.triggers);
}

// Written as "table.column", the form dropLegacyColumns looks up. The values of these columns are
// copied to other tables by the upgrade, while the columns themselves stay in files that began
// this old.
const std::set<std::string> kFirstReleaseLegacy = {"customers.notes", "appointments.service_id",
                                                   "appointments.staff_id"};

// Each group of rows mixes ordinary values with the edge cases that the version 1 test checks.
// Changing a value here changes the expected results there, and the failed-upgrade test counts
// these customers too.
void writeVersion1Rows(SQLite::Database& raw) {
    // Covers a formatted phone, a phone without digits and none at all, and likewise a padded
    // note, a note of line breaks only and none. Customer 1 has different created_at and
    // updated_at values so that the test can tell which one dates the note.
    raw.exec("INSERT INTO customers (id, name, phone, notes, created_at, updated_at) VALUES "
             "(1, 'Ada', '+1 (555) 123-4567', '  likes tea\n', 1700000000, 1700000500), "
             "(2, 'Bo', 'none', '\n\n', 1700000000, 1700000000), (3, 'Cy', NULL, NULL, 0, 0)");
    // The role words cover upper case, empty, NULL and lower case. The ids have gaps so that a
    // display order cannot be mistaken for an id.
    raw.exec("INSERT INTO staff (id, name, role, pin) VALUES (3, 'Mia', 'MANAGER', 'a'), (7, 'Lu', '', 'b'), "
             "(8, 'Ko', NULL, 'c'), (9, 'Oz', 'owner', 'd')");
    raw.exec("INSERT INTO services (id, name, price) VALUES (1, 'Cut', 30.0)");
    // Gaps between the ids make order numbers 1, 2, 3 distinguishable from ids 4, 9, 12.
    raw.exec("INSERT INTO tickets (id, status) VALUES (4, 'completed'), (9, 'completed'), (12, 'open')");
    raw.exec("INSERT INTO ticket_customers (id, ticket_id, customer_id, walk_in_name) VALUES (5, 4, 1, 'x')");
    raw.exec("INSERT INTO ticket_services (id, ticket_id, customer_id, service_id, service_name, price, staff_id, "
             "status) VALUES (6, 4, 1, 1, 'Cut', 30.0, 3, 'completed')");
    // The second appointment has a service but no staff member, which is the case that must not
    // produce an appointment line.
    raw.exec("INSERT INTO appointments (id, customer_id, service_id, staff_id, scheduled_at, status) VALUES "
             "(1, 1, 1, 3, 1700000000, 'scheduled'), (2, 1, 1, NULL, 1700000000, 'scheduled')");
    raw.exec("INSERT INTO app_settings (key, value) VALUES ('store_name', 'Glow'), ('tax_rate', '0.0825'), "
             "('appt_slot_interval_minutes', '45'), ('receipt_language', 'ZH'), "
             "('appointment_module_enabled', 'false'), ('locale_code', 'en')");
}

} // namespace

TEST(SchemaUpgrade, Version1FileReachesTheNewSchemaWithItsRowsMoved) {
    TempDir dir;
    const QString path = dir.file("glimmerpad.db");
    t::writeOldStore(path, 1);
    // The raw connection is a temporary and closes at the end of this statement, before the store
    // opens the same file.
    writeVersion1Rows(*t::rawStore(path));

    auto db = t::upgradingStore(path);
    // The store opens its file with its first statement, so the whole ladder runs inside this
    // query.
    EXPECT_EQ(integer(*db, "PRAGMA user_version"), 139);
    expectNewSchema(*db, kFirstReleaseLegacy);

    // Customers: phones in their normal form, the free-text note in its own row.
    EXPECT_EQ(text(*db, "SELECT phone FROM customers WHERE id = 1"), "5551234567");
    // The stored phone was 'none'; with no digits in it nothing is left to normalise, and the
    // column becomes NULL rather than an empty string.
    EXPECT_EQ(text(*db, "SELECT phone FROM customers WHERE id = 2"), "NULL");
    EXPECT_EQ(integer(*db, "SELECT COUNT(*) FROM customer_notes"), 1) << "a note of line breaks is no note";
    EXPECT_EQ(text(*db, "SELECT content FROM customer_notes WHERE customer_id = 1"), "likes tea");
    // The note takes the customer's updated_at (1700000500), not created_at (1700000000).
    EXPECT_EQ(integer(*db, "SELECT created_at FROM customer_notes WHERE customer_id = 1"), 1700000500);

    // Staff: the old role word becomes a role; display order follows the ids.
    auto roleOf = [&](int id) {
        // The inner join gives no row for a staff member without a valid role_id, so a lost role
        // reads as "NULL" and fails the comparison.
        return text(*db, "SELECT r.name FROM staff s JOIN roles r ON r.id = s.role_id WHERE s.id = ?", {id});
    };
    EXPECT_EQ(roleOf(3), "Manager");
    EXPECT_EQ(roleOf(7), "Stylist");
    EXPECT_EQ(roleOf(8), "Stylist");
    EXPECT_EQ(roleOf(9), "Owner");
    // Staff 3, 7, 8 and 9 get positions counted from 0. The subquery sorts before group_concat
    // joins the values, as it takes rows in the order they reach it.
    EXPECT_EQ(text(*db, "SELECT group_concat(display_order) FROM (SELECT display_order FROM staff ORDER BY id)"),
              "0,1,2,3");
    EXPECT_EQ(text(*db, "SELECT permissions_json FROM roles WHERE name = 'Receptionist'"),
              R"(["accessReports","viewCloseoutReport","viewStaffStatus","accessAppointments"])");
    EXPECT_EQ(text(*db, "SELECT permissions_json FROM roles WHERE name = 'Owner'"), "[]");

    // Tickets keep their ids and rows, numbered in id order; services were emptied by the rebuild.
    EXPECT_EQ(text(*db, "SELECT group_concat(id || ':' || order_number) FROM (SELECT * FROM tickets ORDER BY id)"),
              "4:1,9:2,12:3");
    EXPECT_EQ(integer(*db, "SELECT COUNT(*) FROM tickets WHERE session_id IS NOT NULL"), 0);
    EXPECT_EQ(integer(*db, "SELECT ticket_id FROM ticket_customers WHERE id = 5"), 4);
    // The ticket line carries its own copy of the service name, so it still reads 'Cut' although
    // the services table is emptied.
    EXPECT_EQ(text(*db, "SELECT service_name FROM ticket_services WHERE id = 6"), "Cut");
    EXPECT_EQ(integer(*db, "SELECT COUNT(*) FROM services"), 0);

    // One appointment line for the appointment that had a service and a staff member.
    EXPECT_EQ(text(*db, "SELECT group_concat(appointment_id || ':' || staff_id || ':' || sort_order) FROM "
                        "appointment_services"),
              "1:3:0");

    // Settings moved into row 1; only the key nobody reads by name stays behind.
    EXPECT_EQ(text(*db, "SELECT store_name FROM store_settings WHERE id = 1"), "Glow");
    // The single tax_rate setting fills both the general rate and the service rate checked next.
    EXPECT_DOUBLE_EQ(real(*db, "SELECT tax_rate FROM store_settings"), 0.0825);
    EXPECT_DOUBLE_EQ(real(*db, "SELECT service_tax_rate FROM store_settings"), 0.0825);
    // The file held 45 for this setting and 'ZH' for the receipt language; neither is carried over
    // as it stood, and the row ends with 30 and 'en'.
    EXPECT_EQ(integer(*db, "SELECT appt_slot_interval_minutes FROM store_settings"), 30);
    EXPECT_EQ(text(*db, "SELECT receipt_language FROM store_settings"), "en");
    EXPECT_EQ(integer(*db, "SELECT appointment_module_enabled FROM store_settings"), 0);
    EXPECT_EQ(integer(*db, "SELECT appointment_reminders_enabled FROM store_settings"), 0);
    // appointment_module_enabled is found in both places: as a column of store_settings, checked
    // above, and still as a key here.
    EXPECT_EQ(text(*db, "SELECT group_concat(key) FROM (SELECT key FROM app_settings ORDER BY key)"),
              "appointment_module_enabled,locale_code");

    // System rows of the early and late steps.
    EXPECT_EQ(text(*db, "SELECT group_concat(name) FROM (SELECT name FROM membership_tiers ORDER BY id)"),
              "Silver,Gold,VIP");
    EXPECT_EQ(text(*db, "SELECT effect FROM time_off_types WHERE name = 'extra'"), "available");
    EXPECT_EQ(integer(*db, "SELECT COUNT(*) FROM time_off_types WHERE is_system = 1"), 3);
    EXPECT_EQ(integer(*db, "SELECT COUNT(*) FROM cancel_reason_types"), 4);
    EXPECT_EQ(integer(*db, "SELECT COUNT(*) FROM void_reason_types"), 4);

    // Change capture began with every existing row queued once.
    EXPECT_EQ(integer(*db, "SELECT COUNT(*) FROM sync_outbox WHERE table_name = 'customers' AND op = 'insert'"), 3);
    EXPECT_EQ(integer(*db, "SELECT COUNT(*) FROM sync_outbox WHERE table_name = 'void_reason_types'"), 4);
    EXPECT_EQ(integer(*db, "SELECT COUNT(*) FROM sync_outbox WHERE table_name = 'customer_notes'"), 1);
    EXPECT_EQ(integer(*db, "SELECT COUNT(*) FROM sync_outbox WHERE table_name = 'store_settings'"), 1);
}

TEST(SchemaUpgrade, Version42FileSpreadsSurchargesRecomputesBlocksAndMovesTheAuditLog) {
    TempDir dir;
    const QString path = dir.file("glimmerpad.db");
    t::writeOldStore(path, 42);
    {
        auto raw = t::rawStore(path);
        raw->exec("INSERT INTO customers (id, name, notes) VALUES (1, 'Ada', 'VIP')");
        // Ticket 1 has its surcharge split over two payments, ticket 2 has a single payment, and
        // ticket 3 has a surcharge but no payment to put it on.
        raw->exec("INSERT INTO tickets (id, status, surcharge, total, order_number) VALUES "
                  "(1, 'completed', 3.0, 103.0, 1), (2, 'completed', 0.77, 26.27, 2), (3, 'completed', 2.0, 50.0, 3)");
        raw->exec("INSERT INTO payments (id, ticket_id, method, amount, paid_at) VALUES (1, 1, 'card', 60.0, 0), "
                  "(2, 1, 'card', 43.0, 0), (3, 2, 'card', 25.50, 0)");
        raw->exec("INSERT INTO categories (id, name, type) VALUES (1, 'Hair', 'service')");
        raw->exec("INSERT INTO services (id, name, price, estimated_minutes, category_id, extra_times_json) VALUES "
                  "(1, 'Colour', 80.0, 60, 1, '[{\"kind\":\"processing\",\"durationMinutes\":20}]'), "
                  "(2, 'Trim', 20.0, 0, 1, NULL), (3, 'Odd', 20.0, 30, 1, 'not json')");
        // With estimated_minutes 0 as well, service 2 has no usable time of its own, so the 45
        // minutes expected below can only be a fallback.
        raw->exec("UPDATE services SET duration_minutes = 0 WHERE id = 2");
        raw->exec("INSERT INTO order_audit_log (order_id, action, before_json, after_json, created_at) VALUES "
                  "(1, 'void', '{}', '{}', 1700000000)");
        raw->exec("INSERT INTO sync_buffer (operation, created_at, uploaded) VALUES ('a', 0, 0), ('b', 0, 1)");
        // 'null' is valid JSON but no list, while '[oops' cannot be parsed; the upgrade treats the
        // two differently.
        raw->exec("INSERT INTO roles (name, is_system, is_owner, permissions_json) VALUES "
                  "('Owner', 1, 1, '[]'), ('Front', 0, 0, 'null'), ('Broken', 0, 0, '[oops')");
    }
    auto db = t::upgradingStore(path);
    EXPECT_EQ(integer(*db, "PRAGMA user_version"), 139);
    expectNewSchema(*db, kFirstReleaseLegacy);

    auto payment = [&](int id) {
        return text(*db, "SELECT printf('%.2f/%.2f', adjustment, amount) FROM payments WHERE id = ?", {id});
    };
    // The 3.00 is shared by amount: 60/103 of it is 1.7476, rounded to 1.75, and 43/103 is 1.2524,
    // rounded to 1.25. Each share moves from amount to adjustment, so 60.00 becomes 58.25 and
    // 43.00 becomes 41.75.
    EXPECT_EQ(payment(1), "1.75/58.25") << "the largest leg takes the rounding rest";
    EXPECT_EQ(payment(2), "1.25/41.75");
    // A single payment carries the whole 0.77, leaving 25.50 - 0.77 = 24.73. The ticket total
    // loses the same 0.77, from 26.27 to 25.50.
    EXPECT_EQ(payment(3), "0.77/24.73");
    EXPECT_EQ(text(*db, "SELECT printf('%.2f', total) FROM tickets WHERE id = 1"), "100.00");
    EXPECT_EQ(text(*db, "SELECT printf('%.2f', total) FROM tickets WHERE id = 2"), "25.50");
    // With no payment to carry the surcharge of 2.00, the total is left alone instead of being
    // lowered to 48.00.
    EXPECT_EQ(text(*db, "SELECT printf('%.2f', total) FROM tickets WHERE id = 3"), "50.00") << "no payments";

    auto block = [&](int id) {
        return text(*db, "SELECT total_block_minutes || '/' || strict_block_minutes FROM services WHERE id = ?", {id});
    };
    // The 20 minutes of processing count towards the total block only: 60 + 20 = 80, while the
    // strict block stays at 60.
    EXPECT_EQ(block(1), "80/60");
    EXPECT_EQ(block(2), "45/45");
    EXPECT_EQ(block(3), "30/30") << "unreadable extra times count as none";

    // The old order_id 1 becomes entity_id 1 of type 'ticket'. The moved row must also be queued
    // for sync exactly once, and the old table must be gone.
    EXPECT_EQ(text(*db, "SELECT entity_type || ':' || entity_id || ':' || action FROM audit_log"), "ticket:1:void");
    EXPECT_EQ(integer(*db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'order_audit_log'"), 0);
    EXPECT_EQ(integer(*db, "SELECT COUNT(*) FROM sync_outbox WHERE table_name = 'audit_log'"), 1);

    // Only the operation not yet uploaded is marked; the uploaded one keeps a NULL state.
    EXPECT_EQ(text(*db, "SELECT state FROM sync_buffer WHERE operation = 'a'"), "needs_review");
    EXPECT_EQ(text(*db, "SELECT state FROM sync_buffer WHERE operation = 'b'"), "NULL");

    // The JSON null is treated as an empty list, so the role ends with just the permissions that
    // the steps add. The unparsable text of 'Broken' is kept as it was.
    EXPECT_EQ(text(*db, "SELECT permissions_json FROM roles WHERE name = 'Front'"),
              R"(["viewStaffStatus","accessAppointments"])");
    EXPECT_EQ(text(*db, "SELECT permissions_json FROM roles WHERE name = 'Broken'"), "[oops");
    EXPECT_EQ(text(*db, "SELECT content FROM customer_notes WHERE customer_id = 1"), "VIP");
}

TEST(SchemaUpgrade, Version93FileGainsNotesTablePartyColumnsAndQueuedVoidReasons) {
    TempDir dir;
    const QString path = dir.file("glimmerpad.db");
    t::writeOldStore(path, 93);
    {
        auto raw = t::rawStore(path);
        raw->exec("INSERT INTO customers (id, name, notes, updated_at) VALUES (1, 'Ada', 'allergic to latex', 5)");
        raw->exec("INSERT INTO staff (id, name, pin) VALUES (3, 'Mia', 'a'), (7, 'Lu', 'b'), (8, 'Ko', 'c')");
        // Mia is given Hair below and nobody is given Nails, so the upgrade meets one category
        // with a holder and one without.
        raw->exec("INSERT INTO categories (id, name, type) VALUES (1, 'Hair', 'service'), (2, 'Nails', 'service')");
        raw->exec("INSERT INTO staff_service_categories (staff_id, category_id) VALUES (3, 1)");
        // A file of this version already captures changes, so the inserts above were queued.
        // Emptying the outbox leaves the later counts to the upgrade alone.
        raw->exec("DELETE FROM sync_outbox");
    }
    auto db = t::upgradingStore(path);
    EXPECT_EQ(integer(*db, "PRAGMA user_version"), 139);
    // Of the legacy columns only customers.notes is allowed here; a leftover service_id or
    // staff_id on appointments would fail.
    expectNewSchema(*db, {"customers.notes"});

    EXPECT_EQ(text(*db, "SELECT content FROM customer_notes WHERE customer_id = 1"), "allergic to latex");
    EXPECT_EQ(integer(*db, "SELECT created_at FROM customer_notes"), 5);
    EXPECT_EQ(text(*db, "SELECT group_concat(display_order) FROM (SELECT display_order FROM staff ORDER BY id)"),
              "0,1,2");
    // Nobody held Nails: every member is given it explicitly.
    EXPECT_EQ(text(*db, "SELECT group_concat(staff_id || ':' || category_id) FROM (SELECT * FROM "
                        "staff_service_categories ORDER BY staff_id, category_id)"),
              "3:1,3:2,7:2,8:2");
    EXPECT_EQ(integer(*db, "SELECT COUNT(*) FROM staff WHERE provides_services = 1"), 3);
    EXPECT_EQ(text(*db, "SELECT operating_mode FROM store_settings"), "appointmentOnly");
    EXPECT_EQ(integer(*db, "SELECT COUNT(*) FROM sync_outbox WHERE table_name = 'void_reason_types'"), 4);
    // The file's change capture recorded the ladder's own writes.
    EXPECT_EQ(integer(*db, "SELECT COUNT(*) FROM sync_outbox WHERE table_name = 'staff' AND op = 'update'"), 3);
}

TEST(SchemaUpgrade, Version137FileRunsOnlyTheLastStepsAndTheEveryUpgradeColumns) {
    TempDir dir;
    const QString path = dir.file("glimmerpad.db");
    t::writeOldStore(path, 137);
    {
        auto raw = t::rawStore(path);
        raw->exec("INSERT INTO customers (id, name) VALUES (1, 'Ada')");
        raw->exec("INSERT INTO tickets (id, status) VALUES (1, 'completed')");
        raw->exec("INSERT INTO payments (id, ticket_id, method, amount, paid_at) VALUES (1, 1, 'cash', 10.0, 0)");
        raw->exec("INSERT INTO appointments (id, customer_id, scheduled_at, status) VALUES (1, 1, 0, 'scheduled')");
        // Clears what the inserts above queued, so that the final check for an empty outbox speaks
        // only of the upgrade.
        raw->exec("DELETE FROM sync_outbox");
    }
    auto db = t::upgradingStore(path);
    EXPECT_EQ(integer(*db, "PRAGMA user_version"), 139);
    // No legacy columns are excused: a file this recent must match a new one exactly.
    expectNewSchema(*db);
    EXPECT_EQ(integer(*db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND "
                           "name = 'idx_business_sessions_business_date'"),
              1);
    EXPECT_EQ(text(*db, "SELECT customer_notify FROM appointments"), "NULL");
    EXPECT_DOUBLE_EQ(real(*db, "SELECT adjustment FROM payments"), 0.0);
    // The fixture writes the schema without rows, so the reasons that step 129 inserts would
    // appear only if that step ran again.
    EXPECT_EQ(integer(*db, "SELECT COUNT(*) FROM void_reason_types"), 0) << "step 129 is behind this file";
    EXPECT_EQ(integer(*db, "SELECT COUNT(*) FROM sync_outbox"), 0) << "nothing of the file was rewritten";
}

TEST(SchemaUpgrade, NewerFileIsRefusedAndLeftUntouched) {
    TempDir dir;
    const QString path = dir.file("glimmerpad.db");
    t::writeOldStore(path, 137);
    // One above the version this release knows. The temporary connection closes at once, so the
    // bytes read next already include the change.
    t::rawStore(path)->exec("PRAGMA user_version = 140");
    const QByteArray before = fileBytes(path);
    auto db = t::upgradingStore(path);
    // Creating the store does not throw; the refusal comes with the first statement, when the file
    // is opened.
    EXPECT_THROW(db->execute("SELECT 1"), UnsupportedSchemaVersion);
    // Closes the store before the comparison, so anything written on closing would be noticed too.
    db.reset();
    EXPECT_EQ(fileBytes(path), before);
}

// Steps 3 to 5, 20, 21, 38 and 42 cannot run twice; a failure after them must leave nothing of them.
TEST(SchemaUpgrade, FailedUpgradeLeavesTheFileAsItWasAndTheNextOpenSucceeds) {
    TempDir dir;
    const QString path = dir.file("glimmerpad.db");
    t::writeOldStore(path, 1);
    {
        auto raw = t::rawStore(path);
        writeVersion1Rows(*raw);
        // Without app_settings the settings move of step 52 fails, long after the rebuilds.
        raw->exec("DROP TABLE app_settings");
    }
    // Two snapshots: the dump shows in readable form what changed, the bytes catch the rest. Both
    // times the dump comes first, so that opening the file for it falls before either reading of
    // the bytes.
    const std::string before = t::contentsDump(path);
    const QByteArray bytes = fileBytes(path);
    {
        // Lives in its own block so that the store is closed before the file is compared.
        auto db = t::upgradingStore(path);
        try {
            db->execute("SELECT 1");
            ADD_FAILURE() << "opened";
        } catch (const std::exception& e) {
            // The message must name the dropped table; otherwise an unrelated failure in an
            // earlier step would pass for the planned one.
            EXPECT_NE(std::string(e.what()).find("app_settings"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(t::contentsDump(path), before);
    EXPECT_EQ(fileBytes(path), bytes);

    // Puts the table back empty, which is enough for the settings move to run. The file is still
    // at version 1, so the second attempt climbs the whole ladder again.
    t::rawStore(path)->exec("CREATE TABLE app_settings (key TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL)");
    auto db = t::upgradingStore(path);
    EXPECT_EQ(integer(*db, "PRAGMA user_version"), 139);
    expectNewSchema(*db, kFirstReleaseLegacy);
    // Rows left over from the failed attempt would show here as duplicates, as they would in the
    // cancel reasons and the queued customers below.
    EXPECT_EQ(integer(*db, "SELECT COUNT(*) FROM roles"), 4) << "the system roles once";
    EXPECT_EQ(integer(*db, "SELECT COUNT(*) FROM cancel_reason_types"), 4);
    EXPECT_EQ(integer(*db, "SELECT COUNT(*) FROM sync_outbox WHERE table_name = 'customers' AND op = 'insert'"), 3);
}
