#pragma once

// Store files as older releases left them: the early tables as their steps wrote them out, the others
// from the current descriptions without the columns and tables that later versions added.

#include "core/database/app_database.h"

#include <SQLiteCpp/Database.h>

#include <QString>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace glimmerpad::test {

// Writes a file at the given version (1, 42, 93 or 137) with its schema and no rows.
void writeOldStore(const QString& path, int version);

// A raw connection to a fixture file, for writing the old rows.
std::unique_ptr<SQLite::Database> rawStore(const QString& path);

// The store at `path` with the upgrade ladder installed; statements run on the calling thread.
std::unique_ptr<glimmerpad::db::AppDatabase> upgradingStore(const QString& path);

// What the schema of a file is made of, compared by meaning rather than DDL text: per table its
// columns (name, type, not null, default, key position) and foreign keys; its indexes with their
// table, uniqueness, partial flag and columns; the trigger names.
struct SchemaShape {
    std::map<std::string, std::set<std::string>> columns;  // table -> "name|TYPE|notnull|default|pk"
    std::map<std::string, std::set<std::string>> foreignKeys;
    std::set<std::string> indexes;
    std::set<std::string> triggers;
};
SchemaShape schemaShape(glimmerpad::db::AppDatabase& db);

// The rows a query gives, one line each, values joined by "|" (NULL for null): easy to compare.
std::string rows(glimmerpad::db::AppDatabase& db, const std::string& sql);

// The version, the schema text and every row of a closed file, for telling whether anything changed.
std::string contentsDump(const QString& path);

} // namespace glimmerpad::test
