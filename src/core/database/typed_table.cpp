/*
 * Runs the SQL behind typed tables on SQLite. TableBase turns a ColumnMap or a Where into
 * statement text, Connection::prepare finds or compiles that text in its cache and lends it out as
 * a Lease, and Statement binds the values, steps through the rows and turns SQLite error codes
 * into exceptions. Writes of columns are validated before any SQL runs. Placeholders are numbered
 * by their place in the text, so the code that builds a statement and the code that binds it must
 * walk the same entries in the same order.
 */
#include "core/database/typed_table.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <cctype>
#include <memory>
#include <unordered_map>

namespace glimmerpad::db {

// ---- Statement ----

Statement::Statement(sqlite3* db, const std::string& sql) : db_(db) {
    // The null tail argument means only the first statement in the text is compiled; whatever
    // follows it is ignored without an error.
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK)
        throw SQLite::Exception(db, rc);
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// Positions start at 1, as in SQLite. SQLITE_TRANSIENT makes SQLite copy text at once, so the
// value may be destroyed before the statement runs. A position beyond the last placeholder is
// reported as an error and thrown.
void Statement::bind(int position, const SqlValue& v) {
    int rc = SQLITE_OK;
    if (const auto* i = std::get_if<std::int64_t>(&v))
        rc = sqlite3_bind_int64(stmt_, position, *i);
    else if (const auto* d = std::get_if<double>(&v))
        rc = sqlite3_bind_double(stmt_, position, *d);
    else if (const auto* s = std::get_if<std::string>(&v))
        rc = sqlite3_bind_text(stmt_, position, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    else
        rc = sqlite3_bind_null(stmt_, position);
    if (rc != SQLITE_OK)
        throw SQLite::Exception(db_, rc);
}

void Statement::bindAll(const std::vector<SqlValue>& binds, int first) {
    for (std::size_t i = 0; i < binds.size(); ++i)
        bind(first + static_cast<int>(i), binds[i]);
}

// True means a row is ready to be read, false that the statement has finished.
bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Ends the failed run before throwing, so the statement does not stay half executed in the
    // cache. The error code was saved in rc beforehand.
    sqlite3_reset(stmt_);
    throw SQLite::Exception(db_, rc);
}

// Steps past any rows without reading them. The count comes from the connection, not the
// statement: SQLite keeps it from the latest INSERT, UPDATE or DELETE, so it says nothing about a
// statement of another kind.
int Statement::exec() {
    while (step()) {
    }
    return sqlite3_changes(db_);
}

void Statement::reset() {
    // Resetting alone keeps the bound values. Clearing them too means the next user of a cached
    // statement starts with NULL in every placeholder rather than the values of the last run.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::parameterCount() const {
    return sqlite3_bind_parameter_count(stmt_);
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

// The type is taken from the stored value in the current row, not from the column's declaration,
// so one column can give different alternatives from row to row.
SqlValue Statement::value(int i) const {
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
        return std::int64_t(sqlite3_column_int64(stmt_, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt_, i);
    case SQLITE_NULL:
        return nullptr;
    // Text and blobs both end up here as a string. The length is passed explicitly, so zero bytes
    // inside the value do not cut it short.
    default:
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i)),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)));
    }
}

// ---- Connection ----

namespace {

// SQLite counts every allocation it makes under one process-wide mutex, for memory statistics this
// program never reads (a lock and an unlock for each of a sale's two thousand allocations). The
// setting only takes before SQLite's first use in the process, which is the first connection here;
// later it is refused and changes nothing.
SQLite::Database* openWithoutMemoryStatistics(const std::string& path, int flags) {
    static const bool statisticsOff = [] { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }();
    (void)statisticsOff;
    return new SQLite::Database(path, flags);
}

} // namespace

// The connection is only ever used by the store thread, one statement at a time: SQLite's own mutex
// around every call (a lock and an unlock per column read) guards nothing here.
Connection::Connection(const std::string& path)
    : db_(openWithoutMemoryStatistics(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX)) {}

