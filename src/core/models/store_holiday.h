#pragma once

// The store's holidays: dated exceptions to its weekly hours that close the whole day or give it
// hours of its own, as the store settings row keeps them (`holidaysJson`), with the date keys they
// are named by and the merge that closes a run of whole days. Pure values: the device's screens, the
// primary's routes and the database upgrade read and write the same text. The store's weekly hours
// and the resolution of a date's hours are booking::StoreHours (core/booking/store_hours.h), which
// brings these names into the booking namespace beside it.
//
// The stored text is a JSON array of {"date", "name", "status": "closed" | "open", "open", "close"},
// the minutes only for an open holiday (0 <= open < close <= 1440); the empty text is no holidays.

#include "core/models/json_read.h"

#include <QDate>
#include <QDateTime>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace glimmerpad::models {

struct StoreHoliday {
    std::string date; // the date key, YYYY-MM-DD: always a real calendar date
    std::string name; // "" when there is none
    bool closed = true;
    int open = 0;  // minutes since midnight; only when not closed
    int close = 0;

    bool operator==(const StoreHoliday&) const = default;

    static StoreHoliday closedOn(std::string date, std::string name = {});
    static StoreHoliday openOn(std::string date, std::string name, int open, int close);

    // The calendar date of `date`.
    QDate day() const;
    // {"date", "name", "status", "open", "close"} in that order, the minutes only when open.
    Json toJson() const;

    // A text of exactly four digits, "-", two digits, "-", two digits naming a real date (no month 00
    // or 13, no 31 April, no 29 February outside leap years); anything else (another JSON kind, blanks
    // around it, "2025-1-05") is nothing.
    static std::optional<QDate> parseDateKey(std::string_view text);
    static std::optional<QDate> parseDateKey(const Json& value);
    // The key of the calendar fields as they are: the year padded to four digits, month and day to two.
    static std::string dateKeyOf(QDate date);
    static std::string dateKeyOf(const QDateTime& dateTime);

    // One entry of the list, or nothing: an object whose "date" is a date key and whose "status" is
    // exactly "closed", or exactly "open" with both minutes readable and 0 <= open < close <= 1440. A
    // name that is not a text reads as "".
    static std::optional<StoreHoliday> tryFromJson(const Json& value);
    // A finite JSON number without a fractional part (540 and 540.0 give 540); nothing otherwise.
    static std::optional<int> minuteOf(const Json& value);

    // Never fails: blank text, text that is not JSON, a value that is not an array give no holidays;
    // unreadable entries are skipped, and so is a later entry of a date already kept.
    static std::vector<StoreHoliday> parseList(const std::string& text);
    // For writers that must not lose what they cannot read: no text, or blank text, is the empty
    // list; text that is not a JSON array, or any unreadable entry, gives nothing. A later entry of a
    // date already kept is dropped without failing.
    static std::optional<std::vector<StoreHoliday>> parseListStrict(const std::optional<std::string>& text);
    // The list sorted by date; the empty list is the empty text, never "[]".
    static std::string encodeList(std::vector<StoreHoliday> holidays);
    // The key lies before the key of `now`'s date: today is not past.
    static bool isPast(const std::string& dateKey, const QDateTime& now);
};

// Closing a run of whole days.
enum class HolidayBatchError { invalidRange, rangeTooLarge, pastDate };
// "invalid_range", "range_too_large", "past_date".
const char* holidayBatchErrorCode(HolidayBatchError error);

inline constexpr int kMaxHolidayBatchDays = 90;

struct HolidayBatchMerged {
    std::vector<StoreHoliday> holidays; // the whole new list, sorted by date
    int created = 0;                    // closed holidays added
    std::vector<std::string> skipped;   // keys already listed (or repeated), in the order met
};
using HolidayBatchOutcome = std::variant<HolidayBatchMerged, HolidayBatchError>;

// A closed, unnamed holiday for each key of `dateKeys` that is a date key and not yet listed (open
// or closed); a listed or repeated key is reported skipped, one that is no date key passed over.
HolidayBatchMerged mergeClosedDates(std::vector<StoreHoliday> existing, const std::vector<std::string>& dateKeys);

// The days from start to end, both included, merged as closed holidays. Refused, in this order: a
// key that is no date key or an end before the start (invalidRange); a start before `today`'s date
// when `today` is given (pastDate); more than 90 days (rangeTooLarge).
HolidayBatchOutcome mergeClosedRange(const std::vector<StoreHoliday>& existing, const std::string& startKey,
                                     const std::string& endKey, const std::optional<QDateTime>& today = std::nullopt);

} // namespace glimmerpad::models
