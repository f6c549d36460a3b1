/*
 * Finds the properties to watch once, through the owner's meta-object, then on each update
 * compares fresh readings with the stored ones and fires the signals of those that differ.
 */
#include "shared/ui/changed_property_notifier.h"

#include <QMetaObject>

namespace glimmerpad {

ChangedPropertyNotifier::ChangedPropertyNotifier(QObject* owner) : owner_(owner) {
    const QMetaObject* meta = owner->metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.hasNotifySignal())
            continue;
        const QMetaMethod notify = property.notifySignal();
        if (notify.name() == QByteArray(property.name()) + "Changed")
            watched_.push_back({property, notify, {}});
    }
}

void ChangedPropertyNotifier::update() {
    std::vector<const QMetaMethod*> moved;
    for (auto& w : watched_) {
        QVariant now = w.property.read(owner_);
        if (primed_ && now == w.shown)
            continue;
        w.shown = std::move(now);
        moved.push_back(&w.notify);
    }
    primed_ = true;
    // The new values are stored and primed_ is set by now, so a slot that calls update() again
    // compares against them.
    for (const QMetaMethod* notify : moved)
        notify->invoke(owner_, Qt::DirectConnection);
}

} // namespace glimmerpad
