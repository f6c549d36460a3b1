#include "standin_test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace glimmerpad::test {
namespace {

using network::CloudAnswer;

// Needs no token and writes no note, so it can be asked at any point of a test without changing
// the count.
int notesCount(StandinCloud& cloud) { return jsonOf(cloudCall("GET", cloud.url() + "/standin/notes"))["count"]; }

std::string notesUrl(StandinCloud& cloud, const std::string& storeId) {
    return cloud.url() + "/v1/stores/" + storeId + "/notes";
}

TEST(StandinFrame, RefusesATokenOfAnotherStoreAnExpiredOneOrNone) {
    StandinCloud cloud(notesOnly());
    const auto own = cloud.createStore("Own Salon");
    const auto other = cloud.createStore("Other Salon");
    const std::string note = R"({"text": "hello"})";

    struct Case {
        const char* what;
        std::optional<std::string> bearer;
    };
    // No bearer and an empty one are different inputs to the client, so both are tried. The token
    // of 64 letters has the length of an issued one and fails only because it is unknown.
    for (const Case& c : {Case{"no token", std::nullopt}, Case{"another store's token", other.deviceToken},
                          Case{"a token never issued", std::string(64, 'a')}, Case{"an empty token", std::string()}}) {
        const CloudAnswer answer = cloudCall("POST", notesUrl(cloud, own.storeId), note, c.bearer);
        // Checked first, so that a call that got no answer at all is not reported as a wrong
        // status.
        ASSERT_TRUE(answer.answered()) << c.what;
        EXPECT_EQ(answer.status, 401) << c.what;
        EXPECT_EQ(jsonOf(answer), nlohmann::json({{"error", "unauthorized"}})) << c.what;
    }
    EXPECT_EQ(notesCount(cloud), 0);

    EXPECT_EQ(cloudCall("POST", notesUrl(cloud, own.storeId), note, own.deviceToken).status, 201);

    // Tokens that hold for an hour: a device's and an account's.
    std::string deviceHour;
    std::string accountHour;
    // The tokens are written into locals of the test, which are read right below: this relies on
    // the call coming back only after the function has run. The account's row goes in before a
    // token is issued for it.
    cloud.server().onStateThread([&](standin::StandinContext& c) {
        deviceHour = c.issueToken(standin::kDeviceToken, own.deviceId, std::chrono::hours(1));
        c.db().execute("INSERT INTO accounts (id, name, created_at) VALUES ('acct_1', 'Owner', 0)");
        accountHour = c.issueToken(standin::kAccountToken, "acct_1", std::chrono::hours(1));
    });
    const std::string me = cloud.url() + "/v1/me/notes";
    EXPECT_EQ(cloudCall("POST", notesUrl(cloud, own.storeId), note, deviceHour).status, 201);
    EXPECT_EQ(jsonOf(cloudCall("POST", me, "{}", accountHour)), nlohmann::json({{"accountId", "acct_1"}}));
    // 61 minutes from now is past the hour of both tokens, which were issued a moment ago, so no
    // waiting is needed.
    cloud.setClock(std::chrono::system_clock::now() + std::chrono::minutes(61));
    EXPECT_EQ(cloudCall("POST", notesUrl(cloud, own.storeId), note, deviceHour).status, 401);
    EXPECT_EQ(cloudCall("POST", me, "{}", accountHour).status, 401);
    EXPECT_EQ(cloudCall("POST", notesUrl(cloud, own.storeId), note, own.deviceToken).status, 201)
        << "a device's own token holds until it is given another";
    // Takes the set time away again, so that the rest does not run an hour ahead.
    cloud.setClock(std::nullopt);

    // A device token is no account's.
    EXPECT_EQ(cloudCall("POST", cloud.url() + "/v1/me/notes", "{}", own.deviceToken).status, 401);
    // The three notes are the one with the device's own token, the one with its hour token, and
    // the one sent after that had run out. The account route keeps no notes, and no refused
    // request added one.
    EXPECT_EQ(notesCount(cloud), 3);
}

TEST(StandinFrame, AStoreSwitchedOffRefusesItsDevices) {
    StandinCloud cloud(notesOnly());
    const auto store = cloud.createStore();
    const auto off = cloudCall("POST", cloud.url() + "/standin/stores/" + store.storeId + "/active", R"({"active": false})");
    ASSERT_EQ(off.status, 200);
    const CloudAnswer refused = cloudCall("POST", notesUrl(cloud, store.storeId), R"({"text": "x"})", store.deviceToken);
    // 403 and not 401: the token is still known, it is the store that is switched off.
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(jsonOf(refused)["error"], "store_inactive");
    EXPECT_EQ(cloudCall("POST", cloud.url() + "/standin/stores/nope/active", R"({"active": true})").status, 404);
}

TEST(StandinFrame, AMalformedBodyOrAFailedRequestWritesNothing) {
    StandinCloud cloud(notesOnly());
    const auto store = cloud.createStore();
    // In turn: no JSON, JSON that is no object, a text of the wrong type, no text, and no body at
    // all. The token is good and is checked before the body, so each one gets as far as the
    // parsing.
    for (const char* body : {"not json", "[1, 2]", R"({"text": 5})", R"({"nothing": "here"})", ""}) {
        const CloudAnswer answer = cloudCall("POST", notesUrl(cloud, store.storeId), body, store.deviceToken);
        EXPECT_EQ(answer.status, 400) << body;
        EXPECT_EQ(jsonOf(answer)["error"], "invalid_body") << body;
    }
    // The route writes its note, then refuses: the note goes with the refusal.
    const CloudAnswer failed = cloudCall("POST", notesUrl(cloud, store.storeId), R"({"text": "fail"})", store.deviceToken);
    EXPECT_EQ(failed.status, 409);
    // Covers the five malformed bodies as well as the note that was written before its request
    // failed.
    EXPECT_EQ(notesCount(cloud), 0);
    // Broken JSON, an empty name, and an id with a slash, which could not stand as a single
    // segment in the store's paths.
    for (const char* body : {"{", R"({"name": ""})", R"({"name": "A", "storeId": "a/b"})"})
        EXPECT_EQ(cloudCall("POST", cloud.url() + "/standin/stores", body).status, 400) << body;
}

// A file that cannot be opened gives an empty string, so a log file that is not there adds
// nothing. The caller must check that it got some bytes at all.
std::string fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

TEST(StandinFrame, AStoreMadeAtTheInspectionRoutesSurvivesARestartWithoutItsTokenInTheClear) {
    QTemporaryDir dir;
    const std::string stateDir = dir.filePath("cloud").toStdString();
    std::string storeId;
    std::string token;
    {
        // The inner block ends this cloud before another is started on the same directory. Only
        // the id and the token are carried out of it.
        StandinCloud cloud(notesOnly(stateDir));
        const CloudAnswer made =
            cloudCall("POST", cloud.url() + "/standin/stores", R"({"name": "Lotus Nails", "storeId": "lotus"})");
        ASSERT_EQ(made.status, 201);
        const auto body = jsonOf(made);
        storeId = body["storeId"];
        token = body["deviceToken"];
        EXPECT_EQ(storeId, "lotus");
        EXPECT_EQ(token.size(), 64u);
        EXPECT_FALSE(body["storeCode"].get<std::string>().empty());
        // A second store of the same id is refused and does not overwrite the first: after the
        // restart there is still one store, named "Lotus Nails".
        EXPECT_EQ(cloudCall("POST", cloud.url() + "/standin/stores", R"({"name": "Again", "storeId": "lotus"})").status,
                  409);
    }
    StandinCloud again(notesOnly(stateDir));
    const auto listed = jsonOf(cloudCall("GET", again.url() + "/standin/stores"));
    ASSERT_EQ(listed["stores"].size(), 1u);
    EXPECT_EQ(listed["stores"][0]["storeId"], "lotus");
    EXPECT_EQ(listed["stores"][0]["name"], "Lotus Nails");
    EXPECT_EQ(listed["stores"][0]["devices"].size(), 1u);
    // The whole answer is searched as text, so the token is found under whatever member it might
    // appear.
    EXPECT_EQ(listed.dump().find(token), std::string::npos);
    EXPECT_EQ(cloudCall("POST", notesUrl(again, storeId), R"({"text": "after"})", token).status, 201);

    const QString state = QString::fromStdString(again.statePath());
    std::string bytes;
    // SQLite may hold recent writes in the "-wal" file before they reach the database, so both are
    // searched. The empty suffix stands for the database itself.
    for (const QString& suffix : {QString(), QStringLiteral("-wal")})
        bytes += fileText(state + suffix);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find(token), std::string::npos);
    // The digest must be there. This also shows that the search above looked at the bytes in which
    // the token would have been kept.
    EXPECT_NE(bytes.find(standin::StandinContext::digestOf(token)), std::string::npos);

