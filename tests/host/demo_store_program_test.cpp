// The program started as scripts/run.sh --demo starts it: a new data directory opens as a seeded,
// onboarded demonstration store.

#include "wait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

using glimmerpad::test::waitUntil;

namespace {

quint16 unusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

TEST(DemoStoreProgram, ANewDataDirectoryOpensAsTheDemonstrationStore) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    QFile config(QDir(data.path()).filePath(QStringLiteral("first_run.json")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(R"({"defaultStaffPins": ["2468", "1357", "8642", "9753", "3141", "2718"]})");
    config.close();

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("GLIMMERPAD_DATA_DIR"), data.path());
    env.insert(QStringLiteral("GLIMMERPAD_API_BIND"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("GLIMMERPAD_API_PORT"), QString::number(unusedPort()));
    env.insert(QStringLiteral("GLIMMERPAD_DEMO_STORE"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(GLIMMERPAD_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(5000));

    // The store is read once the program has said how loading went: a reader beside the running
    // program would hold the file while it writes.
    QByteArray log;
    const QByteArray loaded = "[DemoStore] loaded the demonstration store";
    EXPECT_TRUE(waitUntil(
        [&] {
            log += program.readAllStandardError();
            return log.contains("[DemoStore]");
        },
        30000));
    EXPECT_TRUE(log.contains(loaded)) << log.toStdString();
    EXPECT_EQ(program.state(), QProcess::Running) << "the program goes on after loading the store";
    program.terminate();
    program.waitForFinished(5000);

    const QString storePath = QDir(data.path()).filePath(QStringLiteral("glimmerpad.db"));
    SQLite::Database store(storePath.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(store.execAndGet("SELECT COUNT(*) FROM staff").getInt(), 6);
    EXPECT_EQ(store.execAndGet("SELECT COUNT(*) FROM customers").getInt(), 25);
    EXPECT_GT(store.execAndGet("SELECT COUNT(*) FROM tickets WHERE status = 'completed'").getInt(), 100);
    EXPECT_EQ(store.execAndGet("SELECT COUNT(*) FROM business_sessions WHERE status = 'open'").getInt(), 1);
    EXPECT_NE(store.execAndGet("SELECT store_name FROM store_settings WHERE id = 1").getString(), "");
}
