// The demonstration store and the stand-in cloud as the two programs scripts/run.sh --demo starts:
// the store registers by the new store's road (the demonstration nonce, its identity through its own
// route, its device token, then the claim of its primary certificate), and a second start registers
// nothing.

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

// Starts the cloud on port 0, so the system picks a free port, and returns the port read from its
// output. The result is 0 when the process does not start, exits before announcing itself, or says
// nothing within 15 seconds, so the caller must check for a positive port.
int startLinkCloud(QProcess& cloud, const QString& dataDir) {
    cloud.start(QStringLiteral(GLIMMERPAD_CLOUD_PROGRAM), {"--port", "0", "--dashboard-port", "0", "--data-dir", dataDir, "--demo"});
    if (!cloud.waitForStarted(5000))
        return 0;
    static const QRegularExpression listening(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
    // Output is gathered across polls because the announcement can arrive in pieces; each poll
    // matches against everything received so far.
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

nlohmann::json linkCloudGet(int port, const std::string& path) {
    glimmerpad::network::CloudHttpClient client;
    glimmerpad::network::CloudCall call;
    call.url = "http://127.0.0.1:" + std::to_string(port) + path;
    const auto answer = glimmerpad::test::waitFor(client.send(call), 15000);
    // Parsing runs without exceptions: a malformed body gives a discarded value and an unanswered
    // call gives null. Neither is an object, so the callers' is_object() checks cover both.
    return answer.answered() ? nlohmann::json::parse(answer.body, nullptr, false) : nlohmann::json();
}

// Counts the requests the cloud has recorded with exactly this method and path since it started.
// An unreadable answer also counts as 0.
std::size_t linkCloudRequests(int port, const std::string& method, const std::string& path) {
    std::size_t n = 0;
    const nlohmann::json all = linkCloudGet(port, "/standin/requests");
    if (all.is_object())
        for (const auto& r : all["requests"])
            n += (r.value("method", "") == method && r.value("path", "") == path) ? 1 : 0;
    return n;
}

void startLinkedProgram(QProcess& program, const QString& dataDir, int port) {
    // The inherited environment keeps the search and library paths the program may need; the
    // entries below replace values of the same name.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("GLIMMERPAD_DATA_DIR"), dataDir);
    env.insert(QStringLiteral("GLIMMERPAD_API_BIND"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("GLIMMERPAD_API_PORT"), QStringLiteral("0"));
    env.insert(QStringLiteral("GLIMMERPAD_DEMO_STORE"), QStringLiteral("1"));
    env.insert(QStringLiteral("GLIMMERPAD_CLOUD_URL"), QStringLiteral("http://127.0.0.1:%1").arg(port));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(GLIMMERPAD_PROGRAM), {});
}

// A missing row reads as "none", which none of the expected values equal, so an absent setting
// fails the comparison and shows in its message.
std::string linkedSetting(SQLite::Database& store, const std::string& key) {
    SQLite::Statement query(store, "SELECT value FROM app_settings WHERE key = ?");
    query.bind(1, key);
    return query.executeStep() ? query.getColumn(0).getString() : std::string("none");
}

} // namespace

TEST(DemoCloudLinkProgram, TheDemonstrationStoreRegistersByTheNewStoresRoadOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dataDir = dir.filePath(QStringLiteral("store"));
    QProcess cloud;
    // The cloud has to be up first, because the program is given its URL with the port found here.
    const int port = startLinkCloud(cloud, dir.filePath(QStringLiteral("cloud")));
    ASSERT_GT(port, 0) << cloud.readAllStandardError().toStdString();

    QProcess program;
    startLinkedProgram(program, dataDir, port);
    ASSERT_TRUE(program.waitForStarted(5000));
    QByteArray log;
    nlohmann::json demo;
    const bool claimed = waitUntil(
        [&] {
            log += program.readAllStandardError();
            const nlohmann::json stores = linkCloudGet(port, "/standin/stores");
            if (stores.is_object())
                for (const auto& s : stores["stores"])
                    if (s.value("storeId", "") == "demo-store")
                        demo = s;
            // The is_object() test comes first because indexing a null value would turn it into an
            // object. An exit of the program also ends the wait, and the device and certificate
            // checks below then judge what the cloud received.
            return (demo.is_object() && demo["primary"].is_object()) || program.state() == QProcess::NotRunning;
        },
        120000);
    // The program is stopped before its database is opened, while the cloud keeps running so that
    // its records can still be asked for.
    program.terminate();
    program.waitForFinished(20000);
    log += program.readAllStandardError();
    ASSERT_TRUE(claimed) << demo.dump() << "\n" << log.toStdString();
    // One device only, and the primary certificate below must belong to that same device.
    ASSERT_EQ(demo["devices"].size(), 1u) << demo.dump();
    const std::string deviceId = demo["devices"][0].value("deviceId", "");
    EXPECT_EQ(demo["primary"].value("deviceId", ""), deviceId);
    EXPECT_EQ(linkCloudRequests(port, "POST", "/v1/onboard"), 1u);
    {
        // The block closes this connection before the second start uses the same file.
        SQLite::Database store((dataDir + QStringLiteral("/glimmerpad.db")).toStdString(), SQLite::OPEN_READONLY);
        EXPECT_EQ(linkedSetting(store, "store_id"), "demo-store");
        EXPECT_EQ(linkedSetting(store, "store_code"), demo.value("storeCode", ""));
        EXPECT_EQ(linkedSetting(store, "cloud_onboard_nonce"), "glimmerpad-demonstration-store");
        EXPECT_EQ(linkedSetting(store, "cloud_user_status"), "registered") << "the demonstration owner's account has an address";
    }

    // The next start beats to the cloud as the linked store and registers nothing.
    const std::size_t beats = linkCloudRequests(port, "POST", "/v1/heartbeat");
    QProcess again;
    startLinkedProgram(again, dataDir, port);
    ASSERT_TRUE(again.waitForStarted(5000));
    // The heartbeat count was taken after the first program stopped, so a rise, say from 3 to 4,
    // comes from the second start. Waiting for it gives the program time to reach the cloud before
    // the registrations are counted; that count covers both starts, so 1 means the second added
    // none.
    EXPECT_TRUE(waitUntil([&] { return linkCloudRequests(port, "POST", "/v1/heartbeat") > beats || again.state() == QProcess::NotRunning; },
                          120000));
    EXPECT_EQ(linkCloudRequests(port, "POST", "/v1/onboard"), 1u);
    again.terminate();
    again.waitForFinished(20000);
    cloud.terminate();
    cloud.waitForFinished(10000);
}