    struct stat info {};
    ASSERT_EQ(::stat(stateDir.c_str(), &info), 0);
    // Owner only, for the directory and for the file in it. The mask drops the bits that tell the
    // kind of file and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(state.toStdString().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(StandinFrame, TheRequestListAndTheConsoleShowNoTokenNorBody) {
    StandinCloud cloud(notesOnly());
    const auto store = cloud.createStore();
    ASSERT_EQ(cloudCall("POST", notesUrl(cloud, store.storeId), R"({"text": "secret words"})", store.deviceToken).status,
              201);
    const auto list = jsonOf(cloudCall("GET", cloud.url() + "/standin/requests"));
    // The note heads the list, so making the store with createStore() leaves no entry there.
    const auto& first = list["requests"][0];
    EXPECT_EQ(first["method"], "POST");
    EXPECT_EQ(first["path"], "/v1/stores/" + store.storeId + "/notes");
    EXPECT_EQ(first["status"], 201);
    EXPECT_EQ(first["headers"]["Authorization"], "Bearer ***");
    EXPECT_EQ(list.dump().find(store.deviceToken), std::string::npos);
    // "last" is the list's own request: what came after it, and nothing before.
    const std::int64_t last = list["last"];
    ASSERT_EQ(cloudCall("POST", notesUrl(cloud, store.storeId), R"({"text": "more"})", store.deviceToken).status, 201);
    const auto later = jsonOf(cloudCall("GET", cloud.url() + "/standin/requests?after=" + std::to_string(last)));
    ASSERT_EQ(later["requests"].size(), 1u);
    // Numbers run on without a gap: if the first list request has number n, the note has n + 1.
    // The second list request is not part of its own answer, hence the single entry.
    EXPECT_EQ(later["requests"][0]["seq"], last + 1);
    // The list does carry the body of a request; it is the console, checked below, that must not
    // show it.
    EXPECT_EQ(later["requests"][0]["body"], R"({"text": "more"})");
    EXPECT_EQ(cloudCall("GET", cloud.url() + "/standin/requests?after=x").status, 400);

