#pragma once

// The inbox's fixed colours, the same in both themes: the conflict chip's red on its dark fill,
// and the red of a plain "Reject".

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad::appointment {

class RequestLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor conflictInk READ conflictInk CONSTANT)
    Q_PROPERTY(QColor conflictFill READ conflictFill CONSTANT)
    Q_PROPERTY(QColor rejectInk READ rejectInk CONSTANT)

public:
    using QObject::QObject;
    static QColor conflictInk() { return QColor(0xBF, 0x6B, 0x6B); }
    static QColor conflictFill() { return QColor(0x3D, 0x20, 0x20); }
    static QColor rejectInk() { return QColor(0xBF, 0x6B, 0x6B); }
};

} // namespace glimmerpad::appointment
