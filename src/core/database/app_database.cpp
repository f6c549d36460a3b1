#include "core/database/app_database.h"
#include "core/database/app_database_run.h"

#include "core/database/schema_installation.h"
#include "core/database/upgrade/schema_upgrade.h"
#include "core/database/wal_checkpointer.h"
#include "core/network/crypto/crypto.h"
#include "core/storage/app_paths.h"
#include "core/storage/store_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <utility>

namespace glimmerpad::db {

Q_LOGGING_CATEGORY(lcDatabase, "glimmerpad.database")

UnsupportedSchemaVersion::UnsupportedSchemaVersion(int found, int expected)
    : std::runtime_error("The store database is at schema version " + std::to_string(found) +
                         ", which this program cannot open (it opens version " + std::to_string(expected) +
                         " and new files). The file was left unchanged."),
      found_(found) {}

namespace {

// The thread that copies the write-ahead log into the store file (installCheckpointPolicy) is a child of
// the store's worker object, under this name.
constexpr const char* kLogCopierName = "walCheckpointer";

WalCheckpointer* logCopierOf(QObject* worker) {
    return static_cast<WalCheckpointer*>(
        worker->findChild<QObject*>(QString::fromLatin1(kLogCopierName), Qt::FindDirectChildrenOnly));
}

// Whether the store's write-ahead log is still where the store left it, and whether the start of a new
// log is already asked for. A child of the store's worker object, under this name.
constexpr const char* kLogWatchName = "walWatch";

class StoreLogWatch : public QObject {
public:
    explicit StoreLogWatch(const QString& storePath, QObject* worker)
        : QObject(worker), path(storePath + QStringLiteral("-wal")) {
        setObjectName(QString::fromLatin1(kLogWatchName));
    }
    // True while the log's name still names the file the connection opened as its log (noted at the
    // first commit after the open). Only a name that is gone or names another file says otherwise:
    // a folder that cannot be searched for a while leaves the open log as it is.
    bool inPlace() {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return errno != ENOENT;
        const unsigned long long id = (static_cast<unsigned long long>(st.st_dev) << 32) ^ st.st_ino;
        if (fileId == 0)
            fileId = id;
        return fileId == id;
    }
    const QString path;
    unsigned long long fileId = 0;
    bool newLogPosted = false;
};

StoreLogWatch* logWatchOf(QObject* worker, const QString& storePath) {
    if (auto* watch = worker->findChild<QObject*>(QString::fromLatin1(kLogWatchName), Qt::FindDirectChildrenOnly))
        return static_cast<StoreLogWatch*>(watch);
    return new StoreLogWatch(storePath, worker);
}

// The log's copier closes first: the store's own connection is then the last one, and its close copies
// what is left of the log and removes it.
void endLogCopies(QObject* worker) {
    delete logCopierOf(worker);
}

} // namespace

AppDatabase::AppDatabase()
    : AppDatabase(Options{QDir(storage::appDataDirectory()).filePath(QString::fromLatin1(kFileName)), true}) {
    // The process's store brings files of older releases up to date.
    upgrade::installSchemaUpgrade(*this);
}

AppDatabase::AppDatabase(Options options) : options_(std::move(options)) {
    worker_ = new QObject;
    if (options_.ownThread) {
        thread_ = std::make_unique<QThread>();
        thread_->setObjectName(QStringLiteral("store"));
        worker_->moveToThread(thread_.get());
        QObject::connect(thread_.get(), &QThread::finished, worker_, &QObject::deleteLater);
        // The server's handlers run here and draw random bytes; their per-thread state is freed
        // before wait() returns, not by the thread's exit, which may outlast the process's own.
        QObject::connect(thread_.get(), &QThread::finished, thread_.get(), &network::releaseThreadCryptoState,
                         Qt::DirectConnection);
        thread_->start();
    }
}

AppDatabase::~AppDatabase() {
    if (thread_) {
        // The connection belongs to the store thread: close it there, then end the thread.
        if (onStoreThread()) {
            endLogCopies(worker_);
            connection_.reset();
        } else {
            QMetaObject::invokeMethod(
                worker_,
                [this] {
                    endLogCopies(worker_);
                    connection_.reset();
                },
                Qt::BlockingQueuedConnection);
        }
        thread_->quit();
        thread_->wait();
    } else {
        endLogCopies(worker_);
        connection_.reset();
        delete worker_;
    }
}

std::unique_ptr<AppDatabase> AppDatabase::inMemory(bool ownThread) {
    return std::make_unique<AppDatabase>(Options{QStringLiteral(":memory:"), ownThread});
}

QThread* AppDatabase::storeThread() const { return worker_->thread(); }

bool AppDatabase::onStoreThread() const { return QThread::currentThread() == worker_->thread(); }

void AppDatabase::requireStoreThread() const {
    if (!onStoreThread())
        throw std::logic_error("AppDatabase: a statement outside the store thread (use run())");
}

void AppDatabase::post(std::function<void()> work) {
    QMetaObject::invokeMethod(worker_, std::move(work), Qt::QueuedConnection);
}

QCoro::Task<> AppDatabase::open() {
    const auto nothing = [](AppDatabase&) {};
    co_await run(nothing);
}

Connection& AppDatabase::connection() {
    requireStoreThread();
    if (!connection_)
        openNow();
    return *connection_;
}

void AppDatabase::close() {
    requireStoreThread();
    endLogCopies(worker_);
    connection_.reset();
}

// The open sequence. Everything it writes happens inside one transaction together with the new
// schema version, so a failure anywhere leaves the file as it was before the open and the next open
// runs the same steps again. A file that did not exist and could not be set up is removed again.
void AppDatabase::openNow() {
    const std::string path = options_.path.toStdString();
    const bool inMemory = options_.path == QLatin1String(":memory:");
    const bool existed = inMemory || QFileInfo::exists(options_.path);
    // The store holds the staff's PIN digests: only the program's own account reads it, its log and
    // the log's index (SQLite gives those the store file's mode). A file of an older release is mended.
    if (!inMemory && !existed && !storage::createPrivateStoreFile(options_.path))
        throw std::runtime_error("the store file cannot be created");
    if (!inMemory && !storage::makeStoreFilesPrivate(options_.path))
        qCWarning(lcDatabase) << "[AppDatabase] the store's files could not be made readable by their owner alone";
    auto conn = std::make_unique<Connection>(path);
    try {
        // Reports read a year of sales at a time; SQLite's default 2 MB page cache would read the
        // same pages from the file again for every table they join.
        conn->execute("PRAGMA cache_size = -32768");
        // The savepoint journal of a sale (the pages it changes, about 140 KB) went to a temporary
        // file once past 64 KB: an open, some eighty writes and an unlink in every checkout. Sorts and
        // temporary tables are small here; reports that read a year stay well within memory.
        conn->execute("PRAGMA temp_store = MEMORY");
        const int stored = conn->userVersion();
        if (stored != 0 && stored != kSchemaVersion && !upgrade_)
            throw UnsupportedSchemaVersion(stored, kSchemaVersion);
        connection_ = std::move(conn);
        runOpenSequence(stored);
        // After the open sequence: a file this program refuses, or whose upgrade fails, is left as it
        // was, journal mode included.
        if (!inMemory) {
            useWriteAheadLog(*connection_);
            storage::makeStoreFilesPrivate(options_.path);
        }
        installChangeHooks();
        if (!inMemory)
            installCheckpointPolicy();
    } catch (...) {
        endLogCopies(worker_);
        connection_.reset();
        conn.reset();
        if (!existed)
            storage::removeStoreFiles(options_.path);
        throw;
    }
}

// A commit in the default rollback journal syncs the journal and the store file, several times; in a
// write-ahead log with full sync it appends to the log and syncs it once, and is as durable: a
// committed sale survives a power cut. Normal sync would skip that one sync and is not acceptable for
// money. The mode is kept in the file, so files of older releases switch at their first open here.
void AppDatabase::useWriteAheadLog(Connection& c) {
    std::string mode;
    {
        auto stmt = c.prepare("PRAGMA journal_mode = WAL");
        if (stmt->step())
            if (const SqlValue v = stmt->value(0); std::holds_alternative<std::string>(v))
                mode = std::get<std::string>(v);
    }
    if (mode != "wal")
        qCWarning(lcDatabase).noquote() << "[AppDatabase] the store stays in journal mode" << QString::fromStdString(mode)
                                        << "(no write-ahead log on this file system); commits stay durable, only slower";
    c.execute("PRAGMA synchronous = FULL");
    // The log is copied into the store by the checkpoint policy below, not by SQLite after a commit.
    c.execute("PRAGMA wal_autocheckpoint = 0");
    // A log that grew during a long write is cut back to this size when it is next reset.
    c.execute("PRAGMA journal_size_limit = " + std::to_string(4 * 1024 * 1024));
}

// SQLite's own policy copies the log into the store inside the commit that crosses the limit, so one
// sale in a few dozen would wait for the store file's writes and sync. Here the copy runs on a thread
// of its own, beside the requests (a copy on the store thread, even after a reply, delays the next
// request); a log that keeps growing all the same (readers holding it) is copied at once.
//
// SQLite resets the log only for a transaction that starts after a copy is complete. A copy takes the
// log as it stood when the copy began, so commits made while it runs stay to be copied: while the log
// is over the limit, every commit asks for one more copy (the copier folds the asks made during a copy
// into one copy after it), each copying only what is new, until one is complete before the next
// commit begins and that commit starts the log again.
//
// A log taken away under the running program (deleted or moved by hand, a cleaner, a copy of the data
// folder that moved the files) leaves SQLite appending commits to a file that no longer has a name:
// they would be lost at the next power cut or crash. After each commit the log's name is checked;
// once it no longer names the open log, the log is copied into the store file and a new one begun.
void AppDatabase::installCheckpointPolicy() {
    logWatchOf(worker_, options_.path)->fileId = 0;
    // Runs between requests, on the store thread: every commit so far is in the open log, which
    // SQLite still reads. A full copy puts them all into the store file, and closing the connection
    // ends that log; the next statement opens the store with a new one.
    struct NewLog {
        static void start(AppDatabase* self) {
            StoreLogWatch* watch = logWatchOf(self->worker_, self->options_.path);
            watch->newLogPosted = false;
            if (!self->connection_)
                return;
            if (self->transactionDepth_ > 0) {
                watch->newLogPosted = true;
                self->post([self] { start(self); });
                return;
            }
            qCCritical(lcDatabase).noquote()
                << "[AppDatabase] the store's write-ahead log" << watch->path
                << "was taken away while the store was open: its commits are copied into the store file and a "
                   "new log is started";
            endLogCopies(self->worker_);
            int logPages = 0;
            int copied = 0;
            const int rc = sqlite3_wal_checkpoint_v2(self->connection_->database().getHandle(), nullptr,
                                                     SQLITE_CHECKPOINT_TRUNCATE, &logPages, &copied);
            if (rc != SQLITE_OK)
                qCCritical(lcDatabase) << "[AppDatabase] the copy of the taken-away log failed:" << sqlite3_errstr(rc)
                                       << "; closing the store copies what is left";
            self->connection_.reset();
        }
    };
    sqlite3_wal_hook(
        connection_->database().getHandle(),
        [](void* raw, sqlite3*, const char*, int pages) -> int {
            auto* self = static_cast<AppDatabase*>(raw);
            if (StoreLogWatch* watch = logWatchOf(self->worker_, self->options_.path);
                !watch->newLogPosted && !watch->inPlace()) {
                watch->newLogPosted = true;
                self->post([self] { NewLog::start(self); });
                return SQLITE_OK;
            }
            if (pages >= kCheckpointHardPages) {
                self->checkpointNow();
            } else if (pages >= kCheckpointPages) {
                WalCheckpointer* copier = logCopierOf(self->worker_);
                if (!copier) {
                    copier = new WalCheckpointer(self->options_.path.toStdString(), self->worker_);
                    copier->setObjectName(QString::fromLatin1(kLogCopierName));
                }
                copier->request();
            }
            return SQLITE_OK;
        },
        this);
}

void AppDatabase::checkpointNow() {
    if (!connection_)
        return;
    int logPages = 0;
    int copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(connection_->database().getHandle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                             &logPages, &copied);
    if (rc != SQLITE_OK)
        qCWarning(lcDatabase) << "[AppDatabase] checkpoint of the write-ahead log failed:"
                              << sqlite3_errstr(rc) << "; it is tried again after the next commit";
}

void AppDatabase::runOpenSequence(int stored) {
    Connection& c = *connection_;
    c.execute("BEGIN IMMEDIATE");
    // Everything the open runs is inside this transaction: a transaction() in a step is a savepoint.
    ++transactionDepth_;
    struct DepthGuard {
        int& depth;
        ~DepthGuard() { --depth; }
    } depthGuard{transactionDepth_};
    try {
        if (stored == 0)
            createSchema();
        else if (stored != kSchemaVersion)
            upgrade_(*this, stored, kSchemaVersion);
        installAtOpen();
        if (stored != kSchemaVersion)
            c.execute("PRAGMA user_version = " + std::to_string(kSchemaVersion));
        c.execute("COMMIT");
    } catch (...) {
        try {
            if (c.inTransaction())
                c.execute("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
}

void AppDatabase::createSchema() {
    Connection& c = *connection_;
    for (const TableInfo* t : tableInfos())
        c.execute(createTableStatement(*t));
    installSyncTriggers();
    if (std::ranges::any_of(tableInfos(), [](const TableInfo* t) { return t->sqlName == "store_settings"; }))
        c.execute("INSERT OR IGNORE INTO store_settings (id) VALUES (1)");
    for (const char* statement : schema::kSupportingIndexes)
        c.execute(statement);
}

// Runs one guarded step: a failure is logged and the open goes on, unless SQLite gave up the whole
// transaction (disk full, I/O error), in which case going on would write outside it.
template <class F>
static bool guarded(Connection& c, const char* what, F&& step) {
    const bool inTransaction = c.inTransaction();
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        if (inTransaction && !c.inTransaction())
            throw;
        qCDebug(lcDatabase).noquote() << QString::fromUtf8(what) + QString::fromUtf8(e.what());
        return false;
    }
}

void AppDatabase::installAtOpen() {
    Connection& c = *connection_;
    installSyncTriggers();
    installDataInvariants();
    guarded(c, "unbooked charge booking trigger install failed: ", [&] {
        schema::installUnbookedChargeBooking([&](const std::string& sql) { c.execute(sql); });
    });
    guarded(c, "appointment_reminders_enabled repair failed: ", [&] { c.execute(schema::kRepairRemindersFlag); });
    c.execute(schema::kAuditLogActionIndex);
    c.execute(schema::kPackageLedgerIndex);
    for (const char* statement : schema::kTicketLookupIndexes)
        c.execute(statement);
    for (const char* statement : schema::kAppointmentLookupIndexes)
        c.execute(statement);
    for (const char* statement : schema::kReportIndexes)
        c.execute(statement);
    c.execute(schema::kRebookingTestClockTable);
}

std::vector<std::string> buildSyncTriggerStatements(const TableInfo& t) {
    struct Kind {
        const char* suffix;
        const char* event;
        const char* row;
        const char* op;
    };
    static constexpr Kind kinds[] = {{"ins", "INSERT", "NEW", "insert"},
                                     {"upd", "UPDATE", "NEW", "update"},
                                     {"del", "DELETE", "OLD", "delete"}};
    const std::string table(t.sqlName);
    std::vector<std::string> out;
    for (const auto& k : kinds)
        out.push_back("CREATE TRIGGER IF NOT EXISTS sync_outbox_" + table + "_" + k.suffix + " AFTER " + k.event +
                      " ON " + table + " BEGIN INSERT INTO sync_outbox (table_name, row_pk, op, changed_at) VALUES ('" +
                      table + "', CAST(" + k.row + "." + std::string(t.syncKey) + " AS TEXT), '" + k.op +
                      "', CAST(strftime('%s','now') AS INTEGER) * 1000); END;");
    return out;
}

void AppDatabase::installSyncTriggers() {
    Connection& c = *connection_;
    for (const TableInfo* t : syncedTableInfos())
        for (const auto& statement : buildSyncTriggerStatements(*t))
            c.execute(statement);
}

std::set<std::string> AppDatabase::installDataInvariants() {
    Connection& c = *connection_;
    std::set<std::string> failed;
    schema::replaceOutdatedInvariants([&](const std::string& sql) { return selectValue(sql); },
                                      [&](const std::string& sql) { c.execute(sql); });
    for (const auto& inv : schema::kDataInvariants) {
        const bool ok = guarded(c, "", [&] {
            try {
                c.execute(inv.statement);
            } catch (const std::exception& e) {
                throw std::runtime_error("could not install " + std::string(inv.name) +
                                         " \u2014 likely a pre-existing violating row on this device: " + e.what());
            }
        });
        if (!ok)
            failed.insert(inv.name);
    }
    return failed;
}

void AppDatabase::dropDataInvariants() {
    Connection& c = connection();
    for (const auto& inv : schema::kDataInvariants)
        c.execute("DROP INDEX IF EXISTS " + std::string(inv.name));
}

// ---- raw statements ----

int AppDatabase::execute(const std::string& sql, const std::vector<SqlValue>& binds) {
    return connection().execute(sql, binds);
}

std::vector<std::vector<SqlValue>> AppDatabase::select(const std::string& sql, const std::vector<SqlValue>& binds) {
    auto stmt = connection().prepare(sql);
    stmt->bindAll(binds);
    std::vector<std::vector<SqlValue>> rows;
    const int n = stmt->columnCount();
    while (stmt->step()) {
        auto& row = rows.emplace_back();
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.push_back(stmt->value(i));
    }
    return rows;
}

std::optional<SqlValue> AppDatabase::selectValue(const std::string& sql, const std::vector<SqlValue>& binds) {
    auto stmt = connection().prepare(sql);
    stmt->bindAll(binds);
    if (!stmt->step())
        return std::nullopt;
    return stmt->value(0);
}

// ---- transactions ----

// Transaction statements go through the connection's statement cache: a request opens, releases and
// commits several scopes, and parsing each text afresh cost more than some of the writes inside them.
AppDatabase::TransactionScope::TransactionScope(AppDatabase& db) : db_(db), depth_(db.transactionDepth_) {
    Connection& c = db_.connection();
    if (depth_ == 0) {
        c.execute("BEGIN", {});
    } else {
        c.execute("SAVEPOINT sp" + std::to_string(depth_), {});
        db_.savepointTables_.push_back(db_.pendingTables_);
    }
    ++db_.transactionDepth_;
}

void AppDatabase::TransactionScope::commit() {
    Connection& c = *db_.connection_;
    if (depth_ == 0) {
        db_.scopeCommitting_ = true;
        try {
            c.execute("COMMIT", {});
        } catch (...) {
            db_.scopeCommitting_ = false;
            throw;
        }
        db_.scopeCommitting_ = false;
    } else {
        c.execute("RELEASE sp" + std::to_string(depth_), {});
        if (!db_.savepointTables_.empty())
            db_.savepointTables_.pop_back();
    }
    done_ = true;
    --db_.transactionDepth_;
    if (depth_ == 0)
        db_.flushTableChanges();
}

AppDatabase::TransactionScope::~TransactionScope() {
    if (done_)
        return;
    --db_.transactionDepth_;
    try {
        Connection& c = *db_.connection_;
        if (depth_ == 0) {
            if (c.inTransaction())
                c.execute("ROLLBACK");
            db_.pendingTables_.clear();
        } else {
            c.execute("ROLLBACK TO sp" + std::to_string(depth_));
            c.execute("RELEASE sp" + std::to_string(depth_));
            if (!db_.savepointTables_.empty()) {
                db_.pendingTables_ = std::move(db_.savepointTables_.back());
                db_.savepointTables_.pop_back();
            }
        }
    } catch (const std::exception& e) {
        qCWarning(lcDatabase) << "[AppDatabase] rollback failed:" << e.what();
    }
}

// ---- change reports ----

void AppDatabase::installChangeHooks() {
    sqlite3* handle = connection_->database().getHandle();
    sqlite3_update_hook(
        handle,
        [](void* self, int, const char*, const char* table, sqlite3_int64) {
            auto& pending = static_cast<AppDatabase*>(self)->pendingTables_;
            const std::string_view name(table);
            if (pending.find(name) == pending.end())
                pending.emplace(name);
        },
        this);
    sqlite3_commit_hook(
        handle,
        [](void* raw) -> int {
            auto* self = static_cast<AppDatabase*>(raw);
            if (self->pendingTables_.empty())
                return 0;
            for (const auto& capture : self->openCaptures_)
                capture->tables.insert(self->pendingTables_.begin(), self->pendingTables_.end());
            self->committedTables_.merge(self->pendingTables_);
            self->pendingTables_.clear();
            // A statement outside transaction() commits on its own: tell after it has finished.
            if (!self->scopeCommitting_ && !self->flushPosted_) {
                self->flushPosted_ = true;
                self->post([self] { self->flushTableChanges(); });
            }
            return 0;
        },
        this);
    sqlite3_rollback_hook(
        handle, [](void* self) { static_cast<AppDatabase*>(self)->pendingTables_.clear(); }, this);
}

std::shared_ptr<AppDatabase::TableChangeListener> AppDatabase::listenToTableChanges(TableChangeListener listener) {
    auto handle = std::make_shared<TableChangeListener>(std::move(listener));
    std::lock_guard lock(listenersMutex_);
    std::erase_if(changeListeners_, [](const auto& w) { return w.expired(); });
    changeListeners_.push_back(handle);
    return handle;
}

std::shared_ptr<AppDatabase::ChangeCapture> AppDatabase::openChangeCapture() {
    // Captures open side by side (a route waiting on the cloud while others run) each receive the
    // tables of every commit made while they are open: a reply may name a little more than its own
    // request wrote, never less, and one that ran beside a commit-free wait names nothing.
    auto capture = std::make_shared<ChangeCapture>();
    openCaptures_.push_back(capture);
    return capture;
}

void AppDatabase::closeChangeCapture(const std::shared_ptr<ChangeCapture>& capture) {
    std::erase(openCaptures_, capture);
}

void AppDatabase::markCapturedChangesUnknown() {
    for (const auto& capture : openCaptures_)
        capture->unknown = true;
}

void AppDatabase::flushTableChanges() {
    flushPosted_ = false;
    if (committedTables_.empty())
        return;
    const TableNames committed = std::exchange(committedTables_, {});
    const std::set<std::string> tables(committed.begin(), committed.end());
    std::vector<std::shared_ptr<TableChangeListener>> live;
    {
        std::lock_guard lock(listenersMutex_);
        for (const auto& w : changeListeners_)
            if (auto l = w.lock())
                live.push_back(std::move(l));
    }
    for (const auto& listener : live) {
        try {
            (*listener)(tables);
        } catch (const std::exception& e) {
            qCWarning(lcDatabase) << "[AppDatabase] a table change listener failed:" << e.what();
        }
    }
}

// ---- the process's store ----

namespace {

std::mutex uiThreadWaitMutex;
UiThreadWaitHandler uiThreadWaitHandler;

[[maybe_unused]] void uiThreadWaitCaught(const char* call) {
    UiThreadWaitHandler handler;
    {
        std::lock_guard lock(uiThreadWaitMutex);
        handler = uiThreadWaitHandler;
    }
    if (handler)
        handler(call);
    else
        qFatal("[AppDatabase] %s blocked the UI thread: post the work with run() and await its result", call);
}

} // namespace

UiThreadWaitHandler setUiThreadWaitHandler(UiThreadWaitHandler handler) {
    std::lock_guard lock(uiThreadWaitMutex);
    return std::exchange(uiThreadWaitHandler, std::move(handler));
}

void AppDatabase::checkBlockingWait([[maybe_unused]] const char* call) const {
#ifndef NDEBUG
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        uiThreadWaitCaught(call);
#endif
}

void AppDatabase::openAndWait() {
    if (onStoreThread()) {
        connection();
        return;
    }
    checkBlockingWait("openAndWait");
    waitForOpen();
}

void AppDatabase::waitForOpen() {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    post([this, promise] {
        try {
            connection();
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    future.waitForFinished();  // rethrows the open's error
}

std::unique_ptr<AppDatabase> openStoreDatabase() {
    auto db = std::make_unique<AppDatabase>();
    // Unchecked: start-up opens the store before the window exists, and nothing runs without it.
    db->waitForOpen();
    return db;
}

} // namespace glimmerpad::db
