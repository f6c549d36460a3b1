#pragma once

#include <QObject>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace glimmerpad::db {

// Copies a store's write-ahead log into the store file on a thread and connection of its own, so
// no request on the store thread waits for the store file's writes and sync. The copy is SQLite's
// passive checkpoint: it never blocks the store's writer, and a commit stays durable by the log's
// own sync whether or not its pages have been copied yet.
// It lives as a child of the store's worker object, found there by the store's write-ahead log hook.
class WalCheckpointer : public QObject {
public:
    WalCheckpointer(std::string path, QObject* parent);
    // Ends the thread and closes its connection (before the store's own connection closes, so the
    // store's close is the last one and removes the log).
    ~WalCheckpointer() override;
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Asks for a copy soon; requests made while one runs are served by one more copy after it.
    void request();

private:
    void runLoop();
    void checkpoint();

    std::string path_;
    sqlite3* connection_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace glimmerpad::db
