/*
 * Carries out what a tour step does after "Next". The factories at the end hand out immutable
 * shared actions, whose execute() answers whether the tour goes on. A wait can be cut short:
 * WaitAction passes it through raceCancel(), where the end of the work and the TourCancel signal
 * compete to settle one Race. CompositeAction chains other actions, giving each the same context,
 * registry and cancel.
 */
#include "features/tour/presentation/tour_actions.h"

#include "core/utils/detach.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <utility>

namespace glimmerpad::tour {

void TourCancel::cancel() {
    if (cancelled_)
        return;
    // Set before the signal, so a slot that asks isCancelled() gets true and one that calls
    // cancel() again returns at once.
    cancelled_ = true;
    emit cancelled();
}

namespace {

// The meeting point of work and cancel: the first settle() decides the result. Only raceCancel()'s
// frame owns it; both sides hold weak pointers and find nothing once that frame has ended.
struct Race {
    QPromise<bool> promise;
    bool open = true;
    QMetaObject::Connection onCancel;
    void settle(bool workFirst) {
        if (!open)
            return;
        // Closed before the promise is finished, so a later settle() returns at the top and adds
        // no second result.
        open = false;
        QObject::disconnect(onCancel);
        promise.addResult(workFirst);
        promise.finish();
    }
};

// Only the end of the work counts here; its answer is dropped. If the work throws, settle() is not
// reached and the race stays open until a cancel.
QCoro::Task<> feedRace(QCoro::Task<bool> work, std::weak_ptr<Race> race) {
    co_await std::move(work);
    if (const auto r = race.lock())
        r->settle(true);
}

class NextAction final : public TourAction {
public:
    explicit NextAction(bool goOn) : goOn_(goOn) {}
    QCoro::Task<bool> execute(TourContext, QPointer<TourRegistry>, std::shared_ptr<TourCancel>) const override {
        co_return goOn_;
    }

private:
    bool goOn_;
};

class GoAction final : public TourAction {
public:
    explicit GoAction(QString route) : route_(std::move(route)) {}
    QCoro::Task<bool> execute(TourContext context, QPointer<TourRegistry>, std::shared_ptr<TourCancel>) const override {
        if (!context.isMounted())
            co_return false;
        context.go(route_, QVariantMap());
        co_return true;
    }

private:
    QString route_;
};

class GoToActiveSessionAction final : public TourAction {
public:
    QCoro::Task<bool> execute(TourContext context, QPointer<TourRegistry>, std::shared_ptr<TourCancel>) const override {
        if (!context.openSessionId)
            co_return false;
        const std::optional<QString> session = co_await context.openSessionId();
        // The screen may have gone while the session was being looked up, so it is checked after
        // the await, just before navigating.
        if (!session || !context.isMounted())
            co_return false;
        co_return openSession(context, *session);
    }

private:
    // The session screen reads its id as an integer.
    static bool openSession(const TourContext& context, const QString& session) {
        bool whole = false;
        // An id of "42" travels as the number 42; one that is no whole number, such as "a7",
        // travels as the string.
        const qint64 id = session.toLongLong(&whole);
        QVariantMap extra;
        extra.insert(QStringLiteral("sessionId"), whole ? QVariant(id) : QVariant(session));
        extra.insert(QStringLiteral("mode"), QStringLiteral("view"));
        context.go(QStringLiteral("/session"), extra);
        return true;
    }
};

class TapAction final : public TourAction {
public:
    explicit TapAction(QString anchorId) : anchorId_(std::move(anchorId)) {}
    QCoro::Task<bool> execute(TourContext, QPointer<TourRegistry> registry, std::shared_ptr<TourCancel>) const override {
        if (!registry)
            co_return true;
        // Held as a local copy, so the callback stays valid even if the tap makes its control
        // leave the registry.
        const std::optional<AnchorEntry> entry = registry->find(anchorId_);
        if (entry && entry->tap) {
            // What the control does is its own affair: its failure is no failure of the tour.
            try {
                entry->tap();
            } catch (...) {
            }
        }
        co_return true;
    }

private:
    QString anchorId_;
};

class WaitAction final : public TourAction {
public:
    explicit WaitAction(QString anchorId) : anchorId_(std::move(anchorId)) {}
    QCoro::Task<bool> execute(TourContext, QPointer<TourRegistry> registry,
                              std::shared_ptr<TourCancel> cancel) const override {
        if (!registry)
            co_return false;
        // raceCancel() answering true says only that the wait ended, which a timeout does too, so
        // the outcome travels in found. It is shared because the wait may still write to it after
        // a cancel has ended this coroutine.
        auto found = std::make_shared<bool>(false);
        const bool beforeCancel = co_await raceCancel(anchorFound(registry, anchorId_, found), cancel);
        co_return beforeCancel && *found;
    }

private:
    // Static with parameters by value, so a wait that outlasts the cancel does not depend on the
    // action still existing.
    static QCoro::Task<bool> anchorFound(QPointer<TourRegistry> registry, QString id, std::shared_ptr<bool> found) {
        const std::optional<AnchorEntry> entry = co_await registry->awaitAnchor(id);
        *found = entry.has_value();
        co_return *found;
    }
    QString anchorId_;
};

class CloseDialogAction final : public TourAction {
public:
    QCoro::Task<bool> execute(TourContext context, QPointer<TourRegistry>, std::shared_ptr<TourCancel>) const override {
        if (context.isMounted() && context.closeTopDialog)
            context.closeTopDialog();
        co_return true;
    }
};

class CompositeAction final : public TourAction {
public:
    explicit CompositeAction(std::vector<TourActionPtr> actions) : actions_(std::move(actions)) {}
    QCoro::Task<bool> execute(TourContext context, QPointer<TourRegistry> registry,
                              std::shared_ptr<TourCancel> cancel) const override {
        // The copy keeps the child actions alive in this frame across the awaits, even if the
        // composite is released meanwhile.
        const std::vector<TourActionPtr> actions = actions_;
        for (std::size_t i = 0; i < actions.size(); ++i) {
            // The first action runs without this check and judges the screen itself; the check
            // guards against a screen lost during an earlier action. An empty list answers true.
            if (i > 0 && !context.isMounted())
                co_return false;
            const bool goOn = co_await actions[i]->execute(context, registry, cancel);
            if (!goOn)
                co_return false;
        }
        co_return true;
    }

private:
    std::vector<TourActionPtr> actions_;
};

} // namespace

QCoro::Task<bool> raceCancel(QCoro::Task<bool> work, std::shared_ptr<TourCancel> cancel) {
    // A cancel that has already happened emits no further signal, so it must be caught here rather
    // than waited for.
    if (cancel->isCancelled())
        co_return false;
    auto race = std::make_shared<Race>();
    race->promise.start();
    QFuture<bool> future = race->promise.future();
    const std::weak_ptr<Race> weak = race;
    // Connected before the work is fed in, since work that is already done settles at once and
    // settle() needs the connection to drop it.
    race->onCancel = QObject::connect(cancel.get(), &TourCancel::cancelled, cancel.get(), [weak] {
        if (const auto r = weak.lock())
            r->settle(false);
    });
    utils::detach(feedRace(std::move(work), weak), {});
    const bool workFirst = co_await future;
    co_return workFirst;
}

TourActionPtr TourAction::next() {
    // Actions without arguments hold nothing that differs between steps, so one instance serves
    // all callers; those with a route, an anchor or a list are made anew.
    static const TourActionPtr action = std::make_shared<NextAction>(true);
    return action;
}
TourActionPtr TourAction::end() {
    static const TourActionPtr action = std::make_shared<NextAction>(false);
    return action;
}
TourActionPtr TourAction::go(QString route) {
    return std::make_shared<GoAction>(std::move(route));
}
TourActionPtr TourAction::goToActiveSession() {
    static const TourActionPtr action = std::make_shared<GoToActiveSessionAction>();
    return action;
}
TourActionPtr TourAction::tap(QString anchorId) {
    return std::make_shared<TapAction>(std::move(anchorId));
}
TourActionPtr TourAction::waitFor(QString anchorId) {
    return std::make_shared<WaitAction>(std::move(anchorId));
}
TourActionPtr TourAction::closeDialog() {
    static const TourActionPtr action = std::make_shared<CloseDialogAction>();
    return action;
}
TourActionPtr TourAction::composite(std::vector<TourActionPtr> actions) {
    return std::make_shared<CompositeAction>(std::move(actions));
}

} // namespace glimmerpad::tour
