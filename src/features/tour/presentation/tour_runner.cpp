/*
 * Plays a tour as a chain of coroutines: run() claims the runner, walk() takes the steps in order,
 * and finish() returns the runner to idle. While a card is shown, walk() is suspended on a
 * StepWait that next() or skip() completes. publish() is the one place that changes what is shown,
 * and the title, body and anchor are worked out from the definition and index when read. The
 * TourCancel token stops a run between cards and also marks which run owns the shared state.
 */
#include "features/tour/presentation/tour_runner.h"

#include "shared/l10n/app_localizations.h"
#include "shared/platform/engine_singletons.h"

#include <QCoro/QCoroFuture>
#include <QEasingCurve>
#include <QFuture>
#include <QPromise>
#include <QPropertyAnimation>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace glimmerpad::tour {

// One card's answer. The first complete() wins and closes the wait, so a double press, or Skip
// straight after Next, cannot add a second result to a finished promise.
struct TourRunner::StepWait {
    QPromise<bool> promise;
    bool open = true;
    void complete(bool goOn) {
        if (!open)
            return;
        open = false;
        promise.addResult(goOn);
        promise.finish();
    }
};

namespace {

// Starts at the parent, so a control that is itself a Flickable is scrolled by the area around it
// and not by its own content.
QQuickItem* scrollableAround(QQuickItem* item) {
    for (QQuickItem* p = item ? item->parentItem() : nullptr; p; p = p->parentItem())
        if (p->inherits("QQuickFlickable"))
            return p;
    return nullptr;
}

} // namespace

QCoro::Task<> scrollToMiddle(QPointer<QQuickItem> item) {
    QQuickItem* area = scrollableAround(item.data());
    if (!area || area->height() <= 0)
        co_return;
    QQuickItem* content = area->property("contentItem").value<QQuickItem*>();
    if (!content)
        co_return;
    // Measured in the content's coordinates, the same ones contentY uses, so the result does not
    // depend on how far the list is scrolled now.
    const qreal centre = item->mapToItem(content, QPointF(0, item->height() / 2)).y();
    const qreal originY = area->property("originY").toReal();
    const qreal contentHeight = area->property("contentHeight").toReal();
    // Content shorter than the area would put the upper bound below originY; max() keeps the
    // bounds in the order std::clamp requires.
    const qreal highest = std::max(originY, originY + contentHeight - area->height());
    // With an area 600 high over content of 2000 from origin 0, highest is 1400: a centre at 900
    // gives 600, while one at 100 gives -200 and is held at 0.
    const qreal target = std::clamp(centre - area->height() / 2, originY, highest);
    if (std::abs(target - area->property("contentY").toReal()) < 0.5)
        co_return;
    // No start value is set, so the scroll sets off from the current contentY. The area is the
    // parent, so the animation cannot outlive it.
    auto* scroll = new QPropertyAnimation(area, "contentY", area);
    scroll->setDuration(250);
    scroll->setEasingCurve(QEasingCurve::OutCubic);
    scroll->setEndValue(target);
    // The wait ends when the scroll stops for any reason: at its end, stopped half way, or taken down
    // with its list (which drops the connection and with it the last hold on the promise, finishing it).
    auto ended = std::make_shared<QPromise<void>>();
    ended->start();
    const QFuture<void> stopped = ended->future();
    QObject::connect(scroll, &QAbstractAnimation::stateChanged, scroll,
                     [ended](QAbstractAnimation::State now, QAbstractAnimation::State) {
                         if (now == QAbstractAnimation::Stopped)
                             ended->finish();
                     });
    scroll->start(QAbstractAnimation::DeleteWhenStopped);
    // Leaves the connection's lambda as the only holder. A copy kept in this coroutine would hold
    // the promise open while it waits, and a list destroyed in mid-scroll would never end the
    // wait.
    ended.reset();
    co_await stopped;
}

TourRunner::TourRunner(QPointer<TourRegistry> registry, ScrollIntoView scroll, QObject* parent)
    : QObject(parent), registry_(std::move(registry)), scroll_(std::move(scroll)) {}

TourRunner* TourRunner::create(QQmlEngine* qmlEngine, QJSEngine*) {
    auto* runner = new TourRunner(qmlEngine ? TourRegistry::of(*qmlEngine) : nullptr);
    // The card shown re-words with the engine's language.
    if (AppLocalizations* localizations = qmlEngine ? AppLocalizations::of(*qmlEngine) : nullptr)
        connect(localizations, &AppLocalizations::languageChanged, runner, &TourRunner::stateChanged);
    return runner;
}

