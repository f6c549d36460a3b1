#pragma once

#include <QDateTime>
#include <QString>

namespace glimmerpad::utils {

// Fixed English texts whatever the active language; each value is written in its own zone.
QString formatEnglishDate(const QDateTime& t);      // Mar 5, 2025
QString formatEnglishTime(const QDateTime& t);      // 3:07 PM
QString formatEnglishDateTime(const QDateTime& t);  // Mar 5, 2025 3:07 PM
QString formatEnglishMonthDay(const QDateTime& t);  // Mar 5
// Mar 5, 2025 3:00 PM – 4:30 PM on one day; both ends in full otherwise.
QString formatEnglishRange(const QDateTime& start, const QDateTime& end);

} // namespace glimmerpad::utils
