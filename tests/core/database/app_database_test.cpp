// The store database: open sequence, live schema against the generated metadata, change capture,
// invariants, refusals.

#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/database/schema_installation.h"
#include "core/database/tables/app_settings_table.h"
#include "core/database/tables/business_sessions_table.h"
#include "core/database/tables/vouchers_table.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/database/tables/idempotency_keys_table.h"
#include "core/database/tables/payment_types_table.h"
#include "core/database/tables/staff_table.h"
#include "core/database/tables/store_settings_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/database/tables/unbooked_card_charges_table.h"
#include "core/database/tables/void_reason_types_table.h"

#include "support/temp_dir.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace glimmerpad::db;
using glimmerpad::test::TempDir;

namespace {

// Each call makes a separate AppDatabase over the same file, which is how the tests reopen a
// store. The false lets them run statements directly on the test's thread, where a threaded store
// would throw.
std::unique_ptr<AppDatabase> fileStore(const TempDir& dir) {
    return std::make_unique<AppDatabase>(AppDatabase::Options{dir.file("glimmerpad.db"), false});
}

// The program's own store, opened at start-up, with the data directory at `dir`.
std::unique_ptr<AppDatabase> openStoreDatabaseIn(const TempDir& dir) {
    // The variable belongs to the whole process, so it is put back before returning. qgetenv gives
    // an empty value for both an unset and an empty variable; either way it ends up unset.
    const QByteArray previous = qgetenv("GLIMMERPAD_DATA_DIR");
    qputenv("GLIMMERPAD_DATA_DIR", dir.path().toUtf8());
    auto db = openStoreDatabase();
    if (previous.isEmpty())
        qunsetenv("GLIMMERPAD_DATA_DIR");
    else
        qputenv("GLIMMERPAD_DATA_DIR", previous);
    return db;
}

// Returns -1 when the query gives no value, which no caller expects as a result, so a missing row
// fails the comparison instead of crashing the test.
std::int64_t selectInteger(AppDatabase& db, const std::string& sql, const std::vector<SqlValue>& binds = {}) {
    auto v = db.selectValue(sql, binds);
    return v ? std::get<std::int64_t>(*v) : -1;
}

// Reads the live schema from SQLite itself, so SQLite's internal objects, such as sqlite_sequence,
// are in the set too.
std::set<std::string> names(AppDatabase& db, const std::string& type) {
    std::set<std::string> out;
    for (auto& row : db.select("SELECT name FROM sqlite_master WHERE type = ?", {type}))
        out.insert(std::get<std::string>(row[0]));
    return out;
}

// Peels matching outer parentheses, so "((0))" and "0" compare equal. It looks at the two ends
// alone, which is why both sides of a comparison go through it.
std::string stripParens(std::string s) {
    while (s.size() >= 2 && s.front() == '(' && s.back() == ')')
        s = s.substr(1, s.size() - 2);
    return s;
}

QByteArray readFileBytes(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST(AppDatabaseOpen, NewFileMatchesTheGeneratedSchemaAtVersion139) {
    TempDir dir;
    auto db = fileStore(dir);
    EXPECT_FALSE(QFileInfo::exists(dir.file("glimmerpad.db"))) << "constructing opens nothing";
    // The first statement is what opens the store: it creates the file, builds the schema and sets
    // the version. That is why the file is missing one line earlier and present one line later.
    EXPECT_EQ(selectInteger(*db, "PRAGMA user_version"), 139);
    ASSERT_TRUE(QFileInfo::exists(dir.file("glimmerpad.db")));

    const auto infos = GeneratedDatabase::tableInfos();
    ASSERT_EQ(infos.size(), 74u);
    EXPECT_EQ(infos.front()->sqlName, "categories");
    EXPECT_EQ(infos.back()->sqlName, "customer_reschedule_requests");
    EXPECT_EQ(db->allTables().size(), 74u);
    EXPECT_EQ(&db->tickets(), &db->tickets()) << "one description per table, kept";

    // Names are erased as their metadata is matched, so whatever remains after the loop is a table
    // the metadata does not describe.
    auto tables = names(*db, "table");
    for (const TableInfo* t : infos) {
        SCOPED_TRACE(std::string(t->sqlName));
        EXPECT_TRUE(tables.erase(std::string(t->sqlName)));
        // SQLite keeps the creating statement without its IF NOT EXISTS and final semicolon.
        std::string expected = createTableStatement(*t);
        // 14 is the length of "IF NOT EXISTS " with its trailing space; pop_back then drops the
        // semicolon. The comparison is textual, so even a changed space in the generated statement
        // fails it.
        expected.erase(expected.find("IF NOT EXISTS "), 14);
        expected.pop_back();
        EXPECT_EQ(std::get<std::string>(*db->selectValue("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?",
                                                          {std::string(t->sqlName)})),
                  expected);
        // Ordering by cid gives the columns as declared, so row i can be paired with columns[i].
        // The name notnull is quoted because it is an SQLite keyword.
        auto live = db->select("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?) ORDER BY cid",
                               {std::string(t->sqlName)});
        ASSERT_EQ(live.size(), t->columns.size());
        const auto keys = t->keyColumns();
        for (std::size_t i = 0; i < live.size(); ++i) {
            const ColumnInfo& c = t->columns[i];
            EXPECT_EQ(std::get<std::string>(live[i][0]), c.sqlName);
            // Text is stored as TEXT, Real and Money as REAL, and every other column kind as
            // INTEGER.
            EXPECT_EQ(std::get<std::string>(live[i][1]), c.kind == ColumnKind::Text ? "TEXT"
                                                         : c.kind == ColumnKind::Real || c.kind == ColumnKind::Money ? "REAL"
                                                                                      : "INTEGER");
            EXPECT_EQ(std::get<std::int64_t>(live[i][2]), c.nullable ? 0 : 1) << c.sqlName;
            // SQLite reports NULL for a column without a default. That becomes an empty string
            // here and has to meet an empty defaultSql.
            const auto* dflt = std::get_if<std::string>(&live[i][3]);
            EXPECT_EQ(dflt ? stripParens(*dflt) : std::string(), stripParens(std::string(c.defaultSql))) << c.sqlName;
            const bool isKey = std::find(keys.begin(), keys.end(), c.sqlName) != keys.end();
            // pk is 0 for a column outside the primary key and otherwise its position within the
            // key, counted from 1. Testing for non-zero therefore covers keys of several columns
            // too.
            EXPECT_EQ(std::get<std::int64_t>(live[i][4]) != 0, isKey) << c.sqlName;
        }
        // Declared unique keys exist as SQLite's automatic unique indexes on exactly those columns.
        std::multiset<std::string> declared, present;
        // A key becomes its column names in order, each followed by a comma: a key over a and b
        // reads "a,b,". The order matters, since the live index is read by seqno and joined the
        // same way.
        for (const auto& k : t->uniqueKeys) {
            std::string cols;
            for (auto c : k.columns)
                cols += std::string(c) + ",";
            declared.insert(cols);
        }
        // Origin 'u' picks the indexes SQLite made for UNIQUE constraints and leaves out primary
        // keys and indexes from CREATE INDEX.
        for (auto& idx : db->select("SELECT name FROM pragma_index_list(?) WHERE origin = 'u'", {std::string(t->sqlName)})) {
            std::string cols;
            for (auto& c : db->select("SELECT name FROM pragma_index_info(?) ORDER BY seqno", {idx[0]}))
                cols += std::get<std::string>(c[0]) + ",";
            present.insert(cols);
        }
        // The check runs one way: each declared key must exist in the file, while an extra unique
        // index would not fail it.
        for (const auto& cols : declared)
            EXPECT_TRUE(present.count(cols)) << "unique key " << cols;
    }
    // sqlite_sequence is SQLite's own bookkeeping for AUTOINCREMENT. The other table is part of
    // the schema but has no generated metadata, so a new table of that sort has to be added here.
    EXPECT_EQ(tables, (std::set<std::string>{"sqlite_sequence", "rebooking_test_clock_override"}));

    auto triggers = names(*db, "trigger");
    // Each of the 66 synced tables has an insert, an update and a delete trigger, 198 in all; the
    // one that books card charges makes 199.
    EXPECT_EQ(triggers.size(), 66u * 3 + 1);
    EXPECT_TRUE(triggers.count("sync_outbox_idempotency_keys_del"));
    EXPECT_TRUE(triggers.count("unbooked_card_charge_booked_v1"));
    EXPECT_EQ(GeneratedDatabase::syncedTableInfos().size(), 66u);
    std::set<std::string> local;
    for (const TableInfo* t : infos)
        if (!t->synced())
            local.insert(std::string(t->sqlName));
    // These are the 74 - 66 = 8 tables whose changes are not captured. Making a table synced or
    // local changes this list and the trigger count together.
    EXPECT_EQ(local, (std::set<std::string>{"sync_buffer", "app_settings", "sync_outbox", "app_notifications",
                                            "rebooking_capture_state", "merchant_request_log",
                                            "unbooked_card_charges", "customer_reschedule_requests"}));

    auto indexes = names(*db, "index");
    for (const char* statement : schema::kSupportingIndexes) {
        // 27 is the length of "CREATE INDEX IF NOT EXISTS ", so the name runs from there to " ON
        // ". A statement that began differently, with CREATE UNIQUE INDEX for example, would be
        // cut at the wrong place.
        const std::string name = std::string(statement).substr(27, std::string(statement).find(" ON ") - 27);
        EXPECT_TRUE(indexes.count(name)) << name;
    }
    for (const auto& inv : schema::kDataInvariants)
        EXPECT_TRUE(indexes.count(inv.name)) << inv.name;
    EXPECT_TRUE(indexes.count("idx_audit_log_action"));
    EXPECT_TRUE(indexes.count("idx_payments_ticket_id"));
    EXPECT_TRUE(indexes.count("idx_customer_package_transactions_package"));
    EXPECT_TRUE(indexes.count("idx_tickets_appointment_id"));
    EXPECT_TRUE(indexes.count("idx_appointment_services_staff_id"));

    auto settings = db->storeSettings().selectAll();
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].id, 1);
    EXPECT_EQ(settings[0].version, 1) << "the reminders repair changes nothing on a new file";
    EXPECT_EQ(selectInteger(*db, "SELECT COUNT(*) FROM sync_outbox"), 1) << "the settings row's insert";
}

