/*
 * Holds the state behind a two-month range calendar: the left month shown, the chosen start and
 * end, and the day under the pointer. Taps and hovers arrive as a grid index, are turned back into
 * a date through cells(), and change the state, after which changed() makes the view read the grid
 * again. The range leaves through finished(), as ISO dates from apply() or as empty values from
 * cancel(). The date_ranges helpers build labelled presets separately from the model.
 */
#include "shared/ui/date_range_picker.h"
#include "core/utils/date_time_text.h"

#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_rules.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QVariantMap>

namespace glimmerpad {

namespace date_ranges {

DateRange dateRangeToday(const QDate& today) {
    return {today, today, QStringLiteral("today")};
}

DateRange dateRangeYesterday(const QDate& today) {
    const QDate y = today.addDays(-1);
    return {y, y, QStringLiteral("yesterday")};
}

// Qt counts Monday as 1 and Sunday as 7, so a Wednesday goes back 1 - 3 = -2 days and a Sunday -6,
// both to Monday. The range ends today, not at the end of the week.
DateRange dateRangeThisWeek(const QDate& today) {
    return {today.addDays(1 - today.dayOfWeek()), today, QStringLiteral("thisWeek")};
}

DateRange dateRangeThisMonth(const QDate& today) {
    return {QDate(today.year(), today.month(), 1), today, QStringLiteral("thisMonth")};
}

// The times of day are dropped; both ends count as whole days.
DateRange dateRangeFromPicker(const QDateTime& start, const QDateTime& end) {
    return {start.date(), end.date(), QStringLiteral("custom")};
}

} // namespace date_ranges

DateRangePickerModel::DateRangePickerModel(QObject* parent) : QObject(parent), today_(QDate::currentDate()) {
    auto* catalogue = new AppLocalizations(nullptr, this);
    connect(catalogue, &AppLocalizations::languageChanged, this, &DateRangePickerModel::changed);
    last_ = today_;
    first_ = QDate(2020, 1, 1);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    // Has to come after first_ and today_ are set, because the opening month is worked out from
    // them.
    open();
}

// Sees the events of the whole application, so it reacts only to the one sent to the application
// object itself and passes everything on unconsumed.
bool DateRangePickerModel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        emit changed();
    return QObject::eventFilter(watched, event);
}

void DateRangePickerModel::open(const QVariant& initialStart, const QVariant& initialEnd) {
    // Stays empty unless both ends are given and convert to valid dates; half a range is treated
    // as none.
    std::optional<std::pair<QDateTime, QDateTime>> initial;
    if (initialStart.isValid() && initialEnd.isValid()) {
        const QDateTime s = initialStart.toDateTime();
        const QDateTime e = initialEnd.toDateTime();
        if (s.isValid() && e.isValid())
            initial = std::make_pair(s, e);
    }
    const auto opening = KitRules::dateRangePickerStart(today_, first_, initial);
    left_ = opening.leftMonth;
    start_ = opening.start;
    end_ = opening.end;
    hover_.reset();
    emit changed();
}

// Compares whole months: with first_ at 2020-01-01, February 2020 can still go back and January
// cannot. An invalid bound means no limit.
bool DateRangePickerModel::canGoBack() const {
    return !first_.isValid() || left_ > QDate(first_.year(), first_.month(), 1);
}

bool DateRangePickerModel::canGoForward() const {
    return !last_.isValid() || rightMonth() < QDate(last_.year(), last_.month(), 1);
}

void DateRangePickerModel::back() {
    if (!canGoBack())
        return;
    left_ = left_.addMonths(-1);
    emit changed();
}

void DateRangePickerModel::forward() {
    if (!canGoForward())
        return;
    left_ = left_.addMonths(1);
    emit changed();
}

bool DateRangePickerModel::selectable(const QDate& day) const {
    if (first_.isValid() && day < first_)
        return false;
    if (last_.isValid() && day > last_)
        return false;
    return true;
}

bool DateRangePickerModel::tap(const QDate& day) {
    if (!day.isValid() || !selectable(day))
        return false;
    // The first tap sets the start and the second the end; a tap on a complete range begins a new
    // one. Tapping 10 and then 5 swaps them into 5 to 10, and tapping 10 twice gives a one-day
    // range.
    if (!start_ || end_) {
        start_ = day;
        end_.reset();
    } else if (day < *start_) {
        end_ = start_;
        start_ = day;
    } else {
        end_ = day;
    }
    hover_.reset();
    emit changed();
    return true;
}

void DateRangePickerModel::hoverEnter(const QDate& day) {
    // A preview makes sense only while the start is chosen and the end is still open.
    if (!start_ || end_ || !selectable(day))
        return;
    hover_ = day;
    emit changed();
}

