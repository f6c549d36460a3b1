#pragma once

#include "core/utils/timer.h"

#include <QCoro/QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QJSEngine;
class QQmlEngine;

namespace glimmerpad {

// One control a guided tour can point at: its id ("checkout.cash_button"), the item it shows on
// screen (where the spotlight reads its place and size) and what a tap on it would do (may be empty).
struct AnchorEntry {
    QString id;
    QPointer<QQuickItem> item;
    std::function<void()> tap;
};

// The live tour anchors of one QML engine (its QML singleton, owned by the engine, as the toast
// is). One entry per id: the latest registration wins, and removing the id removes it whoever
// registered it. Listeners hear of every change of the map.
class TourRegistry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr std::chrono::milliseconds anchorWaitLimit{8000};
    using ListenerId = std::uint64_t;

    // Waits on timers from `timers` (none: event-loop timers).
    explicit TourRegistry(utils::TimerFactory timers = {}, QObject* parent = nullptr);
    static TourRegistry* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);
    // The engine's own (made when first asked for).
    static TourRegistry* of(QQmlEngine& engine);

    // Stores the entry under its id, replacing one with the same id, and tells the listeners.
    void add(AnchorEntry entry);
    // Removes the id's entry; tells the listeners only when there was one.
    void remove(const QString& id);
    std::optional<AnchorEntry> find(const QString& id) const;

    // The anchor of `id` as soon as it is registered: at once when it already is, none when it has
    // not come within the wait limit. Each wait leaves no listener and no timer behind.
    QCoro::Task<std::optional<AnchorEntry>> awaitAnchor(QString id);

    // Called after every change of the map, in the order added; a listener may remove itself.
    ListenerId addListener(std::function<void()> listener);
    void removeListener(ListenerId id);
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

    // The screens' TourAnchor: `tap` is a function of no arguments, or not a function for none.
    Q_INVOKABLE void registerAnchor(const QString& id, QQuickItem* item, const QJSValue& tap);
    Q_INVOKABLE void unregisterAnchor(const QString& id);

signals:
    void anchorsChanged();

private:
    void notify();

    utils::TimerFactory timers_;
    std::map<QString, AnchorEntry> anchors_;
    std::vector<std::pair<ListenerId, std::function<void()>>> listeners_;
    ListenerId nextListener_ = 1;
};

} // namespace glimmerpad
