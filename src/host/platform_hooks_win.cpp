/*
 * Windows versions of the process hooks: console output, COM, title bar theme, touch keyboard and
 * orderly stop. The theme is applied once when asked for and again from a native event filter that
 * lives as long as its window. Console stop requests arrive on a system thread and cross to the
 * application's event loop through consoleStop, so that must be set before the handler is
 * installed.
 */
#include "host/platform_hooks.h"

#ifdef Q_OS_WIN

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QWindow>

#include <windows.h>
#include <dwmapi.h>
#include <objbase.h>

#include <atomic>
#include <cstdio>
#include <iostream>

namespace glimmerpad::host {

void attachOrCreateConsole() {
    // A parent's console is used as it is. A new one is made only under a debugger, so a normal
    // start from the desktop opens no extra console window.
    if (AttachConsole(ATTACH_PARENT_PROCESS) || !IsDebuggerPresent())
        return;
    if (!AllocConsole())
        return;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

ComApartment::ComApartment() {
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

ComApartment::~ComApartment() {
    CoUninitialize();
}

namespace {

#ifndef DWMWA_USE_IMMERSIVE_DARK_MODE
#define DWMWA_USE_IMMERSIVE_DARK_MODE 20
#endif

// The registry value is 0 for dark applications: 0 gives dark = TRUE, 1 gives FALSE. When it
// cannot be read, the title bar stays as it is.
void applySystemTheme(HWND hwnd) {
    DWORD light = 1;
    DWORD size = sizeof(light);
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER,
                                        L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    if (status != ERROR_SUCCESS)
        return;
    const BOOL dark = light == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(hwnd, DWMWA_USE_IMMERSIVE_DARK_MODE, &dark, sizeof(dark));
}

// A native filter sees the messages of the other windows too, so the handle is compared before the
// theme is applied. It returns false even for a message it acted on, so that Qt still handles it.
class ThemeChangeFilter final : public QAbstractNativeEventFilter {
public:
    explicit ThemeChangeFilter(QWindow& window) : window_(&window) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "windows_generic_MSG" || !window_)
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED && msg->hwnd == HWND(window_->winId()))
            applySystemTheme(msg->hwnd);
        return false;
    }

private:
    QPointer<QWindow> window_;
};

class WindowsTouchKeyboard final : public TouchKeyboard {
public:
    void hide() override {
        // The message is posted, not sent, so the caller does not wait for the keyboard's process.
        // When no such window is found, nothing happens.
        if (HWND keyboard = FindWindowW(L"IPTip_Main_Window", nullptr))
            PostMessageW(keyboard, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
};

} // namespace

void followSystemTheme(QWindow& window) {
    applySystemTheme(HWND(window.winId()));
    auto* filter = new ThemeChangeFilter(window);
    QCoreApplication::instance()->installNativeEventFilter(filter);
    // The application does not own an installed filter. It is removed before it is deleted,
    // otherwise the next native message would reach a dead object; the application object must
    // still exist when the window goes.
    QObject::connect(&window, &QObject::destroyed, [filter] {
        QCoreApplication::instance()->removeNativeEventFilter(filter);
        delete filter;
    });
}

std::unique_ptr<TouchKeyboard> makeSystemTouchKeyboard() {
    return std::make_unique<WindowsTouchKeyboard>();
}

namespace {

// Kept on the heap and not deleted, because the console's thread may read it at any moment, even
// while the program is exiting.
std::function<void()>* consoleStop = nullptr;
std::atomic<bool> consoleStopAsked{false};

// Runs on a thread of the system's own: the stop is posted to the event loop.
BOOL WINAPI onConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    // exchange returns the earlier value: the first request reads false and goes on, the second
    // reads true and is left to the system.
    if (consoleStopAsked.exchange(true) || !consoleStop)
        return FALSE; // the second request: the system's default ends the program
    QMetaObject::invokeMethod(QCoreApplication::instance(), *consoleStop, Qt::QueuedConnection);
    return TRUE;
}

} // namespace

// A window's close already reaches the application as the window's close; the console's Ctrl+C and
// Ctrl+Break are turned into the same orderly stop.
void stopOnTerminationRequests(std::function<void()> stop) {
    consoleStop = new std::function<void()>(std::move(stop));
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

} // namespace glimmerpad::host

#endif
