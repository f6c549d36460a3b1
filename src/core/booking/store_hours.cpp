/*
 * Reads the weekly-hours and holiday texts into one StoreHours value and answers questions about a
 * date from it. Both readers use weekdayNumber and windowMinute, but parse throws at the first bad
 * entry while parseStored drops it. Each hands the constructor its own unconfigured flag, because
 * an empty weekly_ cannot tell a store that never set hours from one whose object holds no usable
 * day. Queries for a date's actual hours look in holidaysByDate_ first and fall back to weekly_
 * under Qt's weekday number.
 */
#include "core/booking/store_hours.h"

#include <QString>

#include <algorithm>
#include <climits>

namespace glimmerpad::booking {

namespace {

// Converts through 64 bits so the range check runs before the narrowing cast. "01" reads as 1 just
// like "1", so two names can reach the same weekday, and the one visited later replaces the other.
std::optional<int> weekdayNumber(const std::string& name) {
    bool ok = false;
    const qlonglong n = QString::fromStdString(name).toLongLong(&ok);
    if (!ok || n < INT_MIN || n > INT_MAX)
        return std::nullopt;
    return static_cast<int>(n);
}

std::optional<int> windowMinute(const models::Json& hours, const char* key) {
    const auto it = hours.find(key);
    if (it == hours.end() || !it->is_number_integer())
        return std::nullopt;
    // The JSON library keeps a parsed 540 as unsigned and -30 as signed. The unsigned case is
    // compared as unsigned, since a number above the int64 range would change value if read as
    // int64 first.
    if (it->is_number_unsigned())
        return it->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX) ? std::optional<int>(it->get<int>())
                                                                                : std::nullopt;
    const auto v = it->get<std::int64_t>();
    return v >= INT_MIN && v <= INT_MAX ? std::optional<int>(static_cast<int>(v)) : std::nullopt;
}

} // namespace

models::Json DayHours::toJson() const {
    models::Json out = models::Json::object();
    out["open"] = open;
    out["close"] = close;
    return out;
}

// unconfigured_ tests the member because the parameter has been moved from by then. This needs
// weekly_ to stay declared before unconfigured_, as members initialise in declaration order.
StoreHours::StoreHours(std::map<int, DayHours> weekly, const std::vector<StoreHoliday>& holidays)
    : weekly_(std::move(weekly)), unconfigured_(weekly_.empty()) {
    for (const auto& h : holidays)
        holidaysByDate_.emplace(h.date, h);
}

StoreHours::StoreHours(std::map<int, DayHours> weekly, const std::vector<StoreHoliday>& holidays, bool unconfigured)
    : weekly_(std::move(weekly)), unconfigured_(unconfigured) {
    for (const auto& h : holidays)
        holidaysByDate_.emplace(h.date, h);
}

std::map<int, DayHours> StoreHours::readWeekly(const std::string& hoursText) {
    std::map<int, DayHours> out;
    if (hoursText.empty())
        return out;
    const models::Json parsed = models::Json::parse(hoursText, nullptr, false);
    if (parsed.is_discarded())
        throw models::JsonDecodeError("storeHoursJson", "is not JSON");
    if (!parsed.is_object())
        throw models::JsonDecodeError("storeHoursJson", "must be an object");
    for (const auto& [name, hours] : parsed.items()) {
        const auto weekday = weekdayNumber(name);
        if (!weekday)
            throw models::JsonDecodeError("storeHoursJson." + name, "is not a weekday number");
        if (!hours.is_object())
            throw models::JsonDecodeError("storeHoursJson." + name, "must be an object");
        const auto open = windowMinute(hours, "open"), close = windowMinute(hours, "close");
        if (!open || !close)
            throw models::JsonDecodeError("storeHoursJson." + name, "needs integer open and close minutes");
        out[*weekday] = DayHours{*open, *close};
    }
    return out;
}

StoreHours StoreHours::parse(const std::string& hoursText, const std::string& holidaysText) {
    return StoreHours(readWeekly(hoursText), StoreHoliday::parseList(holidaysText), hoursText.empty());
}

StoreHours StoreHours::parseStored(const std::string& hoursText, const std::string& holidaysText) {
    std::map<int, DayHours> weekly;
    const models::Json parsed = models::Json::parse(hoursText, nullptr, false);
    // Text such as "[]" counts as never set. An object whose entries are all skipped, such as one
    // holding only weekday "9", is still readable, so the store stays configured with an empty
    // week.
    const bool readable = !hoursText.empty() && !parsed.is_discarded() && parsed.is_object();
    if (readable) {
        for (const auto& [name, hours] : parsed.items()) {
            const auto weekday = weekdayNumber(name);
            if (!weekday || *weekday < 1 || *weekday > 7 || !hours.is_object())
                continue;
            const auto open = windowMinute(hours, "open"), close = windowMinute(hours, "close");
            if (open && close)
                weekly[*weekday] = DayHours{*open, *close};
        }
    }
    return StoreHours(std::move(weekly), StoreHoliday::parseList(holidaysText), !readable);
}

std::optional<StoreHoliday> StoreHours::holidayOn(QDate date) const {
    const auto it = holidaysByDate_.find(StoreHoliday::dateKeyOf(date));
    if (it == holidaysByDate_.end())
        return std::nullopt;
    return it->second;
}

bool StoreHours::constrains(QDate date) const {
    return !weekly_.empty() || holidaysByDate_.count(StoreHoliday::dateKeyOf(date)) > 0;
}

// A holiday's presence picks the branch, so a closed one ends with no hours instead of falling
// through to the weekday. A window of 1020 to 540 is returned as it stands: isOpenAt then finds no
// minute that fits, and openMinutesOn clamps the -480 to 0.
std::optional<DayHours> StoreHours::forDate(QDate date) const {
    std::optional<DayHours> hours;
    if (const auto holiday = holidaysByDate_.find(StoreHoliday::dateKeyOf(date)); holiday != holidaysByDate_.end()) {
        if (!holiday->second.closed)
            hours = DayHours{holiday->second.open, holiday->second.close};
    } else if (const auto day = weekly_.find(date.dayOfWeek()); day != weekly_.end()) {
        hours = day->second;
    }
    if (hours && hours->open == hours->close)
        return std::nullopt;
    return hours;
}

bool StoreHours::isOpenAt(QDate date, int minute) const {
    if (!constrains(date))
        return true;
    const auto hours = forDate(date);
    return hours && hours->open <= minute && minute < hours->close;
}

int StoreHours::openMinutesOn(QDate date) const {
    // A holiday on an unconfigured store skips the flat 720 and is counted from its own hours, so
    // 600 to 840 gives 240.
    if (unconfigured_ && !holidayOn(date))
        return 720;
    const auto hours = forDate(date);
    return hours ? std::max(0, hours->close - hours->open) : 0;
}

DayHours StoreHours::suggestedOpenWindow(QDate date) const {
    if (const auto day = weekly_.find(date.dayOfWeek()); day != weekly_.end() && day->second.open < day->second.close)
        return day->second;
    return DayHours{540, 1020};
}

bool StoreHours::isWeekdayClosed(int weekday) const {
    const auto day = weekly_.find(weekday);
    return day == weekly_.end() || day->second.open == day->second.close;
}

} // namespace glimmerpad::booking
