#pragma once

// A single-shot timer that a coroutine can await. QTimer::timeout is a private signal: awaiting it
// through QCoro hands Qt a null QPrivateSignal reference, which is undefined behaviour. This timer
// passes timeout on as a public signal; start(0) wakes the waiter early.

#include <QTimer>

namespace glimmerpad::utils {

class WakeTimer : public QTimer {
    Q_OBJECT
public:
    explicit WakeTimer(QObject* parent = nullptr) : QTimer(parent) {
        setSingleShot(true);
        connect(this, &QTimer::timeout, this, &WakeTimer::fired);
    }

signals:
    void fired();
};

} // namespace glimmerpad::utils
