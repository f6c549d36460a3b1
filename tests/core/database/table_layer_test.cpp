// The generic rules of the table layer, over the fixture tables (tests/core/database/fixtures).

#include "fixture/tables/fx_forfeits_table.h"
#include "fixture/tables/fx_keys_table.h"
#include "fixture/tables/fx_log_table.h"
#include "fixture/tables/fx_reasons_table.h"
#include "fixture/tables/fx_tenders_table.h"
#include "fixture/tables/fx_tickets_table.h"

#include <QDateTime>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

using namespace glimmerpad::db;
using namespace glimmerpad::db::fixture;

namespace {

// An in-memory database holding the six fixture tables, each created from its own metadata. Every
// test here that needs a database builds its own, so ids start at 1 and no rows carry over between
// tests.
struct FixtureDb : DatabaseHandle {
    Connection conn{":memory:"};
    FixtureDb() {
        for (const TableInfo* t : {&FxTicket::tableInfo(), &FxReason::tableInfo(), &FxKey::tableInfo(),
                                   &FxForfeit::tableInfo(), &FxLogEntry::tableInfo(), &FxTender::tableInfo()})
            conn.execute(createTableStatement(*t));
    }
    Connection& connection() override { return conn; }
    // Counts with raw SQL, so a check on what was written does not depend on the table classes
    // under test. COUNT(*) gives one row even for an empty table, so the result of step needs no
    // check. The name goes into the SQL unquoted and must be a plain identifier.
    std::int64_t count(const std::string& table) {
        auto s = conn.prepare("SELECT COUNT(*) FROM " + table);
        s->step();
        return std::get<std::int64_t>(s->value(0));
    }
};

// The fixed middle of a refusal: the printed companion or row comes before it, one bullet line per
// failed field after it. The messages are compared whole, so the space before the line break
// counts.
const std::string kRefused = " cannot be used for that because: \n";

} // namespace

// Compares whole statements as text, so column order, quoting, defaults and constraints are all
// pinned at once.
TEST(TableLayerSchema, DefinitionsFollowTheMetadata) {
    // The boolean columns carry a CHECK for 0 and 1, and nullable columns say NULL outright. Of
    // the NOT NULL columns only status has neither a default nor an automatic value, which is why
    // it is the one required on insert in the tests below.
    EXPECT_EQ(createTableStatement(FxTicket::tableInfo()),
              "CREATE TABLE IF NOT EXISTS \"fx_tickets\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
              "\"status\" TEXT NOT NULL, \"device_id\" TEXT NOT NULL DEFAULT '', \"version\" INTEGER NOT NULL "
              "DEFAULT 1, \"created_at\" INTEGER NOT NULL DEFAULT (0), \"synced_to_cloud\" INTEGER NOT NULL DEFAULT 0 "
              "CHECK (\"synced_to_cloud\" IN (0, 1)), \"subtotal\" REAL NOT NULL DEFAULT 0.0, \"notes\" TEXT NULL, "
              "\"session_id\" INTEGER NULL REFERENCES fx_sessions (id), \"closed_at\" INTEGER NULL, \"tax_exempt\" "
              "INTEGER NULL CHECK (\"tax_exempt\" IN (0, 1)), \"discount\" REAL NULL);");
    // A text key is declared in a clause after the columns, not inline like an integer id. The
    // table remains an ordinary rowid table, which the insert with an explicit rowid further down
    // depends on.
    EXPECT_EQ(createTableStatement(FxKey::tableInfo()),
              "CREATE TABLE IF NOT EXISTS \"fx_keys\" (\"key\" TEXT NOT NULL, \"response_json\" TEXT NULL, "
              "\"created_at\" INTEGER NOT NULL, PRIMARY KEY (\"key\"));");
    EXPECT_EQ(createTableStatement(FxForfeit::tableInfo()),
              "CREATE TABLE IF NOT EXISTS \"fx_forfeits\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
              "\"appointment_id\" INTEGER NOT NULL, \"kind\" TEXT NOT NULL DEFAULT 'deposit', UNIQUE "
              "(\"appointment_id\", \"kind\"));");
    // The added column must read the same as in the CREATE TABLE text above, including its CHECK.
    // It is nullable, so SQLite accepts it on a table with rows without a default.
    FixtureDb db;
    FxTicketsTable tickets(db);
    EXPECT_EQ(addColumnStatement(tickets.tableInfo(), *tickets.taxExempt().info),
              "ALTER TABLE \"fx_tickets\" ADD COLUMN \"tax_exempt\" INTEGER NULL CHECK (\"tax_exempt\" IN (0, 1));");
}

