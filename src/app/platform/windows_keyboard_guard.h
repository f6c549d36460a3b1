#pragma once

#include "core/utils/timer.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <vector>

class QQuickItem;

namespace glimmerpad {
class HostBridge;
}

namespace glimmerpad::platform {

// Closes the system's touch keyboard, which opens when a text field takes the focus but does not
// close when the user taps elsewhere: shortly after no text field holds the focus any more, it asks
// the host to hide the keyboard. A tap outside every text field also takes the focus away from the
// field. The focus that leaves a text field lands on a one-pixel anchor of the root screen.
class WindowsKeyboardGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("WindowsKeyboardGuard is started by the application")
    Q_PROPERTY(QQuickItem* anchor READ anchor WRITE setAnchor NOTIFY anchorChanged)

public:
    static constexpr std::chrono::milliseconds kIdleDelay{350};
    static constexpr std::chrono::milliseconds kBurstDelays[3] = {std::chrono::milliseconds(0), std::chrono::milliseconds(100),
                                                                  std::chrono::milliseconds(200)};

    WindowsKeyboardGuard(HostBridge& bridge, utils::TimerFactory timers = {}, QObject* parent = nullptr);
    ~WindowsKeyboardGuard() override;

    // Watches every pointer-down and every focus change of the application from now on.
    void start();

    QQuickItem* anchor() const { return anchor_.data(); }
    void setAnchor(QQuickItem* anchor);

    // The two inputs, as the application's events turn into them.
    void pointerDown(bool hitsEditable);
    void focusChanged();

    // Whether the focus is in a text field now.
    bool editableHasFocus() const;
    // Whether the element, or one it lies in, edits text.
    static bool isEditable(const QObject* object);

signals:
    void anchorChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void armIdle();
    void closeIfIdle();

    HostBridge& bridge_;
    utils::TimerFactory timers_;
    std::unique_ptr<utils::Timer> idle_;
    std::vector<std::unique_ptr<utils::Timer>> bursts_;
    QPointer<QQuickItem> anchor_;
    bool editableHadFocus_ = false;
    bool started_ = false;
};

} // namespace glimmerpad::platform