Connection::~Connection() {
    cache_.clear();  // statements before the database they belong to
}

// A lease comes in two forms: on a cached statement, with inUse pointing at the flag of its cache
// entry and owned empty, or on a statement of its own, with inUse null and owned holding it.
Connection::Lease::Lease(Statement* stmt, bool* inUse, std::unique_ptr<Statement> owned)
    : stmt_(stmt), inUse_(inUse), owned_(std::move(owned)) {}

Connection::Lease::Lease(Lease&& other) noexcept
    : stmt_(other.stmt_), inUse_(other.inUse_), owned_(std::move(other.owned_)) {
    // With its pointers cleared, the moved-from lease does nothing when destroyed; otherwise it
    // would reset a statement the new lease is still using and mark it free.
    other.stmt_ = nullptr;
    other.inUse_ = nullptr;
}

Connection::Lease::~Lease() {
    if (!stmt_)
        return;
    // The reset comes before the flag is lowered, so an entry marked free is already rewound and
    // without bindings. A statement owned by the lease is finalized afterwards, when owned_ is
    // destroyed.
    stmt_->reset();
    if (inUse_)
        *inUse_ = false;
}

Connection::Lease Connection::prepare(const std::string& sql) {
    // Statement texts come from a bounded set of call sites, but the column sets of companions vary:
    // keep the cache from growing without end.
    constexpr std::size_t kMaxCached = 512;
    // Runs only when a new text would join a full cache, and then drops all idle entries at once.
    // Entries on loan must stay, since their leases point at both the statement and the flag; the
    // cache can therefore pass the limit while many are in use.
    if (cache_.size() >= kMaxCached && !cache_.count(sql))
        std::erase_if(cache_, [](const auto& item) { return !item.second.inUse; });
    // This adds an empty entry for a new text before it is compiled, which is why a failed compile
    // has to erase it again.
    auto& entry = cache_[sql];
    if (!entry.stmt) {
        try {
            entry.stmt = std::make_unique<Statement>(db_->getHandle(), sql);
        } catch (...) {
            cache_.erase(sql);
            throw;
        }
    }
    // The same text is already running, for instance when the callback of a select issues the same
    // select. Sharing the statement would rewind the outer loop, so the inner caller gets a
    // separate one that is never cached.
    if (entry.inUse) {
        auto owned = std::make_unique<Statement>(db_->getHandle(), sql);
        auto* raw = owned.get();
        return Lease(raw, nullptr, std::move(owned));
    }
    entry.inUse = true;
    return Lease(entry.stmt.get(), &entry.inUse, nullptr);
}

// Bypasses the cache and takes no values; the text may hold several statements separated by
// semicolons.
void Connection::execute(const std::string& sql) { db_->exec(sql); }

// The number of values is not compared with the placeholders here: a placeholder left without a
// value is NULL, while a value too many makes bind throw.
int Connection::execute(const std::string& sql, const std::vector<SqlValue>& binds) {
    auto stmt = prepare(sql);
    stmt->bindAll(binds);
    return stmt->exec();
}

std::int64_t Connection::lastInsertRowid() const { return db_->getLastInsertRowid(); }

int Connection::userVersion() {
    Statement q(db_->getHandle(), "PRAGMA user_version");
    q.step();
    return sqlite3_column_int(q.handle(), 0);
}

// SQLite turns autocommit off at BEGIN and on again at COMMIT or ROLLBACK, so zero means a
// transaction is open.
bool Connection::inTransaction() const { return sqlite3_get_autocommit(db_->getHandle()) == 0; }

// ---- Column and TableBase ----

std::string Column::qualifiedName() const {
    return quoteIdentifier(table->aliasedName()) + "." + quoteIdentifier(info->sqlName);
}

TableBase::TableBase(DatabaseHandle& db, const TableInfo& info, std::string alias)
    : db_(&db), info_(&info), alias_(std::move(alias)) {}