// Each case attempts one write that must throw before anything is stored. The cases share one
// database and expect zero rows, so a row let through by one case would also upset later cases on
// the same table.
TEST(TableLayerValidation, RefusalsNameTheFieldAndWriteNothing) {
    FixtureDb db;
    FxTicketsTable tickets(db);
    FxReasonsTable reasons(db);
    FxKeysTable keys(db);

    // The write is a closure over the table objects of the test, the message is the full text of
    // the exception, and the table is the one counted afterwards.
    struct Case {
        const char* name;
        std::function<void()> write;
        std::string message;
        const char* table;
    };
    // How a companion prints when no field was set. Value.absent() means that the column is left
    // out of the statement, which differs from Value(null), where the caller asks for NULL.
    const std::string emptyTicket =
        "FxTicketsCompanion(id: Value.absent(), status: Value.absent(), deviceId: Value.absent(), version: "
        "Value.absent(), createdAt: Value.absent(), syncedToCloud: Value.absent(), subtotal: Value.absent(), notes: "
        "Value.absent(), sessionId: Value.absent(), closedAt: Value.absent(), taxExempt: Value.absent(), discount: "
        "Value.absent())";
    const std::string nullStatus =
        "FxTicketsCompanion(id: Value.absent(), status: Value(null), deviceId: Value.absent(), version: "
        "Value.absent(), createdAt: Value.absent(), syncedToCloud: Value.absent(), subtotal: Value.absent(), notes: "
        "Value.absent(), sessionId: Value.absent(), closedAt: Value.absent(), taxExempt: Value.absent(), discount: "
        "Value.absent())";
    // Validation depends on the mode. An absent status is refused on insert only, while a present
    // null is refused on insert and update alike. The update names an id that does not exist, and
    // still the refusal is expected, so the check cannot depend on a matching row.
    const Case cases[] = {
        {"required column absent on insert", [&] { tickets.insert(FxTicketsCompanion{}); },
         "Sorry, " + emptyTicket + kRefused + "\u2022 status: This value was required, but isn't present\n",
         "fx_tickets"},
        {"present null in NOT NULL on insert", [&] { tickets.insert(FxTicketsCompanion{.status = std::nullopt}); },
         "Sorry, " + nullStatus + kRefused + "\u2022 status: " + std::string(kNotNullableMessage) + "\n", "fx_tickets"},
        {"present null in NOT NULL on update",
         [&] { tickets.update(FxTicketsCompanion{.status = std::nullopt}, Where("id = ?", {std::int64_t(1)})); },
         "Sorry, " + nullStatus + kRefused + "\u2022 status: " + std::string(kNotNullableMessage) + "\n", "fx_tickets"},
        {"empty text under a bound",
         [&] { reasons.insert(FxReasonsCompanion::insert("", 1)); },
         "Sorry, FxReasonsCompanion(id: Value.absent(), name: Value(), label: Value.absent(), sortOrder: Value(1))" +
             kRefused + "\u2022 name: Must at least be 1 characters long.\n",
         "fx_reasons"},
        {"two fields fail, in column order",
         [&] {
             // The name has 11 characters against a limit of 10 and the label 4 against a limit of
             // 3. Both must appear in one exception, so validation may not stop at the first
             // failure.
             auto c = FxReasonsCompanion::insert("abcdefghijk", 2);
             c.label = "four";
             reasons.insert(c);
         },
         "Sorry, FxReasonsCompanion(id: Value.absent(), name: Value(abcdefghijk), label: Value(four), sortOrder: "
         "Value(2))" +
             kRefused +
             "\u2022 name: Must at most be 10 characters long.\n\u2022 label: Must at most be 3 characters long.\n",
         "fx_reasons"},
        {"every required column of a text-keyed table",
         [&] { keys.insert(FxKeysCompanion{.responseJson = "{}"}); },
         "Sorry, FxKeysCompanion(key: Value.absent(), responseJson: Value({}), createdAt: Value.absent(), rowid: "
         "Value.absent())" +
             kRefused + "\u2022 key: This value was required, but isn't present\n\u2022 createdAt: This value was "
                        "required, but isn't present\n",
         "fx_keys"},
        {"a whole row is validated too",
         [&] { reasons.insert(FxReason{.id = 4, .name = std::string(11, 'x'), .label = std::nullopt, .sortOrder = 0}); },
         "Sorry, FxReason(id: 4, name: xxxxxxxxxxx, label: null, sortOrder: 0)" + kRefused +
             "\u2022 name: Must at most be 10 characters long.\n",
         "fx_reasons"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only InvalidDataException is caught here. A write that passes reaches ADD_FAILURE, and
        // another kind of exception escapes and fails the test.
        try {
            c.write();
            ADD_FAILURE() << "the write was accepted";
        } catch (const InvalidDataException& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        EXPECT_EQ(db.count(c.table), 0);
    }
}

// The second argument of validate selects insert mode, and leaving it out gives update mode.
TEST(TableLayerValidation, BoundsUpdateModeAndExpressions) {
    FixtureDb db;
    FxReasonsTable reasons(db);
    // Exactly the bound, counted in characters.
    EXPECT_TRUE(reasons.validate(FxReasonsCompanion::insert("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", 1), true).valid());
    // The two failures are name and sortOrder, both required on insert and both absent. The null
    // label is not one of them, because that column is nullable.
    EXPECT_TRUE(reasons.validate(FxReasonsCompanion{.label = std::nullopt}, true).failures.size() == 2);
    // Update mode: absent is fine, only present values are tested.
    EXPECT_TRUE(reasons.validate(FxReasonsCompanion{.label = "ab"}).valid());
    // An SQL expression is not tested.
    const auto id = reasons.insert(FxReasonsCompanion::insert("Late", 1));
    // Entries are keyed by field name (sortOrder), while the expression text is SQL and uses the
    // column name (sort_order). The stored 1 becomes 1 + 41 = 42, and appending an empty text
    // leaves the name as it was.
    auto custom = FxReasonsCompanion::custom().expression("sortOrder", "sort_order + 41").expression("name", "name || ''");
    EXPECT_EQ(reasons.update(custom, Where("id = ?", {id})), 1);
    EXPECT_EQ(reasons.selectAll().at(0).sortOrder, 42);
    // Expressions print as their raw SQL and in column order, so name comes first although
    // sortOrder was added first. Fields without an entry are left out here, where a typed
    // companion prints Value.absent().
    EXPECT_EQ(custom.toString(), "FxReasonsCompanion(name: name || '', sortOrder: sort_order + 41)");
}

// Follows one ticket through insert, update and copy to tell three states apart: a value, a
// present null and an absent field.
TEST(TableLayerWrites, DefaultsAbsentAndNull) {
    FixtureDb db;
    FxTicketsTable tickets(db);
    auto row = tickets.insertReturning(FxTicketsCompanion::insert("open"));
    // The members not named here keep the defaults of the row type, so this equality also checks
    // that the defaults filled in by SQLite read back as those same values.
    EXPECT_EQ(row, (FxTicket{.id = 1, .status = "open", .version = 1}));
    // The creation time is printed in local time, so the expected text is computed for instant 0
    // and not written out, which would hold in one time zone only.
    EXPECT_EQ(row.toString(),
              "FxTicket(id: 1, status: open, deviceId: , version: 1, createdAt: " +
                  DateTime::fromMsSinceEpoch(0).toString() +
                  ", syncedToCloud: false, subtotal: 0.0, notes: null, sessionId: null, closedAt: null, taxExempt: "
                  "null, discount: null)");

    // Present values are written, absent ones left alone, a present null writes NULL.
    EXPECT_EQ(tickets.update(FxTicketsCompanion{.notes = "first", .sessionId = 9}, Where("id = ?", {row.id})), 1);
    // The present null clears the note written just before. The session id is absent from this
    // companion and must keep its 9.
    EXPECT_EQ(tickets.update(FxTicketsCompanion{.notes = std::nullopt}, Where("id = ?", {row.id})), 1);
    auto after = tickets.selectOne(Where("id = ?", {row.id}));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->notes, std::nullopt);
    // No fx_sessions table exists in this database, so storing 9 works only while foreign key
    // enforcement is off on the connection.
    EXPECT_EQ(after->sessionId, 9);
    // Nothing present writes nothing.
    EXPECT_EQ(tickets.update(FxTicketsCompanion{}, Where("id = ?", {row.id})), 0);

    // A row's column map leaves out its null fields, so writing it keeps them at their default.
    const auto columns = after->toColumns();
    // The ticket has 12 columns and four of them are null at this point (notes, closed_at,
    // tax_exempt, discount), which leaves 8 entries.
    EXPECT_EQ(columns.size(), 8u);
    // Index 7 is notes, counted from 0 in column order.
    EXPECT_TRUE(std::none_of(columns.begin(), columns.end(), [](const ColumnEntry& e) { return e.index == 7; }));

    // copyWithCompanion gives the row after an update without reading it again.
    auto changed = after->copyWithCompanion(FxTicketsCompanion{.status = "done", .sessionId = std::nullopt});
    // Status is present and replaced, sessionId is a present null and cleared, and version is
    // absent and kept. The stored row is not touched by this.
    EXPECT_EQ(changed.status, "done");
    EXPECT_EQ(changed.sessionId, std::nullopt);
    EXPECT_EQ(changed.version, 1);

    // The companion of a table without an integer key carries the rowid last.
    FxKeysTable keys(db);
    auto key = FxKeysCompanion::insert("k1", DateTime::fromSecsSinceEpoch(5));
    key.rowid = 77;
    // For a table without an integer key, insert returns the rowid, here the one set by hand.
    EXPECT_EQ(keys.insert(key), 77);
    // The duplicate key k1 means that nothing is inserted, yet 77 comes back again. The returned
    // number therefore cannot tell a new row from an ignored one, and the count in the next check
    // does.
    EXPECT_EQ(keys.insertOrIgnore(FxKeysCompanion::insert("k1", DateTime::fromSecsSinceEpoch(6))), 77);
    EXPECT_EQ(keys.countWhere(Where::all()), 1);
}

// Works on values alone, without a database, so the milliseconds survive here, unlike in a row
// that was stored and read back.
TEST(TableLayerForms, JsonAndTextOfRowsAndCompanions) {
    // Built in local time because the text form prints local time, which lets the expected text
    // below be a literal in any zone.
    const auto when = QDateTime(QDate(2024, 5, 1), QTime(14, 3, 9, 250), Qt::LocalTime);
    FxTicket ticket{.id = 7, .status = "it's", .deviceId = "d1", .version = 2,
                    .createdAt = DateTime::fromQDateTime(when), .syncedToCloud = true, .subtotal = 100.0,
                    .notes = std::nullopt, .sessionId = 3, .closedAt = std::nullopt, .taxExempt = false,
                    .discount = 0.4};
    // JSON keys are field names in column order, null fields are written out, and an instant is a
    // whole number of milliseconds since the epoch. That number depends on the time zone, so it is
    // taken from the same QDateTime.
    EXPECT_EQ(ticket.toJson().dump(),
              R"({"id":7,"status":"it's","deviceId":"d1","version":2,"createdAt":)" +
                  std::to_string(when.toMSecsSinceEpoch()) +
                  R"(,"syncedToCloud":true,"subtotal":100.0,"notes":null,"sessionId":3,"closedAt":null,"taxExempt":false,"discount":0.4})");
    EXPECT_EQ(ticket.toString(),
              "FxTicket(id: 7, status: it's, deviceId: d1, version: 2, createdAt: 2024-05-01 14:03:09.250, "
              "syncedToCloud: true, subtotal: 100.0, notes: null, sessionId: 3, closedAt: null, taxExempt: false, "
              "discount: 0.4)");
    // A null kind could not be inserted, since the column is NOT NULL, but printing a companion
    // does not validate it.
    FxForfeitsCompanion forfeit{.appointmentId = 12, .kind = std::nullopt};
    EXPECT_EQ(forfeit.toString(), "FxForfeitsCompanion(id: Value.absent(), appointmentId: Value(12), kind: Value(null))");
    FxLogEntry entry{.id = 1, .message = "hello"};
    EXPECT_EQ(entry.toJson().dump(), R"({"id":1,"message":"hello"})");
    // Two separately built rows with equal fields must hash alike, as equality and hashing have to
    // agree in hashed containers.
    EXPECT_EQ(entry.hashValue(), (FxLogEntry{.id = 1, .message = "hello"}).hashValue());
}

// Covers the way in for instants first, then what reading makes of values that the typed interface
// would not have written.
TEST(TableLayerReading, StoredValuesConvertByKind) {
    FixtureDb db;
    FxTicketsTable tickets(db);
    // Instants lose their milliseconds on the way in, toward zero.
    const auto when = QDateTime(QDate(2024, 5, 1), QTime(10, 15, 30, 750), Qt::LocalTime);
    auto c = FxTicketsCompanion::insert("open");
    c.createdAt = DateTime::fromQDateTime(when);
    // Half a second before the epoch tells the rounding directions apart: toward zero it is stored
    // as 0, while rounding down would give -1 second and read back as -1000 ms.
    c.closedAt = DateTime::fromMsSinceEpoch(-500);
    auto row = tickets.insertReturning(c);
    EXPECT_EQ(row.createdAt.toString(), "2024-05-01 10:15:30.000");
    EXPECT_EQ(row.toJson()["createdAt"].get<std::int64_t>() % 1000, 0);
    EXPECT_EQ(row.closedAt->msSinceEpoch(), 0);

    // Without this the first case could not store its 2, as the CHECK on tax_exempt admits only 0
    // and 1.
    db.conn.execute("PRAGMA ignore_check_constraints = ON");  // what older or foreign writers may have left
    struct Case {
        const char* name;
        const char* set;
        std::function<void(const FxTicket&)> check;
    };
    // SQLite's column affinity already converts some of these on storing: '42' becomes an integer,
    // 3 a real and 12 a text. The -3.9 stays a real, since it has no exact integer form, so its
    // cut to -3 happens on reading.
    const Case cases[] = {
        {"boolean 2 reads true", "tax_exempt = 2", [](const FxTicket& t) { EXPECT_EQ(t.taxExempt, true); }},
        {"boolean 0 reads false", "synced_to_cloud = 0", [](const FxTicket& t) { EXPECT_FALSE(t.syncedToCloud); }},
        {"integer from text", "version = '42'", [](const FxTicket& t) { EXPECT_EQ(t.version, 42); }},
        {"integer from real, toward zero", "session_id = -3.9", [](const FxTicket& t) { EXPECT_EQ(t.sessionId, -3); }},
        {"real from integer", "subtotal = 3", [](const FxTicket& t) { EXPECT_EQ(t.subtotal, 3.0); }},
        {"text from a number", "notes = 12", [](const FxTicket& t) { EXPECT_EQ(t.notes, "12"); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // No WHERE is needed, as the table holds a single row. The changes of earlier cases stay
        // in that row, so each check looks only at its own field.
        db.conn.execute(std::string("UPDATE fx_tickets SET ") + k.set);
        k.check(tickets.selectAll().at(0));
    }

    // A text that is no number keeps its type even in an INTEGER column, so the reader meets it as
    // text and must throw instead of returning 0.
    db.conn.execute("UPDATE fx_tickets SET version = 'abc'");
    EXPECT_THROW(tickets.selectAll(), ReadError);
    // The version is put back to a readable 1 so that only the discount can cause the second
    // failure.
    db.conn.execute("UPDATE fx_tickets SET version = 1, discount = 'x'");
    EXPECT_THROW(tickets.selectAll(), ReadError);
}

// A money column is stored as REAL dollars (the file format of a real column) and read into whole cents.
TEST(TableLayerMoney, StoredAsDollarsReadAsWholeCentsAndAFigureOutOfRangeFailsNamingTheRow) {
    EXPECT_EQ(createTableStatement(FxTender::tableInfo()),
              "CREATE TABLE IF NOT EXISTS \"fx_tenders\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
              "\"amount\" REAL NOT NULL, \"tip\" REAL NULL, \"rate\" REAL NULL);");
    FixtureDb db;
    FxTendersTable tenders(db);
    auto c = FxTendersCompanion::insert(glimmerpad::Money::fromCents(1234));
    c.tip = glimmerpad::Money::fromCents(-5);
    const FxTender row = tenders.insertReturning(c);
    // Reads with plain SQL, because the table class would turn the figures back into cents and
    // hide how they are stored.
    auto stored = db.conn.prepare("SELECT typeof(amount), amount, tip FROM fx_tenders");
    ASSERT_TRUE(stored->step());
    EXPECT_EQ(std::get<std::string>(stored->value(0)), "real");
    // Exact equality is meant: the stored figure must be the double nearest to 12.34, which is
    // also what the literal denotes.
    EXPECT_EQ(std::get<double>(stored->value(1)), 12.34);
    EXPECT_EQ(std::get<double>(stored->value(2)), -0.05);
    EXPECT_EQ(row.amount.cents(), 1234);
    EXPECT_EQ(row.toJson().dump(), R"({"id":1,"amount":12.34,"tip":-0.05,"rate":null})");
    EXPECT_EQ(row.toString(), "FxTender(id: 1, amount: 12.34, tip: -0.05, rate: null)");

    // Figures below a cent, as an older file or a peer may hold them, read rounded half away from zero.
    struct Case {
        // Kept as text so that the figure enters the SQL as written and also labels a failure.
        const char* stored;
        std::int64_t cents;
    };
    // 0.005 is half a cent and becomes 1, and -0.005 becomes -1, so halves move away from zero on
    // both sides. 12.3449 is 1234.49 cents and goes down to 1234, while 19.999 is 1999.9 cents and
    // goes up to 2000.
    const Case cases[] = {{"0.004", 0}, {"0.005", 1}, {"-0.005", -1}, {"12.3449", 1234}, {"19.999", 2000},
                          {"7", 700}, {"-250.5", -25050}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.stored);
        // Both columns get the same figure, so the NOT NULL amount and the nullable tip are read
        // by the same rule.
        db.conn.execute(std::string("UPDATE fx_tenders SET amount = ") + k.stored + ", tip = " + k.stored);
        const FxTender read = tenders.selectAll().at(0);
        EXPECT_EQ(read.amount.cents(), k.cents);
        EXPECT_EQ(read.tip, glimmerpad::Money::fromCents(k.cents));
    }

    // A figure no amount can be fails the read, naming the table, the column and the row.
    const std::pair<const char*, const char*> outOfRange[] = {
        {"amount = 1e300", "Cannot read fx_tenders.amount of row id 1: the stored amount 1e+300 is not a whole number "
                           "of cents in range"},
        {"amount = 7, tip = -1e17", "Cannot read fx_tenders.tip of row id 1: the stored amount -1e+17 is not a whole "
                                    "number of cents in range"},
        {"amount = 9e999", "Cannot read fx_tenders.amount of row id 1: the stored amount Infinity is not a whole "
                           "number of cents in range"},
    };
    // The cases share one row. The second sets amount back to 7 so that the failure comes from
    // tip: -1e17 dollars are -1e19 cents, beyond a 64-bit integer. In the third, tip still holds
    // that figure, and the message must name amount, the earlier column. SQLite reads the literal
    // 9e999 as infinity.
    for (const auto& [set, message] : outOfRange) {
        SCOPED_TRACE(set);
        db.conn.execute(std::string("UPDATE fx_tenders SET ") + set);
        try {
            tenders.selectAll();
            ADD_FAILURE() << "an amount out of range was read";
        } catch (const ReadError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

// Reads rows whose column names carry a table prefix, as a join produces them.
TEST(TableLayerReading, PrefixedRowsAndNullInNotNull) {
    FixtureDb db;
    FxLogTable log(db);
    // Steps to the first row and maps it while the statement is still alive, since map reads from
    // the raw handle. The prefix "l" makes it look for "l.id" and "l.message".
    auto read = [&](const std::string& sql) {
        auto stmt = db.conn.prepare(sql);
        EXPECT_TRUE(stmt->step());
        return log.map(stmt->handle(), "l");
    };
    // The unrelated first column shows that values are found by name and not by position.
    EXPECT_EQ(read(R"(SELECT 'x' AS "other", 5 AS "l.id", 'hi' AS "l.message")"), (FxLogEntry{5, "hi"}));
    try {
        read(R"(SELECT 5 AS "l.id", NULL AS "l.message")");
        ADD_FAILURE() << "NULL read from a NOT NULL column";
    } catch (const ReadError& e) {
        EXPECT_STREQ(e.what(), "Cannot read fx_log.message: the column is NOT NULL but the row holds no value");
    }
    EXPECT_THROW(read(R"(SELECT 5 AS "l.id")"), ReadError) << "a missing key fails like NULL";
}

TEST(TableLayerDescriptions, AliasEqualityAndKeys) {
    FixtureDb db;
    FxTicketsTable a(db), b(db);
    // In SQLite's upsert clause, excluded names the row that failed to insert. An alias of that
    // name lets columns be qualified with it while the entity remains fx_tickets.
    auto excluded = a.createAlias("excluded");
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.hashValue(), b.hashValue());
    EXPECT_FALSE(a == excluded);
    EXPECT_EQ(excluded.aliasedName(), "excluded");
    EXPECT_EQ(excluded.entityName(), "fx_tickets");
    EXPECT_EQ(excluded.status().qualifiedName(), "\"excluded\".\"status\"");
    EXPECT_EQ(a.primaryKey().at(0).name(), "id");
    FxForfeitsTable forfeits(db);
    // An ASSERT, because the next check indexes into the first key and must not run on an empty
    // list.
    ASSERT_EQ(forfeits.uniqueKeys().size(), 1u);
    EXPECT_EQ(forfeits.uniqueKeys()[0][1].name(), "kind");
    FxKeysTable keys(db);
    EXPECT_EQ(keys.primaryKey().at(0).name(), "key");
}

TEST(TableLayerWhere, AnEmptyConditionIsRefusedAndAllIsSaidOutright) {
    FixtureDb db;
    FxTicketsTable tickets(db);
    // The rows get ids 1 and 2 (open) and 3 (closed), which the counts below rely on.
    for (const char* status : {"open", "open", "closed"})
        tickets.insert(FxTicketsCompanion::insert(status));

    // A condition of white space alone counts as empty, and passing values along does not change
    // that. The throw comes from building the Where, so no statement can run with it.
    for (const char* empty : {"", "  \n\t"}) {
        SCOPED_TRACE(testing::PrintToString(empty));
        EXPECT_THROW(Where{empty}, std::invalid_argument);
        EXPECT_THROW((Where{empty, {std::int64_t(1)}}), std::invalid_argument);
    }
    EXPECT_EQ(db.count("fx_tickets"), 3) << "nothing was touched on the way";

    EXPECT_EQ(tickets.update(FxTicketsCompanion{.notes = "all"}, Where::all()), 3);
    EXPECT_EQ(tickets.countWhere(Where("notes = ?", {std::string("all")})), 3);
    EXPECT_EQ(tickets.update(FxTicketsCompanion{.notes = "one"}, Where("status = ?", {std::string("closed")})), 1);
    // After the two updates rows 1 and 2 hold 'all' and row 3 holds 'one', so the last matching id
    // is 2.
    EXPECT_EQ(tickets.select(Where("notes = 'all'"), "ORDER BY id DESC LIMIT 1").at(0).id, 2);
    EXPECT_EQ(tickets.deleteWhere(Where("status = ?", {std::string("open")})), 2);
    EXPECT_EQ(tickets.deleteWhere(Where::all()), 1);
    EXPECT_EQ(tickets.countWhere(Where::all()), 0);
}

TEST(TableLayerWhere, ConditionsJoinWithTheirOwnValuesAndMisuseFailsLoudly) {
    FixtureDb db;
    FxReasonsTable reasons(db);
    // Late, Noshow and Other get ids 1, 2 and 3, all with sort order 1.
    for (const char* name : {"Late", "Noshow", "Other"})
        reasons.insert(FxReasonsCompanion::insert(name, 1));

    // An OR stays inside its own condition; values bind in order of the joined conditions.
    const Where either("name = ? OR name = ?", {std::string("Late"), std::string("Other")});
    const Where notFirst("id > ?", {std::int64_t(1)});
    // AND binds tighter than OR, so joining the bare texts would also return Late, whose id is 1.
    // Only with each condition kept in its own brackets is Other the single match.
    ASSERT_EQ(reasons.select(either && notFirst).size(), 1u);
    EXPECT_EQ(reasons.select(either && notFirst).at(0).name, "Other");
    EXPECT_EQ(reasons.countWhere(Where::all() && notFirst), 2);

    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // The number of values must equal the number of placeholders in the condition itself. In the
    // update case the 5 belongs to the SET part and must not fill the open placeholder. The tail
    // of select is meant for ordering and limits, so a WHERE there is refused even in lower case
    // after a space.
    const Case cases[] = {
        {"a placeholder without a value", [&] { reasons.countWhere(Where("name = ? AND id = ?", {std::string("Late")})); }},
        {"a value without a placeholder", [&] { reasons.deleteWhere(Where("id = 1", {std::int64_t(1)})); }},
        {"update: the companion's values do not count for the condition",
         [&] { reasons.update(FxReasonsCompanion{.sortOrder = 5}, Where("id = ?")); }},
        {"a condition in the tail", [&] { reasons.select(Where::all(), " where id = 1"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.call(), std::logic_error);
    }
    // The refused delete would have removed id 1, and the refused update would have left a sort
    // order of 5, which the next check looks for.
    EXPECT_EQ(reasons.countWhere(Where::all()), 3) << "a refused statement changes nothing";
    EXPECT_EQ(reasons.countWhere(Where("sort_order = 5")), 0);
}

// The Col constants are fixed at compile time while columnIndex and fieldIndex search the metadata
// at run time. If the two drift apart, values would land in the wrong column.
TEST(TableLayerColumns, LookupsByNameFailLoudlyAndGeneratedIndexesMatch) {
    const TableInfo& info = FxTicket::tableInfo();
    EXPECT_EQ(info.columnIndex("version"), FxTicket::Col::version);
    // fieldIndex takes the field name (sessionId) and columnIndex the SQL name (session_id). The
    // two names are not interchangeable, as the last checks of this test show.
    EXPECT_EQ(info.fieldIndex("sessionId"), FxTicket::Col::sessionId);
    EXPECT_EQ(info.column("tax_exempt").fieldName, "taxExempt");
    EXPECT_TRUE(info.hasColumn("discount"));
    EXPECT_FALSE(info.hasColumn("nope"));
    try {
        info.columnIndex("nope");
        ADD_FAILURE() << "an unknown column was given an index";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "table fx_tickets has no column nope");
    }
    EXPECT_THROW(FxReasonsCompanion::custom().value("sort_order", std::int64_t(1)), std::logic_error)
        << "custom values are named by field, not by SQL name";
    FixtureDb db;
    EXPECT_THROW(FxTicketsTable(db).columnNamed("sessionId"), std::logic_error);
}