TourRunner* TourRunner::of(QQmlEngine& engine) {
    return engineSingleton<TourRunner>(engine, "TourRunner");
}

// Empty between cards even though the index is kept, so the spotlight points at nothing while an
// action runs.
QString TourRunner::anchorId() const {
    return showing_ && definition_ ? definition_->steps[stepIndex_].anchorId : QString();
}

// The text is a function called on each read, which is why emitting stateChanged is enough to
// re-word the card.
QString TourRunner::title() const {
    if (!showing_ || !definition_ || !definition_->steps[stepIndex_].title)
        return {};
    return definition_->steps[stepIndex_].title();
}

QString TourRunner::body() const {
    if (!showing_ || !definition_ || !definition_->steps[stepIndex_].body)
        return {};
    return definition_->steps[stepIndex_].body();
}

void TourRunner::next() {
    if (step_)
        step_->complete(true);
}

// Once Next has closed the wait, step_ may still be set until walk() resumes; testing open sends a
// Skip in that gap to the token instead of losing it.
void TourRunner::skip() {
    if (step_ && step_->open)
        step_->complete(false);
    else if (cancel_)
        cancel_->cancel();
}

// Both values are stored before either signal goes out, so a handler never reads a new flag with
// an old index.
void TourRunner::publish(bool showing, int index) {
    const bool showingChanges = showing != showing_;
    showing_ = showing;
    stepIndex_ = index;
    emit stateChanged();
    if (showingChanges)
        emit showingChanged();
}

// Everything is cleared before publish(), so handlers of its signals already see an idle runner
// with no steps.
void TourRunner::finish() {
    step_.reset();
    cancel_.reset();
    running_ = false;
    definition_.reset();
    publish(false, 0);
}

QCoro::Task<bool> TourRunner::run(TourContext context, TourDefinition definition) {
    if (running_ || showing_)
        co_return false;
    running_ = true;
    definition_ = std::move(definition);
    auto cancel = std::make_shared<TourCancel>();
    // The local copy is compared with cancel_ after the walk, so a run clears the shared state
    // only while it is still the current one.
    cancel_ = cancel;
    emit stateChanged();
    bool reachedEnd = false;
    try {
        reachedEnd = co_await walk(std::move(context), cancel);
    } catch (...) {
        if (running_ && cancel_ == cancel)
            finish();
        throw;
    }
    if (running_ && cancel_ == cancel)
        finish();
    co_return reachedEnd;
}

QCoro::Task<bool> TourRunner::walk(TourContext context, std::shared_ptr<TourCancel> cancel) {
    // A copy in the coroutine's own frame keeps the step references valid across every co_await,
    // whatever happens to definition_.
    const TourDefinition definition = *definition_;
    const int count = static_cast<int>(definition.steps.size());
    for (int i = 0; i < count; ++i) {
        const TourStep& step = definition.steps[static_cast<std::size_t>(i)];
        if (!registry_)
            co_return false;
        const std::optional<AnchorEntry> anchor = co_await registry_->awaitAnchor(step.anchorId);
        if (!anchor)
            co_return false;
        if (anchor->item && anchor->item->window() && scroll_)
            co_await scroll_(anchor->item);

        // The wait must be in place before publish() shows the card, or a press made from a signal
        // handler would find nothing to complete.
        auto wait = std::make_shared<StepWait>();
        wait->promise.start();
        QFuture<bool> pressed = wait->promise.future();
        step_ = wait;
        publish(true, i);
        const bool goOn = co_await pressed;
        step_.reset();
        if (!goOn || !context.isMounted())
            co_return false;

        publish(false, i);
        const TourActionPtr action = step.action ? step.action : TourAction::next();
        const bool actionGoesOn = co_await action->execute(context, registry_, cancel);
        if (cancel->isCancelled())
            co_return false;
        // A false from the last step's action does not spoil the tour: of three steps, false at
        // index 1 ends it as not completed, at index 2 it still counts as reaching the end.
        if (!actionGoesOn && i != count - 1)
            co_return false;
    }
    co_return true;
}

} // namespace glimmerpad::tour
