#pragma once

// The serial field's input filter as QML reads it: canonical capitals, digits, "_" and "-", at most
// 32, the caret kept after the last kept character that stood before it.

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad::checkout {

class VoucherSerialFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit VoucherSerialFormat(QObject* parent = nullptr) : QObject(parent) {}
    // {"text", "caret"} of the edited text; unchanged while an input method composes.
    Q_INVOKABLE QVariantMap filter(const QString& text, int caret, bool composing) const;
    // The canonical form of the whole text (what "Redeem" sends).
    Q_INVOKABLE QString canonical(const QString& text) const;
};

} // namespace glimmerpad::checkout
