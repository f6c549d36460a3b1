#pragma once

#include <QDateTime>

#include <optional>
#include <string_view>

namespace glimmerpad::models {

// The text parseIsoDateTime reads, as a date-time of a reply read on this device (the date-time
// rules of json_read.h read with it): a local time is held at the UTC offset that instant has here
// (never Qt::UTC, so formatIsoDateTime writes it without a designator), with the instant, date and
// time parseIsoDateTime gives it outside a gap. It reads the zone's rules once for many values, where
// a Qt::LocalTime value has them read again for each. A time built from it for another day
// (utils::addCalendarDays, dateTimeInZoneOf) is built in local time, at that day's offset. The
// primary reads with parseIsoDateTime, in local time.
std::optional<QDateTime> parseReplyDateTime(std::string_view text);

} // namespace glimmerpad::models
