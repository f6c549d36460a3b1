#pragma once

#include <QDate>
#include <QTime>

#include <cstdint>

namespace glimmerpad::utils {

// The instant a wall-clock time of this device's zone names, in milliseconds since the epoch: the
// same value as QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch(), for a time in a gap or an
// overlap of the zone too. Where the C library tells the zone's offset cheaply and no change of
// offset lies within a day of the time, the offset is applied directly; otherwise QDateTime decides.
std::int64_t localWallTimeMs(const QDate& date, const QTime& time);

} // namespace glimmerpad::utils
