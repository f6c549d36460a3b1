/*
 * Reads, checks, sorts and writes the store's special days, each keyed by a YYYY-MM-DD text, and
 * adds runs of closed days to them. Stored text comes in through parseList or parseListStrict,
 * which share tryFromJson for each element, and goes back out through encodeList. mergeClosedRange
 * checks a range, expands it into keys and passes them to mergeClosedDates. Because valid keys
 * have a fixed width, comparing them as text gives calendar order, which sorting and isPast rely
 * on.
 */
#include "core/models/store_holiday.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace glimmerpad::models {

namespace {

// Does no bounds check: from + count must lie within t, which parseDateKey ensures by testing the
// length first. Signs and spaces are refused because only the characters 0 to 9 pass.
bool holidayKeyDigits(std::string_view t, std::size_t from, std::size_t count, int& out) {
    out = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (t[i] < '0' || t[i] > '9')
            return false;
        out = out * 10 + (t[i] - '0');
    }
    return true;
}

// The width counts digits without the sign, so -5 at width 4 becomes "-0005".
std::string holidayPadded(int value, int width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

void sortByDate(std::vector<StoreHoliday>& holidays) {
    std::stable_sort(holidays.begin(), holidays.end(),
                     [](const StoreHoliday& a, const StoreHoliday& b) { return a.date < b.date; });
}

} // namespace

StoreHoliday StoreHoliday::closedOn(std::string date, std::string name) {
    return StoreHoliday{std::move(date), std::move(name), true, 0, 0};
}

StoreHoliday StoreHoliday::openOn(std::string date, std::string name, int open, int close) {
    return StoreHoliday{std::move(date), std::move(name), false, open, close};
}

QDate StoreHoliday::day() const { return parseDateKey(std::string_view(date)).value_or(QDate()); }

Json StoreHoliday::toJson() const {
    Json out = Json::object();
    out["date"] = date;
    out["name"] = name;
    out["status"] = closed ? "closed" : "open";
    if (!closed) {
        out["open"] = open;
        out["close"] = close;
    }
    return out;
}

std::optional<QDate> StoreHoliday::parseDateKey(std::string_view t) {
    // The length test has to come first, since the fixed positions are indexed without further
    // checks.
    if (t.size() != 10 || t[4] != '-' || t[7] != '-')
        return std::nullopt;
    int y = 0, m = 0, d = 0;
    if (!holidayKeyDigits(t, 0, 4, y) || !holidayKeyDigits(t, 5, 2, m) || !holidayKeyDigits(t, 8, 2, d))
        return std::nullopt;
    // Digits alone do not make a date: "2023-02-29" gets this far and is refused here.
    if (!QDate::isValid(y, m, d))
        return std::nullopt;
    return QDate(y, m, d);
}

std::optional<QDate> StoreHoliday::parseDateKey(const Json& value) {
    if (!value.is_string())
        return std::nullopt;
    return parseDateKey(std::string_view(value.get_ref<const std::string&>()));
}

std::string StoreHoliday::dateKeyOf(QDate date) {
    return holidayPadded(date.year(), 4) + "-" + holidayPadded(date.month(), 2) + "-" + holidayPadded(date.day(), 2);
}

std::string StoreHoliday::dateKeyOf(const QDateTime& dateTime) { return dateKeyOf(dateTime.date()); }

std::optional<int> StoreHoliday::minuteOf(const Json& value) {
    if (value.is_number_integer()) {
        // is_number_integer is also true for unsigned numbers, so they are split off here. The
        // bound is tested on the wide type before narrowing, so a huge number is refused rather
        // than wrapped into a plausible minute.
        if (value.is_number_unsigned())
            return value.get<std::uint64_t>() <= 1000000000u ? std::optional<int>(value.get<int>()) : std::nullopt;
        const auto v = value.get<std::int64_t>();
        return v >= -1000000000 && v <= 1000000000 ? std::optional<int>(static_cast<int>(v)) : std::nullopt;
    }
    if (value.is_number_float()) {
        const double v = value.get<double>();
        // Outside these bounds no minute is in range anyway.
        if (!std::isfinite(v) || std::trunc(v) != v || std::fabs(v) > 1e9)
            return std::nullopt;
        // Only whole values get here, so 540.0 gives 540 while 540.5 has been refused.
        return static_cast<int>(v);
    }
    return std::nullopt;
}

std::optional<StoreHoliday> StoreHoliday::tryFromJson(const Json& value) {
    if (!value.is_object())
        return std::nullopt;
    const auto date = value.find("date");
    if (date == value.end() || !parseDateKey(*date))
        return std::nullopt;
    StoreHoliday h;
    h.date = date->get<std::string>();
    // A missing or non-text name does not reject the day; only the date, the status and an open
    // day's hours can.
    if (const auto name = value.find("name"); name != value.end() && name->is_string())
        h.name = name->get<std::string>();
    const auto status = value.find("status");
    if (status == value.end() || !status->is_string())
        return std::nullopt;
    // Returns without looking at any hours, and relies on a default-built StoreHoliday being
    // closed.
    if (*status == "closed")
        return h;
    if (*status != "open")
        return std::nullopt;
    const auto open = value.find("open");
    const auto close = value.find("close");
    if (open == value.end() || close == value.end())
        return std::nullopt;
    const auto o = minuteOf(*open), c = minuteOf(*close);
    // Requires 0 <= open < close <= 1440. So 540 to 1080 passes, while 600 to 600 and hours
    // running past midnight, such as 1320 to 120, are refused.
    if (!o || !c || *o < 0 || *c > 1440 || *o >= *c)
        return std::nullopt;
    h.closed = false;
    h.open = *o;
    h.close = *c;
    return h;
}

