/*
 * Guards the deposit settings by throwing a coded exception, so a caller that runs a check inside
 * its transaction can let the throw abandon the change. One check looks only at the request body,
 * the other at what the database holds after the write.
 */
#include "core/booking/deposit_config_rules.h"

#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/staff_table.h"
#include "core/database/tables/store_settings_table.h"

namespace glimmerpad::booking {

void checkDepositFlagTypes(const nlohmann::json& body) {
    if (!body.is_object())
        return;
    const auto it = body.find("bookingDepositRequired");
    if (it != body.end() && !it->is_boolean())
        throw DepositConfigException({"deposit_type_invalid", "bookingDepositRequired"});
}

std::int64_t countSelectedDepositStaff(db::AppDatabase& db) {
    return db.staff().countWhere(db::Where("is_active = 1 AND booking_deposit_required = 1"));
}

void ensureScopeKeepsSelection(db::AppDatabase& db, bool staffShrank) {
    if (!staffShrank)
        return;
    // Settings and staff are read here, after the caller's write, so the count already reflects
    // the staff change.
    const db::StoreSetting settings = db::readStoreSettings(db);
    if (settings.bookingDepositEnabled && settings.bookingDepositStaffScope == "selected" &&
        countSelectedDepositStaff(db) == 0)
        throw DepositConfigException({"deposit_scope_selected_empty", "bookingDepositStaffScope"});
}

} // namespace glimmerpad::booking
