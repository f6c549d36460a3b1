/*
 * Resolves time-off type names to effects in two steps: one query loads the rows for a batch of
 * names, then lookups read that map without touching the database.
 */
#include "core/booking/time_off_effects.h"

#include "core/database/app_database.h"

#include <set>

namespace glimmerpad::booking {

std::map<std::string, db::TimeOffType> timeOffTypesByName(db::AppDatabase& db, const std::vector<std::string>& names) {
    std::map<std::string, db::TimeOffType> out;
    // Repeated names collapse here, so each is bound once.
    const std::set<std::string> distinct(names.begin(), names.end());
    if (distinct.empty())
        return out;
    std::string condition = "name IN (";
    std::vector<db::SqlValue> binds;
    for (const auto& name : distinct) {
        condition += binds.empty() ? "?" : ", ?";
        binds.emplace_back(name);
    }
    condition += ")";
    // If two rows share a name, emplace keeps the first one returned.
    for (auto& row : db.timeOffTypes().select(db::Where(condition, std::move(binds))))
        out.emplace(row.name, std::move(row));
    return out;
}

std::string timeOffEffectOf(const std::map<std::string, db::TimeOffType>& types, const std::string& name) {
    const auto it = types.find(name);
    return it == types.end() ? std::string(kTimeOffUnavailable) : it->second.effect;
}

} // namespace glimmerpad::booking
