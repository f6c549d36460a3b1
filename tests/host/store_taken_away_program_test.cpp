// The store's files taken away under the running program: its write-ahead log removed, or its data
// folder made read-only. The program goes on without a crash, says what happened, and a restart
// opens the store as it was at its last commit.

#include "program_fixture.h"
#include "program_sales_fixture.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace glimmerpad::test;

namespace {

std::int64_t takenAwayPayments(const ProgramDataDirectory& data, std::int64_t ticket) {
    return storeInteger(data.storePath(), "SELECT COUNT(*) FROM payments WHERE ticket_id = " + std::to_string(ticket));
}

bool takenAwayMode(const QString& path, mode_t mode) { return ::chmod(QFile::encodeName(path).constData(), mode) == 0; }

} // namespace

TEST(StoreTakenAwayProgram, SalesAfterTheLogWasRemovedSurviveTheProgramBeingKilled) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    ProgramDataDirectory data(QDir(scratch.path()).filePath(QStringLiteral("data")), 1);
    const ProgramMenu menu = seedProgramStore(data);

    ProgramProcess program(data, {});
    ASSERT_TRUE(program.start());
    ProgramClient desk(data, 0);
    ASSERT_TRUE(signInOwner(desk, program));
    const std::int64_t before = openTicket(desk, menu);
    const ProgramReply first = checkOutInCash(desk, before, ticketTotal(desk, before), "before-removal");
    ASSERT_EQ(first.status, 200) << first.raw;

    const QString log = data.file(QStringLiteral("glimmerpad.db-wal"));
    ASSERT_TRUE(QFile::remove(log)) << "the log is there while the program runs";
    const std::int64_t after = openTicket(desk, menu);
    ASSERT_EQ(checkOutInCash(desk, after, ticketTotal(desk, after), "after-removal").status, 200);
    EXPECT_TRUE(program.waitForLog("was taken away while the store was open", 30000)) << program.log().toStdString();

    // A sale after the store took up a new log, then a crash.
    const std::int64_t later = openTicket(desk, menu);
    ASSERT_EQ(checkOutInCash(desk, later, ticketTotal(desk, later), "new-log").status, 200);
    EXPECT_TRUE(QFileInfo::exists(log)) << "the store writes a log of that name again";
    program.kill();

    EXPECT_EQ(storeText(data.storePath(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(takenAwayPayments(data, before), 1) << "a sale committed before the log was removed";
    EXPECT_EQ(takenAwayPayments(data, after), 1) << "a sale committed while the log had no name";
    EXPECT_EQ(takenAwayPayments(data, later), 1) << "a sale in the new log";

    ProgramProcess restarted(data, {});
    ASSERT_TRUE(restarted.start());
    ASSERT_TRUE(signInOwner(desk, restarted));
    const ProgramReply ticket = desk.call("GET", "/api/tickets/" + std::to_string(after));
    EXPECT_EQ(ticket.status, 200);
    EXPECT_EQ(ticket.body.value("status", ""), "completed") << ticket.raw;
    EXPECT_TRUE(restarted.stop());
}

TEST(StoreTakenAwayProgram, AReadOnlyDataFolderIsNoCrashAndTheStoreOpensAsAtItsLastCommit) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    ProgramDataDirectory data(QDir(scratch.path()).filePath(QStringLiteral("data")), 1);
    ProgramProcess::Options asDeskUser;
    asDeskUser.unprivileged = true;
    const ProgramMenu menu = seedProgramStore(data, asDeskUser);
    const QStringList storeFiles = {QStringLiteral("glimmerpad.db"), QStringLiteral("glimmerpad.db-wal"),
                                    QStringLiteral("glimmerpad.db-shm")};
    const auto readOnly = [&](bool on) {
        for (const QString& name : storeFiles) {
            if (QFileInfo::exists(data.file(name))) {
                EXPECT_TRUE(takenAwayMode(data.file(name), on ? 0400 : 0600)) << name.toStdString();
            }
        }
        EXPECT_TRUE(takenAwayMode(data.path(), on ? 0500 : 0700));
    };

    ProgramProcess program(data, asDeskUser);
    ASSERT_TRUE(program.start());
    ProgramClient desk(data, 0);
    ASSERT_TRUE(signInOwner(desk, program));
    const std::int64_t sold = openTicket(desk, menu);

    // The folder and the store's files lose their write bits, as a wrong permission fix would leave
    // them. The running store writes through the files it holds open: the sale goes through.
    readOnly(true);
    const ProgramReply paid = checkOutInCash(desk, sold, ticketTotal(desk, sold), "read-only");
    EXPECT_EQ(paid.status, 200) << paid.raw;
    EXPECT_EQ(desk.call("GET", "/api/tickets/" + std::to_string(sold)).status, 200) << "reads go on";
    EXPECT_TRUE(program.running()) << program.log().toStdString();
    program.kill();

    // Killed and started again on the read-only folder: the program gives its own files back their
    // owner's write bit, and its log is still beside the store, so the store opens as at the sale.
    {
        ProgramProcess restarted(data, asDeskUser);
        ASSERT_TRUE(restarted.start());
        ASSERT_TRUE(signInOwner(desk, restarted));
        const ProgramReply ticket = desk.call("GET", "/api/tickets/" + std::to_string(sold));
        EXPECT_EQ(ticket.body.value("status", ""), "completed") << ticket.raw;
        restarted.kill();
    }

    // Stopped cleanly (its log folded into the store and removed), then the folder and the store
    // handed to another account that lets the program read them only, as a copy made with an
    // administrator's account leaves them: it cannot write the store, so it says why in its log and
    // on its failure screen, serves nothing and does not crash.
    readOnly(false);
    {
        ProgramProcess cleanStop(data, asDeskUser);
        ASSERT_TRUE(cleanStop.start());
        ASSERT_TRUE(cleanStop.stop());
    }
    if (::geteuid() != 0)
        return; // only root hands files to another account
    const auto handOver = [&](bool away) {
        const uid_t owner = away ? 0 : 65534;
        for (const QString& name : storeFiles + QStringList{QString()}) {
            const QString path = name.isEmpty() ? data.path() : data.file(name);
            if (QFileInfo::exists(path)) {
                EXPECT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0) << path.toStdString();
                EXPECT_TRUE(takenAwayMode(path, name.isEmpty() ? (away ? 0755 : 0700) : (away ? 0644 : 0600)));
            }
        }
    };
    handOver(true);
    {
        ProgramProcess refused(data, asDeskUser);
        ASSERT_TRUE(refused.launch());
        EXPECT_TRUE(refused.waitForLog("[boot] DB init/migration/seed failed: attempt to write a readonly database",
                                       120000))
            << refused.log().toStdString();
        EXPECT_FALSE(waitUntil([&] { return !refused.running(); }, 1000)) << "the failure screen waits for Retry";
        EXPECT_FALSE(refused.log().contains("serving the local API")) << "no API without its store";
        EXPECT_TRUE(refused.stop());
    }

    handOver(false);
    ProgramProcess restarted(data, asDeskUser);
    ASSERT_TRUE(restarted.start());
    ASSERT_TRUE(signInOwner(desk, restarted));
    const ProgramReply ticket = desk.call("GET", "/api/tickets/" + std::to_string(sold));
    ASSERT_EQ(ticket.status, 200);
    EXPECT_EQ(ticket.body.value("status", ""), "completed") << "the store opens as at its last commit: " << ticket.raw;
    EXPECT_TRUE(restarted.stop());
}