TEST(AppDatabaseOpen, ReopenRunsOnlyTheInstallationAndRecreatesMissingTriggers) {
    TempDir dir;
    // The temporary store is destroyed at the end of this statement, so the file is closed again
    // before the next store opens it.
    fileStore(dir)->execute("DROP TRIGGER sync_outbox_categories_ins");
    auto db = fileStore(dir);
    EXPECT_EQ(selectInteger(*db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'sync_outbox_categories_ins'"), 1);
    // The settings row is added when the file is created; reopening must not add a second one.
    EXPECT_EQ(selectInteger(*db, "SELECT COUNT(*) FROM store_settings"), 1);
    EXPECT_EQ(selectInteger(*db, "PRAGMA user_version"), 139);
}

TEST(AppDatabaseOpen, ForeignVersionIsRefusedAndLeftUntouched) {
    TempDir dir;
    const QString path = dir.file("glimmerpad.db");
    // One version far below 139 and one just above it. Both use the same path, hence the IF NOT
    // EXISTS in the second pass.
    for (int version : {5, 140}) {
        SCOPED_TRACE(version);
        {
            // The inner scope closes this connection before the bytes are read, so the copy holds
            // the finished file.
            SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            raw.exec("CREATE TABLE IF NOT EXISTS tickets (id INTEGER PRIMARY KEY, status TEXT)");
            raw.exec("PRAGMA user_version = " + std::to_string(version));
        }
        const QByteArray before = readFileBytes(path);
        auto db = fileStore(dir);
        try {
            db->execute("SELECT 1");
            ADD_FAILURE() << "opened";
        } catch (const UnsupportedSchemaVersion& e) {
            EXPECT_EQ(e.found(), version);
            EXPECT_EQ(std::string(e.what()), "The store database is at schema version " + std::to_string(version) +
                                                 ", which this program cannot open (it opens version 139 and new "
                                                 "files). The file was left unchanged.");
        }
        // Comparing bytes rather than contents also catches changes to the file header, where
        // SQLite keeps settings such as user_version.
        EXPECT_EQ(readFileBytes(path), before);
    }
}

TEST(AppDatabaseOpen, TransactionsInsideTheOpenAreSavepointsOfIt) {
    TempDir dir;
    const QString path = dir.file("glimmerpad.db");
    fileStore(dir)->execute("SELECT 1");
    {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
        raw.exec("CREATE TABLE legacy_marks (id INTEGER PRIMARY KEY)");
        // Version 137 is neither new nor current, so the open calls the upgrade routine set below.
        raw.exec("PRAGMA user_version = 137");
    }
    auto db = fileStore(dir);
    bool failOnce = true;
    db->setUpgradeRoutine([&](AppDatabase& d, int, int) {
        // This inner transaction ends normally before the routine throws. Were it a commit of its
        // own, the row would survive the failed open. It would also make the second attempt fail,
        // which inserts the same primary key again.
        d.transaction([&] { d.execute("INSERT INTO legacy_marks (id) VALUES (1)"); });
        if (failOnce) {
            failOnce = false;
            throw std::runtime_error("step failed");
        }
        d.execute("DROP TABLE legacy_marks");
    });
    EXPECT_THROW(db->execute("SELECT 1"), std::runtime_error);
    {
        // A separate read-only connection looks at the file as the failed open left it, without
        // running the open sequence again.
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
        EXPECT_EQ(raw.execAndGet("PRAGMA user_version").getInt(), 137);
        EXPECT_EQ(raw.execAndGet("SELECT count(*) FROM legacy_marks").getInt(), 0)
            << "the inner transaction rolled back with the failed open";
    }
    // The same object tries the open again on its next statement. This time the routine gets
    // through and drops the table.
    db->execute("SELECT 1");
    EXPECT_FALSE(db->selectValue("SELECT 1 FROM sqlite_master WHERE name = 'legacy_marks'"));
}

TEST(AppDatabaseOpen, FailedCreationLeavesTheFileAsItWas) {
    TempDir dir;
    const QString path = dir.file("glimmerpad.db");
    {
        // An audit_log from elsewhere without the columns the supporting index needs.
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The version is still 0, so the file is taken for a new one. Creating audit_log is passed
        // over because the table exists, and the index on entity_type then fails, after other
        // tables have already been created.
        raw.exec("CREATE TABLE audit_log (id INTEGER PRIMARY KEY)");
    }
    auto db = fileStore(dir);
    try {
        db->execute("SELECT 1");
        ADD_FAILURE() << "opened";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("entity_type"), std::string::npos) << e.what();
    }
    // Closes the store first, so the raw connection sees what is really left in the file.
    db.reset();
    SQLite::Database raw(path.toStdString());
    EXPECT_EQ(raw.execAndGet("PRAGMA user_version").getInt(), 0);
    // An INTEGER PRIMARY KEY needs no index of its own, so the original table is a single entry. A
    // second one would be a leftover of the failed creation.
    EXPECT_EQ(raw.execAndGet("SELECT COUNT(*) FROM sqlite_master").getInt(), 1) << "only the table that was there";
}

TEST(AppDatabaseCapture, OutboxRowsFollowTheirTransaction) {
    auto db = AppDatabase::inMemory(false);
    // The open has already captured the insert of the settings row; without this the counts below
    // would start at one.
    db->execute("DELETE FROM sync_outbox");
    // Shows each captured change as table/key/operation in the order of capture, for example
    // "tickets/1/insert".
    auto outbox = [&] {
        std::vector<std::string> rows;
        for (auto& r : db->select("SELECT table_name, row_pk, op FROM sync_outbox ORDER BY seq"))
            rows.push_back(std::get<std::string>(r[0]) + "/" + std::get<std::string>(r[1]) + "/" +
                           std::get<std::string>(r[2]));
        return rows;
    };

    db->transaction([&] {
        const auto id = db->tickets().insert(TicketsCompanion::insert("waiting"));
        EXPECT_EQ(outbox(), std::vector<std::string>{"tickets/" + std::to_string(id) + "/insert"}) << "same transaction";
    });
    EXPECT_THROW(db->transaction([&] {
        // The ticket above was the first in a fresh store, so id 1 exists and the update does
        // touch a row. An update that matched nothing would capture nothing even without the
        // rollback.
        db->tickets().update(TicketsCompanion{.status = "ready"}, Where("id = 1"));
        throw std::runtime_error("abandon");
    }),
                 std::runtime_error);
    EXPECT_EQ(outbox().size(), 1u) << "none after a rollback";

    // Local tables add nothing.
    db->appSettings().insert(AppSettingsCompanion::insert("k", "v"));
    EXPECT_EQ(outbox().size(), 1u);

    // A key other than id: the deleted row's key.
    db->idempotencyKeys().insert(IdempotencyKeysCompanion::insert("abc", DateTime::now()));
    // After the delete the row can no longer be looked up, so the outbox has to carry its key,
    // here "abc" from a text column.
    db->idempotencyKeys().deleteWhere(Where("key = ?", {std::string("abc")}));
    auto rows = outbox();
    EXPECT_EQ(rows.back(), "idempotency_keys/abc/delete");

    // Nested transactions are savepoints: the inner one rolls back alone.
    db->execute("DELETE FROM sync_outbox");
    db->transaction([&] {
        db->voidReasonTypes().insert(VoidReasonTypesCompanion::insert("Mistake", DateTime::now()));
        EXPECT_THROW(db->transaction([&] {
            db->voidReasonTypes().insert(VoidReasonTypesCompanion::insert("Duplicate", DateTime::now()));
            throw std::runtime_error("inner");
        }),
                     std::runtime_error);
    });
    // "Mistake" stays and "Duplicate" is gone together with its outbox row, since both were
    // written inside the same savepoint.
    EXPECT_EQ(db->voidReasonTypes().countWhere(Where::all()), 1);
    EXPECT_EQ(outbox(), std::vector<std::string>{"void_reason_types/1/insert"});
}

TEST(AppDatabaseTables, RealTablesRefuseBadInputAndKeepDefaults) {
    auto db = AppDatabase::inMemory(false);
    // Reads the stored row back, so the values checked next are the defaults the database filled
    // in, not those of the companion.
    const auto ticket = db->tickets().insertReturning(TicketsCompanion::insert("waiting"));
    EXPECT_EQ(ticket.deviceId, "");
    EXPECT_EQ(ticket.version, 1);
    EXPECT_EQ(ticket.createdAt.msSinceEpoch(), 0);
    EXPECT_FALSE(ticket.syncedToCloud);
    EXPECT_EQ(ticket.total, glimmerpad::Money());
    EXPECT_EQ(ticket.taxExempt, std::nullopt);
    EXPECT_TRUE(ticket.toString().starts_with("Ticket(id: 1, status: waiting, deviceId: , version: 1, createdAt: "));
    EXPECT_EQ(ticket.toJson().begin().key(), "id");
    EXPECT_EQ(ticket.toJson().size(), TicketsCompanion::tableInfo().columns.size());

    struct Case {
        const char* name;
        std::function<void()> write;
        std::string line;
        const char* table;
    };
    // The name of 31 characters is one over the limit of 30, and the empty reason is one below the
    // minimum of 1, so both sit right at their bounds.
    const Case cases[] = {
        {"ticket without status", [&] { db->tickets().insert(TicketsCompanion{.notes = "x"}); },
         "\u2022 status: This value was required, but isn't present\n", "tickets"},
        {"staff without pin", [&] { db->staff().insert(StaffCompanion{.name = "Ann"}); },
         "\u2022 pin: This value was required, but isn't present\n", "staff"},
        {"payment type name too long",
         [&] { db->paymentTypes().insert(PaymentTypesCompanion::insert(std::string(31, 'x'), DateTime::now())); },
         "\u2022 name: Must at most be 30 characters long.\n", "payment_types"},
        {"void reason empty",
         [&] { db->voidReasonTypes().insert(VoidReasonTypesCompanion::insert("", DateTime::now())); },
         "\u2022 name: Must at least be 1 characters long.\n", "void_reason_types"},
    };
    // Clears the captures of the settings row and of the ticket above, so the final count of 0
    // speaks for the refused writes alone.
    db->execute("DELETE FROM sync_outbox");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.write();
            ADD_FAILURE() << "accepted";
        } catch (const InvalidDataException& e) {
            const std::string m = e.what();
            // Just the end of the message is compared; the part before it, which describes the
            // refused data, may change freely.
            EXPECT_TRUE(m.ends_with(" cannot be used for that because: \n" + c.line)) << m;
        }
        // The ticket inserted at the start of the test is still there, so tickets expects 1 where
        // the other tables expect 0.
        const std::int64_t expected = std::string(c.table) == "tickets" ? 1 : 0;
        EXPECT_EQ(selectInteger(*db, std::string("SELECT COUNT(*) FROM ") + c.table), expected);
    }
    EXPECT_EQ(selectInteger(*db, "SELECT COUNT(*) FROM sync_outbox"), 0) << "a refused write captures nothing";

}

