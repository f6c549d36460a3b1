/*
 * Wraps one SQLite connection: it binds typed values, steps a cached statement and copies the rows
 * out before the statement is reset. query() and execute() share that path through prepared(),
 * bindAll() and ResetOnExit, while exec() bypasses the cache. StateTransaction puts begin and
 * commit around a group of such calls and rolls back if commit was not reached. The connection is
 * opened without SQLite's own mutex, so calls must not overlap across threads.
 */
#include "standin_cloud/frame/state_db.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace glimmerpad::standin {

namespace {

// The message is read from the connection before unwinding resets the statement.
[[noreturn]] void failed(sqlite3* db, const std::string& what) {
    throw std::runtime_error("stand-in state: " + what + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

// Resets a statement however its use ends, so that it never stays stepped at a row.
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite3_stmt* s) : s_(s) {}
    ~ResetOnExit() {
        // The result is ignored: reset only repeats an error that the step already reported.
        // Clearing the bindings keeps one call's values from showing up in the next use of the
        // cached statement.
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite3_stmt* s_;
};

// SQLite counts parameters from 1, so args[0] goes to position 1. Too many values fail as out of
// range; with too few, the remaining parameters are null.
void bindAll(sqlite3* db, sqlite3_stmt* s, const std::vector<DbValue>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const int at = static_cast<int>(i + 1);
        int rc = SQLITE_OK;
        if (const auto* n = std::get_if<std::int64_t>(&args[i]))
            rc = sqlite3_bind_int64(s, at, *n);
        else if (const auto* d = std::get_if<double>(&args[i]))
            rc = sqlite3_bind_double(s, at, *d);
        else if (const auto* t = std::get_if<std::string>(&args[i]))
            rc = sqlite3_bind_text(s, at, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
        else
            rc = sqlite3_bind_null(s, at);
        if (rc != SQLITE_OK)
            failed(db, "bind");
    }
}

// Goes by the type of each stored value, not by the column's declared type, so one column can give
// different alternatives from row to row.
DbRow rowOf(sqlite3_stmt* s) {
    DbRow row;
    const int n = sqlite3_column_count(s);
    row.reserve(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c) {
        switch (sqlite3_column_type(s, c)) {
        case SQLITE_INTEGER:
            row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(s, c)));
            break;
        case SQLITE_FLOAT:
            row.emplace_back(sqlite3_column_double(s, c));
            break;
        case SQLITE_NULL:
            row.emplace_back(nullptr);
            break;
        default: {
            // The text is fetched before its length, since fetching may convert the value and
            // change its size. Using the length keeps embedded zero bytes; blobs also come through
            // here as strings.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
            row.emplace_back(std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, c))));
        }
        }
    }
    return row;
}

// Creates the file before SQLite does, so that it starts at 0600 whatever the umask; fchmod
// narrows a file that already existed.
void keepPrivate(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("stand-in state: cannot open " + file);
    ::fchmod(fd, 0600);
    ::close(fd);
}

} // namespace

std::string textOf(const DbValue& value) {
    if (const auto* t = std::get_if<std::string>(&value))
        return *t;
    if (const auto* n = std::get_if<std::int64_t>(&value))
        return std::to_string(*n);
    return {};
}

// A fraction is cut toward zero, 2.9 to 2. Text is not parsed: "12" gives 0.
std::int64_t intOf(const DbValue& value) {
    if (const auto* n = std::get_if<std::int64_t>(&value))
        return *n;
    if (const auto* d = std::get_if<double>(&value))
        return static_cast<std::int64_t>(*d);
    return 0;
}

bool isNull(const DbValue& value) { return std::holds_alternative<std::nullptr_t>(value); }

StateDb::StateDb(std::string path) : path_(std::move(path)) {
    keepPrivate(path_);
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. It holds the message and
        // must be closed here, because the destructor does not run after a constructor throws.
        std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("stand-in state: cannot open " + path_ + ": " + why);
    }
    // Waits up to 5000 ms for another connection's lock before giving up as busy.
    sqlite3_busy_timeout(db_, 5000);
    // Every commit reaches the disk: a store made here is there after a crash.
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    // SQLite leaves this off by default for each connection; without it the REFERENCES clauses
    // would not be enforced.
    exec("PRAGMA foreign_keys=ON");
    for (const char* suffix : {"-wal", "-shm"})
        ::chmod((path_ + suffix).c_str(), 0600);
}

StateDb::~StateDb() {
    // Finalized first, because sqlite3_close() refuses to close a connection that still has
    // statements.
    for (auto& [sql, s] : cache_)
        sqlite3_finalize(s);
    sqlite3_close(db_);
}

// Keyed by the exact text, so values belong in `args`; written into the SQL they would add a cache
// entry each time. Only the first statement of the text is compiled.
sqlite3_stmt* StateDb::prepared(const std::string& sql) {
    if (auto it = cache_.find(sql); it != cache_.end())
        return it->second;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
        SQLITE_OK)
        failed(db_, "prepare");
    cache_.emplace(sql, s);
    return s;
}

void StateDb::exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string why = error ? error : "failed";
        sqlite3_free(error);
        throw std::runtime_error("stand-in state: " + why);
    }
}

std::vector<DbRow> StateDb::query(const std::string& sql, const std::vector<DbValue>& args) {
    sqlite3_stmt* s = prepared(sql);
    ResetOnExit reset(s);
    bindAll(db_, s, args);
    std::vector<DbRow> rows;
    for (;;) {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            failed(db_, "read");
        rows.push_back(rowOf(s));
    }
    return rows;
}

// Still reads every row before keeping the first, so a query that may match many should limit
// itself.
std::optional<DbRow> StateDb::queryOne(const std::string& sql, const std::vector<DbValue>& args) {
    auto rows = query(sql, args);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

std::int64_t StateDb::execute(const std::string& sql, const std::vector<DbValue>& args) {
    sqlite3_stmt* s = prepared(sql);
    ResetOnExit reset(s);
    bindAll(db_, s, args);
    int rc = sqlite3_step(s);
    // Steps past any rows, as a RETURNING clause gives, until the statement is finished.
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(s);
    if (rc != SQLITE_DONE)
        failed(db_, "write");
    // Counts the latest insert, update or delete; after BEGIN or COMMIT it is still the earlier
    // statement's number.
    return sqlite3_changes64(db_);
}

// Takes the write lock at once, so a wait for another writer happens here and not halfway through
// a request's writes.
void StateDb::begin() { execute("BEGIN IMMEDIATE"); }
void StateDb::commit() { execute("COMMIT"); }
void StateDb::rollback() {
    // Some errors, such as a full disk, can make SQLite roll back by itself, and a ROLLBACK
    // without a transaction would fail.
    if (inTransaction())
        execute("ROLLBACK");
}
bool StateDb::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

StateTransaction::~StateTransaction() {
    if (!done_) {
        try {
            db_.rollback();
        } catch (...) {
            // Nothing more to undo: the connection gives the transaction up itself.
        }
    }
}

void StateTransaction::commit() {
    db_.commit();
    // Set only after COMMIT succeeded; if it throws, the destructor still rolls back.
    done_ = true;
}

} // namespace glimmerpad::standin
