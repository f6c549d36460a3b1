#include "app/app_module.h"
#include "host/command_line.h"
#include "host/host_window.h"
#include "host/platform_hooks.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

#ifdef GLIMMERPAD_WEB_REPORTS
#include "features/reporting/presentation/embedded_reports_web_view_host.h"

#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#endif

int main(int argc, char** argv) {
    using namespace glimmerpad::host;

    attachOrCreateConsole();
    ComApartment com;

    // Taken before Qt sees argv: the application gets its arguments unchanged.
    QStringList arguments = commandLineArgumentsUtf8(argc, argv);

#ifdef GLIMMERPAD_WEB_REPORTS
    // The web engine sets itself up before the application object; its first view is made only when
    // the cloud reports open.
    QtWebEngineQuick::initialize();
    glimmerpad::reporting::EmbeddedReportsWebViewHost::install();
#endif
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QString::fromLatin1(glimmerpad::productName));
    QGuiApplication::setApplicationDisplayName(QString::fromLatin1(glimmerpad::productName));
    QGuiApplication::setApplicationVersion(QStringLiteral(GLIMMERPAD_VERSION));

    // The application module starts itself once its root is loaded: it opens the store, builds its
    // services and shows its first screen.
    HostWindow window(std::move(arguments), makeSystemTouchKeyboard());
    if (!window.open(QString::fromLatin1(glimmerpad::productName), QPoint(10, 10), QSize(1280, 720)))
        return 1;
    // A stop asked by the system closes the store cleanly, as the exit button does.
    stopOnTerminationRequests([&window] { window.stop(); });
    const int status = app.exec();
    // The window and the application's objects go first, then what their teardown handed to
    // deleteLater (timers, the scene's painters): the event loop that would have deleted those has
    // ended, so they are deleted here rather than left behind.
    window.teardown();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
