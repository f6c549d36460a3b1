/*
 * Turns the two settings texts into tables of opening and closing minutes, and answers from them
 * how long the store is open on a day. Parsing skips weekday entries it cannot use and keeps the
 * rest. A lookup tries the holidays first, then the weekly hours.
 */
#include "core/reports/store_hours.h"

#include "core/database/upgrade/settings_move.h"

#include <nlohmann/json.hpp>

namespace glimmerpad::reports {

StoreHours StoreHours::parse(const std::string& holidaysJson, const std::string& storeHoursJson) {
    StoreHours out;
    // With exceptions switched off, malformed text gives a discarded value, which fails the
    // is_object test below.
    const auto hours = nlohmann::json::parse(storeHoursJson, nullptr, false);
    if (!storeHoursJson.empty() && hours.is_object()) {
        // Set even if no weekday entry proves usable; such days then count 0 minutes, not 720.
        out.configured_ = true;
        for (const auto& [day, entry] : hours.items()) {
            const auto open = entry.is_object() ? entry.find("open") : entry.end();
            const auto close = entry.is_object() ? entry.find("close") : entry.end();
            if (open == entry.end() || close == entry.end() || !open->is_number_integer() || !close->is_number_integer())
                continue;
            try {
                out.weekly_[std::stoi(day)] = {open->get<int>(), close->get<int>()};
            } catch (const std::exception&) {
            }
        }
    }
    if (const auto holidays = db::upgrade::StoreHoliday::parseListStrict(holidaysJson))
        for (const auto& h : *holidays)
            out.holidays_[h.date] = h.closed ? std::pair{0, 0} : std::pair{h.openMinute, h.closeMinute};
    return out;
}

std::int64_t StoreHours::openMinutesOn(QDate day) const {
    const auto holiday = holidays_.find(day.toString(Qt::ISODate).toStdString());
    if (holiday != holidays_.end())
        return std::max(0, holiday->second.second - holiday->second.first);
    if (!configured_)
        return 720;
    const auto weekly = weekly_.find(day.dayOfWeek());
    // Opening at 540 and closing at 1050 gives 510 minutes.
    return weekly == weekly_.end() ? 0 : std::max(0, weekly->second.second - weekly->second.first);
}

} // namespace glimmerpad::reports
