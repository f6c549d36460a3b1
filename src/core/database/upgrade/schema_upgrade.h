#pragma once

// The schema upgrade ladder: brings a store file written by an older release up to the current schema
// version, step by step, inside the open sequence's one transaction. A failure anywhere rolls the
// whole upgrade back, so the file keeps its old version and contents and the next open tries again.

#include "core/database/table_layer.h"

#include <string>
#include <string_view>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::db::upgrade {

// Makes the ladder the database's upgrade routine.
void installSchemaUpgrade(AppDatabase& db);

// The upgrade routine: runs every step above `from`, then the work that runs on every upgrade.
// Must run inside a transaction (the open sequence holds one). A file newer than `to` is refused
// with UnsupportedSchemaVersion: its schema is unknown to this program.
void upgradeSchema(AppDatabase& db, int from, int to);

// ---- guards and helpers the steps share ----

// The current definition of a table; throws for a name outside the registry.
const TableInfo& tableNamed(std::string_view sqlName);
const ColumnInfo& columnNamed(const TableInfo& table, std::string_view sqlName);

bool hasTable(AppDatabase& db, std::string_view table);
bool hasColumn(AppDatabase& db, std::string_view table, std::string_view column);
bool isTableEmpty(AppDatabase& db, std::string_view table);
// CREATE TABLE IF NOT EXISTS with the whole current definition.
void createTable(AppDatabase& db, std::string_view table);
void createTableIfMissing(AppDatabase& db, std::string_view table);
// ALTER TABLE ... ADD COLUMN with the column's current definition, when the column is missing.
void addColumnIfMissing(AppDatabase& db, std::string_view table, std::string_view column);

// Queues every row of a synced table in the outbox as an insert. The text ends with the table's FROM
// clause, so a caller may append a WHERE clause.
std::string buildSyncBackfillStatement(const TableInfo& table);

// Runs fn inside a savepoint of the running transaction: undone on its own when it throws (and the
// exception passes on).
template <class F>
void inSavepoint(AppDatabase& db, const char* name, F&& fn);

// A stored value as text (numbers in their shortest form); empty for NULL.
std::string text(const SqlValue& v);

} // namespace glimmerpad::db::upgrade

#include "core/database/app_database.h"

namespace glimmerpad::db::upgrade {

template <class F>
void inSavepoint(AppDatabase& db, const char* name, F&& fn) {
    const std::string sp(name);
    db.execute("SAVEPOINT " + sp);
    try {
        fn();
    } catch (...) {
        try {
            db.execute("ROLLBACK TO " + sp);
            db.execute("RELEASE " + sp);
        } catch (...) {
        }
        throw;
    }
    db.execute("RELEASE " + sp);
}

} // namespace glimmerpad::db::upgrade
