#pragma once

// What the store info page's hours, holiday and batch editors decide, apart from their controls:
// the times a field offers, the shared window and the presets of the weekly hours, the holiday
// list's order and labels, the checks of one holiday, the words of a batch outcome and the lines of
// the conflict question. Every text is in the active language.

#include "core/booking/store_hours.h"
#include "core/booking/weekly_hours.h"
#include "shared/l10n/weekday_labels.h"
#include "features/settings/data/holiday_conflicts.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::settings {

using booking::WeeklyHours;

// The weekly hours' edits, shared with the first-run hours editor (core/booking/weekly_hours.h).
using booking::applyHoursPreset;
using booking::applySharedWindow;
using booking::firstOpenWindow;
using booking::openWeekdays;
using booking::storeHoursTimeEntries;
using booking::toggleWeekday;

// Two or more open days whose windows are not all the first open day's.
bool hasMixedHours(const WeeklyHours& hours);

// Thu, Dec 25, 2025 (the weekday and date of the active language).
QString holidayDateLabel(const QDate& day);
// The date label, then " · " and the name when it has one.
QString holidayLabel(const booking::StoreHoliday& holiday);
// "Closed all day", or "Open 9:00 AM – 5:00 PM".
QString holidaySummary(const booking::StoreHoliday& holiday);

// The holidays from today on, earliest first, and the past ones, latest first.
struct HolidayListing {
    std::vector<booking::StoreHoliday> upcoming;
    std::vector<booking::StoreHoliday> past;
};
HolidayListing listHolidays(std::vector<booking::StoreHoliday> holidays, const QDateTime& now);

// One holiday as the dialog holds it when Save is tapped.
struct HolidayDraft {
    std::optional<QDate> date;
    QString name;
    bool closed = true;
    int open = 540;
    int close = 1020;
};
// The dialog's verdict: the holiday to keep, or the message that keeps it open. `editedDate` is the
// date key of the holiday being edited (none when adding); `takenDates` those of every other one.
struct HolidayCheck {
    std::optional<booking::StoreHoliday> holiday;
    QString error;
};
HolidayCheck checkHolidayDraft(const HolidayDraft& draft, const std::optional<std::string>& editedDate,
                               const std::vector<std::string>& takenDates, const QDateTime& now);

// The first five dates of the keys, then " +<k> more" for the rest.
QString holidayDayList(const std::vector<std::string>& keys);

// What the batch section shows after "Add to list": the two fields' messages, whether its dates are
// cleared, and the toast (a warning when some days were skipped).
struct BatchFeedback {
    QString startError;
    QString endError;
    bool clearDates = false;
    QString toast;
    bool warningToast = false;
};
BatchFeedback batchFeedback(const booking::HolidayBatchOutcome& outcome);

// The conflict question's message, its lines (the first eight) and the "+<k> more" line.
struct ConflictText {
    QString message;
    QStringList lines;
    QString more;
};
ConflictText holidayConflictText(const std::vector<HolidayAppointment>& conflicts);

} // namespace glimmerpad::settings
