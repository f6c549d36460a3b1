#include "host/platform_hooks.h"

#ifndef Q_OS_WIN

#include <QGuiApplication>
#include <QInputMethod>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace glimmerpad::host {

// Output already goes to the terminal that started the program.
void attachOrCreateConsole() {}

ComApartment::ComApartment() = default;
ComApartment::~ComApartment() = default;

// The window manager draws the title bar in the desktop's theme; a full-screen window has none.
void followSystemTheme(QWindow&) {}

namespace {
class QtInputMethodKeyboard final : public TouchKeyboard {
public:
    void hide() override {
        if (auto* im = QGuiApplication::inputMethod())
            im->hide();
    }
};
} // namespace

std::unique_ptr<TouchKeyboard> makeSystemTouchKeyboard() {
    return std::make_unique<QtInputMethodKeyboard>();
}

namespace {

// The signal handler's end of a socket pair: a handler may only write to it (async-signal-safe).
int signalWriteEnd = -1;

void onTerminationSignal(int signal) {
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    (void)::write(signalWriteEnd, &byte, 1);
    errno = saved;
}

} // namespace

void stopOnTerminationRequests(std::function<void()> stop) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
        qWarning("[stopOnTerminationRequests] no socket pair: the program ends on a signal without closing");
        return;
    }
    signalWriteEnd = ends[0];
    auto* notifier = new QSocketNotifier(ends[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [stop = std::move(stop), readEnd = ends[1]] {
        char byte = 0;
        if (::read(readEnd, &byte, 1) == 1 && stop)
            stop();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // A second request gets the default again: it ends a program whose orderly stop hangs.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace glimmerpad::host

#endif
