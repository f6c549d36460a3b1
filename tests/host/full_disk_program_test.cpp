// The store on a small disk that fills while the desk works: each write is refused in words the staff
// read, nothing half-written stays, reads go on, and once space returns the same request with its
// key goes through once.

#include "program_fixture.h"
#include "program_sales_fixture.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace glimmerpad::test;

namespace {

// A disk that the test fills and frees while the program runs.
class FillingDisk {
public:
    virtual ~FillingDisk() = default;
    // Empty when the disk is ready; else why this machine cannot have it.
    virtual std::string unavailable() const = 0;
    virtual QString dataPath() const = 0;
    virtual QProcessEnvironment environment() const { return {}; }
    // True when the disk then refuses more.
    virtual bool fill() = 0;
    virtual void release() = 0;
};

// A file system of its own for the store, made and removed by the test: a size-limited tmpfs.
class TmpfsDisk : public FillingDisk {
public:
    TmpfsDisk(const QString& path, int megabytes) : path_(path) {
        QDir().mkpath(path_);
        const std::string options = "size=" + std::to_string(megabytes) + "m,mode=0755";
        mounted_ = ::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                           options.c_str()) == 0;
        error_ = mounted_ ? 0 : errno;
    }
    ~TmpfsDisk() override {
        release();
        if (mounted_)
            ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    }
    std::string unavailable() const override {
        return mounted_ ? std::string() : "this machine does not let the test mount a disk (errno " +
                                              std::to_string(error_) + "); the preloaded disk covers it";
    }
    QString dataPath() const override { return QDir(path_).filePath(QStringLiteral("data")); }

    // Takes every byte that is left, in a file of its own.
    bool fill() override {
        const int fd = ::open(QFile::encodeName(fillerPath()).constData(), O_CREAT | O_WRONLY | O_APPEND, 0600);
        if (fd < 0)
            return false;
        const std::string block(64 * 1024, 'x');
        for (std::size_t size = block.size(); size > 0; size /= 2) {
            while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
            }
        }
        const bool full = ::write(fd, block.data(), 1) < 0 && errno == ENOSPC;
        ::close(fd);
        return full;
    }
    void release() override { QFile::remove(fillerPath()); }

private:
    QString fillerPath() const { return QDir(path_).filePath(QStringLiteral("filler.bin")); }
    QString path_;
    bool mounted_ = false;
    int error_ = 0;
};

// The store's own file system inside the program, refusing to grow a file while a flag file exists
// (tests/host/support/full_disk_vfs.cpp): for a machine that allows no mount.
class PreloadedDisk : public FillingDisk {
public:
    explicit PreloadedDisk(const QString& path) : path_(path) {}
    ~PreloadedDisk() override { release(); }
    std::string unavailable() const override { return {}; }
    QString dataPath() const override { return QDir(path_).filePath(QStringLiteral("data")); }
    QProcessEnvironment environment() const override {
        QProcessEnvironment env;
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(GLIMMERPAD_FULL_DISK_VFS));
        env.insert(QStringLiteral("GLIMMERPAD_TEST_FULL_DISK_FLAG"), flagPath());
        return env;
    }
    bool fill() override {
        QFile flag(flagPath());
        return flag.open(QIODevice::WriteOnly);
    }
    void release() override { QFile::remove(flagPath()); }

private:
    QString flagPath() const { return QDir(path_).filePath(QStringLiteral("disk_full.flag")); }
    QString path_;
};

