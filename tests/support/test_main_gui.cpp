#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "network_threads.h"
#include "qml_warnings.h"

#ifdef GLIMMERPAD_TEST_WEB_ENGINE
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#endif

int main(int argc, char** argv) {
    // Test programs also run at build time and under ctest: never ask for a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    // A window that loads the application starts it: its store, files and server belong to this
    // test program alone, never to the user's data directory or the store's port.
    QTemporaryDir data;
    if (qEnvironmentVariableIsEmpty("GLIMMERPAD_DATA_DIR"))
        qputenv("GLIMMERPAD_DATA_DIR", data.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("GLIMMERPAD_API_PORT"))
        qputenv("GLIMMERPAD_API_PORT", "0");
    if (qEnvironmentVariableIsEmpty("GLIMMERPAD_API_BIND"))
        qputenv("GLIMMERPAD_API_BIND", "127.0.0.1");
#ifdef GLIMMERPAD_TEST_WEB_ENGINE
    // The tests of the web view: the engine sets itself up before the application, as the program's
    // does. Its sandbox refuses to start for root (CI's containers): these tests run without it.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    QtWebEngineQuick::initialize();
#endif
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("GlimmerpadTests"));
    ::testing::InitGoogleTest(&argc, argv);
    glimmerpad::test::failTestsOnQmlWarnings();
    const int failed = RUN_ALL_TESTS();
    // What the last test handed to deleteLater goes before the application does: no event loop runs
    // after the tests, and a deferred delete left in the queue would outlive the program's objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    glimmerpad::test::awaitNetworkThreadsEnded();
    return failed;
}
