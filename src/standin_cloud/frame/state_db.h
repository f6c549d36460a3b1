#pragma once

// The stand-in cloud's own state: one SQLite file, written only on the state thread. Statements are
// prepared once and kept; each is reset as soon as its rows are read, so no statement holds a read
// open and the write-ahead log is folded back into the file as it grows.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace glimmerpad::standin {

using DbValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using DbRow = std::vector<DbValue>;

// The text of a column (empty for null), its whole number (0 for null) or whether it is null.
std::string textOf(const DbValue& value);
std::int64_t intOf(const DbValue& value);
bool isNull(const DbValue& value);

class StateDb {
public:
    // Opens or creates the file; the file and its log are readable by this account alone.
    explicit StateDb(std::string path);
    ~StateDb();
    StateDb(const StateDb&) = delete;
    StateDb& operator=(const StateDb&) = delete;

    // Statements without parameters or rows (table creation).
    void exec(const std::string& sql);
    // Every row of a statement; the statement is kept for the next call with the same text.
    std::vector<DbRow> query(const std::string& sql, const std::vector<DbValue>& args = {});
    std::optional<DbRow> queryOne(const std::string& sql, const std::vector<DbValue>& args = {});
    // Runs a write; the number of rows it changed.
    std::int64_t execute(const std::string& sql, const std::vector<DbValue>& args = {});

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const;

    const std::string& path() const { return path_; }

private:
    sqlite3_stmt* prepared(const std::string& sql);
    std::string path_;
    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> cache_;
};

// A transaction for one request: rolled back unless committed.
class StateTransaction {
public:
    explicit StateTransaction(StateDb& db) : db_(db) { db_.begin(); }
    ~StateTransaction();
    void commit();

private:
    StateDb& db_;
    bool done_ = false;
};

} // namespace glimmerpad::standin
