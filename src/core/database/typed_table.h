#pragma once

// Table descriptions and the statements the layer builds from them. Generated table classes derive
// from TypedTable<Row, Companion>; the SQL is built and run once, here, for every table.

#include "core/database/table_layer.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

struct sqlite3;
namespace SQLite {
class Database;
} // namespace SQLite

namespace glimmerpad::db {

// A prepared statement. Errors are thrown as SQLite::Exception with SQLite's (extended) code.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int position, const SqlValue& v);
    void bindAll(const std::vector<SqlValue>& binds, int first = 1);
    // The number of `?` slots the statement text has.
    int parameterCount() const;
    // One step; true when it gave a row.
    bool step();
    // Steps to the end; returns the rows changed.
    int exec();
    void reset();
    int columnCount() const;
    SqlValue value(int column) const;
    sqlite3_stmt* handle() const { return stmt_; }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// The one SQLite connection, with a cache of prepared statements keyed by their text.
class Connection {
public:
    // Opens (and creates when missing) the file; ":memory:" gives an in-memory database.
    explicit Connection(const std::string& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    SQLite::Database& database() { return *db_; }

    // A prepared statement, reset and unbound when the lease ends. A statement still in use
    // (a select iterating while a nested call runs the same text) is prepared afresh.
    class Lease {
    public:
        Lease(Lease&&) noexcept;
        ~Lease();
        Statement& operator*() const { return *stmt_; }
        Statement* operator->() const { return stmt_; }

    private:
        friend class Connection;
        Lease(Statement* stmt, bool* inUse, std::unique_ptr<Statement> owned);
        Statement* stmt_;
        bool* inUse_;
        std::unique_ptr<Statement> owned_;
    };
    Lease prepare(const std::string& sql);

    void execute(const std::string& sql);
    // Runs one statement with positional values; returns the number of rows it changed.
    int execute(const std::string& sql, const std::vector<SqlValue>& binds);
    std::int64_t lastInsertRowid() const;
    int userVersion();
    bool inTransaction() const;

private:
    struct Cached {
        std::unique_ptr<Statement> stmt;
        bool inUse = false;
    };
    std::unique_ptr<SQLite::Database> db_;
    std::unordered_map<std::string, Cached> cache_;
};


// What a table description is attached to: gives the connection, opened, on the right thread.
class DatabaseHandle {
public:
    virtual ~DatabaseHandle() = default;
    virtual Connection& connection() = 0;
};

enum class InsertMode { Plain, OrIgnore, OrReplace };

// The values of one row to write, with the key of the row they go to.
struct KeyedColumns {
    std::int64_t key;
    ColumnMap columns;
};

class TableBase;

// A column of a table description, qualified by the description's aliased name.
struct Column {
    const TableBase* table;
    const ColumnInfo* info;
    std::string_view name() const { return info->sqlName; }
    std::string qualifiedName() const;  // "alias"."column"
    // The column's definition, for upgrade steps that add it: "name" TYPE NULL DEFAULT ... .
    std::string definition() const { return columnDefinition(*info); }
};

class TableBase {
public:
    TableBase(DatabaseHandle& db, const TableInfo& info, std::string alias = {});
    virtual ~TableBase() = default;

    const TableInfo& tableInfo() const { return *info_; }
    DatabaseHandle& attachedDatabase() const { return *db_; }
    std::string_view actualTableName() const { return info_->sqlName; }
    std::string_view entityName() const { return info_->sqlName; }
    std::string_view aliasedName() const { return alias_.empty() ? info_->sqlName : std::string_view(alias_); }
    const std::string& alias() const { return alias_; }
    std::vector<Column> columnList() const;
    Column columnAt(int index) const { return Column{this, &info_->columns[index]}; }
    Column columnNamed(std::string_view sqlName) const;
    std::vector<Column> primaryKey() const;
    std::vector<std::vector<Column>> uniqueKeys() const;
    std::string createStatement() const { return createTableStatement(*info_); }

    ValidationReport validateIntegrity(const ColumnMap& map, bool isInsert = false) const {
        return validateColumns(*info_, map, isInsert);
    }

    bool operator==(const TableBase& other) const {
        return info_ == other.info_ && aliasedName() == other.aliasedName();
    }
    std::size_t hashValue() const;

