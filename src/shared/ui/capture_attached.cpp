#include "shared/ui/capture_attached.h"

#include <QtQml/qqml.h>

namespace glimmerpad {

void CaptureAttached::setKind(const QString& kind) {
    if (kind_ == kind)
        return;
    kind_ = kind;
    emit changed();
}

void CaptureAttached::setLabel(const QString& label) {
    if (label_ == label)
        return;
    label_ = label;
    emit changed();
}

void CaptureAttached::setExcluded(bool excluded) {
    if (excluded_ == excluded)
        return;
    excluded_ = excluded;
    emit changed();
}

CaptureAttached* Capture::of(const QObject* object) {
    // The type's attaching function is looked up once: the capture asks this of many items a tap.
    static const QQmlAttachedPropertiesFunc attach =
        qmlAttachedPropertiesFunction(nullptr, &Capture::staticMetaObject);
    return qobject_cast<CaptureAttached*>(qmlAttachedPropertiesObject(const_cast<QObject*>(object), attach, false));
}

} // namespace glimmerpad
