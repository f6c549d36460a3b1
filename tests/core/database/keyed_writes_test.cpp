// Writes of many rows in few statements: each must leave the rows and the sync outbox exactly as one
// statement per row leaves them, entry for entry and in the same order.

#include "core/database/app_database.h"
#include "core/database/invalid_data_exception.h"
#include "core/database/tables/tickets_table.h"
#include "core/sales/row_expressions.h"

#include <gtest/gtest.h>

#include <functional>

using namespace glimmerpad::db;
using glimmerpad::network::versionRaised;

namespace {

using KeyedRows = std::vector<std::string>;

// A store of `tickets` waiting tickets and an empty outbox.
std::unique_ptr<AppDatabase> keyedWritesStore(int tickets) {
    auto db = AppDatabase::inMemory(false);
    // The tests address these tickets as ids 1 to `tickets`, so they count on an empty table
    // numbering its rows from 1 in insertion order.
    db->transaction([&] {
        for (int i = 0; i < tickets; ++i)
            db->tickets().insert(TicketsCompanion::insert("waiting"));
    });
    // The inserts above leave outbox entries of their own. Clearing them means a later comparison
    // sees only what the write under test added.
    db->execute("DELETE FROM sync_outbox");
    return db;
}

// Turns each row into one line of text so that gtest can compare and print it: the values 1, "a"
// and NULL become "|1|a|NULL". Doubles go through std::to_string with six decimals, so a real 2
// reads "2.000000" and stays apart from an integer 2.
KeyedRows keyedWritesRows(AppDatabase& db, const std::string& sql) {
    KeyedRows out;
    for (const auto& row : db.select(sql)) {
        std::string text;
        for (const auto& value : row) {
            text += '|';
            if (const auto* n = std::get_if<std::int64_t>(&value))
                text += std::to_string(*n);
            else if (const auto* d = std::get_if<double>(&value))
                text += std::to_string(*d);
            else if (const auto* s = std::get_if<std::string>(&value))
                text += *s;
            else
                text += "NULL";
        }
        out.push_back(std::move(text));
    }
    return out;
}

// What a peer reads of the outbox: table, key and operation in order.
KeyedRows keyedWritesOutbox(AppDatabase& db) {
    // `seq` only sorts the entries and is not selected, so two stores match when the same entries
    // come in the same order, whatever their sequence numbers are.
    return keyedWritesRows(db, "SELECT table_name, row_pk, op FROM sync_outbox ORDER BY seq");
}

KeyedRows keyedWritesTickets(AppDatabase& db) {
    return keyedWritesRows(db, "SELECT * FROM tickets ORDER BY id");
}

// Sets one column and leaves the others absent. Which columns a companion carries is what several
// cases below vary.
TicketsCompanion keyedStatus(const std::string& status) {
    TicketsCompanion c;
    c.status = status;
    return c;
}

// Carries three columns. The explicit null for voidReason is a value to be written, unlike a
// column that is left absent.
TicketsCompanion keyedFigures(const std::string& status, double subtotal) {
    TicketsCompanion c = keyedStatus(status);
    c.subtotal = glimmerpad::Money::fromDollarsChecked(subtotal);
    c.voidReason = Value<std::string>::null();
    return c;
}

} // namespace

