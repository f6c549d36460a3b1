/*
 * Moves store settings out of the key/value table app_settings into typed columns of the single
 * store_settings row, and merges the old store_holidays dates into that row's JSON list. kMappings
 * drives both the copy and the later delete: each entry pairs an old key with a column and a rule,
 * and convert applies the rule to the stored text. The copy has to run before the delete, which
 * does not check what was copied. The holiday merge is separate and needs the row to exist
 * already.
 */
#include "core/database/upgrade/settings_move.h"

#include "core/database/app_database.h"
#include "core/database/upgrade/schema_upgrade.h"
#include "core/models/store_holiday.h"

#include <QLoggingCategory>
#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>
#include <cmath>
#include <map>

namespace glimmerpad::db::upgrade {

Q_DECLARE_LOGGING_CATEGORY(lcUpgrade)

namespace {

// Surrounding blanks are accepted, and the decimal sign is a point whatever the system locale: "
// 8.25 " gives 8.25, while "8,25" and empty text give nothing.
std::optional<double> parseDecimal(const std::string& text) {
    bool ok = false;
    const double v = QString::fromStdString(text).trimmed().toDouble(&ok);
    // NaN would be stored as NULL in a NOT NULL column and end the upgrade.
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// Only whole numbers pass: "15" gives 15, while "15.0" gives nothing.
std::optional<std::int64_t> parseWhole(const std::string& text) {
    bool ok = false;
    const qlonglong v = QString::fromStdString(text).trimmed().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(v) : std::nullopt;
}

// Only the exact text "true" turns a flag on; "1", "TRUE" and empty text all store 0.
SqlValue flag(const std::string& v) { return std::int64_t(v == "true" ? 1 : 0); }

// The rules differ in how they treat a bad value. Decimal, Whole and NonEmpty leave the column as
// it is, while CommissionMode, ReceiptLanguage and SlotInterval write a fixed fallback.
enum class Rule { Copy, Decimal, Whole, Flag, NonEmpty, CommissionMode, ReceiptLanguage, NullIfEmpty, SlotInterval };

struct Mapping {
    const char* key;
    // Goes straight into the UPDATE text, so it must be a constant column name and never stored
    // data. It can differ from the key, as with appt_time_format_24h.
    const char* column;
    Rule rule;
};

// The settings that lived in app_settings before the store settings row existed.
constexpr Mapping kMappings[] = {
    {"store_name", "store_name", Rule::Copy},
    {"store_address", "store_address", Rule::Copy},
    {"store_phone", "store_phone", Rule::Copy},
    {"store_email", "store_email", Rule::Copy},
    {"store_hours", "store_hours_json", Rule::Copy},
    {"tax_rate", "tax_rate", Rule::Decimal},
    {"surcharge_rate", "surcharge_rate", Rule::Decimal},
    {"tip_base_includes_tax", "tip_base_includes_tax", Rule::Flag},
    {"commission_mode", "commission_mode", Rule::CommissionMode},
    {"commission_on_discounted", "commission_on_discounted", Rule::Flag},
    {"product_commission_rate", "product_commission_rate", Rule::Decimal},
    {"discount_pin_threshold", "discount_pin_threshold", Rule::Decimal},
    {"loyalty_enabled", "loyalty_enabled", Rule::Flag},
    {"loyalty_earn_points_per_dollar", "loyalty_earn_points_per_dollar", Rule::Decimal},
    {"loyalty_redeem_points_per_dollar", "loyalty_redeem_points_per_dollar", Rule::Decimal},
    {"loyalty_min_redeem_points", "loyalty_min_redeem_points", Rule::Whole},
    {"gift_card_sale_enabled", "gift_card_sale_enabled", Rule::Flag},
    {"session_auto_open", "session_auto_open", Rule::Flag},
    {"session_auto_close", "session_auto_close", Rule::Flag},
    {"session_blind_close", "session_blind_close", Rule::Flag},
    {"session_cash_reconciliation", "session_cash_reconciliation", Rule::Flag},
    {"session_cutoff_time", "session_cutoff_time", Rule::NonEmpty},
    {"session_variance_threshold", "session_variance_threshold", Rule::Decimal},
    {"appointment_module_enabled", "appointment_module_enabled", Rule::Flag},
    {"allow_booking_during_processing", "allow_booking_during_processing", Rule::Flag},
    {"receipt_language", "receipt_language", Rule::ReceiptLanguage},
    {"dashboard_layout", "dashboard_layout", Rule::NonEmpty},
    {"theme_mode", "theme_mode", Rule::NonEmpty},
    {"auth_idle_timeout_minutes", "auth_idle_timeout_minutes", Rule::Whole},
    {"auth_shift_mode", "auth_shift_mode", Rule::Flag},
    {"menu_primary_locale", "menu_primary_locale", Rule::NonEmpty},
    {"menu_alt_locale", "menu_alt_locale", Rule::NullIfEmpty},
    {"appt_slot_interval_minutes", "appt_slot_interval_minutes", Rule::SlotInterval},
    {"appt_time_format_24h", "appt_time_format24h", Rule::Flag},
    {"cal_snap_minutes", "cal_snap_minutes", Rule::Whole},
};

// The result has two kinds of nothing: an empty optional means "do not touch the column", while an
// optional holding a null SqlValue means "write NULL".
std::optional<SqlValue> convert(Rule rule, const std::string& v) {
    switch (rule) {
    case Rule::Copy:
        return v;
    case Rule::Decimal:
        if (auto d = parseDecimal(v))
            return *d;
        return std::nullopt;
    case Rule::Whole:
        if (auto n = parseWhole(v))
            return *n;
        return std::nullopt;
    case Rule::Flag:
        return flag(v);
    case Rule::NonEmpty:
        if (v.empty())
            return std::nullopt;
        return v;
    case Rule::CommissionMode:
        // An unknown mode becomes "staff_rate" rather than being skipped, so the column receives
        // one of the two known values.
        return std::string(v == "staff_rate" || v == "service_rate" ? v : "staff_rate");
    case Rule::ReceiptLanguage:
        return std::string(v == "zh" || v == "both" ? v : "en");
    case Rule::NullIfEmpty:
        // Wrapped in SqlValue so that the optional is filled and the caller writes NULL, where
        // NonEmpty would leave the column alone.
        if (v.empty())
            return SqlValue(nullptr);
        return v;
    case Rule::SlotInterval: {
        const auto n = parseWhole(v);
        // Only 15, 30 and 60 are kept; "20" and unreadable text both give 30.
        return std::int64_t(n && (*n == 15 || *n == 30 || *n == 60) ? *n : 30);
    }
    }
    return std::nullopt;
}


} // namespace

void copyAppSettingsIntoStoreSettings(AppDatabase& db) {
    // The UPDATE at the end addresses row 1 and would change nothing if it were missing. An
    // existing row is left untouched.
    db.execute("INSERT OR IGNORE INTO store_settings (id) VALUES (1)");
    std::map<std::string, std::string> settings;
    // A NULL value becomes empty text here, so a Copy column receives an empty string and a flag
    // 0.
    for (auto& row : db.select("SELECT key, value FROM app_settings"))
        settings[text(row[0])] = text(row[1]);

    // The assignment text and the binds grow together, one `?` for each value in the same order.
    // With tax_rate "8.25" and loyalty_enabled "true" they are "tax_rate = ?, loyalty_enabled = ?"
    // with 8.25 and 1.
    std::string assignments;
    std::vector<SqlValue> binds;
    for (const auto& m : kMappings) {
        auto found = settings.find(m.key);
        if (found == settings.end())
            continue;
        auto value = convert(m.rule, found->second);
        if (!value)
            continue;
        if (!assignments.empty())
            assignments += ", ";
        assignments += std::string(m.column) + " = ?";
        binds.push_back(std::move(*value));
    }
    // With nothing to assign, the statement would have an empty SET list, which is a syntax error.
    if (!assignments.empty())
        db.execute("UPDATE store_settings SET " + assignments + " WHERE id = 1", binds);
}

// Keys are removed by name, whether or not convert accepted their value, and keys outside
// kMappings stay.
void deleteMigratedAppSettingsKeys(AppDatabase& db) {
    std::string placeholders;
    std::vector<SqlValue> keys;
    for (const auto& m : kMappings) {
        // Copied, but left where it was.
        if (std::string_view(m.key) == "appointment_module_enabled")
            continue;
        placeholders += placeholders.empty() ? "?" : ", ?";
        keys.emplace_back(std::string(m.key));
    }
    db.execute("DELETE FROM app_settings WHERE key IN (" + placeholders + ")", keys);
}

// ---- store holidays ----

void reconcileStoreHolidaysIntoSettings(AppDatabase& db) {
    auto rows = db.select("SELECT holidays_json FROM store_settings WHERE id = 1");
    if (rows.empty())
        return;
    // NULL stays distinct from text, so a list that was never set is not confused with one that
    // cannot be read.
    std::optional<std::string> stored;
    if (!std::holds_alternative<std::nullptr_t>(rows[0][0]))
        stored = text(rows[0][0]);
    auto list = models::StoreHoliday::parseListStrict(stored);
    // Stopping here leaves the unreadable text in place; merging would overwrite it with a list
    // made from the old dates alone.
    if (!list) {
        qCDebug(lcUpgrade) << "v124: store_settings.holidays_json is unreadable; store_holidays was NOT merged into it";
        return;
    }
    std::vector<std::string> dates;
    for (auto& row : db.select("SELECT closed_date FROM store_holidays"))
        if (!std::holds_alternative<std::nullptr_t>(row[0]))
            dates.push_back(text(row[0]));
    auto merged = models::mergeClosedDates(std::move(*list), dates);
    // With no new date the row is not written, so a repeated run neither raises the version nor
    // marks the row as unsynced again.
    if (merged.created == 0)
        return;
    db.execute("UPDATE store_settings SET holidays_json = ?, version = version + 1, synced_to_cloud = 0 WHERE id = 1",
               {models::StoreHoliday::encodeList(std::move(merged.holidays))});
}

} // namespace glimmerpad::db::upgrade
