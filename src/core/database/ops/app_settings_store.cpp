/*
 * Carries settings between typed values and rows of text. Each get reads through text(), which
 * decides whether the key counts as missing, and then parses what it was given; each set formats
 * its value and hands it to write(). The conditional insert and the erase go to the database
 * directly, so they look at whether a row exists and not at what its text means.
 */
#include "core/database/ops/app_settings_store.h"

#include "core/database/app_database.h"
#include "core/database/tables/app_settings_table.h"

#include <charconv>

namespace glimmerpad::db {

std::optional<std::string> AppSettingsStore::text(const std::string& name, bool emptyIsMissing) const {
    auto row = db_->appSettings().selectOne(Where("key = ?", {name}));
    if (!row || (emptyIsMissing && row->value.empty()))
        return std::nullopt;
    return std::move(row->value);
}

// One upsert covers both a new and a stored key, so callers need not look first.
void AppSettingsStore::write(const std::string& name, const std::string& value) {
    db_->execute("INSERT INTO app_settings (key, value) VALUES (?, ?) "
                 "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                 {name, value});
}

std::optional<std::string> AppSettingsStore::get(const TextSetting& key) const {
    return text(key.name, key.emptyIsMissing);
}

std::optional<std::int64_t> AppSettingsStore::get(const IntSetting& key) const {
    const auto t = text(key.name, key.emptyIsMissing);
    if (!t)
        return std::nullopt;
    std::int64_t v = 0;
    const char* end = t->data() + t->size();
    auto [at, ec] = std::from_chars(t->data(), end, v);
    // The whole text must be the number: "12a" stops before the end, "+5" is refused at the sign,
    // and a value beyond 64 bits sets the error code.
    if (ec != std::errc() || at != end || t->empty())
        return std::nullopt;
    return v;
}

std::optional<bool> AppSettingsStore::get(const FlagSetting& key) const {
    const auto t = text(key.name, key.emptyIsMissing);
    if (!t)
        return std::nullopt;
    return *t == "true";
}

std::optional<nlohmann::json> AppSettingsStore::get(const JsonSetting& key) const {
    const auto t = text(key.name, key.emptyIsMissing);
    if (!t)
        return std::nullopt;
    // With exceptions off, bad JSON comes back as a discarded value. The text "null" does parse
    // and is returned as a JSON null, not as none.
    nlohmann::json parsed = nlohmann::json::parse(*t, nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

void AppSettingsStore::set(const TextSetting& key, const std::string& value) {
    write(key.name, value);
}
void AppSettingsStore::set(const IntSetting& key, std::int64_t value) {
    write(key.name, std::to_string(value));
}
void AppSettingsStore::set(const FlagSetting& key, bool value) {
    write(key.name, value ? "true" : "false");
}
void AppSettingsStore::set(const JsonSetting& key, const nlohmann::json& value) {
    write(key.name, value.dump());
}

// A row with an empty text also blocks the insert, even where get() reports that key as missing.
bool AppSettingsStore::setIfAbsent(const TextSetting& key, const std::string& value) {
    return db_->execute("INSERT OR IGNORE INTO app_settings (key, value) VALUES (?, ?)", {key.name, value}) == 1;
}

bool AppSettingsStore::erase(const std::string& name) {
    return db_->appSettings().deleteWhere(Where("key = ?", {name})) > 0;
}

void markUnbookedCardChargesStore(AppDatabase& db) {
    AppSettingsStore settings(db);
    if (const auto storeId = settings.get(settings::storeId()))
        settings.set(settings::unbookedCardChargesStoreId(), *storeId);
}

} // namespace glimmerpad::db
