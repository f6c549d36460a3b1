/*
 * Checks the host window in two ways: in process, where a HostWindow is driven through its bridge,
 * and from outside, where the built program runs as a child process on a temporary data directory.
 * The in-process tests use a fake keyboard that counts its hide calls, and open the window before
 * they use its view. The child-process tests read the program's standard error to learn how far it
 * has come, and one of them takes the server's port from there. They look at the store file only
 * after asking the program to end.
 */
#include "host/command_line.h"
#include "host/host_window.h"

#include "wait.h"

#include <QGuiApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

using glimmerpad::HostBridge;
using glimmerpad::host::HostWindow;
using glimmerpad::test::waitUntil;

namespace {

class CountingKeyboard final : public glimmerpad::host::TouchKeyboard {
public:
    // The count lives outside because the window takes ownership of the keyboard. The referenced
    // integer has to outlive the window.
    explicit CountingKeyboard(int& hides) : hides_(hides) {}
    void hide() override { ++hides_; }

private:
    int& hides_;
};

struct HostFixture : ::testing::Test {
    // Declared before the window on purpose: members are built in this order and destroyed in
    // reverse, so the counter exists before the keyboard refers to it and is still there when the
    // window goes.
    int hides = 0;
    HostWindow window{{}, std::make_unique<CountingKeyboard>(hides)};

    // ASSERT_TRUE needs a function returning void, and it leaves only this helper, not the test
    // that called it.
    void open() { ASSERT_TRUE(window.open(QStringLiteral("Glimmerpad"), QPoint(10, 10), QSize(1280, 720))); }
};

} // namespace

TEST_F(HostFixture, HideReachesTheKeyboardAndIgnoresArguments) {
    open();
    HostBridge& bridge = window.bridge();
    EXPECT_EQ(bridge.hideKeyboard(), HostBridge::Reply::Success);
    // The same action by channel and method name, as a message would name it. The argument map
    // must not change the outcome, so this call and the direct one above give a count of 2.
    EXPECT_EQ(bridge.invokeMethod(QString::fromLatin1(HostBridge::keyboardChannel), QStringLiteral("hide"),
                                  QVariantMap{{QStringLiteral("force"), true}}),
              HostBridge::Reply::Success);
    EXPECT_EQ(hides, 2);
}

TEST_F(HostFixture, MethodsMatchExactlyOrAnswerNotImplemented) {
    open();
    HostBridge& bridge = window.bridge();
    const QString keyboard = QString::fromLatin1(HostBridge::keyboardChannel);
    const QString windowChannel = QString::fromLatin1(HostBridge::windowChannel);
    struct Case { QString channel; QString method; };
    // Near misses of the real names: another letter case, a letter short, a letter too many, a
    // trailing space, a method that belongs to the other channel, and a channel that does not
    // exist.
    const Case cases[] = {
        {keyboard, QStringLiteral("Hide")},   {keyboard, QStringLiteral("hid")},
        {keyboard, QStringLiteral("hides")},  {keyboard, QStringLiteral("close")},
        {windowChannel, QStringLiteral("CLOSE")}, {windowChannel, QStringLiteral("close ")},
        {windowChannel, QStringLiteral("hide")},  {QStringLiteral("glimmerpad/other"), QStringLiteral("hide")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.channel + u' ' + c.method).toStdString());
        EXPECT_EQ(bridge.invokeMethod(c.channel, c.method), HostBridge::Reply::NotImplemented);
    }
    EXPECT_EQ(hides, 0);
    // A close takes effect only after its reply, so a check right after the loop would prove
    // little. Waiting for full screen gives a wrongly accepted close the time to show.
    ASSERT_TRUE(waitUntil([&] { return window.isFullScreenShown(); }));
    EXPECT_TRUE(window.view()->isVisible()) << "no unknown method may close the window";
}

