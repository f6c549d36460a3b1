#pragma once

#include "core/utils/app_language.h"

#include <QPointF>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>

#include <memory>

namespace glimmerpad {
class AppToast;
class ThemeController;
} // namespace glimmerpad

namespace glimmerpad::test {

// Loads a QML component of the application module into a window of its own, the way a screen
// test needs it: with initial properties, controls found by objectName, clicks, screenshots.
class QmlHarness {
public:
    explicit QmlHarness(QSize size = QSize(1280, 800));

    // A file of the module, e.g. "app/Main.qml" or "shared/ui/KitGallery.qml"; false with the
    // errors reported to the test when it does not load.
    bool load(const QString& modulePath, const QVariantMap& initialProperties = {});
    bool loadUrl(const QUrl& url, const QVariantMap& initialProperties = {});
    // An empty item filling the window: a screen for dialogs that open on the window's overlay.
    bool loadBlank();

    QQuickView& view() { return *view_; }
    // The theme and the toast of this window's engine: every engine has its own, as the program's has.
    ThemeController& theme() const;
    AppToast& toast() const;
    QQuickItem* root() const { return view_->rootObject(); }

    // The first object below the root whose objectName matches (the root itself included).
    QObject* find(const QString& objectName) const;
    QQuickItem* findItem(const QString& objectName) const;

    // Clicks the centre of the item (or a point in its own coordinates).
    void click(QQuickItem* item);
    void click(QQuickItem* item, QPointF local);

    // Whether screen tests save their shots: $GLIMMERPAD_SHOTS names the folder.
    static bool savingShots();
    // Runs the event loop until the window has drawn a frame of what it holds now: the events
    // posted so far handled, the layouts polished, the frame rendered. False when none came in time.
    bool waitForFrame(int timeoutMs = 5000);

    // The window drawn now. Saves it as $GLIMMERPAD_SHOTS/<name>.png when that variable is set.
    QImage shot(const QString& name);
    // One look of the window: the language and the theme switched to (their bindings run whether or
    // not shots are saved), then, when they are, the frame drawn and saved as <name>.png.
    void look(const QString& name, AppLanguage language, bool dark);
    // The window in English and Traditional Chinese, each light and dark, as
    // <name>_<en|zh_Hant>_<light|dark>.png; English and light again afterwards.
    void shotEveryLook(const QString& name);
    // The same, with the Simplified Chinese script besides.
    void shotEveryScript(const QString& name);

private:
    std::unique_ptr<QQuickView> view_;
    std::unique_ptr<QTemporaryDir> blankDir_;
};

// The first visible item below `from` (itself included) whose objectName matches, through visual
// children: dialogs on the overlay are no QObject children of the screen.
QQuickItem* findVisibleItem(QQuickItem* from, const QString& objectName);

// Every visible text below an item, depth first, joined by new lines: what a person would read.
QString visibleText(QQuickItem* item);

} // namespace glimmerpad::test
