// The system's request to stop the program (a service manager's SIGTERM, Ctrl+C, a closed terminal)
// takes the program's own way out: its store is closed, so no log is left beside it.

#include "wait.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

using glimmerpad::test::waitUntil;

TEST(HostProgram, AStopAskedByTheSystemClosesTheStoreAndEndsWithStatusZero) {
    struct Case {
        const char* name;
        int signal;
    };
    const Case cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the process, so destroyed after it: when an assertion returns early,
        // QProcess kills the program before its folder is removed.
        QTemporaryDir data;
        ASSERT_TRUE(data.isValid());
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("GLIMMERPAD_DATA_DIR"), data.path());
        env.insert(QStringLiteral("GLIMMERPAD_API_BIND"), QStringLiteral("127.0.0.1"));
        env.insert(QStringLiteral("GLIMMERPAD_API_PORT"), QStringLiteral("0"));
        env.insert(QStringLiteral("GLIMMERPAD_DEMO_STORE"), QStringLiteral("1"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(GLIMMERPAD_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(5000));
        QByteArray log;
        // Each read drains the pipe, so the text is gathered in one log and a marker split over
        // two reads is still found. A program that ends early also stops the wait, and the next
        // assertion then reports it with its log.
        ASSERT_TRUE(waitUntil(
            [&] {
                log += program.readAllStandardError();
                return log.contains("[startup] first screen frame") || program.state() == QProcess::NotRunning;
            },
            60000))
            << log.toStdString();
        ASSERT_EQ(program.state(), QProcess::Running) << log.toStdString();
        // SQLite removes the write-ahead log when the last connection closes cleanly. Seeing it
        // here first is what gives its absence after the stop a meaning.
        const QString logFile = QDir(data.path()).filePath(QStringLiteral("glimmerpad.db-wal"));
        ASSERT_TRUE(QFileInfo::exists(logFile)) << "the running store keeps its commits in its log";

        // QProcess::terminate() would send only SIGTERM, so the signal of the case goes out
        // through kill().
        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), c.signal), 0);
        ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end";
        log += program.readAllStandardError();
        // A process ended by the signal's default action is reported as CrashExit, so NormalExit
        // with code 0 shows that the program handled the signal and returned.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << log.toStdString();
        EXPECT_EQ(program.exitCode(), 0) << log.toStdString();
        EXPECT_FALSE(QFileInfo::exists(logFile)) << "the store's log was folded back when it closed";
        EXPECT_TRUE(QFileInfo::exists(QDir(data.path()).filePath(QStringLiteral("glimmerpad.db"))));
    }
}