TEST(AppDatabaseInvariants, CardOrderNumbersUniqueOnlyWhenNotEmpty) {
    TempDir dir;
    {
        auto db = fileStore(dir);
        // A file that still carries the index over every row.
        db->execute("DROP INDEX ux_card_transactions_merchant_order_no");
        // Same name as the current index but without its WHERE clause. An installation that looked
        // at names alone would find it present and keep it, so the next open has to notice the
        // difference and replace it.
        db->execute("CREATE UNIQUE INDEX ux_card_transactions_merchant_order_no ON card_transactions(merchant_order_no)");
    }
    auto db = fileStore(dir);
    auto sql = db->selectValue("SELECT sql FROM sqlite_master WHERE name = 'ux_card_transactions_merchant_order_no'");
    ASSERT_TRUE(sql);
    EXPECT_NE(std::get<std::string>(*sql).find("WHERE merchant_order_no <> ''"), std::string::npos);

    auto& cards = db->cardTransactions();
    // Two empty order numbers are accepted because the partial index leaves those rows out; the
    // full index would have refused the second.
    cards.insert(CardTransactionsCompanion::insert("", glimmerpad::Money::fromCents(1000), DateTime::now()));
    cards.insert(CardTransactionsCompanion::insert("", glimmerpad::Money::fromCents(1200), DateTime::now()));
    cards.insert(CardTransactionsCompanion::insert("M-1", glimmerpad::Money::fromCents(500), DateTime::now()));
    try {
        cards.insert(CardTransactionsCompanion::insert("M-1", glimmerpad::Money::fromCents(500), DateTime::now()));
        ADD_FAILURE() << "a repeated order number was accepted";
    } catch (const SQLite::Exception& e) {
        // 2067 is SQLite's extended code for a failed UNIQUE constraint: 19 for a constraint in
        // general plus 8 * 256 for its unique kind.
        EXPECT_EQ(e.getExtendedErrorCode(), 2067);
    }
    EXPECT_EQ(cards.countWhere(Where::all()), 3);
}