TEST_F(HostFixture, WindowTurnsBorderlessFullScreenAfterTheFirstFrame) {
    open();
    QQuickView* view = window.view();
    // Checked straight after open(), before the test waits for anything: the window is still in
    // its hidden, framed first state.
    EXPECT_FALSE(window.isFullScreenShown());
    EXPECT_EQ(view->opacity(), 0.0) << "nothing shows before the first frame";
    EXPECT_FALSE(view->flags().testFlag(Qt::FramelessWindowHint));

    ASSERT_TRUE(waitUntil([&] { return window.isFullScreenShown(); }));
    EXPECT_TRUE(view->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(view->windowStates().testFlag(Qt::WindowFullScreen));
    EXPECT_EQ(view->geometry(), view->screen()->geometry());
    EXPECT_EQ(view->opacity(), 1.0);
    ASSERT_NE(view->rootObject(), nullptr);
    EXPECT_EQ(view->rootObject()->size(), QSizeF(view->size())) << "the application fills the window";
}

TEST_F(HostFixture, CloseAnswersFirstThenEndsTheProgramWithExitCodeZero) {
    open();
    ASSERT_TRUE(waitUntil([&] { return window.isFullScreenShown(); }));
    // The spy has to be connected before the event loop runs, or the signal would pass uncounted.
    QSignalSpy lastClosed(qGuiApp, &QGuiApplication::lastWindowClosed);
    HostBridge::Reply reply = HostBridge::Reply::Failed;
    bool visibleWhenAnswered = false;
    // The call is made from inside the running event loop, because the close has to end that loop.
    // Visibility is read in the same callback, right after the reply, so it shows that the close
    // itself is put off until later.
    QTimer::singleShot(0, [&] {
        reply = window.bridge().closeWindow();
        visibleWhenAnswered = window.view()->isVisible();
    });
    // Returns once the close has ended the loop. The locals captured by reference above are still
    // alive then, since exec() runs within this function.
    const int exitCode = QGuiApplication::exec();
    EXPECT_EQ(reply, HostBridge::Reply::Success);
    EXPECT_TRUE(visibleWhenAnswered) << "the reply comes before the window goes";
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(lastClosed.count(), 1);
    EXPECT_FALSE(window.view()->isVisible());
}

TEST_F(HostFixture, ASecondOpenReplacesTheFirstWindow) {
    open();
    // QPointer turns null by itself when the view is destroyed, which a plain pointer could not
    // show.
    QPointer<QQuickView> first = window.view();
    open();
    EXPECT_NE(window.view(), first.data());
    ASSERT_TRUE(waitUntil([&] { return first.isNull(); })) << "the first window is destroyed";
    // The bridge and the keyboard belong to the HostWindow and not to one view, so after the
    // replacement a hide still reaches the same counter.
    EXPECT_EQ(window.bridge().hideKeyboard(), HostBridge::Reply::Success);
    EXPECT_EQ(hides, 1);
}

TEST_F(HostFixture, OpenFailsWhenTheApplicationCannotLoad) {
    EXPECT_FALSE(window.open(QStringLiteral("Glimmerpad"), QPoint(10, 10), QSize(1280, 720),
                             QUrl(QStringLiteral("qrc:/Glimmerpad/app/DoesNotExist.qml"))));
    EXPECT_EQ(window.view(), nullptr);
    // The bridge can be asked even without a window. It then gives the answer it also gives for an
    // unknown method.
    EXPECT_EQ(window.bridge().closeWindow(), HostBridge::Reply::NotImplemented)
        << "no channel stays open without a window";
}

TEST(HostArguments, ReachTheApplicationUnchangedWithoutTheProgramPath) {
    // The arrays give argv writable memory and must outlive it. The last literal is in two pieces
    // because the hex escape would otherwise take the b as a further digit. The byte 0xff occurs
    // in no valid UTF-8 text.
    QByteArray raw[] = {"/opt/glimmerpad/glimmerpad", "--store=Main St", "預約", "é", "", "a\xff" "b"};
    char* argv[] = {raw[0].data(), raw[1].data(), raw[2].data(), raw[3].data(), raw[4].data(), raw[5].data()};
    // The count of 6 includes the program path, so five texts come back in their order. The empty
    // argument and the invalid one both keep their place as empty texts, so later positions do not
    // shift.
    const QStringList args = glimmerpad::host::commandLineArgumentsUtf8(6, argv);
    const QStringList expected = {QStringLiteral("--store=Main St"), QString::fromUtf8("預約"),
                                  QString::fromUtf8("é"), QString(), QString()};
    EXPECT_EQ(args, expected) << "invalid UTF-8 arrives as an empty text";

    int hides = 0;
    HostWindow window(args, std::make_unique<CountingKeyboard>(hides));
    ASSERT_TRUE(window.open(QStringLiteral("Glimmerpad"), QPoint(10, 10), QSize(1280, 720)));
    // Read from the root object's property, the way the QML code gets it, and not from
    // window.bridge().
    auto* bridge = window.view()->rootObject()->property("hostBridge").value<HostBridge*>();
    ASSERT_NE(bridge, nullptr) << "the application sees the host bridge";
    EXPECT_EQ(bridge->arguments(), expected);
}

namespace {

// How long a started program may take to reach a step of its start-up. Generous: under the
// sanitizers and a loaded machine a start takes many seconds; the waits end as soon as it is there.
constexpr int hostProgramStartMs = 30000;

// The port the program's server took. It is started on port 0 and names the port it was given in
// its start-up log, so no other test can take the port between a probe and the bind.
std::optional<quint16> servedPort(QProcess& program, QByteArray& log) {
    static const QRegularExpression served(QStringLiteral("serving the local API on \\S+ (\\d+)"));
    std::optional<quint16> port;
    waitUntil([&] {
        // Reading drains the pipe, so the text is collected in the caller's log. A line may arrive
        // in pieces, and the caller searches the same log again later.
        log += program.readAllStandardError();
        if (const auto match = served.match(QString::fromUtf8(log)); match.hasMatch())
            port = match.captured(1).toUShort();
        // A program that has ended will never name a port, so the wait stops early and the result
        // stays empty.
        return port || program.state() == QProcess::NotRunning;
    }, hostProgramStartMs);
    return port;
}

// The server's own certificate is not what this test checks (the network tests pin it): any is accepted.
// A request that fails (the server may still be taking its first connection) is sent again when it
// has ended, until one answers or the start-up time is up.
QJsonObject fetchHealth(quint16 port) {
    QNetworkAccessManager manager;
    QJsonObject result;
    QNetworkReply* reply = nullptr;
    // Each poll does one step: it sends a request if none is under way, returns while it is
    // unfinished, or collects the result and clears the pointer so that the next poll sends again.
    waitUntil([&] {
        if (!reply) {
            QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1/health").arg(port)));
            // A connection that hangs ends as an error after two seconds, which makes room for the
            // next attempt.
            request.setTransferTimeout(2000);
            reply = manager.get(request);
            // The handler keeps its own copy of the pointer, because the outer variable is set
            // back to null while the reply may still exist.
            QObject::connect(reply, &QNetworkReply::sslErrors, reply, [r = reply] { r->ignoreSslErrors(); });
        }
        if (!reply->isFinished())
            return false;
        if (reply->error() == QNetworkReply::NoError)
            result = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        reply = nullptr;
        // An error, a body that is not JSON and an empty object all count as no answer, and lead
        // to another attempt.
        return !result.isEmpty();
    }, hostProgramStartMs);
    if (reply)
        reply->abort();
    return result;
}

// One request as a device the primary does not know; the status it answered, 0 when none.
int fetchAsStranger(quint16 port, const QString& path) {
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port).arg(path)));
    request.setRawHeader("X-Device-Id", "dev-stranger");
    request.setTransferTimeout(2000);
    QNetworkReply* reply = manager.get(request);
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply] { reply->ignoreSslErrors(); });
    // Longer than the transfer timeout of 2000 ms, so a silent server ends the request before the
    // wait gives up.
    waitUntil([&] { return reply->isFinished(); }, 3000);
    // Without an HTTP answer the attribute is an invalid QVariant, which converts to 0. A 401 is
    // an error to Qt, but its status is still set.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

