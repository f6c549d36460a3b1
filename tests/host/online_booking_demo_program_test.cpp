// The demonstration store and the stand-in cloud as the two programs scripts/run.sh --demo starts:
// the day's online bookings reach the store on its cloud tick, and a second start of the stand-in
// that day queues nothing more.

#include "core/cloud/cloud_http.h"
#include "wait.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using glimmerpad::test::waitUntil;

namespace {

// The stand-in started with --demo on its data directory; its port, 0 when it did not listen.
int startCloud(QProcess& cloud, const QString& dataDir) {
    // Port 0 lets the system choose free ports. The chosen one is read from standard output,
    // whereas the store program names its port on standard error.
    cloud.start(QStringLiteral(GLIMMERPAD_CLOUD_PROGRAM), {"--port", "0", "--dashboard-port", "0", "--data-dir", dataDir, "--demo"});
    if (!cloud.waitForStarted(5000))
        return 0;
    static const QRegularExpression listening(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
    QByteArray out;
    QRegularExpressionMatch match;
    waitUntil(
        [&] {
            out += cloud.readAllStandardOutput();
            match = listening.match(QString::fromUtf8(out));
            return match.hasMatch() || cloud.state() == QProcess::NotRunning;
        },
        15000);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

nlohmann::json outboxOf(int port) {
    glimmerpad::network::CloudHttpClient client;
    glimmerpad::network::CloudCall call;
    call.url = "http://127.0.0.1:" + std::to_string(port) + "/standin/online-booking/demo-store";
    const auto answer = glimmerpad::test::waitFor(client.send(call), 15000);
    return answer.answered() ? nlohmann::json::parse(answer.body, nullptr, false) : nlohmann::json();
}

// The first column of the first row as text; "none" without a row.
std::string firstText(SQLite::Database& store, const std::string& sql, const std::string& bind) {
    SQLite::Statement query(store, sql);
    query.bind(1, bind);
    // The word "none" keeps a missing row apart from an empty text, and shows up plainly when a
    // comparison fails.
    return query.executeStep() ? query.getColumn(0).getString() : std::string("none");
}

// What the store holds of the online bookings, for a failure's message.
std::string onlineRows(SQLite::Database& store) {
    std::string out;
    SQLite::Statement a(store, "SELECT cloud_booking_id, deposit_status FROM appointments WHERE cloud_booking_id IS NOT NULL");
    while (a.executeStep())
        out += "appointment " + a.getColumn(0).getString() + " " + a.getColumn(1).getString() + "\n";
    SQLite::Statement r(store, "SELECT cloud_booking_id, status, has_conflict FROM booking_requests");
    while (r.executeStep())
        out += "request " + r.getColumn(0).getString() + " " + r.getColumn(1).getString() + " " +
               r.getColumn(2).getString() + "\n";
    return out;
}

} // namespace

TEST(OnlineBookingDemoProgram, TheDaysBookingsArriveAndASecondStartAddsNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cloudDir = dir.filePath(QStringLiteral("cloud"));
    const QString dataDir = dir.filePath(QStringLiteral("store"));
    QProcess cloud;
    const int port = startCloud(cloud, cloudDir);
    ASSERT_GT(port, 0) << cloud.readAllStandardError().toStdString();

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("GLIMMERPAD_DATA_DIR"), dataDir);
    env.insert(QStringLiteral("GLIMMERPAD_API_BIND"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("GLIMMERPAD_API_PORT"), QStringLiteral("0"));
    env.insert(QStringLiteral("GLIMMERPAD_DEMO_STORE"), QStringLiteral("1"));
    env.insert(QStringLiteral("GLIMMERPAD_CLOUD_URL"), QStringLiteral("http://127.0.0.1:%1").arg(port));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(GLIMMERPAD_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    // The store links itself to the stand-in and pulls on its cloud tick: every intent acknowledged.
    QByteArray log;
    const bool arrived = waitUntil(
        [&] {
            // Read on every poll, so that the pipe does not fill during the long wait and the
            // whole log is at hand for a failure message.
            log += program.readAllStandardError();
            const nlohmann::json state = outboxOf(port);
            // The cursor counts as 0 while it is absent. Seven bookings are queued, so a cursor of
            // 7 means that the store has acknowledged the last of them; at 6 the wait goes on.
            return (state.is_object() && state.value("cursor", 0) >= 7) || program.state() == QProcess::NotRunning;
        },
        150000);
    // The program is stopped before anything is asserted, so that its log is complete and it no
    // longer writes to the store read below.
    program.terminate();
    program.waitForFinished(20000);
    log += program.readAllStandardError();
    ASSERT_TRUE(arrived) << log.toStdString();
    // Asked again now that the store program has been told to end, for a settled state. The
    // booking ids used below come from this answer.
    const nlohmann::json state = outboxOf(port);
    ASSERT_EQ(state["outbox"].size(), 7u) << state.dump();
    EXPECT_TRUE(state["rejects"].empty());

    {
        // The block closes the database before the second half of the test. It is opened
        // read-only, so the checks cannot change what they look at.
        SQLite::Database store((dataDir + QStringLiteral("/glimmerpad.db")).toStdString(), SQLite::OPEN_READONLY);
        const std::string rows = onlineRows(store);
        // Entries are picked by their place in the queue: 0 is the haircut, 1 the blowout and 2
        // the party. A change in the order of the demonstration bookings has to be followed here.
        EXPECT_EQ(firstText(store, "SELECT deposit_status FROM appointments WHERE cloud_booking_id = ?",
                            state["outbox"][0]["bookingId"].get<std::string>()),
                  "held")
            << "the haircut booked itself with its deposit\n" << rows;
        // The status is part of the query, so a request that is no longer pending gives "none" and
        // fails, even if its conflict flag is set. The flag is a number read as text, hence "1".
        EXPECT_EQ(firstText(store, "SELECT has_conflict FROM booking_requests WHERE cloud_booking_id = ? AND status = 'pending'",
                            state["outbox"][2]["bookingId"].get<std::string>()),
                  "1")
            << "the party waits, flagged\n" << rows;
        EXPECT_EQ(firstText(store, "SELECT status FROM appointments WHERE cloud_booking_id = ?",
                            state["outbox"][1]["bookingId"].get<std::string>()),
                  "cancelled")
            << "the blowout was cancelled online\n" << rows;
        EXPECT_EQ(firstText(store, "SELECT deposit_status FROM appointments WHERE cloud_booking_id = ?", "demo-online-1001"),
                  "captured")
            << rows;
    }

    cloud.terminate();
    ASSERT_TRUE(cloud.waitForFinished(10000));
    QProcess again;
    const int secondPort = startCloud(again, cloudDir);
    ASSERT_GT(secondPort, 0);
    // Still 7 and not 14: the second start finds the bookings of the first in the shared folder.
    EXPECT_EQ(outboxOf(secondPort)["outbox"].size(), 7u) << "the same day queues nothing more";
    again.terminate();
    again.waitForFinished(10000);
}