TEST(AppDatabaseInvariants, ViolatedInvariantStaysOutAndTheOpenGoesOn) {
    TempDir dir;
    {
        auto db = fileStore(dir);
        // With the unique indexes gone, two staff members can share a PIN, which gives the next
        // open a row that breaks the rule.
        db->dropDataInvariants();
        db->staff().insert(StaffCompanion::insert("Ann", "abc"));
        db->staff().insert(StaffCompanion::insert("Bea", "abc"));
    }
    // Static because Qt takes the message handler as a plain function pointer, so the lambda
    // cannot capture a local. The clear() after it matters when the test runs more than once in a
    // process.
    static QStringList logged;
    logged.clear();
    auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { logged << m; });
    auto db = fileStore(dir);
    // The open, and with it the warning, happens on this statement, so the handler has to be in
    // place before it and is put back right after.
    db->execute("SELECT 1");
    qInstallMessageHandler(previous);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0], QString::fromUtf8("could not install ux_staff_pin_active \u2014 likely a pre-existing violating "
                                           "row on this device: UNIQUE constraint failed: staff.pin"));
    EXPECT_EQ(selectInteger(*db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'ux_staff_pin_active'"), 0);
    // One index that cannot be built does not keep the others out: each invariant is installed on
    // its own.
    EXPECT_EQ(selectInteger(*db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'ux_payment_types_name'"), 1);
    // The answer names the invariants that still could not be installed; the duplicate PINs are
    // still there, so it is the same one.
    EXPECT_EQ(db->reinstallDataInvariants(), (std::set<std::string>{"ux_staff_pin_active"}));
    // The two names differ only in case, which this index treats as equal, so the second insert is
    // refused.
    EXPECT_THROW(db->paymentTypes().insert(PaymentTypesCompanion::insert("cash", DateTime::now())); db->paymentTypes().insert(PaymentTypesCompanion::insert("Cash", DateTime::now())), SQLite::Exception);
}

TEST(AppDatabaseInstallation, RemindersRepairAndBookingHeal) {
    TempDir dir;
    {
        auto db = fileStore(dir);
        // Reminders are on while online booking is off, the combination the next open repairs by
        // switching reminders off.
        db->execute("UPDATE store_settings SET appointment_module_enabled = 1, online_booking_enabled = 0, "
                    "appointment_reminders_enabled = 1");
        // Without the trigger, and with the card transaction inserted before its charge, the
        // charge stays open. This leaves the next open a charge to book after the fact.
        db->execute("DROP TRIGGER unbooked_card_charge_booked_v1");
        db->cardTransactions().insert(CardTransactionsCompanion::insert("M-9", glimmerpad::Money::fromCents(500), DateTime::fromSecsSinceEpoch(1000)));
            db->unbookedCardCharges().insert(UnbookedCardChargesCompanion::insert(
            "d", "sale", "M-9", "dev", DateTime::fromSecsSinceEpoch(1), DateTime::fromSecsSinceEpoch(1),
            DateTime::fromSecsSinceEpoch(1)));
        // Whatever the setup captured is removed, so the single settings update counted below
        // comes from the repair.
        db->execute("DELETE FROM sync_outbox");
    }
    auto db = fileStore(dir);
    auto s = db->storeSettings().selectAll().at(0);
    EXPECT_FALSE(s.appointmentRemindersEnabled);
    // The repair behaves like an ordinary edit: the version goes from 1 to 2, the row is marked as
    // not yet synced and one update enters the outbox.
    EXPECT_EQ(s.version, 2);
    EXPECT_FALSE(s.syncedToCloud);
    EXPECT_EQ(
        selectInteger(*db, "SELECT COUNT(*) FROM sync_outbox WHERE table_name = 'store_settings' AND op = 'update'"),
        1);
    EXPECT_EQ(std::get<std::string>(*db->selectValue("SELECT state FROM unbooked_card_charges")), "applied");
    EXPECT_EQ(selectInteger(*db, "SELECT applied_card_transaction_id FROM unbooked_card_charges"), 1);
    // The time comes from the card transaction at second 1000, not from the charge, which was
    // created at second 1, nor from the clock at the time of opening.
    EXPECT_EQ(selectInteger(*db, "SELECT updated_at FROM unbooked_card_charges"), 1000);
}

TEST(AppDatabaseThreads, RunPostsToTheStoreThreadAndCarriesErrors) {
    auto db = AppDatabase::inMemory(true);
    EXPECT_THROW(db->execute("SELECT 1"), std::logic_error) << "statements belong to the store thread";
    const auto id = glimmerpad::test::waitFor(
        db->run([](AppDatabase& d) { return d.tickets().insert(TicketsCompanion::insert("waiting")); }));
    EXPECT_EQ(id, 1);
    try {
        // The exception is thrown on the store thread, travels through the task and comes out of
        // waitFor with its type kept, so callers can catch it as if the call were direct.
        glimmerpad::test::waitFor(db->run([](AppDatabase& d) { d.tickets().insert(TicketsCompanion{}); }));
        ADD_FAILURE() << "no error";
    } catch (const InvalidDataException& e) {
        EXPECT_TRUE(std::string(e.what()).ends_with("\u2022 status: This value was required, but isn't present\n"));
    }
    const auto rows = glimmerpad::test::waitFor(db->run([](AppDatabase& d) { return d.tickets().selectAll(); }));
    EXPECT_EQ(rows.size(), 1u);
}

TEST(AppDatabaseThreads, OpenStoreDatabaseLeavesTheStoreFileInTheDataDirectory) {
    TempDir dir;
    // The variable is already restored when this returns, so the path checked next was fixed
    // during the open.
    auto db = openStoreDatabaseIn(dir);
    EXPECT_EQ(db->path(), dir.file("glimmerpad.db"));
    ASSERT_TRUE(QFileInfo::exists(dir.file("glimmerpad.db")));
    const auto version = glimmerpad::test::waitFor(
        db->run([](AppDatabase& d) { return std::get<std::int64_t>(*d.selectValue("PRAGMA user_version")); }));
    EXPECT_EQ(version, 139);
}

TEST(AppDatabaseThreads, BlockingWaitsOnTheUiThreadAreCaught) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is built only without NDEBUG";
#endif
    std::vector<std::string> caught;
    // Replaces the handler and returns the former one. This one just records the call and returns,
    // so the wait carries on, where the default handler ends the process.
    const UiThreadWaitHandler previous = setUiThreadWaitHandler([&](const char* call) { caught.emplace_back(call); });
    auto db = AppDatabase::inMemory(true);
    const auto count = [](AppDatabase& d) { return d.tickets().selectAll().size(); };

    db->openAndWait();
    EXPECT_EQ(db->runAndWait(count), 0u) << "the wait still answers once it is reported";
    EXPECT_EQ(caught, (std::vector<std::string>{"openAndWait", "runAndWait"}));

    caught.clear();
    // 99 is a value the count cannot give here, so reading 0 afterwards proves that the worker got
    // its answer.
    std::size_t fromWorker = 99;
    std::thread worker([&] { fromWorker = db->runAndWait(count); });
    worker.join();
    EXPECT_EQ(fromWorker, 0u);
    // Here runAndWait is called on the store thread itself. It must run the function in place,
    // since waiting for work queued behind the current task would never end.
    EXPECT_EQ(glimmerpad::test::waitFor(db->run([&](AppDatabase& d) { return d.runAndWait(count); })), 0u);
    TempDir dir;
    auto boot = openStoreDatabaseIn(dir);
    EXPECT_EQ(caught, std::vector<std::string>{})
        << "a worker thread, the store thread and the open at start-up may wait";

    // The default handler has to be back before the next line, which expects it to end the
    // process. EXPECT_DEATH runs the call in a child process, so this one lives on.
    setUiThreadWaitHandler(previous);
    EXPECT_DEATH(db->runAndWait(count), "runAndWait blocked the UI thread");
}

TEST(AppDatabaseInvariants, RulesHoldForEveryWriter) {
    auto db = AppDatabase::inMemory(false);
    const auto now = DateTime::now();
    // SQLite counts NULLs as different from each other in a unique index. Refusing two tickets of
    // appointment 7 that both lack a guest index therefore takes more than an index over the bare
    // columns.
    auto ticketFor = [&](std::optional<std::int64_t> appointment, std::optional<std::int64_t> guest, const char* status) {
        auto c = TicketsCompanion::insert(status);
        c.appointmentId = appointment;
        c.guestIndex = guest;
        return db->tickets().insert(c);
    };
    auto voucher = [&](const char* code) {
        return db->vouchers().insert(VouchersCompanion::insert(code, 1, 1, "Facial", glimmerpad::Money::fromCents(5000), glimmerpad::Money(), 1, 1, now));
    };
    auto session = [&](const char* status) {
        return db->businessSessions().insert(BusinessSessionsCompanion::insert(status, "2024-05-01", now, "manual"));
    };
    struct Case {
        const char* name;
        std::function<void()> first, second;
        bool secondAccepted;
    };
    // All cases share one database, so each takes its own appointment (7, 8, 9) or voucher code
    // (GC-1, GC-2). The open session of the first case is still there when the closed ones are
    // added.
    const Case cases[] = {
        {"second open session", [&] { session("open"); }, [&] { session("open"); }, false},
        {"closed sessions do not count", [&] { session("closed"); }, [&] { session("closed"); }, true},
        {"two live tickets of one appointment", [&] { ticketFor(7, std::nullopt, "waiting"); },
         [&] { ticketFor(7, std::nullopt, "ready"); }, false},
        {"another guest of the appointment", [&] { ticketFor(8, std::nullopt, "waiting"); },
         [&] { ticketFor(8, 1, "waiting"); }, true},
        {"a voided ticket does not count", [&] { ticketFor(9, std::nullopt, "voided"); },
         [&] { ticketFor(9, std::nullopt, "waiting"); }, true},
        {"payment type names ignore case",
         [&] { db->paymentTypes().insert(PaymentTypesCompanion::insert("Venmo", now)); },
         [&] { db->paymentTypes().insert(PaymentTypesCompanion::insert("venmo", now)); }, false},
        {"a live voucher code", [&] { voucher("GC-1"); }, [&] { voucher("GC-1"); }, false},
        {"a code of a void voucher is free again",
         [&] { db->execute("UPDATE vouchers SET status = 'void' WHERE id = ?", {voucher("GC-2")}); },
         [&] { voucher("GC-2"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs outside the try block: the first write must succeed, and an exception here fails
        // the test rather than passing for the expected refusal.
        c.first();
        if (c.secondAccepted) {
            EXPECT_NO_THROW(c.second());
        } else {
            try {
                c.second();
                ADD_FAILURE() << "accepted";
            } catch (const SQLite::Exception& e) {
                // The extended code tells a broken unique rule from other constraint failures,
                // such as a missing value, which would otherwise pass for a refusal.
                EXPECT_EQ(e.getExtendedErrorCode(), 2067);
            }
        }
    }
}

TEST(AppDatabaseInvariants, CardTransactionsBookMatchingOpenCharges) {
    auto db = AppDatabase::inMemory(false);
    auto charge = [&](const char* dedup, const char* kind, const char* order) {
        const auto t = DateTime::fromSecsSinceEpoch(1);
        return db->unbookedCardCharges().insert(UnbookedCardChargesCompanion::insert(dedup, kind, order, "dev", t, t, t));
    };
    // The sale and the refund share an order number and the third charge has none, so one matching
    // card transaction can show that both kind and number decide.
    const auto sale = charge("a", "sale", "M-1");
    const auto refund = charge("b", "refund", "M-1");
    const auto empty = charge("c", "sale", "");
    auto card = CardTransactionsCompanion::insert("M-1", glimmerpad::Money::fromCents(2000), DateTime::fromSecsSinceEpoch(500));
    card.paymentId = 31;
    card.ticketId = 4;
    db->cardTransactions().insert(card);
    db->cardTransactions().insert(CardTransactionsCompanion::insert("", glimmerpad::Money::fromCents(2000), DateTime::fromSecsSinceEpoch(600)));
    auto state = [&](std::int64_t id) {
        return std::get<std::string>(*db->selectValue("SELECT state FROM unbooked_card_charges WHERE id = ?", {id}));
    };
    EXPECT_EQ(state(sale), "applied");
    // The payment id 31 is copied from the card transaction, and the booking raises the charge's
    // version from 1 to 2.
    EXPECT_EQ(selectInteger(*db, "SELECT applied_payment_id FROM unbooked_card_charges WHERE id = ?", {sale}), 31);
    EXPECT_EQ(selectInteger(*db, "SELECT version FROM unbooked_card_charges WHERE id = ?", {sale}), 2);
    EXPECT_EQ(state(refund), "open") << "another kind stays open";
    EXPECT_EQ(state(empty), "open") << "an empty order number books nothing";
}

TEST(AppDatabaseOpen, NewFileThatCannotBeSetUpIsRemovedAgain) {
    TempDir dir;
    // SQLite cannot write its rollback journal where a directory stands in the way.
    QDir(dir.path()).mkdir(QStringLiteral("glimmerpad.db-journal"));
    auto db = fileStore(dir);
    // The open creates the file before its first write fails. As the file was new, it is deleted
    // again; a file that already existed stays, as FailedCreationLeavesTheFileAsItWas shows.
    EXPECT_THROW(db->execute("SELECT 1"), SQLite::Exception);
    EXPECT_FALSE(QFileInfo::exists(dir.file("glimmerpad.db"))) << "no empty store file is left behind";
}