// Everything the device's log ring holds, as text.
QString ringText(const QString& dataDirectory) {
    QString text;
    // Reads the files directly in this folder and not those of subfolders. A folder that does not
    // exist yet gives an empty text, so callers can poll from the start.
    QDirIterator it(QDir(dataDirectory).filePath(QStringLiteral("obs/ring")), QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

} // namespace

TEST(HostProgram, StartsAndKeepsRunningUntilStopped) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program draw its window on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("GLIMMERPAD_DATA_DIR"), data.path());
    env.insert(QStringLiteral("GLIMMERPAD_API_BIND"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("GLIMMERPAD_API_PORT"), QStringLiteral("0"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(GLIMMERPAD_PROGRAM), {QStringLiteral("--flag"), QString::fromUtf8("名字")});
    ASSERT_TRUE(program.waitForStarted(5000));
    QByteArray log;
    const std::optional<quint16> port = servedPort(program, log);
    ASSERT_TRUE(port) << "the program does not serve: " << log.toStdString();

    // As a primary it serves the local API over TLS.
    const QJsonObject health = fetchHealth(*port);
    EXPECT_EQ(health.value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(health.value(QStringLiteral("role")).toString(), QStringLiteral("primary"));

    // Requests are observed: a stranger's refused request leaves a line in the device's log ring.
    EXPECT_EQ(fetchAsStranger(*port, QStringLiteral("/api/tickets")), 401);
    const QString expected = QString::fromUtf8("Device dev-stranger GET /api/tickets \u2192 401 rejected");
    // Polled, since the line may reach the file later than the answer reaches the client. The ring
    // is read afresh each time.
    EXPECT_TRUE(waitUntil([&] { return ringText(data.path()).contains(expected); }, 5000)) << ringText(data.path()).toStdString();
    EXPECT_EQ(program.state(), QProcess::Running) << "the program ended on its own: "
                                                  << (log + program.readAllStandardError()).toStdString();
    // Its first screen came up, and the program's own timing log says when.
    EXPECT_TRUE(waitUntil([&] {
        log += program.readAllStandardError();
        return log.contains("[startup] first screen frame");
    }, 5000)) << log.toStdString();
    program.terminate();
    program.waitForFinished(5000);

    // It opened its store in the data directory, at the current schema version.
    const QString storePath = QDir(data.path()).filePath(QStringLiteral("glimmerpad.db"));
    ASSERT_TRUE(QFileInfo::exists(storePath));
    SQLite::Database store(storePath.toStdString(), SQLite::OPEN_READONLY);
    // Tied to the program's schema: a change that raises the version has to raise this number too.
    EXPECT_EQ(store.execAndGet("PRAGMA user_version").getInt(), 139);
    EXPECT_EQ(store.execAndGet("SELECT count(*) FROM store_settings WHERE id = 1").getInt(), 1);
}

TEST(HostProgram, AStoreThatCannotBeOpenedKeepsTheProgramOnItsFailureScreen) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    QFile store(QDir(data.path()).filePath(QStringLiteral("glimmerpad.db")));
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    // 17 characters repeated 300 times make 5100 bytes, enough to hold a whole SQLite header, but
    // with the wrong text at its start. SQLite therefore reports that the file is not a database.
    store.write(QByteArray("this is no store ").repeated(300));
    store.close();
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("GLIMMERPAD_DATA_DIR"), data.path());
    env.insert(QStringLiteral("GLIMMERPAD_API_BIND"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("GLIMMERPAD_API_PORT"), QStringLiteral("0"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(GLIMMERPAD_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    QByteArray log;
    waitUntil([&] {
        log += program.readAllStandardError();
        return log.contains("[boot] DB init/migration/seed failed: file is not a database") ||
               program.state() == QProcess::NotRunning;
    }, hostProgramStartMs);
    EXPECT_TRUE(log.contains("[boot] DB init/migration/seed failed: file is not a database")) << log.toStdString();
    // False here means that the program was still running after a full second. That second also
    // gives a server the time to announce itself, which is why the log is read once more before
    // the next check.
    EXPECT_FALSE(program.waitForFinished(1000)) << "the failure screen waits for Retry";
    log += program.readAllStandardError();
    EXPECT_FALSE(log.contains("serving the local API")) << "nothing else starts";
    program.terminate();
    program.waitForFinished(5000);
    store.open(QIODevice::ReadOnly);
    EXPECT_TRUE(store.readAll().startsWith("this is no store")) << "the file is left as it was";
}
