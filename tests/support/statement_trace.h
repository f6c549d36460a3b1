#pragma once

// Records the statements a store runs while it lives: a test's way to count what a route costs.

#include "core/database/app_database.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace glimmerpad::test {

class StatementTrace {
public:
    explicit StatementTrace(db::AppDatabase& db) : handle_(db.connection().database().getHandle()) {
        sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, &StatementTrace::record, this);
    }
    ~StatementTrace() { sqlite3_trace_v2(handle_, 0, nullptr, nullptr); }
    StatementTrace(const StatementTrace&) = delete;
    StatementTrace& operator=(const StatementTrace&) = delete;

    const std::vector<std::string>& statements() const { return statements_; }

private:
    static int record(unsigned, void* self, void* stmt, void*) {
        static_cast<StatementTrace*>(self)->statements_.push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
        return 0;
    }
    sqlite3* handle_;
    std::vector<std::string> statements_;
};

} // namespace glimmerpad::test
