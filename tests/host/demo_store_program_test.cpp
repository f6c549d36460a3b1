// The program started as scripts/run.sh --demo starts it: a new data directory opens as a seeded,
// onboarded demonstration store, with PINs of the owner's file or, without one, PINs it makes and
// shows once on the console.

#include "core/database/app_database.h"
#include "core/network/server/local_server.h"
#include "core/network/server_fixture.h"
#include "wait.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

using glimmerpad::test::waitUntil;

namespace {

// The two streams are kept apart because PINs may appear on the console but not in the log.
struct ProgramRun {
    QByteArray console; // standard output
    QByteArray log;     // standard error: the program's log
};

// Starts the program on the data directory with the demonstration switch, lets it reach its first
// screen and stops it: a reader beside the running program would hold the store while it writes.
ProgramRun runDemoProgram(const QString& dataDir) {
    // The process is local to this function, so by the time the run is returned the store file is
    // free for the test to open.
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("GLIMMERPAD_DATA_DIR"), dataDir);
    env.insert(QStringLiteral("GLIMMERPAD_API_BIND"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("GLIMMERPAD_API_PORT"), QStringLiteral("0"));
    env.insert(QStringLiteral("GLIMMERPAD_DEMO_STORE"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(GLIMMERPAD_PROGRAM), {});
    ProgramRun run;
    // ASSERT macros need a function returning void, so a failed start is recorded with ADD_FAILURE
    // and an empty run goes back to the test.
    if (!program.waitForStarted(5000)) {
        ADD_FAILURE() << "the program did not start";
        return run;
    }
    EXPECT_TRUE(waitUntil(
        [&] {
            // The log is collected piece by piece and searched as a whole, so a marker split
            // between two reads is still found.
            run.log += program.readAllStandardError();
            return run.log.contains("[startup] first screen frame") || program.state() == QProcess::NotRunning;
        },
        60000))
        << run.log.toStdString();
    // The wait ends on the first frame or on an exit; this tells the two apart.
    EXPECT_EQ(program.state(), QProcess::Running) << "the program goes on after loading the store";
    program.terminate();
    program.waitForFinished(5000);
    // QProcess buffers standard output meanwhile, so reading it after the stop also catches what
    // was printed while shutting down.
    run.console = program.readAllStandardOutput();
    run.log += program.readAllStandardError();
    return run;
}

// A file that cannot be opened reads as empty, which fails a comparison with expected content.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The PIN of each "Name (role): 1234" line of the console, in the order printed.
std::vector<std::pair<std::string, std::string>> printedPins(const QByteArray& console) {
    std::vector<std::pair<std::string, std::string>> pins;
    // Multiline mode lets ^ and $ match at each line. "  Admin (owner): 0420" gives "Admin
    // (owner)" and "0420"; the PIN stays text, so a leading zero survives. Lines without a
    // lowercase role in brackets are passed over.
    static const QRegularExpression line(QStringLiteral(R"(^\s*(.+ \([a-z]+\)): (\d+)\s*$)"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(QString::fromUtf8(console)); it.hasNext();) {
        const auto m = it.next();
        pins.emplace_back(m.captured(1).toStdString(), m.captured(2).toStdString());
    }
    return pins;
}

// Every file the program keeps in the data directory beside the store, the PIN file and its key
// material: its event files, trails and preferences.
std::vector<QString> programFiles(const QString& dataDir) {
    std::vector<QString> files;
    // The walk takes in hidden files and subfolders, so a file added anywhere in the directory is
    // searched too.
    for (QDirIterator it(dataDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        const QString name = QFileInfo(path).fileName();
        // The prefix also covers SQLite's companions, such as glimmerpad.db-wal and
        // glimmerpad.db-shm.
        if (name != QLatin1String("first_run.json") && name != QLatin1String("secure_store.json") &&
            !name.startsWith(QLatin1String("glimmerpad.db")))
            files.push_back(path);
    }
    return files;
}

// The PIN as a number of its own: timestamps and figures that merely contain its digits do not count,
// nor a duration of the start-up's timing lines ("server built 2111 ms"), which a random PIN can equal.
bool mentions(const QByteArray& text, const std::string& pin) {
    // The lookarounds test the neighbours without consuming them. For PIN 2111, "pin=2111"
    // matches, while "12111" fails on the digit before it and "2111 ms" on the unit after it. A
    // PIN is digits only, so it needs no escaping in the pattern.
    const QRegularExpression standalone(QStringLiteral("(?<![0-9])%1(?![0-9])(?! ms\\b)").arg(QString::fromStdString(pin)));
    return standalone.match(QString::fromUtf8(text)).hasMatch();
}

// The event sequence is reserved in blocks of a thousand, so its mark ("obs_seq_high=1000") would
// read as the PIN 1000.
QByteArray withoutEventSequence(QByteArray text) {
    // Only the mark at the start of a line goes, with its number; the rest of the file is still
    // searched. "a\nobs_seq_high=1000\nb" becomes "a\nb", so the neighbouring lines do not run
    // together.
    static const QRegularExpression mark(QStringLiteral("(^|\\n)obs_seq_high=[0-9]+"));
    return QString::fromUtf8(text).remove(mark).toUtf8();
}

// The mask drops the file type bits and keeps the permissions: a regular file's 0100600 becomes
// 0600. If stat fails, the failure is recorded and the zeroed structure gives 0.
mode_t fileMode(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

// Signs in on the store file the program left, through the server's own pipeline.
int signInStatus(const QString& storePath, const std::string& pin, std::string* staffName) {
    // The store is declared before the fixture and pipeline that point to it, so it is destroyed
    // after them.
    glimmerpad::db::AppDatabase store(glimmerpad::db::AppDatabase::Options{storePath, false});
    glimmerpad::test::PrimaryFixture fx;
    fx.database = &store;
    const auto pipeline = glimmerpad::network::buildPipeline(fx.deps(), fx.routes());
    glimmerpad::network::HttpRequest req;
    req.method = "POST";
    req.path = "/api/staff/auth";
    req.body = nlohmann::json{{"pin", pin}}.dump();
    req.remoteAddress = "127.0.0.1";
    // The request carries the token of a session made for the fixture's secondary, in addition to
    // the PIN in its body.
    req.headers.set("Authorization", "Bearer " + fx.sessionFor(fx.secondary.id).token);
    const auto reply = glimmerpad::test::waitFor(pipeline->handle(req));
    // A body that is not JSON leaves staffName untouched and the status is still returned;
    // staffName may be null when the name is not wanted.
    const auto body = nlohmann::json::parse(reply.body, nullptr, false);
    if (staffName && body.is_object())
        *staffName = body.value("name", "");
    return reply.status;
}

} // namespace

TEST(DemoStoreProgram, ANewDataDirectoryOpensAsTheDemonstrationStore) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QString configPath = QDir(data.path()).filePath(QStringLiteral("first_run.json"));
    // Six PINs, one for each of the six staff members counted below. The exact bytes are kept so
    // that even a reformatting of the file would be noticed.
    const QByteArray ownPins = R"({"defaultStaffPins": ["2468", "1357", "8642", "9753", "3141", "2718"]})";
    QFile config(configPath);
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(ownPins);
    // Closing flushes the PINs to disk before the program starts and reads them.
    config.close();

    const ProgramRun run = runDemoProgram(data.path());
    EXPECT_TRUE(run.log.contains("[DemoStore] loaded the demonstration store")) << run.log.toStdString();
    EXPECT_TRUE(run.console.isEmpty()) << "the owner's PINs are not shown: " << run.console.toStdString();
    EXPECT_EQ(readAll(configPath), ownPins) << "the owner's file is used as it is";

    const QString storePath = QDir(data.path()).filePath(QStringLiteral("glimmerpad.db"));
    SQLite::Database store(storePath.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(store.execAndGet("SELECT COUNT(*) FROM staff").getInt(), 6);
    EXPECT_EQ(store.execAndGet("SELECT COUNT(*) FROM customers").getInt(), 25);
    // Completed tickets are held to a lower bound, unlike staff and customers, whose exact numbers
    // are fixed here.
    EXPECT_GT(store.execAndGet("SELECT COUNT(*) FROM tickets WHERE status = 'completed'").getInt(), 100);
    EXPECT_EQ(store.execAndGet("SELECT COUNT(*) FROM business_sessions WHERE status = 'open'").getInt(), 1);
    EXPECT_NE(store.execAndGet("SELECT store_name FROM store_settings WHERE id = 1").getString(), "");
}

TEST(DemoStoreProgram, WithoutAPinFileItMakesPinsWritesThemForTheOwnerAloneAndShowsThemOnce) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QString configPath = QDir(data.path()).filePath(QStringLiteral("first_run.json"));
    const QString storePath = QDir(data.path()).filePath(QStringLiteral("glimmerpad.db"));

    const ProgramRun first = runDemoProgram(data.path());
    EXPECT_TRUE(first.log.contains("[DemoStore] loaded the demonstration store")) << first.log.toStdString();

    const auto printed = printedPins(first.console);
    // This must stop the test on failure, since the first entry is indexed directly below.
    ASSERT_EQ(printed.size(), 6u) << first.console.toStdString();
    EXPECT_EQ(printed[0].first, "Admin (owner)");
    std::vector<std::string> pins;
    for (const auto& [who, pin] : printed) {
        EXPECT_EQ(pin.size(), 4u) << who;
        pins.push_back(pin);
    }
    // The set drops duplicates, so two equal PINs among the six would leave a size of 5.
    EXPECT_EQ(std::set<std::string>(pins.begin(), pins.end()).size(), 6u) << "six different PINs";

    // Read and write for the owner, nothing for group or others, because the file holds the PINs
    // in plain text.
    EXPECT_EQ(fileMode(configPath), mode_t(0600));
    const QByteArray written = readAll(configPath);
    const auto file = nlohmann::json::parse(written.toStdString(), nullptr, false);
    ASSERT_TRUE(file.is_object()) << written.toStdString();
    // Vectors compare element by element, so the file must list the PINs in the order printed, as
    // text and not as numbers.
    EXPECT_EQ(file.value("defaultStaffPins", std::vector<std::string>{}), pins) << "the file holds the printed PINs";

    {
        // This connection closes with the block, before the sign-in and the second run open the
        // same file.
        SQLite::Database store(storePath.toStdString(), SQLite::OPEN_READONLY);
        EXPECT_EQ(store.execAndGet("SELECT COUNT(*) FROM staff").getInt(), 6);
        EXPECT_EQ(store.execAndGet("SELECT COUNT(*) FROM customers").getInt(), 25);
        EXPECT_GT(store.execAndGet("SELECT COUNT(*) FROM tickets WHERE status = 'completed'").getInt(), 100);
    }
    std::string who;
    // Signing in shows that the printed PIN works against the stored staff row, which the file
    // comparison alone cannot tell.
    EXPECT_EQ(signInStatus(storePath, pins[0], &who), 200);
    EXPECT_EQ(who, "Admin") << "the first printed PIN signs in as Admin";

    // The PINs are on the console and in the owner's file only.
    for (const auto& pin : pins) {
        // The log is searched as it is, while the files first lose their event sequence mark.
        EXPECT_FALSE(mentions(first.log, pin)) << "PIN " << pin << " in the log:\n" << first.log.toStdString();
        for (const QString& path : programFiles(data.path()))
            EXPECT_FALSE(mentions(withoutEventSequence(readAll(path)), pin)) << "PIN " << pin << " in " << path.toStdString();
    }

    // The staff rows become one text of name:pin pairs in id order, such as "A:1,B:2", holding the
    // pin column as stored. The lambda runs at once and closes its connection before the second
    // start.
    const QByteArray staffBefore = [&] {
        SQLite::Database store(storePath.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement q(store,
                            "SELECT group_concat(name || ':' || pin, ',') FROM (SELECT * FROM staff ORDER BY id)");
        q.executeStep();
        return QByteArray::fromStdString(q.getColumn(0).getString());
    }();
    // The same directory now holds both the store and the PIN file, so this start must neither
    // seed again nor make new PINs.
    const ProgramRun second = runDemoProgram(data.path());
    EXPECT_TRUE(second.log.contains("[DemoStore] left the store as it was")) << second.log.toStdString();
    EXPECT_TRUE(second.console.isEmpty()) << "a second start shows nothing: " << second.console.toStdString();
    EXPECT_EQ(readAll(configPath), written);
    EXPECT_EQ(fileMode(configPath), mode_t(0600));
    SQLite::Database store(storePath.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(store, "SELECT group_concat(name || ':' || pin, ',') FROM (SELECT * FROM staff ORDER BY id)");
    q.executeStep();
    // Equal text means the same people in the same order with unchanged stored PINs; a staff
    // member added, renamed or given another PIN would show.
    EXPECT_EQ(QByteArray::fromStdString(q.getColumn(0).getString()), staffBefore);
}

TEST(DemoStoreProgram, AMalformedPinFileIsRefusedAndLeftAsItIs) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QString configPath = QDir(data.path()).filePath(QStringLiteral("first_run.json"));
    // Valid JSON with the right key but two PINs instead of six, so the refusal has to come from
    // checking the content and not from parsing.
    const QByteArray malformed = R"({"defaultStaffPins": ["2468", "1357"]})";
    QFile config(configPath);
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(malformed);
    config.close();
    // The mode of a file the test creates depends on the umask, so it is recorded here instead of
    // being compared with a fixed value.
    const mode_t modeBefore = fileMode(configPath);

    // The helper also expects the program to be running after its first screen, so a refused file
    // must not end it.
    const ProgramRun run = runDemoProgram(data.path());
    EXPECT_TRUE(run.log.contains("could not be loaded")) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains("defaultStaffPins")) << "the log names the setting at fault";
    EXPECT_TRUE(run.console.isEmpty()) << run.console.toStdString();
    EXPECT_EQ(readAll(configPath), malformed);
    EXPECT_EQ(fileMode(configPath), modeBefore);
    SQLite::Database store(QDir(data.path()).filePath(QStringLiteral("glimmerpad.db")).toStdString(),
                           SQLite::OPEN_READONLY);
    // The query would throw without a staff table, so 0 means that the store was created and that
    // no demonstration staff were put in it.
    EXPECT_EQ(store.execAndGet("SELECT COUNT(*) FROM staff").getInt(), 0) << "the store stays new";
}