    bool logged = false;
    for (const std::string& line : cloud.consoleLines()) {
        EXPECT_EQ(line.find(store.deviceToken), std::string::npos) << line;
        EXPECT_EQ(line.find("secret words"), std::string::npos) << line;
        // Requires the line with method, path and status to have been seen. Without it the two
        // checks above would also pass on an empty console.
        logged = logged || line.find("POST /v1/stores/" + store.storeId + "/notes 201") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

TEST(StandinFrame, TheStateLogIsFoldedBackAsItGrows) {
    StandinCloud cloud(notesOnly());
    const auto store = cloud.createStore();
    // Six megabytes of notes, each request read back in between, against a log that folds back
    // every thousand pages (four megabytes).
    const std::string text(8 * 1024, 'n');
    // 800 texts of 8 KiB are 6,553,600 bytes, more than the 5 MiB allowed below, so a log that was
    // never folded back would fail the test.
    const std::string body = nlohmann::json{{"text", text}}.dump();
    for (int i = 0; i < 800; ++i) {
        ASSERT_EQ(cloudCall("POST", notesUrl(cloud, store.storeId), body, store.deviceToken).status, 201);
        // After the writes numbered 0, 50, 100 and so on up to 750 the count is read. In SQLite a
        // read that stays open keeps the log from starting over, so reads are mixed in to show
        // that they are finished properly.
        if (i % 50 == 0) {
            ASSERT_EQ(notesCount(cloud), i + 1);
        }
    }
    const qint64 log = QFileInfo(QString::fromStdString(cloud.statePath() + "-wal")).size();
    EXPECT_LT(log, 5 * 1024 * 1024);
}

TEST(StandinFrame, AnOversizedBodyIsRefusedUnread) {
    StandinCloud cloud(notesOnly());
    const auto answer = cloudCall("POST", cloud.url() + "/standin/script", std::string(70 * 1024, ' '));
    // Spaces alone are no valid script and would otherwise earn a 400, so 413 shows that the size
    // is judged before the content. The body has 71,680 bytes.
    EXPECT_EQ(answer.status, 413);
}

} // namespace
} // namespace glimmerpad::test