// The columns point back to this table object and into its TableInfo, so they must not outlive
// either.
std::vector<Column> TableBase::columnList() const {
    std::vector<Column> out;
    out.reserve(info_->columns.size());
    for (const auto& c : info_->columns)
        out.push_back(Column{this, &c});
    return out;
}

Column TableBase::columnNamed(std::string_view sqlName) const {
    return columnAt(info_->columnIndex(sqlName));
}

std::vector<Column> TableBase::primaryKey() const {
    std::vector<Column> out;
    for (auto name : info_->keyColumns())
        out.push_back(columnNamed(name));
    return out;
}

// One inner list for each unique key, with its columns in the order the key names them.
std::vector<std::vector<Column>> TableBase::uniqueKeys() const {
    std::vector<std::vector<Column>> out;
    for (const auto& key : info_->uniqueKeys) {
        auto& cols = out.emplace_back();
        for (auto name : key.columns)
            cols.push_back(columnNamed(name));
    }
    return out;
}

std::size_t TableBase::hashValue() const {
    return std::hash<std::string_view>()(aliasedName()) * 31 + std::hash<std::string_view>()(info_->sqlName);
}

namespace {

// The quoted names a table's statements are built from, made once per table and thread: the
// statement cache is keyed by the full text, and building that text was most of a short query's cost.
struct TableSqlNames {
    std::string table;                // "name"
    std::vector<std::string> columns; // "column", then rowid
    std::string selectHead;           // SELECT "a", "b", ... FROM "name"
    std::string selectList;           // "a", "b", ...
};

// Entries are found by the address of the TableInfo and never rebuilt, so a TableInfo must keep
// its address and its contents for as long as the thread uses it. Being thread_local, the map
// needs no lock.
const TableSqlNames& tableSqlNames(const TableInfo& t) {
    thread_local std::unordered_map<const TableInfo*, std::unique_ptr<TableSqlNames>> made;
    auto& entry = made[&t];
    if (!entry) {
        entry = std::make_unique<TableSqlNames>();
        entry->table = quoteIdentifier(t.sqlName);
        entry->columns.reserve(t.columns.size() + 1);
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            entry->columns.push_back(quoteIdentifier(t.columns[i].sqlName));
            if (i)
                entry->selectList += ", ";
            entry->selectList += entry->columns.back();
        }
        // The extra last element lets an index one past the real columns stand for the rowid: with
        // three columns, 0 to 2 name them and 3 gives rowid. It is left out of selectList, so
        // selects do not return it.
        entry->columns.emplace_back("rowid");
        entry->selectHead = "SELECT " + entry->selectList + " FROM " + entry->table;
    }
    return *entry;
}

} // namespace

// The checked at() throws for an index past the rowid slot, and for a negative one too, since the
// cast makes it huge.
static const std::string& columnName(const TableInfo& t, int index) {
    return tableSqlNames(t).columns.at(static_cast<std::size_t>(index));
}

static const std::string& selectList(const TableInfo& t) {
    return tableSqlNames(t).selectList;
}

// Entries holding an expression are already written into the SQL and take no placeholder. With a
// value, an expression and a value, the first binds at 1 and the third at 2.
static void bindEntries(Statement& stmt, const ColumnMap& map) {
    int position = 1;
    for (const auto& e : map)
        if (!e.isExpression())
            stmt.bind(position++, e.value);
}

// Builds the column list and the value list side by side in map order, the order bindEntries
// relies on. A bound "a" and a "b" given by the expression 1 + 1 become INSERT INTO "t" ("a", "b")
// VALUES (?, 1 + 1).
static std::string insertStatement(const TableInfo& t, const ColumnMap& map, InsertMode mode) {
    std::string s = mode == InsertMode::OrIgnore    ? "INSERT OR IGNORE INTO "
                    : mode == InsertMode::OrReplace ? "INSERT OR REPLACE INTO "
                                                    : "INSERT INTO ";
    s += tableSqlNames(t).table;
    // SQL has no insert with an empty column list, so a map without entries needs this form.
    if (map.empty())
        return s + " DEFAULT VALUES";
    std::string values;
    s += " (";
    for (const auto& e : map) {
        if (!values.empty()) {
            s += ", ";
            values += ", ";
        }
        s += columnName(t, e.index);
        if (e.isExpression())
            values += e.expression;
        else
            values += '?';
    }
    s += ") VALUES (";
    s += values;
    s += ')';
    return s;
}

