#pragma once

#include "features/tour/presentation/tour_actions.h"
#include "shared/ui/tour_registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace glimmerpad::tour {

// Brings the control into the middle of the scrollable area around it, and ends when it is there.
using ScrollIntoView = std::function<QCoro::Task<>(QPointer<QQuickItem>)>;
// The nearest scrollable area's 250 ms ease-out scroll (nothing without one).
QCoro::Task<> scrollToMiddle(QPointer<QQuickItem> item);

// Walks the user through a tour, one step at a time: waits for the step's control, brings it into
// view, shows the spotlight and the hint card until "Next" or "Skip", then does the step's action.
// One tour at a time. It outlives every run it starts.
class TourRunner : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)
    Q_PROPERTY(bool running READ running NOTIFY stateChanged)
    Q_PROPERTY(int stepIndex READ stepIndex NOTIFY stateChanged)
    Q_PROPERTY(int stepCount READ stepCount NOTIFY stateChanged)
    Q_PROPERTY(QString anchorId READ anchorId NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString body READ body NOTIFY stateChanged)

public:
    explicit TourRunner(QPointer<TourRegistry> registry, ScrollIntoView scroll = scrollToMiddle,
                        QObject* parent = nullptr);
    // Each engine has one (its QML singleton, owned by the engine) over the engine's anchors.
    static TourRunner* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);
    static TourRunner* of(QQmlEngine& engine);

    // True when the tour reached its end; false when refused (a tour already runs), skipped, its
    // control did not come, its screen went, or an action ended it. What an action throws ends the
    // tour and reaches the caller.
    QCoro::Task<bool> run(TourContext context, TourDefinition definition);
    // "Next" on the hint card; nothing when no step is shown.
    Q_INVOKABLE void next();
    // "Skip" on the hint card, or "Exit tour": ends a shown step; otherwise cuts short what runs.
    Q_INVOKABLE void skip();

    bool showing() const { return showing_; }
    bool running() const { return running_; }
    int stepIndex() const { return stepIndex_; }
    int stepCount() const { return definition_ ? static_cast<int>(definition_->steps.size()) : 0; }
    QString anchorId() const;
    QString title() const;
    QString body() const;
    QString definitionId() const { return definition_ ? definition_->id : QString(); }

signals:
    void stateChanged();
    void showingChanged();

private:
    struct StepWait;
    QCoro::Task<bool> walk(TourContext context, std::shared_ptr<TourCancel> cancel);
    void publish(bool showing, int index);
    void finish();

    QPointer<TourRegistry> registry_;
    ScrollIntoView scroll_;
    std::optional<TourDefinition> definition_;
    int stepIndex_ = 0;
    bool showing_ = false;
    bool running_ = false;
    std::shared_ptr<StepWait> step_;
    std::shared_ptr<TourCancel> cancel_;
};

} // namespace glimmerpad::tour
