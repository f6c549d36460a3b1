#pragma once

// Carrying store-wide settings of older files into the single store settings row (id 1): the
// key/value settings of files below version 52 and the store holidays of files below version 124.
// None opens a transaction: each runs inside the upgrade's.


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

} // namespace glimmerpad::db::upgrade
