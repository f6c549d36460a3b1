#pragma once

#include "app/app_module.h"
#include "app/host_bridge.h"
#include "host/platform_hooks.h"
#include "shared/platform/platform_registry.h"

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QUrl>

#include <memory>

class QQuickView;

namespace glimmerpad::host {

// The program's one window: it starts as an ordinary window, draws the application module in
// it, and turns borderless over its whole screen once the first frame has been drawn.
class HostWindow : public QObject {
    Q_OBJECT

public:
    HostWindow(QStringList arguments, std::unique_ptr<TouchKeyboard> keyboard, QObject* parent = nullptr);
    ~HostWindow() override;

    // Opens the window (closing a previous one first) and loads the root component into it.
    // False when the window or the root component cannot be made; nothing is shown then.
    bool open(const QString& title, QPoint origin, QSize size, const QUrl& root = rootComponentUrl());

    // The system asked the program to stop: the application takes its own way out when it listens
    // (it stops its server and workers, then closes this window); otherwise the window closes and
    // the event loop ends.
    void stop();

    // Drops the channels and the window. Safe to call more than once.
    void teardown();

    QQuickView* view() const { return view_.get(); }
    HostBridge& bridge() { return *bridge_; }
    PlatformRegistry& platform() { return platform_; }
    bool isFullScreenShown() const { return fullScreenShown_; }

signals:
    void shownFullScreen();

private:
    void showFullScreen();

    HostBridge* bridge_;  // child of this object, so QML never takes ownership of it
    std::unique_ptr<TouchKeyboard> keyboard_;
    PlatformRegistry platform_;
    std::unique_ptr<QQuickView> view_;
    bool fullScreenShown_ = false;
};

} // namespace glimmerpad::host
