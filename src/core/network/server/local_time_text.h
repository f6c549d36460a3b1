#pragma once

// The local date-time text of the replies (the staff, the ticket JSON, the reports): local time without
// a zone, with milliseconds. A helper of the wire, below every area.

#include "core/database/table_layer.h"

#include <QDateTime>

#include <chrono>
#include <string>

namespace glimmerpad::network {

// Local date and time without a zone, with milliseconds, and three more digits of microseconds when
// they are not zero: 2024-03-05T09:01:02.000.
std::string isoLocalText(std::chrono::system_clock::time_point at);
std::string isoLocalText(const db::DateTime& at);
// The same text's 23 characters for the years 1000 to 9999 written into `text`; false (and `text` not
// to be used) for any other instant, which isoLocalText writes through Qt.
bool isoLocalDigits(const db::DateTime& at, char (&text)[23]);
std::string isoLocalText(const QDateTime& at);
QDateTime toLocalDateTime(std::chrono::system_clock::time_point at);
db::DateTime toDbTime(const QDateTime& at);

} // namespace glimmerpad::network
