#pragma once

#include "shared/ui/tour_registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::tour {

// The screen a tour was started from, as its actions reach it. `mounted` turns false once that
// screen is gone; the rest is only called while it is mounted.
struct TourContext {
    std::function<bool()> mounted;
    // The screen router's go, with the route's extra data.
    std::function<void(const QString& route, const QVariantMap& extra)> go;
    // The id of the cash session open now; none when no session is open.
    std::function<QCoro::Task<std::optional<QString>>()> openSessionId;
    // Closes the top dialog of the root navigator when there is one to close.
    std::function<void()> closeTopDialog;

    bool isMounted() const { return mounted && mounted(); }
};

// Completed once, by "Skip" or "Exit tour" while an action runs: the action in progress stops.
class TourCancel : public QObject {
    Q_OBJECT
public:
    bool isCancelled() const { return cancelled_; }
    // Completes it; later calls do nothing.
    void cancel();

signals:
    void cancelled();

private:
    bool cancelled_ = false;
};

// True when the work ends first, false when the cancel comes first; whichever comes later changes
// nothing. A failure of the work completes nothing.
QCoro::Task<bool> raceCancel(QCoro::Task<bool> work, std::shared_ptr<TourCancel> cancel);

class TourAction;
using TourActionPtr = std::shared_ptr<const TourAction>;

// What a tour step does after "Next". True lets the tour go on.
class TourAction {
public:
    static constexpr std::chrono::milliseconds waitLimit = TourRegistry::anchorWaitLimit;

    virtual ~TourAction() = default;
    virtual QCoro::Task<bool> execute(TourContext context, QPointer<TourRegistry> registry,
                                      std::shared_ptr<TourCancel> cancel) const = 0;

    // Nothing; goes on.
    static TourActionPtr next();
    // Nothing; ends the tour (on its last step the tour still reaches its end).
    static TourActionPtr end();
    // Goes to the route; false when the screen is gone.
    static TourActionPtr go(QString route);
    // Opens the open cash session for viewing; false when none is open or the screen is gone.
    static TourActionPtr goToActiveSession();
    // Does what a tap on the anchor would, when it is there and can be tapped; always goes on.
    static TourActionPtr tap(QString anchorId);
    // Waits for the anchor (up to 8 s); false when it did not come or the tour was cut short.
    static TourActionPtr waitFor(QString anchorId);
    // Closes the open dialog, if any; always goes on.
    static TourActionPtr closeDialog();
    // The actions one after another, stopping at the first that answers false or once the screen
    // is gone; true when every one answered true.
    static TourActionPtr composite(std::vector<TourActionPtr> actions);
};

// One step: the control it points at, its hint (title optional) in the active language, and what
// "Next" does.
struct TourStep {
    QString anchorId;
    std::function<QString()> body;
    std::function<QString()> title;
    TourActionPtr action;
};

struct TourDefinition {
    QString id;
    std::vector<TourStep> steps;
};

} // namespace glimmerpad::tour
