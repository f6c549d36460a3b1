/*
 * Turns dates and times into text in the app language. The three text functions pair a pattern
 * from dateTimePattern with a locale from localeOf, both chosen by the same language argument, so
 * that the layout and the words for weekday, month and half day match.
 */
#include "core/utils/date_time_text.h"

#include <QLocale>

namespace glimmerpad {

namespace {

bool chinese(AppLanguage language) {
    return language == AppLanguage::TraditionalChinese || language == AppLanguage::SimplifiedChinese;
}

// The weekday's and the half day's words: Taiwan's for the Traditional script, China's for the
// Simplified one.
QLocale localeOf(AppLanguage language) {
    switch (language) {
    case AppLanguage::TraditionalChinese:
        return QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan);
    case AppLanguage::SimplifiedChinese:
        return QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
    case AppLanguage::English:
        // Leaves the switch for the shared return below, which also serves a value outside the
        // enum.
        break;
    }
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

} // namespace

QString dateTimePattern(DateTimePattern pattern, AppLanguage language) {
    const bool zh = chinese(language);
    switch (pattern) {
    case DateTimePattern::Month:
        // The Chinese characters are not format letters, so QLocale copies them through unquoted.
        return zh ? QStringLiteral("M月") : QStringLiteral("MMM");
    case DateTimePattern::MonthDay:
        return zh ? QStringLiteral("M月d日") : QStringLiteral("MMM d");
    case DateTimePattern::Date:
        return zh ? QStringLiteral("yyyy年M月d日") : QStringLiteral("MMM d, yyyy");
    case DateTimePattern::WeekdayDate:
        return zh ? QStringLiteral("yyyy年M月d日 ddd") : QStringLiteral("ddd, MMM d, yyyy");
    case DateTimePattern::MonthYear:
        return zh ? QStringLiteral("yyyy年M月") : QStringLiteral("MMMM yyyy");
    case DateTimePattern::Time:
        // The AP marker also switches h to the 12-hour clock: 15:07 reads 3:07 PM, where h alone
        // would give 15.
        return zh ? QStringLiteral("APh:mm") : QStringLiteral("h:mm AP");
    case DateTimePattern::MonthDayTime:
        return zh ? QStringLiteral("M月d日 APh:mm") : QStringLiteral("MMM d, h:mm AP");
    case DateTimePattern::DayDotTime:
        return zh ? QStringLiteral("M月d日 · APh:mm") : QStringLiteral("MMM d · h:mm AP");
    case DateTimePattern::DateTime:
        return zh ? QStringLiteral("yyyy年M月d日 APh:mm") : QStringLiteral("MMM d, yyyy h:mm AP");
    case DateTimePattern::Numeric:
        return zh ? QStringLiteral("yyyy/MM/dd") : QStringLiteral("MM/dd/yyyy");
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return QString();
}

QString dateTimeText(const QDateTime& at, DateTimePattern pattern, AppLanguage language) {
    // Formatting goes through QLocale because QDateTime's own toString would not take its names
    // from the app language.
    return localeOf(language).toString(at, dateTimePattern(pattern, language));
}

QString dateText(const QDate& day, DateTimePattern pattern, AppLanguage language) {
    // A QDate has no clock time, so the pattern should be one without hour and minute letters.
    return localeOf(language).toString(day, dateTimePattern(pattern, language));
}

QString timeText(const QTime& time, AppLanguage language) {
    return localeOf(language).toString(time, dateTimePattern(DateTimePattern::Time, language));
}

} // namespace glimmerpad
