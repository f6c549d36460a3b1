#pragma once

// The calendar's own colours and status words as the appointment pieces of QML read them: each
// status by its wire text ("checked_in"), an unknown text read as scheduled.

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad::appointment {

class ApptLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The filled action button's colour and its icon and label on it.
    Q_PROPERTY(QColor primaryFill READ primaryFill CONSTANT)
    Q_PROPERTY(QColor primaryInk READ primaryInk CONSTANT)

public:
    using QObject::QObject;

    // The badge's words: the calendar's English in every language.
    Q_INVOKABLE static QString statusLabel(const QString& status);
    Q_INVOKABLE static QColor statusAccent(const QString& status);
    // The status's pill behind its label, in the light or the dark theme.
    Q_INVOKABLE static QColor statusTint(const QString& status, bool dark);

    // The block card's chips for its width: {alert, party, reschedule, vip (booleans), deposit
    // ("none", "icon" or "pill")}.
    Q_INVOKABLE static QVariantMap blockChips(bool hasAlert, bool depositShown, int partySize, bool hasPendingReschedule,
                                              bool inSeries, bool large, double width, bool vip);
    Q_INVOKABLE static int serviceMaxLines(bool narrow, bool large, double height, double processingFraction);
    // A time off's band colour: its "#RRGGBB" or "#AARRGGBB" colour opaque, #BF6B6B without one or
    // for a text that is not hexadecimal.
    Q_INVOKABLE static QColor timeOffColour(const QString& text);

    static QColor primaryFill();
    static QColor primaryInk();
};

} // namespace glimmerpad::appointment
