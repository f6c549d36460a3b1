/*
 * Owns the program's window and ties its lifetime to the host channels and the platform registry.
 * open clears what an earlier window left, registers services and channels, then loads the root
 * component into a new view. The first drawn frame leads to showFullScreen, which makes the window
 * visible. teardown undoes the channels and the view, and also serves a failed load.
 */
#include "host/host_window.h"

#include "host/host_channels.h"
#include "host/platform_plugins.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>

Q_LOGGING_CATEGORY(lcHost, "glimmerpad.host")

namespace glimmerpad::host {

HostWindow::HostWindow(QStringList arguments, std::unique_ptr<TouchKeyboard> keyboard, QObject* parent)
    : QObject(parent), bridge_(new HostBridge(std::move(arguments), this)), keyboard_(std::move(keyboard)) {}

// The channel handlers use keyboard_ and view_, so they go first. The view is destroyed next,
// while the registry, the keyboard and the bridge its QML scene works with still exist.
HostWindow::~HostWindow() {
    removeHostChannels(*bridge_);
    view_.reset();
}

bool HostWindow::open(const QString& title, QPoint origin, QSize size, const QUrl& root) {
    teardown();

    // Services are registered before the view exists; the lambda reads view_ at each call and so
    // finds the window made later, or null after teardown.
    platform_ = PlatformRegistry{};
    registerPlatformPlugins(platform_, [this] { return view_.get(); });
    bridge_->setPlatform(&platform_);
    installHostChannels(*bridge_, *keyboard_, [this] {
        if (view_)
            view_->close();
    });

    view_ = std::make_unique<QQuickView>();
    prepareQmlEngine(*view_->engine());
    view_->setTitle(title);
    view_->setResizeMode(QQuickView::SizeRootObjectToView);
    // Qt positions in device-independent pixels, so the size scales with the monitor's DPI.
    view_->setGeometry(QRect(origin, size));
    // The root object is created within setSource, so its initial properties must be set before
    // that call.
    view_->setInitialProperties({{QStringLiteral("hostBridge"), QVariant::fromValue(bridge_)}});
    view_->setSource(root);
    if (view_->status() != QQuickView::Ready || !view_->rootObject()) {
        for (const auto& error : view_->errors())
            qCWarning(lcHost) << "[HostWindow] cannot load the application:" << error.toString();
        teardown();
        return false;
    }

    // Nothing shows until the first frame exists: the window stays transparent until then.
    view_->setOpacity(0.0);
    // frameSwapped comes with each frame; the single shot keeps the window from being switched
    // again on the next one. The slot may run queued, after a teardown, hence its check of view_.
    connect(view_.get(), &QQuickWindow::frameSwapped, this, &HostWindow::showFullScreen,
            Qt::SingleShotConnection);
    view_->show();
    followSystemTheme(*view_);
    return true;
}

void HostWindow::showFullScreen() {
    if (!view_)
        return;
    view_->setFlags(view_->flags() | Qt::FramelessWindowHint);
    // The whole monitor, taskbar area included.
    if (QScreen* screen = view_->screen())
        view_->setGeometry(screen->geometry());
    view_->showFullScreen();
    view_->setOpacity(1.0);
    fullScreenShown_ = true;
    emit shownFullScreen();
}

void HostWindow::stop() {
    if (bridge_->requestStop())
        return;
    if (view_)
        view_->close();
    QCoreApplication::quit();
}

void HostWindow::teardown() {
    removeHostChannels(*bridge_);
    view_.reset();
    fullScreenShown_ = false;
}

} // namespace glimmerpad::host
