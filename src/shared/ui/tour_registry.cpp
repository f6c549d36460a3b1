/*
 * Keeps the tour anchors of one engine in a map by id and lets a tour wait for an anchor that is
 * not registered yet. QML registers and unregisters anchors; each change of the map runs the
 * listeners and then emits anchorsChanged. A wait is a temporary listener plus a timer, and the
 * first of the two to deliver ends it.
 */
#include "shared/ui/tour_registry.h"

#include "shared/platform/engine_singletons.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QQmlEngine>

#include <memory>

namespace glimmerpad {

TourRegistry::TourRegistry(utils::TimerFactory timers, QObject* parent)
    : QObject(parent), timers_(utils::orEventLoopTimers(std::move(timers))) {}

TourRegistry* TourRegistry::create(QQmlEngine*, QJSEngine*) {
    return new TourRegistry();
}

TourRegistry* TourRegistry::of(QQmlEngine& engine) {
    return engineSingleton<TourRegistry>(engine, "TourRegistry");
}

void TourRegistry::add(AnchorEntry entry) {
    // Copied first, because entry is moved from in the next statement.
    const QString id = entry.id;
    anchors_.insert_or_assign(id, std::move(entry));
    notify();
}

void TourRegistry::remove(const QString& id) {
    if (anchors_.erase(id) > 0)
        notify();
}

std::optional<AnchorEntry> TourRegistry::find(const QString& id) const {
    const auto it = anchors_.find(id);
    if (it == anchors_.end())
        return std::nullopt;
    return it->second;
}

TourRegistry::ListenerId TourRegistry::addListener(std::function<void()> listener) {
    const ListenerId id = nextListener_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void TourRegistry::removeListener(ListenerId id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void TourRegistry::notify() {
    // A copy: a listener may remove itself (or another) while it is called.
    const auto listeners = listeners_;
    // The copy also means that a listener removed during this round is still called, and one added
    // during it first hears of the next change.
    for (const auto& listener : listeners)
        listener.second();
    emit anchorsChanged();
}

namespace {
// One wait for an anchor: completed once, by the listener or by the timer, whichever comes first.
struct AnchorWait {
    QPromise<std::optional<AnchorEntry>> promise;
    std::unique_ptr<utils::Timer> timer;
    QPointer<TourRegistry> registry;
    TourRegistry::ListenerId listener = 0;
    bool open = true;
    // A wait dropped by its caller before it ended takes its listener along.
    ~AnchorWait() {
        if (open && registry)
            registry->removeListener(listener);
    }
};
} // namespace

QCoro::Task<std::optional<AnchorEntry>> TourRegistry::awaitAnchor(QString id) {
    if (auto entry = find(id))
        co_return entry;
    auto wait = std::make_shared<AnchorWait>();
    wait->promise.start();
    wait->registry = this;
    QFuture<std::optional<AnchorEntry>> future = wait->promise.future();
    QPointer<TourRegistry> self(this);
    const std::weak_ptr<AnchorWait> weak = wait;
    // Holds the wait weakly: the registry keeps this closure through the listener and the wait
    // keeps it through its timer, so a strong pointer would keep a dropped wait alive.
    auto complete = [self, weak](std::optional<AnchorEntry> result) {
        const auto w = weak.lock();
        if (!w || !w->open)
            return;
        // Closed before anything else, so that a later call finds the wait ended and the promise
        // gets one result only.
        w->open = false;
        if (self)
            self->removeListener(w->listener);
        w->timer->stop();
        w->promise.addResult(std::move(result));
        w->promise.finish();
    };
    wait->listener = addListener([self, id, complete] {
        if (!self)
            return;
        if (auto entry = self->find(id))
            complete(std::move(entry));
    });
    wait->timer = timers_();
    wait->timer->start(anchorWaitLimit, [complete] { complete(std::nullopt); });
    // The coroutine's own `wait` is what keeps the promise and timer alive here; destroying the
    // suspended coroutine runs ~AnchorWait.
    std::optional<AnchorEntry> result = co_await future;
    co_return result;
}

void TourRegistry::registerAnchor(const QString& id, QQuickItem* item, const QJSValue& tap) {
    if (id.isEmpty())
        return;
    std::function<void()> callback;
    if (tap.isCallable()) {
        // What the screen's handler throws stays in the engine's log; it never reaches a tour.
        callback = [tap]() mutable { tap.call(); };
    }
    add(AnchorEntry{id, item, std::move(callback)});
}

void TourRegistry::unregisterAnchor(const QString& id) {
    remove(id);
}

} // namespace glimmerpad
