/*
 * Checks that settings kept as plain text in app_settings are read and written by the type of
 * their key. One test puts raw text in the table and reads it as integer, flag and JSON; another
 * writes through AppSettingsStore and looks at the rows. The last covers the mutation epoch, which
 * is created on first request and then read back from its setting.
 */
#include "core/database/ops/app_settings_store.h"
#include "core/database/ops/mutation_epoch.h"

#include "ops_fixture.h"

using namespace glimmerpad::db;

namespace {

class AppSettings : public glimmerpad::test::StoreTest {
protected:
    // Goes around AppSettingsStore with plain SQL, so a test can store text that no typed setter
    // would write, such as "45s".
    void store(const std::string& key, const std::string& value) {
        db().execute("INSERT OR REPLACE INTO app_settings (key, value) VALUES (?, ?)", {key, value});
    }
};

} // namespace

TEST_F(AppSettings, StoredTextReadsByTheKeysType) {
    AppSettingsStore settings(db());
    const IntSetting interval{"cloud_sync_interval_seconds"};
    const FlagSetting enabled{"cloud_sync_enabled"};
    const JsonSetting quarantine{"sync_quarantine"};
    const TextSetting cursor{"cloud_restore_cursor:s1", false};

    struct Case {
        const char* stored;   // nullptr: no row
        std::optional<std::int64_t> integer;
        std::optional<bool> flag;
        bool json;
    };
    // Integers take the whole text or nothing, so " 45" is missing although JSON accepts the
    // leading blank. A flag is true only for exactly "true"; other non-empty text, "TRUE"
    // included, reads as false and not as missing.
    const Case cases[] = {
        {nullptr, std::nullopt, std::nullopt, false},
        {"", std::nullopt, std::nullopt, false},
        {"45", 45, false, true},
        {"-3", -3, false, true},
        {" 45", std::nullopt, false, true},
        {"45s", std::nullopt, false, false},
        {"true", std::nullopt, true, true},
        {"TRUE", std::nullopt, false, false},
        {R"({"count":0})", std::nullopt, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(no row)");
        // All three keys are erased first so that a case without a row does not read text left by
        // the case before.
        for (const std::string& key : {interval.name, enabled.name, quarantine.name})
            settings.erase(key);
        if (c.stored)
            for (const std::string& key : {interval.name, enabled.name, quarantine.name})
                store(key, c.stored);
        EXPECT_EQ(settings.get(interval), c.integer);
        EXPECT_EQ(settings.get(enabled), c.flag);
        EXPECT_EQ(settings.get(quarantine).has_value(), c.json);
    }
    // The interval key still holds the JSON object of the last case, which is no integer, so the
    // default applies.
    EXPECT_EQ(settings.getOr(interval, std::int64_t{30}), 30) << "a default for what does not read";
    EXPECT_TRUE(settings.getOr(FlagSetting{"unset_flag"}, true));

    store(cursor.name, "");
    EXPECT_EQ(settings.get(cursor), "") << "a key whose empty text is a value";
    EXPECT_EQ(settings.get(TextSetting{cursor.name}), std::nullopt) << "for most keys empty is missing";
}

TEST_F(AppSettings, WritesReplaceKeepOrEraseOneKey) {
    AppSettingsStore settings(db());
    const IntSetting batch{"cloud_sync_batch_size"};
    const JsonSetting counts{"sync_reject_counts"};
    settings.set(batch, 50);
    settings.set(batch, 200);
    settings.set(FlagSetting{"onboarding_complete"}, true);
    settings.set(counts, nlohmann::json{{"[\"tickets\",\"7\"]", 2}});
    EXPECT_EQ(text("SELECT value FROM app_settings WHERE key = 'cloud_sync_batch_size'"), "200");
    EXPECT_EQ(text("SELECT value FROM app_settings WHERE key = 'onboarding_complete'"), "true");
    EXPECT_EQ(settings.get(counts), (nlohmann::json{{"[\"tickets\",\"7\"]", 2}}));
    // Three keys, three rows: the second write of the batch size replaced the first.
    EXPECT_EQ(count("app_settings"), 3);

    EXPECT_FALSE(settings.setIfAbsent(TextSetting{"cloud_sync_batch_size"}, "1")) << "a stored key is kept";
    EXPECT_EQ(settings.get(batch), 200);
    EXPECT_TRUE(settings.setIfAbsent(settings::storeId(), "s-1"));
    EXPECT_EQ(settings.get(settings::storeId()), "s-1");

    EXPECT_TRUE(settings.erase(batch));
    EXPECT_FALSE(settings.erase(batch));
    EXPECT_EQ(settings.get(batch), std::nullopt);
    // The store id made it four rows, and erasing the batch size brings it back to three.
    EXPECT_EQ(count("app_settings"), 3);
}

TEST_F(AppSettings, TheMutationEpochIsMadeOnceAndAStoredOneIsKept) {
    const std::string made = currentMutationEpoch(db(), "s-1");
    EXPECT_EQ(made.size(), 36u);
    EXPECT_EQ(currentMutationEpoch(db(), "s-1"), made);

    // A restore writes a new epoch; from then on that one is the store's.
    AppSettingsStore(db()).set(settings::mutationEpoch("s-1"), "restored-epoch");
    EXPECT_EQ(currentMutationEpoch(db(), "s-1"), "restored-epoch");
    // The epoch is kept per store id, so restoring "s-1" must leave "local" with its own.
    EXPECT_NE(currentMutationEpoch(db(), "local"), "restored-epoch");
}
