#include "shared/ui/app_toast.h"

#include "shared/platform/engine_singletons.h"
#include "shared/ui/ui_haptics.h"

#include <QQmlEngine>

namespace glimmerpad {

AppToast::AppToast(UiHaptics* haptics, QObject* parent) : QObject(parent), haptics_(haptics) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);  // a coarse timer may stretch 4 s by up to 5 %
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (showing_)
            emit leaveRequested(serial_);
    });
}

AppToast* AppToast::create(QQmlEngine* qmlEngine, QJSEngine*) {
    // The engine owns what its singleton's create() answers; the taps are the engine's too.
    return new AppToast(qmlEngine ? UiHaptics::of(*qmlEngine) : nullptr);
}

AppToast* AppToast::of(QQmlEngine& engine) {
    return engineSingleton<AppToast>(engine, "AppToast");
}

void AppToast::success(const QString& message, int durationMs) {
    if (haptics_)
        haptics_->lightImpact();
    show(Kind::Success, message, false, durationMs);
}

void AppToast::warning(const QString& message, bool closable, int durationMs) {
    if (haptics_)
        haptics_->lightImpact();
    show(Kind::Warning, message, closable, durationMs);
}

void AppToast::error(const QString& message, bool closable, int durationMs) {
    if (haptics_)
        haptics_->mediumImpact();
    show(Kind::Error, message, closable, durationMs);
}

void AppToast::show(Kind kind, const QString& message, bool closable, int durationMs) {
    timer_.stop();
    showing_ = false;
    ++serial_;
    if (hosts_ > 0) {
        showing_ = true;
        message_ = message;
        kind_ = kind;
        closable_ = closable;
        duration_ = durationMs;
        timer_.start(durationMs);
    }
    // Without an overlay nothing is shown, but the old toast is gone all the same.
    emit currentChanged();
}

void AppToast::dismissImmediate() {
    timer_.stop();
    if (!showing_)
        return;
    showing_ = false;
    emit currentChanged();
}

void AppToast::cardFinished(int serial) {
    if (serial == serial_)
        dismissImmediate();
}

void AppToast::attachHost() {
    ++hosts_;
}

void AppToast::detachHost() {
    if (hosts_ > 0 && --hosts_ == 0)
        dismissImmediate();
}

} // namespace glimmerpad
