#pragma once

// Local wall times of stored instants, for code that converts one per row: a list, a report, the
// decoding of a reply. A conversion of QDateTime to or from local time has the C library look at the
// zone's state again each time (a look at /etc/localtime when TZ is unset), which over thousands of
// rows costs more than the rest of the row. A LocalTimes reads the zone once, when it is made, and
// then converts with the rules already loaded; a change of the system zone is taken up by the next
// one made. Make one per reply or report, never one kept for the program's life.

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdint>
#include <string>

namespace glimmerpad::utils {

class LocalTimes {
public:
    LocalTimes();

    // For code that converts one instant at a time with no reply or report to hold a LocalTimes (a
    // free function called per row): the zone is read again when TZ changed, or when a second has
    // passed since this thread last read it (a change of /etc/localtime is taken up within a second).
    static const LocalTimes& recent();

    // The instant at the wall time and UTC offset it had here: the same date(), time() and
    // toMSecsSinceEpoch() as QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime), held at its offset
    // (so that reading its date or time converts nothing again). Never Qt::UTC: at a zero offset it
    // is held in a zone fixed at that offset.
    QDateTime at(std::int64_t msSinceEpoch) const;
    // The local day of the instant.
    QDate dateOf(std::int64_t msSinceEpoch) const;
    // The instant a local wall time names, as QDateTime(date, time, Qt::LocalTime) gives it, held at
    // its offset and showing the wall time that instant has (for a time in a gap, the time after the
    // gap, where QDateTime shows the time that never was); invalid for an invalid date or time.
    QDateTime wallTime(const QDate& date, const QTime& time) const;
    // The local time as "yyyy-MM-ddTHH:mm:ss.zzz", the text QDateTime's toString gives it.
    std::string isoText(std::int64_t msSinceEpoch) const;

private:
    struct Loaded {};
    explicit LocalTimes(Loaded) {}
};

} // namespace glimmerpad::utils