    // Rows removed; Where::all() removes every row.
    int deleteWhere(const Where& where);
    std::int64_t countWhere(const Where& where);

protected:
    std::int64_t insertColumns(const ColumnMap& map, InsertMode mode, const std::function<std::string()>& text);
    void insertColumnsReturning(const ColumnMap& map, const std::function<std::string()>& text,
                                const std::function<void(const RowSource&)>& read);
    int updateColumns(const ColumnMap& map, const Where& where, const std::function<std::string()>& text);
    int updateEachColumns(const std::vector<KeyedColumns>& rows, const std::function<std::string(std::size_t)>& text);
    void insertEachColumns(const std::vector<ColumnMap>& rows, const std::function<std::string(std::size_t)>& text);
    void selectRows(const Where& where, std::string_view tail, const std::function<void(const RowSource&)>& each);

private:
    DatabaseHandle* db_;
    const TableInfo* info_;
    std::string alias_;
};

// The typed operations of one table. Which rows is always a Where (a fixed condition with `?`
// placeholders and its values, or Where::all()); ordering and limits of a select are a separate fixed
// tail ("ORDER BY id LIMIT 5") that carries no values and no condition.
template <class Row, class Companion>
class TypedTable : public TableBase {
public:
    using RowType = Row;
    using CompanionType = Companion;

    TypedTable(DatabaseHandle& db, std::string alias = {}) : TableBase(db, Row::tableInfo(), std::move(alias)) {}

    // Reads one result row; with a prefix the columns are looked up as "prefix.column".
    Row map(sqlite3_stmt* stmt, std::string_view prefix = {}) const {
        return Row::read(RowSource(stmt, tableInfo(), prefix));
    }

    template <class Insertable>
    ValidationReport validate(const Insertable& value, bool isInsert = false) const {
        return validateIntegrity(value.toColumns(), isInsert);
    }

    // Validates as an insert, then writes the present values; returns the new row's rowid.
    template <class Insertable>
    std::int64_t insert(const Insertable& value, InsertMode mode = InsertMode::Plain) {
        return insertColumns(value.toColumns(), mode, [&] { return value.toString(); });
    }
    template <class Insertable>
    std::int64_t insertOrIgnore(const Insertable& value) { return insert(value, InsertMode::OrIgnore); }
    template <class Insertable>
    std::int64_t insertOrReplace(const Insertable& value) { return insert(value, InsertMode::OrReplace); }

    template <class Insertable>
    Row insertReturning(const Insertable& value) {
        std::optional<Row> row;
        insertColumnsReturning(value.toColumns(), [&] { return value.toString(); },
                               [&](const RowSource& src) { row.emplace(Row::read(src)); });
        return std::move(*row);
    }

    // Validates as an update, then writes the present values on the rows `where` selects; returns the
    // number of rows changed. Nothing present writes nothing.
    template <class Insertable> int update(const Insertable& value, const Where& where) {
        return updateColumns(value.toColumns(), where, [&] { return value.toString(); });
    }

    // Writes each value on the row whose key (the table's one integer key column) is the given one, in
    // the order given: row for row what one update per row would write, each row's triggers fired in
    // that order, but one statement (one set-up, statement journal and trigger program) for each run
    // of rising keys that set the same columns. Validates every value first; returns the rows changed.
    template <class Insertable>
    int updateEach(const std::vector<std::pair<std::int64_t, Insertable>>& rows) {
        std::vector<KeyedColumns> keyed;
        keyed.reserve(rows.size());
        for (const auto& [key, value] : rows)
            keyed.push_back({key, value.toColumns()});
        return updateEachColumns(keyed, [&](std::size_t i) { return rows[i].second.toString(); });
    }

    // Inserts the values as new rows, in the order given (each row's triggers fired in that order),
    // with one statement for each run of values that set the same columns. Validates every value first.
    template <class Insertable>
    void insertEach(const std::vector<Insertable>& rows) {
        std::vector<ColumnMap> maps;
        maps.reserve(rows.size());
        for (const auto& value : rows)
            maps.push_back(value.toColumns());
        insertEachColumns(maps, [&](std::size_t i) { return rows[i].toString(); });
    }

    std::vector<Row> selectAll(std::string_view tail = {}) { return select(Where::all(), tail); }
    std::vector<Row> select(const Where& where, std::string_view tail = {}) {
        std::vector<Row> rows;
        selectRows(where, tail, [&](const RowSource& src) { rows.push_back(Row::read(src)); });
        return rows;
    }
    // The first row `where` selects, in the order of the tail.
    std::optional<Row> selectOne(const Where& where, std::string_view tail = {}) {
        std::optional<Row> row;
        selectRows(where, tail, [&](const RowSource& src) {
            if (!row)
                row.emplace(Row::read(src));
        });
        return row;
    }
};

} // namespace glimmerpad::db

template <>
struct std::hash<glimmerpad::db::DateTime> {
    std::size_t operator()(const glimmerpad::db::DateTime& d) const noexcept {
        return std::hash<std::int64_t>()(d.msSinceEpoch());
    }
};