// The text callback describes the data for the exception and is called only on failure, so valid
// writes never pay for building it.
static void refuseWhenInvalid(const TableInfo& t, const ColumnMap& map, bool isInsert,
                              const std::function<std::string()>& text) {
    auto report = validateColumns(t, map, isInsert);
    if (!report.valid())
        throw InvalidDataException(text(), report);
}

std::int64_t TableBase::insertColumns(const ColumnMap& map, InsertMode mode, const std::function<std::string()>& text) {
    refuseWhenInvalid(*info_, map, true, text);
    auto& conn = db_->connection();
    auto stmt = conn.prepare(insertStatement(*info_, map, mode));
    bindEntries(*stmt, map);
    stmt->exec();
    // The rowid belongs to the connection and changes with the next insert, so it is read straight
    // after this one.
    return conn.lastInsertRowid();
}

// The reader runs while the statement still stands on the returned row, so it must take what it
// needs during the call.
void TableBase::insertColumnsReturning(const ColumnMap& map, const std::function<std::string()>& text,
                                       const std::function<void(const RowSource&)>& read) {
    refuseWhenInvalid(*info_, map, true, text);
    auto& conn = db_->connection();
    auto stmt = conn.prepare(insertStatement(*info_, map, InsertMode::Plain) + " RETURNING " + selectList(*info_));
    bindEntries(*stmt, map);
    if (!stmt->step())
        throw std::runtime_error("the insert into " + std::string(info_->sqlName) + " returned no row");
    read(RowSource(stmt->handle(), *info_));
    // Stepping to the end lets an error raised on finishing be thrown here; the reset in the
    // lease's destructor would drop it.
    while (stmt->step()) {
    }
}

// A Where whose placeholders and values disagree in number would bind NULL to the missing ones or
// fail at the first extra one; either is a fault of the calling code.
static void bindChecked(Statement& stmt, const TableInfo& t, const std::vector<SqlValue>& binds, int first = 1) {
    // Placeholders before first belong to other parts of the statement. An UPDATE with two bound
    // SET values and a one-value condition has three in all and first is 3, so 3 - (3 - 1) = 1 is
    // expected.
    const int expected = stmt.parameterCount() - (first - 1);
    if (expected != static_cast<int>(binds.size()))
        throw std::logic_error("a condition on " + std::string(t.sqlName) + " has " + std::to_string(expected) +
                               " placeholders but " + std::to_string(binds.size()) + " values");
    stmt.bindAll(binds, first);
}

// The tail of a select orders and limits; the condition belongs in the Where.
static void checkTail(const TableInfo& t, std::string_view tail) {
    // Only the first five characters after leading blanks are compared, in upper case, so "  where
    // x" is refused and "ORDER BY x" passes.
    const auto start = tail.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos)
        return;
    std::string head(tail.substr(start, 5));
    for (auto& ch : head)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (head == "WHERE")
        throw std::logic_error("a select on " + std::string(t.sqlName) + " put its condition in the tail: use a Where");
}

int TableBase::updateColumns(const ColumnMap& map, const Where& where, const std::function<std::string()>& text) {
    refuseWhenInvalid(*info_, map, false, text);
    if (map.empty())
        return 0;
    std::string s = "UPDATE " + tableSqlNames(*info_).table + " SET ";
    bool first = true;
    for (const auto& e : map) {
        if (!first)
            s += ", ";
        first = false;
        s += columnName(*info_, e.index);
        s += " = ";
        if (e.isExpression())
            s += e.expression;
        else
            s += '?';
    }
    // The clause follows the SET list directly, so its placeholders are numbered after those of
    // the bound entries.
    s += where.clause();
    auto& conn = db_->connection();
    auto stmt = conn.prepare(s);
    bindEntries(*stmt, map);
    // Finds the first position left for the condition: one past the number of bound entries, so
    // expressions do not count.
    int position = 1;
    for (const auto& e : map)
        position += e.isExpression() ? 0 : 1;
    bindChecked(*stmt, *info_, where.binds(), position);
    return stmt->exec();
}

