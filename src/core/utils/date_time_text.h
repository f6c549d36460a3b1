#pragma once

#include "core/utils/app_language.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace glimmerpad {

// Every date and time pattern the screens show, in one place: its English form, and the form Chinese
// screens read (the same in both scripts; the weekday and the half of the day in the script's words).
// A screen whose design fixes the English form passes AppLanguage::English whatever the language.
enum class DateTimePattern {
    Month,         // Mar                  | 3月
    MonthDay,      // Mar 5                | 3月5日
    Date,          // Mar 5, 2025          | 2025年3月5日
    WeekdayDate,   // Wed, Mar 5, 2025     | 2025年3月5日 週三
    MonthYear,     // March 2025           | 2025年3月
    Time,          // 3:07 PM              | 下午3:07
    MonthDayTime,  // Mar 5, 3:07 PM       | 3月5日 下午3:07
    DayDotTime,    // Mar 5 · 3:07 PM      | 3月5日 · 下午3:07
    DateTime,      // Mar 5, 2025 3:07 PM  | 2025年3月5日 下午3:07
    Numeric,       // 03/05/2025           | 2025/03/05
};

// The pattern in QLocale's format letters.
QString dateTimePattern(DateTimePattern pattern, AppLanguage language);

// The value in the pattern, in the language's locale (a QDateTime in its own zone).
// Code below the screens takes the language as an argument; screens pass activeLanguage().
QString dateTimeText(const QDateTime& at, DateTimePattern pattern, AppLanguage language);
QString dateText(const QDate& day, DateTimePattern pattern, AppLanguage language);
QString timeText(const QTime& time, AppLanguage language);

} // namespace glimmerpad
