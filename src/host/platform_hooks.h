#pragma once

#include <functional>
#include <memory>

class QWindow;

namespace glimmerpad::host {

// Process set-up that only Windows needs. Each has a Windows implementation and
// a Linux one (Qt already does the work there, or there is nothing to do).

// A program started from a debugger gets a console for its output.
void attachOrCreateConsole();

// COM, apartment-threaded, for the lifetime of the object (Windows only).
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

// Title bar in the user's light or dark theme, and again whenever the theme changes.
void followSystemTheme(QWindow& window);

// The system's on-screen keyboard.
class TouchKeyboard {
public:
    virtual ~TouchKeyboard() = default;
    // Closes it when it is open; a keyboard that is not open is no failure.
    virtual void hide() = 0;
};

std::unique_ptr<TouchKeyboard> makeSystemTouchKeyboard();

// When the system asks the program to stop (SIGTERM, SIGINT or SIGHUP; a console's Ctrl+C, Ctrl+Break
// or close on Windows), `stop` runs on the event loop of the thread that called this, never inside
// the signal handler. The first request goes through `stop`; a second one while it runs ends the
// program at once, as the system's default does. Call once, after the application exists.
void stopOnTerminationRequests(std::function<void()> stop);

} // namespace glimmerpad::host
