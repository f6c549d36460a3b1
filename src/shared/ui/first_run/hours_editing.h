#pragma once

#include "core/booking/weekly_hours.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad {

// The weekly hours as QML holds them: weekday "1" (Monday) to "7" (Sunday) to {"open", "close"}.
booking::WeeklyHours weeklyHoursFromVariant(const QVariantMap& map);
QVariantMap weeklyHoursToVariant(const booking::WeeklyHours& hours);

// What the first-run hours editor decides: each edit answers a new map and never changes the one
// it was given; the editor hands it to its owner.
class FirstRunHours : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum Preset { Everyday, WeekdaysOnly, WeekendOnly, Custom };
    Q_ENUM(Preset)

    explicit FirstRunHours(QObject* parent = nullptr) : QObject(parent) {}

    // An open day closes; a closed one opens with the first open day's hours (the standard day
    // when none is open).
    Q_INVOKABLE QVariantMap toggleDay(const QVariantMap& hours, int weekday) const;
    // A day with hours takes the given opening and closing minutes (a negative one keeps the old
    // value); the order is not checked. A day without hours is left alone.
    Q_INVOKABLE QVariantMap setDayRange(const QVariantMap& hours, int weekday, int openMinute, int closeMinute) const;
    // Every open day takes the weekday's hours; closed days stay closed.
    Q_INVOKABLE QVariantMap applyToAll(const QVariantMap& hours, int weekday) const;
    // Exactly the preset's days, each with the standard day; Custom answers the hours unchanged.
    Q_INVOKABLE QVariantMap applyPreset(const QVariantMap& hours, int preset) const;
    // The preset whose days are exactly the open days, else Custom.
    Q_INVOKABLE int presetOf(const QVariantMap& hours) const;
    // Every half hour from 5:00 AM to 11:30 PM with the current minute in its place: {label, value}.
    Q_INVOKABLE QVariantList timeItems(int current) const;
    // Monday to Sunday: {weekday, label, open, openMinute, closeMinute}; `open` false for a day
    // missing from the map or opening and closing at the same minute. The labels are in the active
    // language; QML passes Loc.language so that the rows are made again when it changes.
    Q_INVOKABLE QVariantList dayRows(const QVariantMap& hours, int language = 0) const;
    Q_INVOKABLE QString minuteLabel(int minute) const;
};

} // namespace glimmerpad
