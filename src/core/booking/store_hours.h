#pragma once

// The store's opening hours as the appointment book reads them: weekly hours per weekday (1 Monday to
// 7 Sunday, minutes since midnight) with dated holiday entries that close a day or give it other
// hours. Hours never set leave a day unconstrained unless a holiday entry covers it.

#include <QDate>

#include <map>
#include <optional>
#include <string>

namespace glimmerpad::booking {

struct DayHours {
    int open = 0;
    int close = 0;
};

class StoreHours {
public:
    // Unreadable texts read as nothing set: no weekly hours, no holidays.
    static StoreHours parse(const std::optional<std::string>& holidaysJson, const std::string& storeHoursJson);

    bool unconfigured() const { return unconfigured_; }
    // Weekly hours exist, or a holiday entry covers the date.
    bool constrains(QDate date) const;
    // The hours that apply to the date (a holiday entry before the weekly hours); none when closed or
    // when open equals close.
    std::optional<DayHours> forDate(QDate date) const;
    // Open at that minute of the date (open <= minute < close of its hours); always open on a date
    // nothing constrains.
    bool isOpenAt(QDate date, int minute) const;
    // The weekly hours alone (holidays aside): no entry for the weekday (1 to 7), or one whose open
    // equals its close.
    bool isWeekdayClosed(int weekday) const;

private:
    bool unconfigured_ = true;
    std::map<int, DayHours> weekly_;
    std::map<std::string, std::optional<DayHours>> holidays_; // by YYYY-MM-DD; none: closed
};

} // namespace glimmerpad::booking
