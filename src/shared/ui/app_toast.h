#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace glimmerpad {

class UiHaptics;

// Short feedback after an action. Each QML engine has one (its QML singleton, owned by the engine;
// C++ that shows in the engine is handed it): at most one toast shows in a window, and a new one
// replaces the one on screen at once. This object decides what is shown and for how long; the
// ToastHost on the root overlay draws the card and plays its animations.
class AppToast : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int serial READ serial NOTIFY currentChanged)
    Q_PROPERTY(bool showing READ showing NOTIFY currentChanged)
    Q_PROPERTY(QString message READ message NOTIFY currentChanged)
    Q_PROPERTY(Kind kind READ kind NOTIFY currentChanged)
    Q_PROPERTY(bool closable READ closable NOTIFY currentChanged)
    Q_PROPERTY(int duration READ duration NOTIFY currentChanged)
    // The card's entrance (slide and fade in) and its exit (the same, reversed).
    Q_PROPERTY(int enterDuration READ enterDuration CONSTANT)
    Q_PROPERTY(int leaveDuration READ leaveDuration CONSTANT)

public:
    enum class Kind { Success, Error, Warning };
    Q_ENUM(Kind)

    static constexpr int successDurationMs = 1800;
    static constexpr int warningDurationMs = 3000;
    static constexpr int errorDurationMs = 4000;
    static constexpr int enterMs = 280;
    static constexpr int leaveMs = 220;

    // Taps through `haptics` (none: no taps). No default: the engine makes its singleton through
    // create(), which hands it the engine's haptics.
    explicit AppToast(UiHaptics* haptics, QObject* parent = nullptr);
    static AppToast* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);
    // The engine's own (made when first asked for).
    static AppToast* of(QQmlEngine& engine);

    // A light tap, then a success toast (never closable).
    Q_INVOKABLE void success(const QString& message, int durationMs = successDurationMs);
    // A light tap, then a warning toast.
    Q_INVOKABLE void warning(const QString& message, bool closable = false, int durationMs = warningDurationMs);
    // A medium tap, then an error toast.
    Q_INVOKABLE void error(const QString& message, bool closable = false, int durationMs = errorDurationMs);

    int serial() const { return serial_; }
    bool showing() const { return showing_; }
    QString message() const { return message_; }
    Kind kind() const { return kind_; }
    bool closable() const { return closable_; }
    int duration() const { return duration_; }
    int enterDuration() const { return enterMs; }
    int leaveDuration() const { return leaveMs; }
    // Milliseconds until the current toast is asked to leave; -1 when none is pending.
    int remainingTime() const { return timer_.isActive() ? timer_.remainingTime() : -1; }

    // The overlays that can draw toasts; without one a toast is not shown.
    Q_INVOKABLE void attachHost();
    Q_INVOKABLE void detachHost();
    // The card of `serial` has finished leaving; a late call of a replaced toast does nothing.
    Q_INVOKABLE void cardFinished(int serial);
    // Removes the current toast at once, without its exit animation.
    Q_INVOKABLE void dismissImmediate();

signals:
    void currentChanged();
    // The duration of `serial` has passed: its card should leave with its animation.
    void leaveRequested(int serial);

private:
    void show(Kind kind, const QString& message, bool closable, int durationMs);

    QPointer<UiHaptics> haptics_;
    QTimer timer_;
    int hosts_ = 0;
    int serial_ = 0;
    bool showing_ = false;
    QString message_;
    Kind kind_ = Kind::Success;
    bool closable_ = false;
    int duration_ = 0;
};

} // namespace glimmerpad
