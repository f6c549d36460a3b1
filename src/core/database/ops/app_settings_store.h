#pragma once

// The app_settings table as typed values. Every value is stored as text: flags as "true", numbers as
// decimal text, records and lists as their JSON text. Handlers and workers read and write settings
// only through this accessor, so that every reader agrees on what a stored text means.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace glimmerpad::db {

class AppDatabase;

// The name of one setting and the type its text is read as. For most keys an empty text counts as
// missing; a key whose empty text is a value says so.
template <class T> struct AppSettingKey {
    std::string name;
    bool emptyIsMissing = true;
};

using TextSetting = AppSettingKey<std::string>;
using IntSetting = AppSettingKey<std::int64_t>;
using FlagSetting = AppSettingKey<bool>;
using JsonSetting = AppSettingKey<nlohmann::json>;

namespace settings {
inline TextSetting storeId() {
    return {"store_id"};
}
// The store's mutation epoch; one key per store id.
inline TextSetting mutationEpoch(const std::string& storeId) {
    return {"rebooking_mutation_epoch:" + storeId, false};
}
// The cloud store the owner queue's unbooked card charges were reported under.
inline TextSetting unbookedCardChargesStoreId() {
    return {"unbooked_card_charges_store_id"};
}
} // namespace settings

// Reads and writes of app_settings. Store thread only (AppDatabase::run from elsewhere); inside the
// caller's transaction when it holds one.
class AppSettingsStore {
public:
    explicit AppSettingsStore(AppDatabase& db) : db_(&db) {}

    // None when the key is missing (or empty, for most keys). A number that is not decimal text,
    // or JSON that does not parse, reads as none too: the caller's default applies.
    std::optional<std::string> get(const TextSetting& key) const;
    std::optional<std::int64_t> get(const IntSetting& key) const;
    // True exactly for "true"; any other stored text is false.
    std::optional<bool> get(const FlagSetting& key) const;
    std::optional<nlohmann::json> get(const JsonSetting& key) const;

    template <class T> T getOr(const AppSettingKey<T>& key, T fallback) const {
        auto v = get(key);
        return v ? std::move(*v) : std::move(fallback);
    }

    // Writes the value, replacing any stored one.
    void set(const TextSetting& key, const std::string& value);
    void set(const IntSetting& key, std::int64_t value);
    void set(const FlagSetting& key, bool value);
    void set(const JsonSetting& key, const nlohmann::json& value);
    // Writes the value only when the key is not stored yet; true when it was written.
    bool setIfAbsent(const TextSetting& key, const std::string& value);
    // True when a row was removed.
    bool erase(const std::string& name);
    template <class T> bool erase(const AppSettingKey<T>& key) { return erase(key.name); }

private:
    std::optional<std::string> text(const std::string& name, bool emptyIsMissing) const;
    void write(const std::string& name, const std::string& value);

    AppDatabase* db_;
};

// Records the cloud store the unbooked card charges belong to: the bound store id, when one is known;
// without one nothing is written.
void markUnbookedCardChargesStore(AppDatabase& db);

} // namespace glimmerpad::db
