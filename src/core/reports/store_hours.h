#pragma once

// The store's opening time on a calendar day, from its weekly hours and its holidays, as the
// resource report counts it.

#include <QDate>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace glimmerpad::reports {

class StoreHours {
public:
    // The weekly hours (a JSON object of weekdays "1" (Monday) to "7", each with "open" and "close"
    // minutes) and the holidays list of the store settings. Empty or unreadable hours: unconfigured.
    static StoreHours parse(const std::string& holidaysJson, const std::string& storeHoursJson);

    // Minutes open on the day: a holiday's hours (0 when closed), else the weekday's (0 when it has
    // none); 720 when no hours are configured and no holiday covers the day.
    std::int64_t openMinutesOn(QDate day) const;

private:
    bool configured_ = false;
    std::map<int, std::pair<int, int>> weekly_;                  // weekday → open, close minutes
    std::map<std::string, std::pair<int, int>> holidays_;        // date → open, close (equal: closed)
};

} // namespace glimmerpad::reports
