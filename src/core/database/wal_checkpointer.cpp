/*
 * Runs a worker thread that sleeps until request() or the destructor wakes it, then copies the log
 * through a connection that this thread alone opens, uses and closes, which is why the connection
 * can go without SQLite's own mutex. The two flags are shared between threads and are touched only
 * under mutex_.
 */
#include "core/database/wal_checkpointer.h"

#include <QLoggingCategory>
#include <sqlite3.h>

namespace glimmerpad::db {

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

WalCheckpointer::WalCheckpointer(std::string path, QObject* parent) : QObject(parent), path_(std::move(path)) {
    thread_ = std::thread([this] { runLoop(); });
}

WalCheckpointer::~WalCheckpointer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void WalCheckpointer::request() {
    {
        std::lock_guard lock(mutex_);
        requested_ = true;
    }
    wake_.notify_one();
}

void WalCheckpointer::runLoop() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return requested_ || stopping_; });
            // Stopping wins over a pending request, so shutdown does not begin another copy.
            if (stopping_)
                break;
            // Cleared before the copy begins, so a request that arrives during it sets the flag
            // again and is not lost.
            requested_ = false;
        }
        checkpoint();
    }
    if (connection_)
        sqlite3_close_v2(connection_);
    connection_ = nullptr;
}

void WalCheckpointer::checkpoint() {
    if (!connection_) {
        // Opened without creating: the store's own connection made the file and keeps it.
        const int rc = sqlite3_open_v2(path_.c_str(), &connection_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            qCWarning(lcDatabase) << "[WalCheckpointer] cannot open the store to copy its log:" << sqlite3_errstr(rc);
            // SQLite usually hands back a handle even when opening fails, and it must be closed.
            // The null then makes the next request try to open again.
            sqlite3_close_v2(connection_);
            connection_ = nullptr;
            return;
        }
        // A connection that has read nothing has not opened the log yet, and its checkpoint would copy
        // nothing: one read opens it.
        sqlite3_exec(connection_, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    }
    int logPages = 0;
    int copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(connection_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copied);
    // Busy is an ordinary result here: another connection was in the way, and a later request
    // copies the rest.
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        qCWarning(lcDatabase) << "[WalCheckpointer] checkpoint of the write-ahead log failed:" << sqlite3_errstr(rc)
                              << "; it is tried again after a later commit";
}

} // namespace glimmerpad::db