namespace glimmerpad::test {
namespace {

// Counts the demonstrations it was asked to start, in its own table.
class DemoCountModule final : public standin::StandinModule {
public:
    std::string name() const override { return "demo_count"; }
    // Runs again on the second start over the same directory, so the table may already be there
    // with the row of the first.
    void createTables(standin::StateDb& db) override {
        db.exec("CREATE TABLE IF NOT EXISTS demo_count_starts (store_id TEXT NOT NULL, demo INTEGER NOT NULL)");
    }
    void mount(network::Router&, standin::StandinContext&) override {}
    void mountInspection(network::Router&, standin::StandinContext&) override {}
    // Adds a row without looking for an earlier one, so the number of rows is the number of
    // starts. The flag of the store is kept as 1 or 0.
    void startDemonstration(const standin::StoreRow& demo, standin::StandinContext& c) override {
        c.db().execute("INSERT INTO demo_count_starts (store_id, demo) VALUES (?, ?)",
                       {demo.id, std::int64_t{demo.demo ? 1 : 0}});
    }
};

TEST(StandinFrame, TheDemonstrationStoreIsMadeOnceAndEachModuleStartsItsDemonstrationAtEveryStart) {
    QTemporaryDir dir;
    const std::string stateDir = dir.filePath("cloud").toStdString();
    // Builds the options anew for each start, because they own their modules through unique_ptr
    // and so cannot be copied.
    const auto demoStart = [&] {
        StandinCloud::Options o;
        o.dataDirectory = stateDir;
        o.demo = true;
        o.programModules = false;
        o.modules.push_back(std::make_unique<DemoCountModule>());
        return o;
    };
    { StandinCloud first(demoStart()); }
    // The first cloud is gone by now, ended by its own braces; its store and its row remain in the
    // directory.
    StandinCloud second(demoStart());
    const auto stores = jsonOf(cloudCall("GET", second.url() + "/standin/stores"))["stores"];
    ASSERT_EQ(stores.size(), 1u);
    EXPECT_EQ(stores[0]["storeId"], "demo-store");
    EXPECT_EQ(stores[0]["demo"], true);
    std::vector<standin::DbRow> starts;
    second.server().onStateThread(
        [&](standin::StandinContext& c) { starts = c.db().query("SELECT store_id, demo FROM demo_count_starts"); });
    // One row from each start, while the store itself exists once. The second row shows that a
    // store found already made is handed to the modules as well.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(standin::textOf(starts[1][0]), "demo-store");
    EXPECT_EQ(standin::intOf(starts[1][1]), 1);
    // Without --demo no demonstration store is made.
    StandinCloud plain(notesOnly());
    EXPECT_TRUE(jsonOf(cloudCall("GET", plain.url() + "/standin/stores"))["stores"].empty());
}

} // namespace
} // namespace glimmerpad::test
