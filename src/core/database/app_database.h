#pragma once

#include "core/database/generated_database.h"

#include <QCoro/QCoroFwd>
#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <type_traits>

class QObject;
class QThread;

namespace glimmerpad::db {

// A store file whose schema version this program cannot open. The file is left untouched.
class UnsupportedSchemaVersion : public std::runtime_error {
public:
    UnsupportedSchemaVersion(int found, int expected);
    int found() const { return found_; }

private:
    int found_;
};

// The store database: the one SQLite connection of the process, owned by the store thread.
//
// Every statement runs on the store thread, one at a time. Code already on that thread (server
// handlers, workers) calls the table accessors and transaction() synchronously; code elsewhere posts
// work with run() and awaits the result. The open sequence (creation of a new file, the upgrade
// routine, the open-time installation, then the schema version) runs once, on the first statement.
class AppDatabase : public GeneratedDatabase {
public:
    static constexpr int kSchemaVersion = 139;
    static constexpr const char* kFileName = "glimmerpad.db";
    // A store file keeps its commits in a write-ahead log beside it, synced on every commit. Once the
    // log holds this many pages, they are copied into the store file by a thread and connection of
    // their own, beside the requests, and again each time as many more were added; at the hard limit,
    // at once on the store thread.
    static constexpr int kCheckpointPages = 1000;
    static constexpr int kCheckpointHardPages = 20000;

    struct Options {
        QString path;          // the store file; ":memory:" for an in-memory store
        bool ownThread = true; // false: the constructing thread is the store thread (tests, tools)
    };

    // The store file glimmerpad.db in the application data directory, on a store thread of its own.
    // Construction touches no file; the first statement opens it.
    AppDatabase();
    explicit AppDatabase(Options options);
    ~AppDatabase() override;

    // An in-memory store (tests, the guided tour's sandbox); it runs the same creation and installation.
    static std::unique_ptr<AppDatabase> inMemory(bool ownThread = true);

    const QString& path() const { return options_.path; }
    QThread* storeThread() const;
    bool onStoreThread() const;

    // The connection, opened (running the open sequence when this is the first statement). Store thread only.
    Connection& connection() override;

    // An upgrade routine from a stored version to kSchemaVersion. Without one, a file at any version
    // other than 0 and kSchemaVersion is refused.
    using UpgradeRoutine = std::function<void(AppDatabase&, int from, int to)>;
    void setUpgradeRoutine(UpgradeRoutine routine) { upgrade_ = std::move(routine); }

    // Runs fn(*this) on the store thread after the statements posted before it; the result (or the
    // exception) arrives through the returned task. Defined in app_database_run.h, which the callers
    // include: most users of the store never leave its thread and need no task header.
    template <class F>
    auto run(F fn) -> QCoro::Task<std::invoke_result_t<F&, AppDatabase&>>;

    // The same, blocking the caller until fn has run; for short reads behind a synchronous
    // interface, off the UI thread (debug builds catch a call on it: setUiThreadWaitHandler).
    // On the store thread it runs at once.
    template <class F>
    auto runAndWait(F fn) -> std::invoke_result_t<F&, AppDatabase&> {
        if (onStoreThread()) {
            connection();
            return fn(*this);
        }
        checkBlockingWait("runAndWait");
        using R = std::invoke_result_t<F&, AppDatabase&>;
        std::packaged_task<R()> task([this, &fn] {
            connection();
            return fn(*this);
        });
        std::future<R> result = task.get_future();
        post([&task] { task(); });
        return result.get();
    }

    // Opens the store (when not yet open) from any thread; fails with the open's error. Awaiting it
    // needs <QCoro/QCoroTask>.
    QCoro::Task<void> open();
    // The same, blocking the caller until the store thread has run the open sequence; off the UI
    // thread, like runAndWait (the program's own open at start-up is openStoreDatabase).
    void openAndWait();

    // Runs fn inside a transaction on the store thread: commits when it returns, rolls back when it
    // throws (and rethrows). A transaction inside another is a savepoint of the outer one.
    template <class F>
    auto transaction(F&& fn) -> std::invoke_result_t<F&> {
        TransactionScope scope(*this);
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            fn();
            scope.commit();
        } else {
            auto result = fn();
            scope.commit();
            return result;
        }
    }

