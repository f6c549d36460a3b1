/*
 * Does the calendar arithmetic and the labels for the reports screen's date range. presetRange
 * gives a preset its starting range, neighborOf steps it, and isCurrentRange tells whether a range
 * is back at the present period. comparePeriod picks the earlier days to compare with, which
 * compareRangeSubLabel puts into words. The current day is passed in as `today` and nothing here
 * reads the clock, so one set of calls should share the same `today`.
 */
#include "features/reporting/presentation/report_range.h"

#include "core/utils/calendar_days.h"

#include <QLocale>

namespace glimmerpad::reporting {

namespace {

// Built once and fixed to US English, so month names do not follow the system locale.
const QLocale& us() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}
QString pattern(const QDate& d, const char* format) { return us().toString(d, QString::fromLatin1(format)); }

// Qt numbers Monday 1 to Sunday 7. The remainder turns Sunday into 0, so a Sunday stays put and a
// Wednesday goes back 3 days.
QDate sundayOf(const QDate& d) { return d.addDays(-(d.dayOfWeek() % 7)); }
QDate lastOfMonth(const QDate& d) { return QDate(d.year(), d.month(), d.daysInMonth()); }
QDate firstOfMonth(const QDate& d) { return QDate(d.year(), d.month(), 1); }

const QString kDash = QStringLiteral(" \u2013 ");

} // namespace

// Matches exact lower-case names; anything else, the empty string included, gives nullopt.
// rangePresetName is the inverse.
std::optional<RangePreset> rangePresetFromName(const QString& name) {
    if (name == u"today")
        return RangePreset::today;
    if (name == u"yesterday")
        return RangePreset::yesterday;
    if (name == u"week")
        return RangePreset::week;
    if (name == u"month")
        return RangePreset::month;
    if (name == u"custom")
        return RangePreset::custom;
    return std::nullopt;
}

QString rangePresetName(RangePreset preset) {
    switch (preset) {
    case RangePreset::today:
        return QStringLiteral("today");
    case RangePreset::yesterday:
        return QStringLiteral("yesterday");
    case RangePreset::week:
        return QStringLiteral("week");
    case RangePreset::month:
        return QStringLiteral("month");
    case RangePreset::custom:
        break;
    }
    return QStringLiteral("custom");
}

QString ReportRange::key() const {
    return from.toString(QStringLiteral("yyyy-MM-dd")) + u'|' + to.toString(QStringLiteral("yyyy-MM-dd"));
}

utils::date_range::DateRange ReportRange::dateRange() const {
    // Both ends are turned into midnights, so a one-day range has the same start and end, and `to`
    // marks the last included day rather than the day after it.
    return {utils::localMidnight(from), utils::localMidnight(to)};
}

std::optional<ReportRange> presetRange(RangePreset preset, const QDate& today) {
    switch (preset) {
    case RangePreset::today:
        return ReportRange{today, today};
    case RangePreset::yesterday:
        return ReportRange{today.addDays(-1), today.addDays(-1)};
    case RangePreset::week:
        return ReportRange{sundayOf(today), sundayOf(today).addDays(6)};
    case RangePreset::month:
        // Ends today, not at the month's end, unlike the whole months neighborOf returns.
        return ReportRange{firstOfMonth(today), today};
    case RangePreset::custom:
        break;
    }
    return std::nullopt;
}

ReportRange neighborOf(RangePreset preset, const ReportRange& range, int delta) {
    switch (preset) {
    case RangePreset::today:
    case RangePreset::yesterday: {
        const QDate d = range.from.addDays(delta);
        return {d, d};
    }
    case RangePreset::month: {
        // Goes to the 1st before adding months, since addMonths shortens days that the target
        // month lacks: January 31 plus one month would be the end of February.
        const QDate start = firstOfMonth(range.from).addMonths(delta);
        return {start, lastOfMonth(start)};
    }
    case RangePreset::week:
    case RangePreset::custom:
        break;
    }
    // Both ends are included, hence the + 1. March 10 to 14 is 5 days, so a delta of -1 gives
    // March 5 to 9, with no gap or overlap.
    const qint64 n = range.from.daysTo(range.to) + 1;
    return {range.from.addDays(delta * n), range.to.addDays(delta * n)};
}

