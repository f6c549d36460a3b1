/*
 * Works out which date the calendar is anchored on and what its header controls say. The functions
 * keep no state: the navigation ones take the view and the dates they need and return the new
 * anchor for the caller to hold. An anchor is the day itself, the Sunday of a week or the 1st of a
 * month, and stepping or labelling a week relies on being given that Sunday. ApptCalendar hands
 * the labels, colours and status filters to QML.
 */
#include "features/appointment/presentation/calendar_navigation.h"

#include "shared/l10n/app_localizations.h"

#include <algorithm>
#include <array>

namespace glimmerpad::appointment {

namespace {

// The clamp keeps the index inside the table; the month 0 of an invalid QDate reads as "Jan".
QString monthAbbreviation(int month) {
    static const std::array<const char*, 12> names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return QString::fromLatin1(names[std::size_t(std::clamp(month, 1, 12) - 1)]);
}

QDate firstOfMonth(const QDate& day) {
    return QDate(day.year(), day.month(), 1);
}

bool sameMonth(const QDate& a, const QDate& b) {
    return a.year() == b.year() && a.month() == b.month();
}

} // namespace

QString apptWeekdayName(int column) {
    static const std::array<const char*, 7> names = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return QString::fromLatin1(names[std::size_t(std::clamp(column, 0, 6))]);
}

QDate apptWeekStart(const QDate& day) {
    // Qt numbers Monday 1 to Sunday 7, so modulo 7 gives the days since Sunday: Wednesday March 5,
    // 2025 goes back 3 days to March 2, and a Sunday stays where it is.
    return day.addDays(-(day.dayOfWeek() % 7));
}

QString apptDateLabel(CalView view, const QDate& anchor) {
    const QString en = QString(QChar(0x2013));
    switch (view) {
    case CalView::day:
        return monthAbbreviation(anchor.month()) + QLatin1Char(' ') + QString::number(anchor.day());
    case CalView::week: {
        const QDate end = anchor.addDays(6);
        if (sameMonth(anchor, end))
            return monthAbbreviation(anchor.month()) + QLatin1Char(' ') + QString::number(anchor.day()) + en +
                   QString::number(end.day());
        return monthAbbreviation(anchor.month()) + QLatin1Char(' ') + QString::number(anchor.day()) + QLatin1Char(' ') +
               en + QLatin1Char(' ') + monthAbbreviation(end.month()) + QLatin1Char(' ') + QString::number(end.day());
    }
    case CalView::month:
        return monthAbbreviation(anchor.month()) + QLatin1Char(' ') + QString::number(anchor.year());
    }
    return {};
}

QDate apptStepAnchor(CalView view, const QDate& anchor, int direction) {
    // Only the sign counts: 0 steps forward, and -3 goes back a single step.
    const int step = direction < 0 ? -1 : 1;
    switch (view) {
    case CalView::day:
        return anchor.addDays(step);
    case CalView::week:
        return anchor.addDays(7 * step);
    case CalView::month:
        // Going to the 1st first stops addMonths() from clipping the day: January 31 becomes
        // January 1 and then February 1, not the last day of February.
        return firstOfMonth(anchor).addMonths(step);
    }
    return anchor;
}

QDate apptTodayAnchor(CalView view, const QDate& today) {
    switch (view) {
    case CalView::day:
        return today;
    case CalView::week:
        return apptWeekStart(today);
    case CalView::month:
        return firstOfMonth(today);
    }
    return today;
}

QDate apptSwitchAnchor(CalView from, CalView to, const QDate& anchor, const QDate& today) {
    if (from == to)
        return anchor;
    switch (to) {
    case CalView::month:
        return firstOfMonth(anchor);
    case CalView::week: {
        // With today March 12, 2025, the month anchor March 1 leads to the week of March 9. With
        // today in another month it leads to the week holding March 1, a Saturday, which starts on
        // February 23.
        const QDate reference = from == CalView::month && sameMonth(today, anchor) ? today : anchor;
        return apptWeekStart(reference);
    }
    case CalView::day:
        if (from == CalView::month)
            return sameMonth(today, anchor) ? today : firstOfMonth(anchor);
        // The week runs from its anchor to six days on: for the anchor March 2, a today of March 8
        // is shown, while March 9 falls back to March 2.
        if (from == CalView::week)
            return today >= anchor && today <= anchor.addDays(6) ? today : anchor;
        return anchor;
    }
    return anchor;
}

QDate apptPickedAnchor(CalView view, const QDate& picked) {
    return apptTodayAnchor(view, picked);
}

ApptPickerBounds apptPickerBounds(const QDate& today) {
    return {QDate(today.year() - 2, 1, 1), QDate(today.year() + 2, 12, 31)};
}

ApptStaffButtonText apptStaffButtonText(int selected, int total) {
    // Some but not all: 2 of 5 gives "Staff (2/5)" and marks the button active. 0 of 5 and 5 of 5
    // both fall through to "All".
    if (selected > 0 && selected < total)
        return {QStringLiteral("Staff (%1/%2)").arg(selected).arg(total), true};
    if (selected > total)
        return {QStringLiteral("Staff"), false};
    return {QStringLiteral("All"), false};
}

QColor apptAvatarColour(std::int64_t staffId) {
    static const std::array<const char*, 5> colours = {"#6CBEBF", "#BF6BAF", "#BF9A6B", "#6B8FBF", "#8A6CBF"};
    // The remainder keeps the sign of the id in C++, so 5 is added before a second modulo: -7
    // gives -2 and then 3, while 7 gives 2, then 7, then 2 again.
    const std::int64_t slot = ((staffId % 5) + 5) % 5;
    return QColor(QLatin1String(colours[std::size_t(slot)]));
}

std::vector<ApptStatusFilterEntry> apptStatusFilters() {
    std::vector<ApptStatusFilterEntry> out;
    out.push_back({std::nullopt, tr3("All", "全部", "全部")});
    out.push_back({QStringLiteral("scheduled"), tr3("Scheduled", "已預約", "已预约")});
    out.push_back({QStringLiteral("checked_in"), tr3("Checked-in", "已報到", "已报到")});
    out.push_back({QStringLiteral("completed"), tr3("Completed", "已完成", "已完成")});
    out.push_back({QStringLiteral("cancelled"), tr3("Cancelled", "已取消", "已取消")});
    out.push_back({QStringLiteral("no_show"), tr3("No Show", "未出現", "未出现")});
    return out;
}

std::optional<QColor> apptStatusFilterDot(const std::optional<QString>& key) {
    if (!key)
        return std::nullopt;
    return QColor(apptStatusColours(apptStatusFromWire(*key)).accent);
}

QString ApptCalendar::dateLabel(int view, const QDate& anchor) {
    return apptDateLabel(CalView(std::clamp(view, 0, 2)), anchor);
}

QString ApptCalendar::staffButtonText(int selected, int total) {
    return apptStaffButtonText(selected, total).text;
}

bool ApptCalendar::staffButtonActive(int selected, int total) {
    return apptStaffButtonText(selected, total).active;
}

QColor ApptCalendar::avatarColour(qint64 staffId) {
    return apptAvatarColour(staffId);
}

QVariantList ApptCalendar::statusFilters(int) {
    QVariantList out;
    for (const ApptStatusFilterEntry& entry : apptStatusFilters()) {
        QVariantMap row;
        row.insert(QStringLiteral("key"), entry.key ? QVariant(*entry.key) : QVariant());
        row.insert(QStringLiteral("label"), entry.label);
        const std::optional<QColor> dot = apptStatusFilterDot(entry.key);
        row.insert(QStringLiteral("dot"), dot ? QVariant(*dot) : QVariant());
        out << row;
    }
    return out;
}

// The "All" entry has no key and cannot match, so a missing, empty or unknown key gives the word
// for status.
QString ApptCalendar::statusButtonText(const QVariant& key, int) {
    if (key.isValid() && !key.isNull() && !key.toString().isEmpty())
        for (const ApptStatusFilterEntry& entry : apptStatusFilters())
            if (entry.key && *entry.key == key.toString())
                return entry.label;
    return tr3("Status", "狀態", "状态");
}

QColor ApptCalendar::viewToggleFill() {
    return QColor(apptStatusColours(ApptStatus::scheduled).accent);
}

} // namespace glimmerpad::appointment
