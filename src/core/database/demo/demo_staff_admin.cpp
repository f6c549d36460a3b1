#include "core/database/demo/demo_seeds.h"
#include "core/database/demo/demo_support.h"
#include "core/database/tables/roles_table.h"
#include "core/database/tables/staff_table.h"
#include "core/database/tables/staff_schedules_table.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace glimmerpad::db {

using namespace demo;

namespace {

constexpr const char* kLunchStylist = "Leo Marchetti";
constexpr int kLunchStart = 13 * 60;
constexpr int kLunchEnd = 14 * 60;
constexpr const char* kCustomRole = "Colorist";

// Stored as the role routes store a list: its names sorted by character code.
std::string customRolePermissions() {
    std::vector<std::string> names = {"accessAppointments", "viewOwnReports", "viewStaffStatus", "adjustTip"};
    std::sort(names.begin(), names.end());
    return nlohmann::json(names).dump();
}

bool hasCustomRole(AppDatabase& db) {
    return db.roles().countWhere(Where("is_system = 0 AND is_owner = 0")) > 0;
}

// Each working day of the stylist that is still one weekly row across lunch becomes two segments:
// the row ends at lunch and a new one starts after it, as a schedule save writes them.
void splitForLunch(AppDatabase& db, std::int64_t staffId, const DateTime& at) {
    const auto rows = db.staffSchedules().select(Where("staff_id = ? AND effective_date IS NULL", {staffId}), "ORDER BY id");
    for (int weekday = 1; weekday <= 7; ++weekday) {
        std::vector<StaffSchedule> day;
        for (const auto& r : rows)
            if (r.weekday == weekday)
                day.push_back(r);
        if (day.size() != 1 || day[0].startMinute >= kLunchStart || day[0].endMinute <= kLunchEnd)
            continue;
        StaffSchedulesCompanion morning;
        morning.endMinute = kLunchStart;
        db.staffSchedules().update(morning, Where("id = ?", {day[0].id}));
        auto afternoon = StaffSchedulesCompanion::insert(staffId, weekday, kLunchEnd, day[0].endMinute, at);
        afternoon.deviceId = std::string();
        db.staffSchedules().insert(afternoon);
    }
}

// What the default staff earn an hour.
constexpr std::pair<const char*, double> kHourlyRates[] = {
    {"Grace Whitfield", 26.0}, {"Leo Marchetti", 22.0},  {"Hana Okafor", 20.0},
    {"Ruby Castellanos", 18.0}, {"Owen Lindqvist", 16.0},
};

} // namespace

void seedDemoStaffHourlyRatesIfUnset(AppDatabase& db) {
    if (db.staff().countWhere(Where("hourly_rate <> 0")) > 0)
        return;
    db.transaction([&] {
        for (const auto& [name, rate] : kHourlyRates) {
            StaffCompanion change;
            change.hourlyRate = rate;
            db.staff().update(change, Where("name = ?", {std::string(name)}));
        }
    });
}

void seedDemoStaffAdministrationIfMissing(AppDatabase& db, const QDateTime& now) {
    if (hasCustomRole(db))
        return;
    db.transaction([&] {
        auto role = RolesCompanion::insert(kCustomRole);
        role.isSystem = false;
        role.isOwner = false;
        role.permissionsJson = customRolePermissions();
        db.roles().insert(role);
        if (const auto stylist = db.staff().selectOne(Where("name = ?", {std::string(kLunchStylist)})))
            splitForLunch(db, stylist->id, stored(now));
    });
}

} // namespace glimmerpad::db
