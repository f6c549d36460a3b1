#include "host/platform_hooks.h"

#ifndef Q_OS_WIN

#include <QGuiApplication>
#include <QInputMethod>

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

} // namespace glimmerpad::host

#endif