std::vector<StoreHoliday> StoreHoliday::parseList(const std::string& text) {
    std::vector<StoreHoliday> out;
    if (isBlank(text))
        return out;
    // The false turns off exceptions, so malformed text comes back as a discarded value and is
    // tested below.
    const Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return out;
    std::set<std::string> dates;
    // Unreadable elements are dropped and the rest kept. For a repeated date the first valid
    // element wins, because insert reports false for the later ones.
    for (const Json& element : parsed)
        if (auto h = tryFromJson(element); h && dates.insert(h->date).second)
            out.push_back(std::move(*h));
    return out;
}

// Unlike parseList, one unreadable element refuses the whole list. An empty optional therefore
// means bad text, while an empty list means none was stored; a repeated date is still dropped
// without failing.
std::optional<std::vector<StoreHoliday>> StoreHoliday::parseListStrict(const std::optional<std::string>& text) {
    std::vector<StoreHoliday> out;
    if (!text || isBlank(*text))
        return out;
    const Json parsed = Json::parse(*text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return std::nullopt;
    std::set<std::string> dates;
    for (const Json& element : parsed) {
        auto h = tryFromJson(element);
        if (!h)
            return std::nullopt;
        if (dates.insert(h->date).second)
            out.push_back(std::move(*h));
    }
    return out;
}

// Takes the list by value, so sorting leaves the caller's order alone. No holidays give an empty
// text rather than "[]", and both parsers read that back as an empty list.
std::string StoreHoliday::encodeList(std::vector<StoreHoliday> holidays) {
    if (holidays.empty())
        return {};
    sortByDate(holidays);
    Json list = Json::array();
    for (const auto& h : holidays)
        list.push_back(h.toJson());
    return list.dump();
}

// Strictly less, so today itself is not past.
bool StoreHoliday::isPast(const std::string& dateKey, const QDateTime& now) { return dateKey < dateKeyOf(now); }

const char* holidayBatchErrorCode(HolidayBatchError error) {
    switch (error) {
    case HolidayBatchError::invalidRange:
        return "invalid_range";
    case HolidayBatchError::rangeTooLarge:
        return "range_too_large";
    case HolidayBatchError::pastDate:
        return "past_date";
    }
    // Reached only by a value outside the enumerators, so that the function still returns a code.
    return "invalid_range";
}

// Days already in the list win, even open ones: their dates go to skipped and the entries stay
// untouched. A malformed key is counted in neither created nor skipped.
HolidayBatchMerged mergeClosedDates(std::vector<StoreHoliday> existing, const std::vector<std::string>& dateKeys) {
    HolidayBatchMerged out;
    std::set<std::string> taken;
    for (const auto& h : existing)
        taken.insert(h.date);
    for (const auto& key : dateKeys) {
        if (!StoreHoliday::parseDateKey(std::string_view(key)))
            continue;
        // One insert both tests and records the date, so a key given twice is created once and
        // then skipped.
        if (!taken.insert(key).second) {
            out.skipped.push_back(key);
            continue;
        }
        existing.push_back(StoreHoliday::closedOn(key));
        ++out.created;
    }
    sortByDate(existing);
    out.holidays = std::move(existing);
    return out;
}

HolidayBatchOutcome mergeClosedRange(const std::vector<StoreHoliday>& existing, const std::string& startKey,
                                     const std::string& endKey, const std::optional<QDateTime>& today) {
    const auto start = StoreHoliday::parseDateKey(std::string_view(startKey));
    const auto end = StoreHoliday::parseDateKey(std::string_view(endKey));
    if (!start || !end)
        return HolidayBatchError::invalidRange;
    // Both ends count: 2024-03-05 to 2024-03-07 is 2 days apart and gives 3. An end before the
    // start gives 0 or less.
    const qint64 days = start->daysTo(*end) + 1;
    if (days < 1)
        return HolidayBatchError::invalidRange;
    // Testing the start is enough, as the end is not earlier. Without a today the test is left
    // out, and a range that is both past and too long reports pastDate.
    if (today && StoreHoliday::isPast(startKey, *today))
        return HolidayBatchError::pastDate;
    // Stands before the reserve and the loop, so an over-long range never builds its keys.
    if (days > kMaxHolidayBatchDays)
        return HolidayBatchError::rangeTooLarge;
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(days));
    for (qint64 i = 0; i < days; ++i)
        keys.push_back(StoreHoliday::dateKeyOf(start->addDays(i)));
    return mergeClosedDates(existing, keys);
}

} // namespace glimmerpad::models
