// The store on disk: commits in a write-ahead log with full sync, what survives the process being
// killed, the copy of the log into the store, files of older releases, and the helpers that copy,
// move and remove a store with the files beside it.

#include "core/database/app_database.h"
#include "core/storage/store_files.h"

#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace glimmerpad;
using namespace glimmerpad::db;
using glimmerpad::test::TempDir;

namespace {

// The store at `path`, opened, with a table of its own for the writes of these tests.
std::unique_ptr<AppDatabase> durableStore(const QString& path) {
    auto db = std::make_unique<AppDatabase>(AppDatabase::Options{path, false});
    db->execute("CREATE TABLE IF NOT EXISTS probe (id INTEGER PRIMARY KEY, name TEXT NOT NULL, body TEXT)");
    return db;
}

std::int64_t durableInteger(AppDatabase& db, const std::string& sql) {
    const auto v = db.selectValue(sql);
    return v ? std::get<std::int64_t>(*v) : -1;
}

std::string durableText(AppDatabase& db, const std::string& sql) {
    const auto v = db.selectValue(sql);
    return v ? std::get<std::string>(*v) : std::string();
}

// Runs `work` in a child process that is killed outright, as a power cut or a crash would end it: no
// destructor, no close, no checkpoint. `work` kills it itself while its store is still open. True when
// the child died of that kill.
bool durableRunThenKill(const std::function<void()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        try {
            work();
        } catch (...) {
            _exit(3);
        }
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

qint64 durableFileSize(const QString& path) { return QFileInfo(path).size(); }

// True once every frame of the store's log has been copied into the store and synced: the store file
// grows while a copy writes, before the copy is complete. Read from the log's shared index (SQLite's
// documented layout, in this machine's byte order): the last frame of the log in its header at byte
// 16, the frames copied so far at byte 96, set only after the copy's sync.
bool durableLogCopied(const QString& path) {
    QFile shm(path + "-shm");
    if (!shm.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = shm.read(100);
    if (head.size() < 100)
        return false;
    std::uint32_t lastFrame = 0;
    std::uint32_t copied = 0;
    std::memcpy(&lastFrame, head.constData() + 16, sizeof lastFrame);
    std::memcpy(&copied, head.constData() + 96, sizeof copied);
    return lastFrame > 0 && copied == lastFrame;
}

bool durableWaitForTheLogCopy(const QString& path) {
    for (int waited = 0; !durableLogCopied(path) && waited < 400; ++waited)
        QThread::msleep(50);
    return durableLogCopied(path);
}

} // namespace

TEST(StoreDurability, AFileStoreCommitsThroughAWriteAheadLogWithFullSync) {
    TempDir dir;
    auto db = durableStore(dir.file("glimmerpad.db"));
    EXPECT_EQ(durableText(*db, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(durableInteger(*db, "PRAGMA synchronous"), 2) << "FULL: the log is synced on every commit";
    EXPECT_EQ(durableText(*AppDatabase::inMemory(false), "PRAGMA journal_mode"), "memory") << "an in-memory store has no log";
}

TEST(StoreDurability, ACommittedWriteSurvivesTheProcessBeingKilled) {
    TempDir dir;
    const QString path = dir.file("glimmerpad.db");
    durableStore(path).reset();
    ASSERT_TRUE(durableRunThenKill([&] {
        auto db = durableStore(path);
        db->transaction([&] { db->execute("INSERT INTO probe (name) VALUES ('Killed after commit')"); });
        raise(SIGKILL); // with the store still open
    }));
    ASSERT_GT(durableFileSize(path + "-wal"), 0) << "the commit is in the log only: no close copied it into the store";

    auto db = durableStore(path);
    EXPECT_EQ(durableText(*db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(durableInteger(*db, "SELECT COUNT(*) FROM probe WHERE name = 'Killed after commit'"), 1);
}

TEST(StoreDurability, AKillInsideATransactionLeavesNothingHalfWritten) {
    TempDir dir;
    const QString path = dir.file("glimmerpad.db");
    durableStore(path).reset();
    ASSERT_TRUE(durableRunThenKill([&] {
        auto db = durableStore(path);
        db->transaction([&] { db->execute("INSERT INTO probe (name) VALUES ('Committed')"); });
        // A cache this small spills the open transaction's pages into the log before it commits.
        db->execute("PRAGMA cache_size = 8");
        db->transaction([&] {
            db->execute("INSERT INTO probe (name) VALUES ('Half written')");
            for (int i = 0; i < 3000; ++i)
                db->execute("INSERT INTO probe (name, body) VALUES ('bulk', ?)", {std::string(200, 'x')});
            raise(SIGKILL);
        });
    }));
    ASSERT_GT(durableFileSize(path + "-wal"), 8 * 4096) << "pages of the open transaction reached the log";

    auto db = durableStore(path);
    EXPECT_EQ(durableText(*db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(durableInteger(*db, "SELECT COUNT(*) FROM probe WHERE name = 'Committed'"), 1);
    EXPECT_EQ(durableInteger(*db, "SELECT COUNT(*) FROM probe WHERE name = 'Half written'"), 0);
    EXPECT_EQ(durableInteger(*db, "SELECT COUNT(*) FROM probe WHERE name = 'bulk'"), 0);
    db->execute("INSERT INTO probe (name) VALUES ('After the kill')");
    EXPECT_EQ(durableInteger(*db, "SELECT COUNT(*) FROM probe WHERE name = 'After the kill'"), 1);
}

TEST(StoreDurability, AFileOfAnOlderReleaseKilledMidTransactionIsRolledBackAndMovedToTheLog) {
    TempDir dir;
    const QString path = dir.file("glimmerpad.db");
    durableStore(path).reset();
    {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
        raw.exec("PRAGMA journal_mode = DELETE");
        raw.exec("INSERT INTO probe (name) VALUES ('Before the kill')");
    }
    // An older release, in the rollback journal, killed while its transaction had written the file.
    ASSERT_TRUE(durableRunThenKill([&] {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
        raw.exec("PRAGMA cache_size = 8");
        raw.exec("BEGIN");
        raw.exec("INSERT INTO probe (name) VALUES ('Half written')");
        for (int i = 0; i < 3000; ++i)
            raw.exec("INSERT INTO probe (name, body) VALUES ('bulk', '" + std::string(200, 'x') + "')");
        raise(SIGKILL);
    }));
    ASSERT_TRUE(QFileInfo::exists(path + "-journal")) << "a hot journal is left";

    auto db = durableStore(path);
    EXPECT_EQ(durableText(*db, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(durableText(*db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(durableInteger(*db, "SELECT COUNT(*) FROM probe WHERE name = 'Before the kill'"), 1);
    EXPECT_EQ(durableInteger(*db, "SELECT COUNT(*) FROM probe WHERE name = 'Half written'"), 0);
    EXPECT_EQ(durableInteger(*db, "SELECT COUNT(*) FROM probe WHERE name = 'bulk'"), 0);
    EXPECT_FALSE(QFileInfo::exists(path + "-journal"));
}

TEST(StoreDurability, TheLogIsCopiedIntoTheStoreBesideTheStoreThread) {
    TempDir dir;
    const QString path = dir.file("glimmerpad.db");
    auto db = durableStore(path);
    const qint64 before = durableFileSize(path);
    const std::int64_t rows = AppDatabase::kCheckpointPages * 4096 / 1000 + 200;
    db->transaction([&] {
        for (std::int64_t i = 0; i < rows; ++i)
            db->execute("INSERT INTO probe (name, body) VALUES ('bulk', ?)", {std::string(1000, 'x')});
    });
    // The store thread (this one) handles no event and runs no statement while it waits.
    for (int waited = 0; durableFileSize(path) <= before + rows * 1000 && waited < 200; ++waited)
        QThread::msleep(50);
    EXPECT_GT(durableFileSize(path), before + rows * 1000) << "the log was copied without the store thread";

    db->transaction([&] { db->execute("INSERT INTO probe (name) VALUES ('After the copy')"); });
    EXPECT_EQ(durableInteger(*db, "SELECT COUNT(*) FROM probe"), rows + 1);
    EXPECT_EQ(durableText(*db, "PRAGMA integrity_check"), "ok");
    db.reset();
    EXPECT_FALSE(QFileInfo::exists(path + "-wal")) << "a clean close leaves no log behind";
}

TEST(StoreDurability, ALogResetAfterItsCopyIsCopiedAgainWhenItFillsAgain) {
    TempDir dir;
    const QString path = dir.file("glimmerpad.db");
    auto db = durableStore(path);
    const std::int64_t rows = AppDatabase::kCheckpointPages * 4096 / 1000 + 200;
    const auto fillAndWaitForTheCopy = [&](const char* name) {
        const qint64 before = durableFileSize(path);
        db->transaction([&] {
            for (std::int64_t i = 0; i < rows; ++i)
                db->execute("INSERT INTO probe (name, body) VALUES (?, ?)", {std::string(name), std::string(1000, 'x')});
        });
        return durableWaitForTheLogCopy(path) && durableFileSize(path) > before + rows * 1000;
    };
    ASSERT_TRUE(fillAndWaitForTheCopy("first"));
    // Starts after the copy is complete: its write begins the log again.
    db->transaction([&] { db->execute("INSERT INTO probe (name) VALUES ('reset')"); });
    const auto logged = db->select("PRAGMA wal_checkpoint(PASSIVE)");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_LT(std::get<std::int64_t>(logged[0].at(1)), AppDatabase::kCheckpointPages / 2) << "the log was not reset";
    EXPECT_TRUE(fillAndWaitForTheCopy("second")) << "the refilled log was not copied";
    EXPECT_EQ(durableInteger(*db, "SELECT COUNT(*) FROM probe WHERE name = 'second'"), rows);
    EXPECT_EQ(durableText(*db, "PRAGMA integrity_check"), "ok");
}

// A salon's day: small sales keep coming while the copy of a long log runs. What they add after the
// copy began is copied too, so the log is reset once the sales pause, not left to grow all day.
TEST(StoreDurability, CommitsMadeWhileTheLogIsCopiedAreCopiedTooAndTheLogIsResetAfterThem) {
    TempDir dir;
    const QString path = dir.file("glimmerpad.db");
    auto db = durableStore(path);
    const std::int64_t rows = AppDatabase::kCheckpointPages * 4096 / 1000 + 200;
    db->transaction([&] {
        for (std::int64_t i = 0; i < rows; ++i)
            db->execute("INSERT INTO probe (name, body) VALUES ('bulk', ?)", {std::string(1000, 'x')});
    });
    // Each sale a commit of its own, the first while the copy of the bulk has only begun.
    for (int i = 0; i < 200; ++i)
        db->transaction([&] { db->execute("INSERT INTO probe (name, body) VALUES ('sale', ?)", {std::string(500, 's')}); });
    EXPECT_TRUE(durableWaitForTheLogCopy(path)) << "the sales made during the copy were never copied";
    db->transaction([&] { db->execute("INSERT INTO probe (name) VALUES ('reset')"); });
    const auto logged = db->select("PRAGMA wal_checkpoint(PASSIVE)");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_LT(std::get<std::int64_t>(logged[0].at(1)), AppDatabase::kCheckpointPages / 2) << "the log was not reset";
    EXPECT_EQ(durableInteger(*db, "SELECT COUNT(*) FROM probe WHERE name = 'sale'"), 200);
    EXPECT_EQ(durableText(*db, "PRAGMA integrity_check"), "ok");
}

TEST(StoreFiles, ACopyOfAKilledStoreCarriesTheCommitsOfItsLog) {
    TempDir dir;
    const QString path = dir.file("glimmerpad.db");
    durableStore(path).reset();
    ASSERT_TRUE(durableRunThenKill([&] {
        auto db = durableStore(path);
        db->execute("INSERT INTO probe (name) VALUES ('In the log')");
        raise(SIGKILL);
    }));
    ASSERT_TRUE(QFileInfo::exists(path + "-wal"));
    const QString copy = dir.file("copy.db");
    ASSERT_TRUE(storage::copyStoreFiles(path, copy));
    {
        auto db = durableStore(copy);
        EXPECT_EQ(durableInteger(*db, "SELECT COUNT(*) FROM probe WHERE name = 'In the log'"), 1);
    }

    const QString moved = dir.file("moved.db");
    ASSERT_TRUE(storage::moveStoreFiles(path, moved));
    for (const QString& file : QStringList{path} + storage::storeCompanionFiles(path))
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    {
        auto db = durableStore(moved);
        EXPECT_EQ(durableInteger(*db, "SELECT COUNT(*) FROM probe WHERE name = 'In the log'"), 1);
    }

    ASSERT_TRUE(durableRunThenKill([&] {
        auto db = durableStore(moved);
        db->execute("INSERT INTO probe (name) VALUES ('x')");
        raise(SIGKILL);
    }));
    ASSERT_TRUE(QFileInfo::exists(moved + "-wal"));
    ASSERT_TRUE(storage::removeStoreFiles(moved));
    for (const QString& file : QStringList{moved} + storage::storeCompanionFiles(moved))
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    auto fresh = durableStore(moved);
    EXPECT_EQ(durableInteger(*fresh, "SELECT COUNT(*) FROM probe"), 0) << "no stray log played into a new store";
}
