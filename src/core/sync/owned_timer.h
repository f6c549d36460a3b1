#pragma once

#include <QTimer>

#include <memory>

namespace glimmerpad::sync {

// A timer that may be dropped from inside its own timeout: it stops at once and is deleted once
// control is back in the event loop.
struct TimerDeleter {
    void operator()(QTimer* timer) const {
        timer->stop();
        timer->deleteLater();
    }
};
using OwnedTimer = std::unique_ptr<QTimer, TimerDeleter>;

inline OwnedTimer makeTimer(std::chrono::milliseconds interval, bool singleShot = false) {
    OwnedTimer timer(new QTimer);
    timer->setInterval(interval);
    timer->setSingleShot(singleShot);
    return timer;
}

} // namespace glimmerpad::sync
