#include "core/utils/english_date_format.h"

#include "core/utils/date_time_text.h"

namespace glimmerpad::utils {

namespace {

QString english(const QDateTime& t, DateTimePattern pattern) {
    return dateTimeText(t, pattern, AppLanguage::English);
}

} // namespace

QString formatEnglishMonthDay(const QDateTime& t) { return english(t, DateTimePattern::MonthDay); }

QString formatEnglishDate(const QDateTime& t) { return english(t, DateTimePattern::Date); }

QString formatEnglishTime(const QDateTime& t) { return english(t, DateTimePattern::Time); }

QString formatEnglishDateTime(const QDateTime& t) { return english(t, DateTimePattern::DateTime); }

QString formatEnglishRange(const QDateTime& start, const QDateTime& end) {
    const QString separator = QStringLiteral(" \u2013 ");
    if (start.date() == end.date()) {
        return formatEnglishDateTime(start) + separator + formatEnglishTime(end);
    }
    return formatEnglishDateTime(start) + separator + formatEnglishDateTime(end);
}

} // namespace glimmerpad::utils
