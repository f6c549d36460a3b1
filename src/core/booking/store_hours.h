#pragma once

// The store's opening hours: one window per weekday (1 Monday to 7 Sunday, minutes since midnight)
// and dated holidays that close a day or give it hours of their own. The one model of the hours,
// the same on every device and in the primary's routes: the appointment book, the booking form and
// the appointment sheet, the store profile, the free starts near a requested time, the merchant
// request checks and the resource report all resolve a date's hours here.
//
// The weekly hours text (`storeHoursJson`) is empty while the store never set hours, else a JSON
// object of weekday numbers ("1" to "7") to {"open", "close"}. A minute m is open when
// open <= m < close; a window whose open equals its close is a closed day; a holiday always wins over
// the week on its date.

#include "core/models/store_holiday.h"

#include <QDate>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::booking {

using models::HolidayBatchError;
using models::HolidayBatchMerged;
using models::HolidayBatchOutcome;
using models::holidayBatchErrorCode;
using models::kMaxHolidayBatchDays;
using models::mergeClosedDates;
using models::mergeClosedRange;
using models::StoreHoliday;

struct DayHours {
    int open = 0;
    int close = 0;

    bool operator==(const DayHours&) const = default;
    // {"open", "close"} in that order.
    models::Json toJson() const;
};

class StoreHours {
public:
    // No weekly hours, no holidays: unconfigured, open at every minute.
    StoreHours() = default;
    // Unconfigured when `weekly` is empty. The first holiday of a date wins.
    explicit StoreHours(std::map<int, DayHours> weekly, const std::vector<StoreHoliday>& holidays = {});

    // The weekly hours text read strictly (see readWeekly) and the holidays leniently
    // (StoreHoliday::parseList). Unconfigured only for the empty hours text: "{}" is configured with
    // every weekday closed. Throws models::JsonDecodeError for weekly hours it cannot read.
    static StoreHours parse(const std::string& hoursText, const std::string& holidaysText);
    // The stored weekly hours: the empty text is no entries; anything else must be a JSON object
    // whose member names are integers and whose values hold integer "open" and "close". Nothing is
    // range checked. Any other content throws models::JsonDecodeError: no partial result.
    static std::map<int, DayHours> readWeekly(const std::string& hoursText);
    // The primary's reading of a stored row, which never fails: weekly hours that are not a JSON
    // object read as never set, and an entry it cannot read is left out (a weekday outside 1 to 7
    // too); the holidays as parse reads them.
    static StoreHours parseStored(const std::string& hoursText, const std::string& holidaysText);

    const std::map<int, DayHours>& weekly() const { return weekly_; }
    const std::map<std::string, StoreHoliday>& holidaysByDate() const { return holidaysByDate_; }
    bool unconfigured() const { return unconfigured_; }

    // The holiday of the date, if any.
    std::optional<StoreHoliday> holidayOn(QDate date) const;
    // Weekly hours exist, or a holiday covers the date.
    bool constrains(QDate date) const;
    // The hours of the date: a closed holiday none, an open one its own, else the weekday's; a
    // window whose open equals its close is none.
    std::optional<DayHours> forDate(QDate date) const;
    // Open at that minute of the date; always open on a date nothing constrains. No window runs past
    // midnight: the close minute is already closed.
    bool isOpenAt(QDate date, int minute) const;
    // 720 on a date of a store that never set hours and has no holiday then; otherwise the minutes of
    // forDate (0 without, and 0 for a window that closes before it opens).
    int openMinutesOn(QDate date) const;
    // The weekday's window when it opens before it closes, else 09:00-17:00; holidays aside.
    DayHours suggestedOpenWindow(QDate date) const;
    // The weekly hours alone (holidays aside): no entry for the weekday, or open equal to close.
    bool isWeekdayClosed(int weekday) const;

private:
    StoreHours(std::map<int, DayHours> weekly, const std::vector<StoreHoliday>& holidays, bool unconfigured);

    std::map<int, DayHours> weekly_;
    std::map<std::string, StoreHoliday> holidaysByDate_;
    bool unconfigured_ = true;
};

} // namespace glimmerpad::booking
