#pragma once

// What a time-off type means for availability. A time off names its type by name; the name is looked
// up among every type, retired ones included, and a name no type has blocks like "unavailable".

#include "core/database/tables/time_off_types_table.h"

#include <map>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::booking {

inline constexpr const char* kTimeOffUnavailable = "unavailable";
inline constexpr const char* kTimeOffAvailable = "available";

// The rows of the named types (soft-deleted ones included), by name; no query without names.
std::map<std::string, db::TimeOffType> timeOffTypesByName(db::AppDatabase& db, const std::vector<std::string>& names);

// The type's effect, "unavailable" when the name has no row.
std::string timeOffEffectOf(const std::map<std::string, db::TimeOffType>& types, const std::string& name);

} // namespace glimmerpad::booking