bool isCurrentRange(RangePreset preset, const ReportRange& range, const QDate& today) {
    switch (preset) {
    case RangePreset::today:
        return range.from == today;
    case RangePreset::yesterday:
        return range.from == today.addDays(-1);
    case RangePreset::week:
        return range.from == sundayOf(today);
    case RangePreset::month:
        // The end is left out of the test because the current month may end today (from
        // presetRange) or on its last day (after stepping away and back with neighborOf).
        return range.from.year() == today.year() && range.from.month() == today.month() && range.from.day() == 1;
    case RangePreset::custom:
        break;
    }
    return false;
}

ReportRange comparePeriod(const ReportRange& range) {
    // One less than the number of days. For March 10 to 14 it is 4: the end becomes March 9 and
    // the start March 5, again 5 days.
    const qint64 n = range.from.daysTo(range.to);
    if (n == 0)
        return {range.from.addDays(-7), range.from.addDays(-7)};
    const QDate end = range.from.addDays(-1);
    return {end.addDays(-n), end};
}

QString rangeLabel(RangePreset preset, const ReportRange& range, const QDate& today, AppLanguage language) {
    const QDate& from = range.from;
    const QDate& to = range.to;
    // From here on the first match wins, so the order of the tests matters. The fixed names depend
    // on the dates alone: a custom pick that covers this week also reads "This Week".
    const qint64 b = from.daysTo(to);
    if (b == 0) {
        if (from == today)
            return tr3(language, QStringLiteral("Today"), QStringLiteral("今日"), QStringLiteral("今日"));
        if (from == today.addDays(-1))
            return tr3(language, QStringLiteral("Yesterday"), QStringLiteral("昨日"), QStringLiteral("昨日"));
        return pattern(from, "MMM d, yyyy");
    }
    const QDate sunday = sundayOf(today);
    if (b == 6 && from == sunday)
        return tr3(language, QStringLiteral("This Week"), QStringLiteral("本週"), QStringLiteral("本周"));
    if (b == 6 && from == sunday.addDays(-7))
        return tr3(language, QStringLiteral("Last Week"), QStringLiteral("上週"), QStringLiteral("上周"));
    // On a Saturday the last 7 days are also the current week, and the earlier test then names
    // them "This Week".
    if (b == 6 && to == today && from == today.addDays(-6))
        return tr3(language, QStringLiteral("Last 7 Days"), QStringLiteral("近 7 日"), QStringLiteral("近 7 日"));
    if (from == firstOfMonth(today) && to == lastOfMonth(today))
        return tr3(language, QStringLiteral("This Month"), QStringLiteral("本月"), QStringLiteral("本月"));
    const QDate previousMonth = firstOfMonth(today).addMonths(-1);
    if (from == previousMonth && to == lastOfMonth(previousMonth))
        return tr3(language, QStringLiteral("Last Month"), QStringLiteral("上月"), QStringLiteral("上月"));
    // Catches the month preset while the month is still running, as its range ends today: on March
    // 15, 2025 it reads "March 2025". Older months reached by stepping land here too.
    if (preset == RangePreset::month && from.day() == 1)
        return pattern(from, "MMMM yyyy");
    if (from.year() == to.year() && from.month() == to.month())
        return pattern(from, "MMM") + u' ' + QString::number(from.day()) + kDash + QString::number(to.day()) +
               QStringLiteral(", ") + QString::number(from.year());
    // The year is given twice only when it differs: "Feb 26 – Mar 4, 2025", but "Dec 29, 2024 –
    // Jan 4, 2025".
    return pattern(from, from.year() == to.year() ? "MMM d" : "MMM d, yyyy") + kDash + pattern(to, "MMM d, yyyy");
}

std::optional<QString> compareRangeSubLabel(RangePreset preset, const ReportRange& range) {
    if (preset != RangePreset::custom)
        return std::nullopt;
    const ReportRange c = comparePeriod(range);
    if (range.from == range.to)
        return QStringLiteral("vs ") + pattern(c.from, "MMM d");
    // Within one month the month is named once, as in "vs Mar 5 – 9". These labels carry no year,
    // even when the compared days fall in another one.
    if (c.from.year() == c.to.year() && c.from.month() == c.to.month())
        return QStringLiteral("vs ") + pattern(c.from, "MMM") + u' ' + QString::number(c.from.day()) + kDash +
               QString::number(c.to.day());
    return QStringLiteral("vs ") + pattern(c.from, "MMM d") + kDash + pattern(c.to, "MMM d");
}

} // namespace glimmerpad::reporting