namespace {

// Rows written by one statement: enough to spare the per-statement work, few enough that the texts
// (one per row count) and their bound values stay small.
constexpr std::size_t kRowsPerStatement = 64;

// The same columns, in the same order, each a bound value or the same expression.
bool sameColumnsWritten(const ColumnMap& a, const ColumnMap& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].index != b[i].index || a[i].expression != b[i].expression)
            return false;
    return true;
}

// The end of the run of rows starting at `start` that one statement writes.
template <class Same>
std::size_t runEnd(std::size_t start, std::size_t size, Same&& joins) {
    // The starting row is always taken, so callers always advance, and joins is only asked about
    // later rows, which have a predecessor. If all 150 rows match, they split into 64, 64 and 22.
    std::size_t end = start + 1;
    while (end < size && end - start < kRowsPerStatement && joins(end))
        ++end;
    return end;
}

} // namespace

// Writes many rows by key, joining neighbours that set the same columns into one UPDATE fed by a
// VALUES list. Returns the number of rows changed; a key with no row adds nothing.
int TableBase::updateEachColumns(const std::vector<KeyedColumns>& rows,
                                 const std::function<std::string(std::size_t)>& text) {
    const auto keys = info_->keyColumns();
    if (keys.size() != 1 || info_->columns[static_cast<std::size_t>(info_->columnIndex(keys.front()))].kind !=
                                ColumnKind::Integer)
        throw std::logic_error("a keyed update on " + std::string(info_->sqlName) + " needs a one-column integer key");
    const std::string& table = tableSqlNames(*info_).table;
    const std::string& key = columnName(*info_, info_->columnIndex(keys.front()));
    // All rows are checked before the first write, so an invalid one stops the call with nothing
    // changed.
    for (std::size_t i = 0; i < rows.size(); ++i)
        refuseWhenInvalid(*info_, rows[i].columns, false, [&] { return text(i); });
    // Each run is a statement of its own and no transaction is opened here; a caller that needs
    // all runs or none must hold one.
    auto& conn = db_->connection();
    int changed = 0;
    std::size_t start = 0;
    while (start < rows.size()) {
        const ColumnMap& first = rows[start].columns;
        if (first.empty()) {
            ++start;
            continue;
        }
        // SQLite writes the rows of an UPDATE ... FROM in key order: a run only takes rising keys, so
        // its rows are written in the order given.
        const std::size_t end = runEnd(start, rows.size(), [&](std::size_t i) {
            // Strictly rising also keeps a repeated key out of the run, where two source rows
            // would match one target. Keys 3, 5, 5, 9 become the runs 3, 5 and 5, 9, and the later
            // values for 5 win.
            return rows[i].key > rows[i - 1].key && sameColumnsWritten(rows[i].columns, first);
        });
        if (end - start == 1) {
            changed += updateColumns(first, Where(std::string(keys.front()) + " = ?", {rows[start].key}),
                                     [&] { return text(start); });
            start = end;
            continue;
        }
        std::string s = "UPDATE " + table + " SET ";
        int slot = 1; // column1 is the key
        // SQLite names the columns of a VALUES list column1, column2 and so on. For bound a,
        // expression b and bound c this writes column2 for a, the expression for b and column3 for
        // c, leaving slot at 3.
        for (std::size_t c = 0; c < first.size(); ++c) {
            if (c)
                s += ", ";
            s += columnName(*info_, first[c].index);
            s += " = ";
            if (first[c].isExpression())
                s += first[c].expression;
            else
                s += "keyed_values.column" + std::to_string(++slot);
        }
        s += " FROM (VALUES ";
        // One placeholder for the key plus one for each bound entry, so slot placeholders in all.
        std::string tuple = "(?";
        for (int i = 1; i < slot; ++i)
            tuple += ", ?";
        tuple += ')';
        for (std::size_t r = start; r < end; ++r) {
            if (r != start)
                s += ", ";
            s += tuple;
        }
        s += ") AS keyed_values WHERE " + table + "." + key + " = keyed_values.column1";
        auto stmt = conn.prepare(s);
        int position = 1;
        // Follows the tuples row by row, key first. The positions fit because each row in the run
        // has its bound entries in the same places as the first.
        for (std::size_t r = start; r < end; ++r) {
            stmt->bind(position++, rows[r].key);
            for (const auto& e : rows[r].columns)
                if (!e.isExpression())
                    stmt->bind(position++, e.value);
        }
        changed += stmt->exec();
        start = end;
    }
    return changed;
}

