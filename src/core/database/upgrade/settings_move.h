#pragma once

// Carrying store-wide settings of older files into the single store settings row (id 1): the
// key/value settings of files below version 52 and the store holidays of files below version 124.
// None opens a transaction: each runs inside the upgrade's.

#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::db::upgrade {

// Copies the known app_settings keys into the columns of store settings row 1, each converted and
// checked; a key that is missing, or whose value its rule refuses, leaves the column as it was.
void copyAppSettingsIntoStoreSettings(AppDatabase& db);
// Deletes the keys the copy moved, except appointment_module_enabled.
void deleteMigratedAppSettingsKeys(AppDatabase& db);
// Adds every closed date of store_holidays that holidays_json does not list yet.
void reconcileStoreHolidaysIntoSettings(AppDatabase& db);

// One dated exception to the store hours, as holidays_json holds it.
struct StoreHoliday {
    std::string date;  // YYYY-MM-DD
    std::string name;
    bool closed = true;
    int openMinute = 0;
    int closeMinute = 0;

    // NULL, empty or blank text is the empty list; text that is not a JSON array of valid entries is
    // unreadable (nullopt). A later entry with an already listed date is dropped.
    static std::optional<std::vector<StoreHoliday>> parseListStrict(const std::optional<std::string>& text);
    // The JSON array of the entries sorted by date; the empty list gives the empty text.
    static std::string encodeList(std::vector<StoreHoliday> holidays);
};

bool isCalendarDate(const std::string& text);

struct HolidayBatchMerged {
    std::vector<StoreHoliday> holidays;  // sorted by date
    int created = 0;
    std::vector<std::string> skipped;    // repeated dates
};
// Adds a closed, unnamed holiday for each valid date not yet listed.
HolidayBatchMerged mergeClosedDates(std::vector<StoreHoliday> holidays, const std::vector<std::string>& dates);

} // namespace glimmerpad::db::upgrade