// Applies the same rows to two identical stores, through updateEach in one and a loop of single
// updates in the other, then compares the change count, the outbox and the whole table. The loop
// is the reference, so no expected rows are spelled out.
TEST(KeyedWrites, UpdateEachWritesWhatOneUpdatePerRowWrites) {
    using Plain = std::vector<std::pair<std::int64_t, TicketsCompanion>>;
    // Subtotals run from 0.25 for id 1 to 17.50 for id 70. Each row has its own figure, so a value
    // that lands on the wrong row shows up.
    std::vector<std::pair<std::int64_t, TicketsCompanion>> seventy;
    for (std::int64_t id = 1; id <= 70; ++id)
        seventy.emplace_back(id, keyedFigures("in_service", static_cast<double>(id) / 4));
    struct Case {
        const char* name;
        Plain rows;
    };
    // Keys 5, 9, 3, 4 must reach the outbox in that given order, not sorted. An empty companion
    // and the absent id 999 must count and log just as single updates do, and when row 6 comes
    // twice the later values must stand.
    const Case cases[] = {
        {"rising keys, the same columns", {{2, keyedFigures("ready", 1.5)}, {3, keyedFigures("ready", 2)},
                                          {7, keyedFigures("ready", 0)}}},
        {"a falling key starts a new statement", {{5, keyedStatus("ready")}, {9, keyedStatus("in_service")},
                                                  {3, keyedStatus("completed")}, {4, keyedStatus("ready")}}},
        {"other columns start a new statement", {{1, keyedStatus("ready")}, {2, keyedFigures("ready", 3)},
                                                 {3, keyedFigures("ready", 4)}, {4, keyedStatus("voided")}}},
        {"nothing to write, a missing row", {{1, keyedStatus("ready")}, {2, TicketsCompanion{}},
                                             {999, keyedStatus("ready")}, {3, keyedStatus("ready")}}},
        {"the same row twice", {{6, keyedFigures("ready", 1)}, {6, keyedFigures("completed", 2)}}},
        {"more rows than one statement takes", seventy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh stores for each case, as the updates of one case would otherwise change the
        // starting rows of the next.
        auto each = keyedWritesStore(70);
        auto single = keyedWritesStore(70);
        int changedOneByOne = 0;
        for (const auto& [id, value] : c.rows)
            changedOneByOne += single->tickets().update(value, Where("id = ?", {id}));
        const int changed = each->tickets().updateEach(c.rows);
        EXPECT_EQ(changed, changedOneByOne);
        EXPECT_EQ(keyedWritesOutbox(*each), keyedWritesOutbox(*single));
        EXPECT_EQ(keyedWritesTickets(*each), keyedWritesTickets(*single));
        // Two empty outboxes would also compare equal, so this makes sure the case logged
        // something.
        EXPECT_FALSE(keyedWritesOutbox(*each).empty());
    }

    // Values computed on the row itself (the version raised) are written per row as well.
    auto each = keyedWritesStore(70);
    auto single = keyedWritesStore(70);
    // These rows carry an SQL expression beside plain values, so updateEach has to take this
    // companion type as well.
    std::vector<std::pair<std::int64_t, glimmerpad::network::CompanionWithExpressions<TicketsCompanion>>> raised;
    for (std::int64_t id : {4, 8, 15, 16, 23, 42})
        raised.emplace_back(id, versionRaised(keyedFigures("ready", static_cast<double>(id))));
    for (const auto& [id, value] : raised)
        single->tickets().update(value, Where("id = ?", {id}));
    // All six ids lie within the 70 tickets, so each one counts as changed.
    EXPECT_EQ(each->tickets().updateEach(raised), 6);
    EXPECT_EQ(keyedWritesOutbox(*each), keyedWritesOutbox(*single));
    EXPECT_EQ(keyedWritesTickets(*each), keyedWritesTickets(*single));
    // Checked against a fixed number because comparing the stores alone would pass if neither path
    // raised the version.
    EXPECT_EQ(each->selectValue("SELECT version FROM tickets WHERE id = 42"), std::optional<SqlValue>(std::int64_t{2}));
}

TEST(KeyedWrites, InsertEachWritesWhatOneInsertPerRowWrites) {
    std::vector<TicketsCompanion> rows;
    for (int i = 0; i < 70; ++i) {
        // Every third row from the first is "completed" and every fifth carries a subtotal, such
        // as 625 cents at i = 5. The set of columns therefore changes within the batch, and
        // insertEach has to cope with that without reordering rows.
        auto row = TicketsCompanion::insert(i % 3 ? "waiting" : "completed");
        if (i % 5 == 0)
            row.subtotal = glimmerpad::Money::fromCents(i * 125);
        rows.push_back(row);
    }
    auto each = keyedWritesStore(3);
    auto single = keyedWritesStore(3);
    for (const auto& row : rows)
        single->tickets().insert(row);
    each->tickets().insertEach(rows);
    EXPECT_EQ(keyedWritesOutbox(*each), keyedWritesOutbox(*single));
    EXPECT_EQ(keyedWritesTickets(*each), keyedWritesTickets(*single));
    // One entry for each inserted row; the three tickets of the setup were cleared from the
    // outbox.
    EXPECT_EQ(keyedWritesOutbox(*each).size(), 70u);

    // One value the table refuses writes none of them.
    rows.insert(rows.begin() + 2, TicketsCompanion{});
    // The refused row is third, behind two good ones. A batch that kept what came before the
    // failure would leave five tickets instead of three.
    auto refused = keyedWritesStore(3);
    EXPECT_THROW(refused->tickets().insertEach(rows), InvalidDataException);
    EXPECT_EQ(keyedWritesTickets(*refused).size(), 3u);
    // The outbox entries must go together with the rows, or a peer would be told of tickets that
    // do not exist.
    EXPECT_TRUE(keyedWritesOutbox(*refused).empty());
}
