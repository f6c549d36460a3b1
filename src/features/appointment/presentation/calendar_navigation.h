#pragma once

// How the calendar moves between days, weeks and months and how it names what it shows: the date
// pill's label, the steps of the arrows, Today, the switch between views, the pickers' bounds and
// what a picked date shows; the header's staff and status buttons' words and colours. Weeks begin on
// Sunday; every date is a local calendar date and day arithmetic is done on calendar fields.

#include "features/appointment/data/appt_item.h"

#include <QColor>
#include <QDate>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace glimmerpad::appointment {

// "Sun" to "Sat" for the columns 0 to 6 of a calendar week, English in every language.
QString apptWeekdayName(int column);
// The Sunday on or before the day.
QDate apptWeekStart(const QDate& day);
// "Mar 5" (day), "Mar 2–8" or "Mar 30 – Apr 5" (the week from `anchor`), "Mar 2025" (month): English
// month abbreviations in every language.
QString apptDateLabel(CalView view, const QDate& anchor);
// The anchor one day, week or month back (direction < 0) or forward; a month steps to the 1st.
QDate apptStepAnchor(CalView view, const QDate& anchor, int direction);
// Today as each view shows it: the day, its week's Sunday, its month's 1st.
QDate apptTodayAnchor(CalView view, const QDate& today);
// The anchor after switching from one view to another (the same view keeps it). Month to week
// shows this week only from the current month, else the week of the month's 1st; to day shows today
// when it lies in what was shown, else the month's 1st or the week's Sunday.
QDate apptSwitchAnchor(CalView from, CalView to, const QDate& anchor, const QDate& today);
// The anchor a picked date shows in the view.
QDate apptPickedAnchor(CalView view, const QDate& picked);

// The pickers offer January 1 two years before today's year to December 31 two years after it.
struct ApptPickerBounds {
    QDate first;
    QDate last;
};
ApptPickerBounds apptPickerBounds(const QDate& today);

// The staff button: "All" with no selection or all of them, "Staff (n/t)" (active) for some,
// "Staff" when more ids are selected than there are staff.
struct ApptStaffButtonText {
    QString text;
    bool active = false;
};
ApptStaffButtonText apptStaffButtonText(int selected, int total);
// A staff avatar's colour: five colours by the id modulo 5, never negative.
QColor apptAvatarColour(std::int64_t staffId);

// The status menu's entries, "All" (no key) first, in the active language.
struct ApptStatusFilterEntry {
    std::optional<QString> key;
    QString label;
};
std::vector<ApptStatusFilterEntry> apptStatusFilters();
// The dot of an entry: none for "All"; a status's colour; any other key scheduled's.
std::optional<QColor> apptStatusFilterDot(const std::optional<QString>& key);

// The calendar's navigation and header words as QML reads them. A view is 0 day, 1 week, 2 month;
// `revision` arguments only make a binding run again when the language changes.
class ApptCalendar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor viewToggleFill READ viewToggleFill CONSTANT)

public:
    using QObject::QObject;

    Q_INVOKABLE static QString dateLabel(int view, const QDate& anchor);
    Q_INVOKABLE static QString staffButtonText(int selected, int total);
    Q_INVOKABLE static bool staffButtonActive(int selected, int total);
    Q_INVOKABLE static QColor avatarColour(qint64 staffId);
    // {key (a text, or undefined for "All"), label, dot (a colour, or undefined)}.
    Q_INVOKABLE static QVariantList statusFilters(int revision = 0);
    // The entry's label for a filter key; "Status" words without one.
    Q_INVOKABLE static QString statusButtonText(const QVariant& key, int revision = 0);

    static QColor viewToggleFill();
};

} // namespace glimmerpad::appointment