void DateRangePickerModel::hoverLeave(const QDate& day) {
    // When the pointer moves between cells, the new cell's enter may come before the old one's
    // leave; a leave for another day must not wipe the new hover.
    if (!hover_ || *hover_ != day)
        return;
    hover_.reset();
    emit changed();
}

QVariantList DateRangePickerModel::cells(int which) const {
    const QDate month = which == 0 ? left_ : rightMonth();
    std::optional<QDate> low = start_;
    std::optional<QDate> high;
    // Until the end is tapped, the hovered day stands in for it. With start 10 and hover 6, low
    // becomes 6 and high 10; without a hover, high stays empty and only the start is marked.
    const std::optional<QDate> far = end_ ? end_ : hover_;
    if (start_ && far) {
        low = std::min(*start_, *far);
        high = std::max(*start_, *far);
    }
    // The columns run from Sunday, which % 7 turns from 7 into 0. A 31-day month that begins on a
    // Saturday has firstColumn 6 and needs (31 + 6 + 6) / 7 = 6 rows.
    const int firstColumn = month.dayOfWeek() % 7;
    const int days = month.daysInMonth();
    const int rows = (days + firstColumn + 6) / 7;
    QVariantList out;
    for (int i = 0; i < rows * 7; ++i) {
        QVariantMap cell;
        const int day = i - firstColumn + 1;
        if (day < 1 || day > days) {
            // Blank cells before and after the month carry day 0 and no date, which is how the tap
            // and hover calls recognise them.
            cell[QStringLiteral("day")] = 0;
            out << cell;
            continue;
        }
        const QDate date(month.year(), month.month(), day);
        const bool isStart = low && date == *low;
        const bool isEnd = high && date == *high;
        cell[QStringLiteral("day")] = day;
        cell[QStringLiteral("date")] = date;
        cell[QStringLiteral("disabled")] = !selectable(date);
        cell[QStringLiteral("today")] = date == today_;
        cell[QStringLiteral("rangeStart")] = isStart;
        cell[QStringLiteral("rangeEnd")] = isEnd;
        cell[QStringLiteral("startIsEnd")] = isStart && isEnd;
        const bool inside = low && high && date > *low && date < *high;
        cell[QStringLiteral("inside")] = inside;
        // The band joining the range: across an inside day, half-way on an end that is not both.
        cell[QStringLiteral("bandLeft")] = inside || (isEnd && !isStart);
        // Needs high as well: a lone start has nothing to join, and a one-day range gets no band
        // on either side.
        cell[QStringLiteral("bandRight")] = inside || (isStart && high && !isEnd);
        out << cell;
    }
    return out;
}

int DateRangePickerModel::cellCount(int which) const {
    const QDate month = which == 0 ? left_ : rightMonth();
    // Must give the same size as the list from cells(), as both are addressed by the same index.
    return (month.daysInMonth() + month.dayOfWeek() % 7 + 6) / 7 * 7;
}

QVariantMap DateRangePickerModel::cellAt(int which, int index) const {
    const QVariantList all = cells(which);
    return index >= 0 && index < all.size() ? all.at(index).toMap() : QVariantMap();
}

bool DateRangePickerModel::tapCell(int which, int index) {
    // A blank cell or an index out of range yields an invalid date, which tap() refuses with
    // false.
    return tap(cellAt(which, index).value(QStringLiteral("date")).toDate());
}

void DateRangePickerModel::hoverEnterCell(int which, int index) {
    const QDate day = cellAt(which, index).value(QStringLiteral("date")).toDate();
    if (day.isValid())
        hoverEnter(day);
}

void DateRangePickerModel::hoverLeaveCell(int which, int index) {
    const QDate day = cellAt(which, index).value(QStringLiteral("date")).toDate();
    if (day.isValid())
        hoverLeave(day);
}

QString DateRangePickerModel::monthTitle(const QDate& month) const {
    return dateText(month, DateTimePattern::MonthYear, activeLanguage());
}

QStringList DateRangePickerModel::weekdayInitials() const {
    const QLocale locale(localeNameOf(activeLanguage()));
    QStringList out;
    // Sunday first, to match the columns of cells().
    for (int d : {7, 1, 2, 3, 4, 5, 6})
        out << locale.dayName(d, QLocale::NarrowFormat);
    return out;
}

void DateRangePickerModel::apply() {
    if (!canApply())
        return;
    // Both ends are dereferenced here, so this relies on canApply() being true only when both are
    // set.
    emit finished(start_->toString(Qt::ISODate), end_->toString(Qt::ISODate));
}

void DateRangePickerModel::cancel() {
    // Invalid values tell the listener that no range was chosen; the selection itself is left as
    // it is.
    emit finished(QVariant(), QVariant());
}

} // namespace glimmerpad
