#pragma once

// The one reader and writer of the store settings row (id 1). Every write passes the deposit rules,
// keeps the reminders flag tied to online booking and the appointment module, raises the row's
// version by one and marks it unsynced; switching shift mode off closes the open clock entries.

#include "core/database/table_layer.h"
#include "core/database/tables/store_settings_table.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// The stored holiday list does not parse: nothing is merged into it, so that nobody loses holidays
// to an automatic overwrite.
class HolidaysJsonMalformedException : public std::runtime_error {
public:
    HolidaysJsonMalformedException() : std::runtime_error("store_settings.holidays_json is damaged") {}
};

// Adding a range of whole closed days: refused with a code ("invalid_range", "range_too_large",
// "past_date"), or merged with the number of days added and the days already listed.
struct HolidayRangeOutcome {
    std::optional<std::string> refusal;
    int created = 0;
    std::vector<std::string> skipped;
};

class StoreSettingsRepository {
public:
    explicit StoreSettingsRepository(db::AppDatabase& db, std::function<db::DateTime()> now = db::DateTime::now)
        : db_(db), now_(std::move(now)) {}

    // The row, created with the column defaults when the store has none yet. Store thread.
    db::StoreSetting read();

    // Writes the present values of the patch in one transaction (a savepoint of the caller's).
    // Throws DepositConfigException when the deposit rules refuse the result; nothing is written then.
    // The version is raised even for a patch without values.
    void update(const db::StoreSettingsCompanion& patch);

    // Whether any online deposit left a trace: a deposit status on an appointment or booking request,
    // a refund intent or a ticket refund proof.
    bool depositsPresent();

    // Merges the days from start to end (date keys, both included) into the holiday list as closed
    // days, in one transaction (booking::mergeClosedRange, without a today: past days are not
    // refused here); writes only when a day was added. Throws HolidaysJsonMalformedException (writing
    // nothing) when the stored list does not read strictly and the range is acceptable.
    HolidayRangeOutcome addClosedHolidayRange(const std::string& startDate, const std::string& endDate);

private:
    db::StoreSettingsCompanion validatedDepositPatch(const db::StoreSetting& current, db::StoreSettingsCompanion patch);

    db::AppDatabase& db_;
    std::function<db::DateTime()> now_;
};

} // namespace glimmerpad::network
