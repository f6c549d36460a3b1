/*
 * Fills gaps in the demonstration store's payment types, booking slug and deposit marks. Each step
 * checks for its own data first, so a rerun leaves existing values alone. The deposit step updates
 * rows already there, so the services and store settings have to be in place before the call.
 */
#include "core/database/app_database.h"
#include "core/utils/demo_cloud_link.h"
#include "core/database/demo/demo_seeds.h"
#include "core/database/demo/demo_support.h"
#include "core/database/ops/app_settings_store.h"
#include "core/database/ops/row_operations.h"

#include <string>

namespace glimmerpad::db {

void seedDemoAppointmentSettingsIfMissing(AppDatabase& db, const QDateTime& nowIn) {
    // The store's own payment methods date from its set-up.
    const std::int64_t now = DateTime::fromQDateTime(demo::demoSetUpAt(nowIn)).storedSeconds();
    // One row of any kind, even an inactive one, keeps both methods out.
    if (!db.selectValue("SELECT 1 FROM payment_types LIMIT 1")) {
        db.execute("INSERT INTO payment_types (name, sort_order, is_active, created_at, device_id) VALUES (?, 0, 1, ?, '')",
                   {std::string("Zelle"), now});
        db.execute("INSERT INTO payment_types (name, sort_order, is_active, created_at, device_id) VALUES (?, 1, 0, ?, '')",
                   {std::string("Check"), now});
    }
    AppSettingsStore settings(db);
    // A missing row and an empty value both count as unset. The upsert serves the second case,
    // where a plain insert would fail on the existing key.
    if (settings.get(TextSetting{"booking_slug"}).value_or(std::string()).empty())
        db.execute("INSERT INTO app_settings (key, value) VALUES ('booking_slug', ?) "
                   "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                   {std::string(utils::kDemoBookingSlug)});
    // The store's deposit rule covers selected services: two are marked.
    if (db.selectValue("SELECT 1 FROM store_settings WHERE id = 1 AND booking_deposit_services_scope = 'selected'") &&
        !db.selectValue("SELECT 1 FROM services WHERE booking_deposit_required = 1 LIMIT 1"))
        db.execute("UPDATE services SET booking_deposit_required = 1, synced_to_cloud = 0 WHERE id IN "
                   "(SELECT id FROM services WHERE is_active = 1 AND price_type = 'fixed' ORDER BY id LIMIT 2)");
}

} // namespace glimmerpad::db