    // A raw statement with positional values; returns the number of rows changed.
    int execute(const std::string& sql, const std::vector<SqlValue>& binds = {});
    // A raw select with positional values: every row, its values in result-column order.
    std::vector<std::vector<SqlValue>> select(const std::string& sql, const std::vector<SqlValue>& binds = {});
    // The first column of the first row; nullopt when there is no row.
    std::optional<SqlValue> selectValue(const std::string& sql, const std::vector<SqlValue>& binds = {});

    // The data invariants (unique and partial indexes) that every writer is held to.
    std::set<std::string> reinstallDataInvariants() {
        connection();
        return installDataInvariants();
    }
    void dropDataInvariants();

    // Closes the connection on the store thread; the next statement opens it again.
    void close();

    // Told, on the store thread, the names of the tables whose rows a transaction changed, once it
    // has committed: at once after the outermost transaction() commits, and soon after a statement
    // run outside any transaction. Rolled-back writes (a savepoint's included) are never told. The
    // listener stays while the returned handle lives; drop the handle on the store thread.
    using TableChangeListener = std::function<void(const std::set<std::string>& tables)>;
    [[nodiscard]] std::shared_ptr<TableChangeListener> listenToTableChanges(TableChangeListener listener);

    // The tables one piece of work (a server request) committed: every commit made while the capture
    // is open adds the tables it wrote, at the commit itself, whether of transaction() or of a lone
    // statement. Commits made while several captures are open go to each of them. `unknown` when
    // what the work committed cannot be known (it answered from a stored receipt).
    struct ChangeCapture {
        std::set<std::string, std::less<>> tables;
        bool unknown = false;
    };
    // Store thread only.
    [[nodiscard]] std::shared_ptr<ChangeCapture> openChangeCapture();
    void closeChangeCapture(const std::shared_ptr<ChangeCapture>& capture);
    // Marks every open capture unknown.
    void markCapturedChangesUnknown();

private:
    class TransactionScope {
    public:
        explicit TransactionScope(AppDatabase& db);
        ~TransactionScope();
        void commit();

    private:
        AppDatabase& db_;
        int depth_;
        bool done_ = false;
    };

    friend std::unique_ptr<AppDatabase> openStoreDatabase();

    void post(std::function<void()> work);
    // Debug builds: a wait that would block the UI thread goes to the UI-thread wait handler.
    void checkBlockingWait(const char* call) const;
    void waitForOpen();
    void openNow();
    void runOpenSequence(int storedVersion);
    void createSchema();
    void installAtOpen();
    void installSyncTriggers();
    std::set<std::string> installDataInvariants();
    void requireStoreThread() const;
    void installChangeHooks();
    void flushTableChanges();
    void useWriteAheadLog(Connection& c);
    void installCheckpointPolicy();
    void checkpointNow();

    Options options_;
    std::unique_ptr<QThread> thread_;
    QObject* worker_ = nullptr;
    std::unique_ptr<Connection> connection_;
    UpgradeRoutine upgrade_;
    int transactionDepth_ = 0;

    // Change reports: tables written by the open transaction, at each open savepoint, and committed
    // but not yet told.
    // Looked up by the name SQLite gives, so a table written again costs no string.
    using TableNames = std::set<std::string, std::less<>>;
    TableNames pendingTables_;
    std::vector<TableNames> savepointTables_;
    TableNames committedTables_;
    bool scopeCommitting_ = false;
    bool flushPosted_ = false;
    std::mutex listenersMutex_;
    std::vector<std::weak_ptr<TableChangeListener>> changeListeners_;
    std::vector<std::shared_ptr<ChangeCapture>> openCaptures_;
};

// The change-capture statements of one synced table: insert, update and delete triggers.
std::vector<std::string> buildSyncTriggerStatements(const TableInfo& table);

// Builds the process's store database (glimmerpad.db in the application data directory, on its own
// store thread) and runs its open sequence before returning. Throws with the open's error text.
// The start-up sequence calls it on the UI thread before anything is shown: the one blocking wait
// on the store that the UI thread may make.
std::unique_ptr<AppDatabase> openStoreDatabase();

// Called, in builds without NDEBUG, when runAndWait() or openAndWait() is about to block the UI
// thread (the application's main thread) until the store thread answers; `call` names the call.
// The default stops the program with a fatal message. Returns the handler it replaces.
using UiThreadWaitHandler = std::function<void(const char* call)>;
UiThreadWaitHandler setUiThreadWaitHandler(UiThreadWaitHandler handler);

} // namespace glimmerpad::db
