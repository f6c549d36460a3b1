// The settings move into the store settings row and the holiday merge, each run twice.

#include "core/database/upgrade/settings_move.h"

#include "core/database/app_database.h"
#include "old_store_fixture.h"

using glimmerpad::test::rows;

#include <gtest/gtest.h>

using namespace glimmerpad::db;
using namespace glimmerpad::db::upgrade;

namespace {


// Takes the whole row as text, version included, so comparing two results shows a change in
// whichever column a second run touched.
std::string settingsRow(AppDatabase& db) { return rows(db, "SELECT * FROM store_settings"); }

} // namespace

// Each case starts a fresh store with one app_settings key, copies it, reads the one column it
// lands in and copies again. The test leaves the source key alone between the runs, so the second
// must arrive at an identical row.
TEST(SettingsMove, EachKeyFollowsItsRuleAndASecondRunChangesNothing) {
    struct Case {
        const char* key;
        const char* value;
        // Not always the same as the key: store_hours lands in store_hours_json, and
        // appt_time_format_24h in appt_time_format24h.
        const char* column;
        const char* expected;  // the column afterwards, as text
    };
    // A value outside its key's rule falls back to a fixed one and is not rounded: 45 minutes
    // becomes 30, and 12.5 points becomes 0, not 12. Text must match exactly, so "TRUE" and "1"
    // leave a flag at 0 and "ZH" becomes en. store_hours carries even broken JSON over unchanged.
    const Case cases[] = {
        {"tax_rate", "abc", "tax_rate", "0.0"},
        {"tax_rate", "0.0825", "tax_rate", "0.0825"},
        {"appt_slot_interval_minutes", "15", "appt_slot_interval_minutes", "15"},
        {"appt_slot_interval_minutes", "60", "appt_slot_interval_minutes", "60"},
        {"appt_slot_interval_minutes", "45", "appt_slot_interval_minutes", "30"},
        {"appt_slot_interval_minutes", "", "appt_slot_interval_minutes", "30"},
        {"appt_slot_interval_minutes", "abc", "appt_slot_interval_minutes", "30"},
        {"commission_mode", "percent", "commission_mode", "staff_rate"},
        {"commission_mode", "service_rate", "commission_mode", "service_rate"},
        {"receipt_language", "ZH", "receipt_language", "en"},
        {"receipt_language", "both", "receipt_language", "both"},
        {"loyalty_enabled", "TRUE", "loyalty_enabled", "0"},
        {"loyalty_enabled", "true", "loyalty_enabled", "1"},
        {"commission_on_discounted", "1", "commission_on_discounted", "0"},
        {"session_cutoff_time", "", "session_cutoff_time", "04:00"},
        {"menu_alt_locale", "", "menu_alt_locale", "NULL"},
        {"menu_alt_locale", "zh", "menu_alt_locale", "zh"},
        {"menu_primary_locale", "", "menu_primary_locale", "en"},
        {"store_hours", "{not checked", "store_hours_json", "{not checked"},
        {"appt_time_format_24h", "true", "appt_time_format24h", "1"},
        {"loyalty_min_redeem_points", "12.5", "loyalty_min_redeem_points", "0"},
        {"session_variance_threshold", "nan", "session_variance_threshold", "0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // Several cases use the same key, so a database shared between them would mix their rows.
        auto db = AppDatabase::inMemory(false);
        db->execute("INSERT INTO app_settings (key, value) VALUES (?, ?)", {std::string(c.key), std::string(c.value)});
        copyAppSettingsIntoStoreSettings(*db);
        // A column name can't be bound as a parameter, so it is joined in from the table above.
        // rows puts a bar after each column and a line break after the row, hence the suffix.
        EXPECT_EQ(rows(*db, std::string("SELECT ") + c.column + " FROM store_settings WHERE id = 1"),
                  std::string(c.expected) + "|\n");
        const std::string once = settingsRow(*db);
        copyAppSettingsIntoStoreSettings(*db);
        EXPECT_EQ(settingsRow(*db), once);
    }
}

TEST(SettingsMove, EmptySettingsCreateTheDefaultRowAndTheDeleteKeepsOneKey) {
    auto db = AppDatabase::inMemory(false);
    // With the row gone, the copy has to create it instead of updating it.
    db->execute("DELETE FROM store_settings");
    const std::string outboxBefore = rows(*db, "SELECT COUNT(*) FROM sync_outbox");
    copyAppSettingsIntoStoreSettings(*db);
    EXPECT_EQ(rows(*db, "SELECT id, version, store_name, session_cutoff_time FROM store_settings"), "1|1||04:00|\n");

    // These keys arrive after the copy, so 'Glow' has not reached store_settings when store_name
    // is deleted. The delete goes by key, whether or not the value was copied, so the copy has to
    // come first.
    db->execute("INSERT INTO app_settings (key, value) VALUES ('store_name', 'Glow'), "
                "('appointment_module_enabled', 'true'), ('cloud_sync_interval_seconds', '30')");
    deleteMigratedAppSettingsKeys(*db);
    const std::string left = rows(*db, "SELECT key FROM app_settings ORDER BY key");
    EXPECT_EQ(left, "appointment_module_enabled|\ncloud_sync_interval_seconds|\n");
    deleteMigratedAppSettingsKeys(*db);
    EXPECT_EQ(rows(*db, "SELECT key FROM app_settings ORDER BY key"), left);
}

TEST(SettingsMove, HolidayMergeAddsRealUnlistedDatesOnce) {
    struct Case {
        const char* name;
        const char* stored;
        std::vector<std::string> dates;
        const char* expected;  // holidays_json afterwards
        // A difference, so the cases need not know which version a new store starts at.
        int versionRise;
    };
    // 2024-02-30 is dropped as no real date. A listed date keeps its entry, even one marked open,
    // and a stored value that is not an array stays untouched. In the last case 2024-01-01 goes
    // ahead of the stored 2024-12-31, which keeps its name NYE.
    const Case cases[] = {
        {"real date and an impossible one", "[]", {"2024-12-25", "2024-02-30"},
         R"([{"date":"2024-12-25","name":"","status":"closed"}])", 1},
        {"not an array", R"({"date":"2024-12-25"})", {"2024-12-25"}, R"({"date":"2024-12-25"})", 0},
        {"already listed as open", R"([{"date":"2024-12-24","name":"Eve","status":"open","open":600,"close":900}])",
         {"2024-12-24"}, R"([{"date":"2024-12-24","name":"Eve","status":"open","open":600,"close":900}])", 0},
        {"merged and sorted", R"([{"date":"2024-12-31","name":"NYE","status":"closed"}])", {"2024-01-01", "2024-12-31"},
         R"([{"date":"2024-01-01","name":"","status":"closed"},{"date":"2024-12-31","name":"NYE","status":"closed"}])", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = AppDatabase::inMemory(false);
        // No insert is needed: a new in-memory store already has its settings row.
        db->execute("UPDATE store_settings SET holidays_json = ?", {std::string(c.stored)});
        for (const auto& d : c.dates)
            db->execute("INSERT INTO store_holidays (closed_date) VALUES (?)", {d});
        // Read after the UPDATE, so only the merge's own change counts towards versionRise.
        const std::string version = rows(*db, "SELECT version FROM store_settings");
        reconcileStoreHolidaysIntoSettings(*db);
        EXPECT_EQ(rows(*db, "SELECT holidays_json FROM store_settings"), std::string(c.expected) + "|\n");
        // std::stoi stops at the bar that rows puts after the number.
        EXPECT_EQ(std::stoi(rows(*db, "SELECT version FROM store_settings")) - std::stoi(version), c.versionRise);
        const std::string once = settingsRow(*db);
        reconcileStoreHolidaysIntoSettings(*db);
        EXPECT_EQ(settingsRow(*db), once);
    }
}
