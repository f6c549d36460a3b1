#include "core/booking/store_hours.h"

#include "core/database/upgrade/settings_move.h"

#include <nlohmann/json.hpp>

namespace glimmerpad::booking {

StoreHours StoreHours::parse(const std::optional<std::string>& holidaysJson, const std::string& storeHoursJson) {
    StoreHours out;
    out.unconfigured_ = storeHoursJson.empty();
    const auto weekly = nlohmann::json::parse(storeHoursJson, nullptr, false);
    if (!weekly.is_discarded() && weekly.is_object()) {
        for (const auto& [day, hours] : weekly.items()) {
            int weekday = 0;
            try {
                weekday = std::stoi(day);
            } catch (...) {
                continue;
            }
            if (weekday < 1 || weekday > 7 || !hours.is_object())
                continue;
            const auto open = hours.find("open");
            const auto close = hours.find("close");
            if (open == hours.end() || close == hours.end() || !open->is_number_integer() || !close->is_number_integer())
                continue;
            out.weekly_[weekday] = {open->get<int>(), close->get<int>()};
        }
    }
    if (const auto list = db::upgrade::StoreHoliday::parseListStrict(holidaysJson))
        for (const auto& h : *list)
            out.holidays_[h.date] = h.closed ? std::nullopt : std::optional<DayHours>(DayHours{h.openMinute, h.closeMinute});
    return out;
}

bool StoreHours::constrains(QDate date) const {
    return !weekly_.empty() || holidays_.count(date.toString(Qt::ISODate).toStdString()) > 0;
}

std::optional<DayHours> StoreHours::forDate(QDate date) const {
    std::optional<DayHours> hours;
    if (const auto holiday = holidays_.find(date.toString(Qt::ISODate).toStdString()); holiday != holidays_.end()) {
        hours = holiday->second;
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

bool StoreHours::isWeekdayClosed(int weekday) const {
    const auto day = weekly_.find(weekday);
    return day == weekly_.end() || day->second.open == day->second.close;
}

} // namespace glimmerpad::booking