// Validates all rows first, then inserts them in the order given, one statement for each run of
// rows with matching columns. As with the keyed update, the runs are not tied together by a
// transaction here.
void TableBase::insertEachColumns(const std::vector<ColumnMap>& rows,
                                  const std::function<std::string(std::size_t)>& text) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        refuseWhenInvalid(*info_, rows[i], true, [&] { return text(i); });
    auto& conn = db_->connection();
    std::size_t start = 0;
    while (start < rows.size()) {
        const ColumnMap& first = rows[start];
        // A row without columns is inserted alone, because DEFAULT VALUES cannot be repeated for
        // several rows.
        const std::size_t end = first.empty() ? start + 1 : runEnd(start, rows.size(), [&](std::size_t i) {
            return sameColumnsWritten(rows[i], first);
        });
        // One row keeps the statement a single insert has always used.
        std::string s = insertStatement(*info_, first, InsertMode::Plain);
        if (end - start > 1) {
            // The offset 8 skips " VALUES " and lands on the opening parenthesis. From INSERT INTO
            // "t" ("a") VALUES (?) the tuple is (?), and a run of three ends in VALUES (?), (?),
            // (?).
            const std::string tuple = s.substr(s.rfind(" VALUES (") + 8);
            for (std::size_t r = start + 1; r < end; ++r)
                s += ", " + tuple;
        }
        auto stmt = conn.prepare(s);
        int position = 1;
        for (std::size_t r = start; r < end; ++r)
            for (const auto& e : rows[r])
                if (!e.isExpression())
                    stmt->bind(position++, e.value);
        stmt->exec();
        start = end;
    }
}

// Hands each row to the callback as it is stepped. The callback may run other queries, even this
// same one, since prepare then lends a separate statement; if it throws, the lease still resets
// this one.
void TableBase::selectRows(const Where& where, std::string_view tail,
                           const std::function<void(const RowSource&)>& each) {
    checkTail(*info_, tail);
    std::string s = tableSqlNames(*info_).selectHead;
    s += where.clause();
    if (!tail.empty()) {
        s += ' ';
        s += tail;
    }
    auto stmt = db_->connection().prepare(s);
    // The check counts placeholders in the whole text, so one in the tail also needs a value,
    // placed after those of the condition.
    bindChecked(*stmt, *info_, where.binds());
    // One source serves the whole loop and shows whichever row the statement is on, so a callback
    // must not keep it for later.
    const RowSource source(stmt->handle(), *info_);
    while (stmt->step())
        each(source);
}

int TableBase::deleteWhere(const Where& where) {
    auto stmt = db_->connection().prepare("DELETE FROM " + tableSqlNames(*info_).table + where.clause());
    bindChecked(*stmt, *info_, where.binds());
    return stmt->exec();
}

std::int64_t TableBase::countWhere(const Where& where) {
    auto stmt = db_->connection().prepare("SELECT COUNT(*) FROM " + tableSqlNames(*info_).table + where.clause());
    bindChecked(*stmt, *info_, where.binds());
    // COUNT(*) without grouping gives exactly one row, even for an empty table, so the result of
    // step needs no test.
    stmt->step();
    return sqlite3_column_int64(stmt->handle(), 0);
}

} // namespace glimmerpad::db
