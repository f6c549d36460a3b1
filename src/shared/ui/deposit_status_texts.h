#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad {

// Labels and colours of online deposit statuses, for the badge and the pill.
class DepositStatusTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static QString labelOf(const QString& status);      // the badge's long label
    Q_INVOKABLE static QString shortLabelOf(const QString& status); // the pill's short label
    Q_INVOKABLE static QString pillLabelOf(const QString& status);  // the pill's long label
    // "accent", "success", "warning", "error" or "secondaryText".
    Q_INVOKABLE static QString colorRoleOf(const QString& status);
    Q_INVOKABLE static QString pillColorRoleOf(const QString& status);
    Q_INVOKABLE static QColor roleColor(const QString& role, bool dark);
    // The badge text: the label, extended with amounts unless compact. Cents below 0 mean absent.
    Q_INVOKABLE static QString badgeText(const QString& status, int depositCents, int refundCents, int keptCents,
                                         bool compact);
    Q_INVOKABLE static QString checking();
};

} // namespace glimmerpad