// The desk's day on the disk: a checkout, a refund and the close-out refused while it is full,
// each once after it was freed.
void fullDiskDay(FillingDisk& disk) {
    ProgramDataDirectory data(disk.dataPath(), 1);
    ProgramProcess::Options options;
    options.extraEnvironment = disk.environment();

    // The first start loads the demonstration store; a clean stop folds its log into the store, so
    // the second start begins a new log that has to grow with every commit.
    const ProgramMenu menu = seedProgramStore(data, options);
    ProgramProcess program(data, options);
    ASSERT_TRUE(program.start());
    ProgramClient desk(data, 0);
    ASSERT_TRUE(signInOwner(desk, program));

    const std::int64_t paid = openTicket(desk, menu);
    ASSERT_EQ(checkOutInCash(desk, paid, ticketTotal(desk, paid), "paid-before").status, 200);
    const std::int64_t waiting = openTicket(desk, menu);
    const double due = ticketTotal(desk, waiting);
    ASSERT_GT(due, 0.0);
    const std::int64_t session = openSessionId(desk);
    ASSERT_GT(session, 0);

    const std::string waitingStatus = desk.call("GET", "/api/tickets/" + std::to_string(waiting)).body.value("status", "");
    ASSERT_TRUE(disk.fill()) << "the disk is full";
    struct Write {
        const char* name;
        std::function<ProgramReply()> send;
    };
    const Write writes[] = {
        {"checkout", [&] { return checkOutInCash(desk, waiting, due, "full-checkout"); }},
        {"refund", [&] { return refundAmount(desk, paid, 5, "full-refund"); }},
        {"close-out", [&] { return closeSession(desk, session, "full-close"); }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        const ProgramReply refused = w.send();
        EXPECT_EQ(refused.status, 507) << refused.raw;
        EXPECT_EQ(refused.body, nlohmann::json({{"error", "storage_full"}}));
    }

    // Reads go on, and show nothing of the refused writes.
    const ProgramReply ticket = desk.call("GET", "/api/tickets/" + std::to_string(waiting));
    ASSERT_EQ(ticket.status, 200) << ticket.raw;
    EXPECT_EQ(ticket.body.value("status", ""), waitingStatus);
    EXPECT_TRUE(ticket.body.value("payments", nlohmann::json::array()).empty()) << ticket.raw;
    const ProgramReply current = desk.call("GET", "/api/sessions/current");
    ASSERT_EQ(current.status, 200) << current.raw;
    EXPECT_EQ(current.body.value("id", std::int64_t{0}), session) << "the session is still open";
    EXPECT_EQ(desk.call("GET", "/api/tickets?status=completed").status, 200);
    EXPECT_TRUE(program.log().contains("the disk holding the store is full")) << program.log().toStdString();
    EXPECT_TRUE(program.running());

    disk.release();
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        const ProgramReply first = w.send();
        EXPECT_EQ(first.status, 200) << first.raw;
        const ProgramReply again = w.send();
        EXPECT_EQ(again.status, 200) << again.raw;
        EXPECT_EQ(again.body, first.body) << "the key's second send answers the first one's receipt";
    }
    ASSERT_TRUE(program.stop()) << program.log().toStdString();

    EXPECT_EQ(storeText(data.storePath(), "PRAGMA integrity_check"), "ok");
    const auto count = [&](const std::string& sql) { return storeInteger(data.storePath(), sql); };
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments WHERE ticket_id = " + std::to_string(waiting)), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tickets WHERE id = " + std::to_string(waiting) + " AND status = 'completed'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM refunds WHERE order_id = " + std::to_string(paid)), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM business_sessions WHERE id = " + std::to_string(session) +
                    " AND status = 'closed'"),
              1);
}

} // namespace

TEST(FullDiskProgram, OnASmallMountedDiskWritesAreRefusedLeaveNothingAndGoThroughOnceWhenSpaceReturns) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    TmpfsDisk disk(QDir(scratch.path()).filePath(QStringLiteral("disk")), 96);
    if (!disk.unavailable().empty())
        GTEST_SKIP() << disk.unavailable();
    fullDiskDay(disk);
}

TEST(FullDiskProgram, OnADiskThatFillsUnderSQLiteWritesAreRefusedLeaveNothingAndGoThroughOnceWhenSpaceReturns) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    PreloadedDisk disk(scratch.path());
    fullDiskDay(disk);
}
