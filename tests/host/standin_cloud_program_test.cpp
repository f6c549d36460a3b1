// The stand-in cloud as a program: it says where it listens, answers there, ends with status 0 when
// the system stops it, and refuses to listen anywhere but this machine.

#include "core/cloud/cloud_http.h"
#include "wait.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using glimmerpad::test::waitUntil;

// Starts the built program as a child process, learns its port from what it prints, calls it over
// HTTP and then stops it with a signal.
TEST(StandinCloudProgram, AnswersWhereItSaysItListensAndEndsWithZeroOnSigterm) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QString stateDir = data.filePath(QStringLiteral("cloud"));
    QProcess program;
    // Port 0 asks for a free port, so the real one is known only from the program's output.
    program.start(QStringLiteral(GLIMMERPAD_CLOUD_PROGRAM), {"--port", "0", "--dashboard-port", "0", "--data-dir", stateDir});
    ASSERT_TRUE(program.waitForStarted(5000));
    QByteArray out;
    // Multiline lets ^ and $ match at line breaks, so the line is found when other output follows
    // it. Capture 1 is the port.
    static const QRegularExpression listening(
        QStringLiteral("^\\[stand-in cloud\\] listening on http://127\\.0\\.0\\.1:(\\d+)$"),
        QRegularExpression::MultilineOption);
    QRegularExpressionMatch match;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Output comes in pieces, so it is gathered and the whole text matched again each
            // time.
            out += program.readAllStandardOutput();
            match = listening.match(QString::fromUtf8(out));
            // A program that ends early ends the wait too, so the failure shows its output without
            // the full 15 seconds.
            return match.hasMatch() || program.state() == QProcess::NotRunning;
        },
        15000));
    ASSERT_TRUE(match.hasMatch()) << out.toStdString() << program.readAllStandardError().toStdString();
    // The first line it writes says where it listens.
    EXPECT_TRUE(out.startsWith("[stand-in cloud] listening on http://127.0.0.1:")) << out.toStdString();

    glimmerpad::network::CloudHttpClient client;
    glimmerpad::network::CloudCall call;
    call.url = "http://127.0.0.1:" + match.captured(1).toStdString() + "/standin";
    const auto answer = glimmerpad::test::waitFor(client.send(call), 15000);
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(answer.status, 200);
    // With exceptions off, a body that is not JSON gives a discarded value, which the object check
    // below reports.
    const auto body = nlohmann::json::parse(answer.body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << answer.body;
    EXPECT_EQ(body["state"], (stateDir + "/standin.db").toStdString());
    EXPECT_NE(std::find(body["modules"].begin(), body["modules"].end(), "bridges"), body["modules"].end());

    program.terminate();   // SIGTERM
    ASSERT_TRUE(program.waitForFinished(10000));
    // A process that SIGTERM itself ends counts as a crash exit, so this holds only if the program
    // handles the signal and returns.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

TEST(StandinCloudProgram, RefusesToListenBeyondThisMachine) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    for (const char* bind : {"0.0.0.0", "192.168.1.10"}) {
        QProcess program;
        program.start(QStringLiteral(GLIMMERPAD_CLOUD_PROGRAM),
                      {"--bind", bind, "--port", "0", "--dashboard-port", "0", "--data-dir", data.filePath(QStringLiteral("cloud"))});
        // A program that went on to listen would still be running and fail here after 10 seconds.
        ASSERT_TRUE(program.waitForFinished(10000)) << bind;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << bind;
        EXPECT_EQ(program.exitCode(), 2) << bind;
        EXPECT_TRUE(program.readAllStandardError().contains("127.0.0.1 only")) << bind;
    }
}

} // namespace
