#include "core/database/upgrade/schema_upgrade.h"

#include "core/database/upgrade/upgrade_steps.h"

#include <QLoggingCategory>

namespace glimmerpad::db::upgrade {

// Gives an empty string for whatever is not text or a number, so callers that must tell NULL from
// empty text check for NULL beforehand.
std::string text(const SqlValue& v) {
    if (auto s = std::get_if<std::string>(&v))
        return *s;
    if (auto i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    if (auto d = std::get_if<double>(&v))
        return formatReal(*d);
    return {};
}

// The one definition of the category that the repair and settings code declare for their own
// logging.
Q_LOGGING_CATEGORY(lcUpgrade, "glimmerpad.database.upgrade")

void installSchemaUpgrade(AppDatabase& db) { db.setUpgradeRoutine(&upgradeSchema); }

void upgradeSchema(AppDatabase& db, int from, int to) {
    // A newer file has a schema this program does not know; writing the current version into it would
    // hide that from the release that made it.
    if (from > to)
        throw UnsupportedSchemaVersion(from, to);
    qCDebug(lcUpgrade).noquote() << QStringLiteral("[SchemaUpgrade] from version %1 to %2").arg(from).arg(to);
    Ladder ladder(db, from);
    // The groups build on each other's schema, so their order must not change.
    runStepsUpTo43(ladder);
    runStepsUpTo94(ladder);
    runStepsUpTo139(ladder);
}

// For statements whose failure must not end the upgrade. The savepoint undoes what the failed
// statement did, and the exception stops here, so the surrounding transaction stays usable.
void Ladder::tolerant(const std::string& sql) {
    try {
        inSavepoint(db, "tolerant_step", [&] { db.execute(sql); });
    } catch (const std::exception& e) {
        qCDebug(lcUpgrade).noquote() << "[SchemaUpgrade] ignored:" << QString::fromStdString(sql) << "-"
                                     << QString::fromUtf8(e.what());
    }
}

// A misspelt name throws instead of being skipped, which stops the step that used it.
const TableInfo& tableNamed(std::string_view sqlName) {
    for (const TableInfo* t : GeneratedDatabase::tableInfos())
        if (t->sqlName == sqlName)
            return *t;
    throw std::invalid_argument("no table " + std::string(sqlName) + " in the registry");
}

const ColumnInfo& columnNamed(const TableInfo& table, std::string_view sqlName) {
    const int i = table.columnIndex(sqlName);
    if (i < 0)
        throw std::invalid_argument("no column " + std::string(sqlName) + " in " + std::string(table.sqlName));
    return table.columns[i];
}

bool hasTable(AppDatabase& db, std::string_view table) {
    return db.selectValue("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {std::string(table)})
        .has_value();
}

// A table that does not exist has no columns, so the answer is false and not an error.
bool hasColumn(AppDatabase& db, std::string_view table, std::string_view column) {
    return db.selectValue("SELECT 1 FROM pragma_table_info(?) WHERE name = ?",
                          {std::string(table), std::string(column)})
        .has_value();
}

bool isTableEmpty(AppDatabase& db, std::string_view table) {
    // Only names of the registry reach the statement text.
    return !db.selectValue("SELECT 1 FROM " + quoteIdentifier(tableNamed(table).sqlName) + " LIMIT 1").has_value();
}

void createTable(AppDatabase& db, std::string_view table) { db.execute(createTableStatement(tableNamed(table))); }

void createTableIfMissing(AppDatabase& db, std::string_view table) {
    if (!hasTable(db, table))
        createTable(db, table);
}

// createTable uses today's full definition, so a table made by an early step already has columns
// that later steps add. The check keeps those steps from failing on a duplicate column. If the
// table itself is missing, the ALTER throws.
void addColumnIfMissing(AppDatabase& db, std::string_view table, std::string_view column) {
    if (hasColumn(db, table, column))
        return;
    const TableInfo& t = tableNamed(table);
    db.execute(addColumnStatement(t, columnNamed(t, column)));
}

// The key is cast to text because row_pk holds keys of different tables in one form. changed_at is
// in milliseconds but exact only to the second: 1700000000 becomes 1700000000000.
std::string buildSyncBackfillStatement(const TableInfo& t) {
    const std::string table(t.sqlName);
    return "INSERT INTO sync_outbox (table_name, row_pk, op, changed_at) SELECT '" + table + "', CAST(" +
           std::string(t.syncKey) + " AS TEXT), 'insert', CAST(strftime('%s','now') AS INTEGER) * 1000 FROM " + table;
}

} // namespace glimmerpad::db::upgrade
