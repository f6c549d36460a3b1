// The store settings row as every writer sees it: the linked flags, the version step, the deposit
// rules, shift mode and the holiday merge.

#include "core/database/ops/ops_fixture.h"
#include "core/settings/deposit_rules.h"
#include "core/settings/store_settings_repository.h"

using namespace glimmerpad;
using namespace glimmerpad::network;

namespace {

// Gives each test a repository over the fixture's database with its clock fixed at 1,700,000,000
// seconds, so that a time written by an update can be compared exactly.
class StoreSettingsRepo : public test::StoreTest {
protected:
    StoreSettingsRepository repo{db(), [] { return db::DateTime::fromSecsSinceEpoch(1'700'000'000); }};

    std::int64_t version() { return repo.read().version; }
    // Writes the two flags past the repository, which would otherwise adjust the reminders flag
    // and raise the version while the starting state is being set up.
    void setFlags(bool online, bool module) {
        db().execute(
            "UPDATE store_settings SET online_booking_enabled = ?, appointment_module_enabled = ? WHERE id = 1",
            {std::int64_t{online}, std::int64_t{module}});
    }
};

} // namespace

// Whenever a patch holds the online or the module flag, reminders become "online and module",
// worked out from the sent values and, for what isn't sent, the stored ones. Only a patch with
// neither stores the reminders value as given.
TEST_F(StoreSettingsRepo, RemindersFollowOnlineBookingAndTheModule) {
    struct Case {
        const char* name;
        bool storedOnline, storedModule;
        // An empty optional means the patch doesn't mention the flag, which is different from
        // sending false.
        std::optional<bool> online, module, reminders;
        bool moduleAfter, remindersAfter;
    };
    // In the first row online goes off and the module's false is ignored, so the module stays on
    // and reminders go off. In the fourth, online is stored as true but the module is sent as
    // false, so the reminders value true becomes false.
    const Case cases[] = {
        {"online off keeps the module", true, true, false, false, std::nullopt, true, false},
        {"module on with online on", true, false, std::nullopt, true, std::nullopt, true, true},
        {"module on with online off", false, false, std::nullopt, true, std::nullopt, true, false},
        {"a sent reminders value is replaced", true, true, std::nullopt, false, true, false, false},
        {"reminders alone are stored", false, false, std::nullopt, std::nullopt, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets only the two flags; reminders carry over from the row before. The last row thus
        // starts with reminders off, and the true it finds must come from its own patch.
        setFlags(c.storedOnline, c.storedModule);
        db::StoreSettingsCompanion patch;
        if (c.online)
            patch.onlineBookingEnabled = *c.online;
        if (c.module)
            patch.appointmentModuleEnabled = *c.module;
        if (c.reminders)
            patch.appointmentRemindersEnabled = *c.reminders;
        repo.update(patch);
        const auto row = repo.read();
        EXPECT_EQ(row.appointmentModuleEnabled, c.moduleAfter);
        EXPECT_EQ(row.appointmentRemindersEnabled, c.remindersAfter);
    }
}

TEST_F(StoreSettingsRepo, EveryWriteRaisesTheVersionOnceAndMarksTheRowUnsynced) {
    const auto before = version();
    // Sets the mark first, so that finding it false afterwards shows that the write cleared it.
    // Even the empty patch has to do so.
    db().execute("UPDATE store_settings SET synced_to_cloud = 1 WHERE id = 1");
    repo.update({});
    EXPECT_EQ(version(), before + 1);
    EXPECT_FALSE(repo.read().syncedToCloud);
    db::StoreSettingsCompanion name;
    name.storeName = "Lotus";
    repo.update(name);
    EXPECT_EQ(version(), before + 2);
    EXPECT_EQ(repo.read().storeName, "Lotus");
}

// Each patch breaks one deposit rule and must leave the row and its version as they were. The last
// part meets the condition that one of them lacked and sends it again.
TEST_F(StoreSettingsRepo, RefusedDepositSettingsWriteNothing) {
    const auto before = version();
    struct Case {
        const char* name;
        db::StoreSettingsCompanion patch;
        DepositConfigError error;
    };
    db::StoreSettingsCompanion enabledOnly;
    enabledOnly.bookingDepositEnabled = true;
    db::StoreSettingsCompanion percentTooHigh;
    percentTooHigh.bookingDepositMode = std::string("percent");
    percentTooHigh.bookingDepositValue = std::int64_t{101};
    db::StoreSettingsCompanion selectedEmpty;
    selectedEmpty.bookingDepositEnabled = true;
    selectedEmpty.bookingDepositMode = std::string("fixed");
    // The mode and value are valid on purpose, so the only thing left to refuse is a selected
    // scope that has no service in it.
    selectedEmpty.bookingDepositValue = std::int64_t{500};
    selectedEmpty.bookingDepositServicesScope = std::string("selected");
    db::StoreSettingsCompanion badWindow;
    badWindow.bookingDepositPeakWindows = std::string(R"([{"weekday":8,"startMinute":0,"endMinute":60}])");
    // Keep the selected scope at index 2: the end of the test sends cases[2] again.
    const Case cases[] = {
        {"enabled without a mode", enabledOnly, {"deposit_mode_required", "bookingDepositMode"}},
        {"percent above 100", percentTooHigh, {"deposit_value_out_of_range", "bookingDepositValue"}},
        {"selected services scope without a service",
         selectedEmpty,
         {"deposit_scope_selected_empty", "bookingDepositServicesScope"}},
        {"a peak window on no weekday", badWindow, {"deposit_peak_window_invalid", "bookingDepositPeakWindows"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            repo.update(c.patch);
            // Reached only when update returns without throwing; otherwise an accepted patch would
            // pass through this loop unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const DepositConfigException& e) {
            EXPECT_EQ(e.error(), c.error);
        }
    }
    EXPECT_EQ(version(), before);
    EXPECT_FALSE(repo.read().bookingDepositEnabled);

    // The same selected scope passes once an active service asks for a deposit.
    db().execute("INSERT INTO categories (name, type) VALUES ('Hair', 'service')");
    // category_id 1 is the category inserted just before, the first one in the table. The flag
    // booking_deposit_required is what puts the service in the selected scope.
    db().execute("INSERT INTO services (name, price, category_id, booking_deposit_required) VALUES ('Cut', 40, 1, 1)");
    repo.update(cases[2].patch);
    EXPECT_EQ(repo.read().bookingDepositServicesScope, "selected");
}

// An empty list and blank text both end up as no value, so readers have one form of "no peak
// windows" to deal with.
TEST_F(StoreSettingsRepo, AnEmptyPeakWindowListIsStoredAsNull) {
    for (const char* empty : {"[]", "   "}) {
        db::StoreSettingsCompanion patch;
        patch.bookingDepositPeakWindows = std::string(empty);
        repo.update(patch);
        EXPECT_FALSE(repo.read().bookingDepositPeakWindows.has_value()) << '"' << empty << '"';
    }
}

// Only the step from on to off closes entries, and it closes them at the repository's clock time.
// Entry 1 is open and entry 2 already closed, which shows that finished entries keep their own
// time.
TEST_F(StoreSettingsRepo, SwitchingShiftModeOffClosesTheOpenClockEntries) {
    db().execute("INSERT INTO staff (name, pin) VALUES ('Amy', 'x')");
    db().execute("INSERT INTO time_clocks (staff_id, clocked_in_at) VALUES (1, 1699990000)");
    db().execute(
        "INSERT INTO time_clocks (staff_id, clocked_in_at, clocked_out_at) VALUES (1, 1699900000, 1699910000)");
    db::StoreSettingsCompanion off;
    off.authShiftMode = false;

    repo.update(off); // already off: nothing closes
    EXPECT_TRUE(isNull("SELECT clocked_out_at FROM time_clocks WHERE id = 1"));

    db::StoreSettingsCompanion on;
    on.authShiftMode = true;
    repo.update(on);
    repo.update(off);
    EXPECT_EQ(integer("SELECT clocked_out_at FROM time_clocks WHERE id = 1"), 1'700'000'000);
    EXPECT_EQ(integer("SELECT clocked_out_at FROM time_clocks WHERE id = 2"), 1699910000);
}

// Follows the stored list and the version through a full range, refusals, an overlap and
// unreadable text.
TEST_F(StoreSettingsRepo, ClosedHolidayRanges) {
    const auto before = version();
    auto added = repo.addClosedHolidayRange("2025-01-01", "2025-03-31"); // 90 days
    EXPECT_FALSE(added.refusal);
    EXPECT_EQ(added.created, 90);
    EXPECT_EQ(version(), before + 1);
    const std::string stored = repo.read().holidaysJson;
    // rfind with position 0 can match only at the very start, so this is a prefix test. It fixes
    // the member order, the empty name and the ascending dates of the stored text.
    EXPECT_EQ(stored.rfind(R"([{"date":"2025-01-01","name":"","status":"closed"},{"date":"2025-01-02")", 0), 0u)
        << stored;

    EXPECT_EQ(repo.addClosedHolidayRange("2025-01-01", "2025-04-01").refusal, "range_too_large");
    EXPECT_EQ(repo.addClosedHolidayRange("2025-02-30", "2025-03-01").refusal, "invalid_range");
    EXPECT_EQ(repo.addClosedHolidayRange("2025-03-02", "2025-03-01").refusal, "invalid_range");

    // Two of the three days are already stored, so only 2025-04-01 is added. The skipped days come
    // back as dates here, while the route answers with their number.
    auto again = repo.addClosedHolidayRange("2025-03-30", "2025-04-01");
    EXPECT_EQ(again.created, 1);
    EXPECT_EQ(again.skipped, (std::vector<std::string>{"2025-03-30", "2025-03-31"}));
    auto none = repo.addClosedHolidayRange("2025-01-05", "2025-01-06");
    EXPECT_EQ(none.created, 0);
    // One step for the first range and one for 2025-04-01. The three refusals and the range that
    // was already stored added none.
    EXPECT_EQ(version(), before + 2) << "nothing added, nothing written";

    db().execute("UPDATE store_settings SET holidays_json = '[{\"date\":' WHERE id = 1");
    // Unreadable text raises an exception, unlike a bad range, which comes back as a refusal. The
    // backwards range below is still refused in the ordinary way, so the dates are checked first.
    EXPECT_THROW(repo.addClosedHolidayRange("2025-05-01", "2025-05-02"), HolidaysJsonMalformedException);
    EXPECT_EQ(repo.addClosedHolidayRange("2025-05-02", "2025-05-01").refusal, "invalid_range");
    EXPECT_EQ(repo.read().holidaysJson, "[{\"date\":");
}

// Any one of three traces is enough: a booking with a held deposit, a tab refund record or a
// ticket refund record. Each is deleted before the next is added, so every true answer rests on a
// single trace.
TEST_F(StoreSettingsRepo, DepositsPresentFromStatusesAndRefundRecords) {
    EXPECT_FALSE(repo.depositsPresent());
    db().execute("INSERT INTO booking_requests (cloud_booking_id, requested_start, requested_end, services_json, "
                 "created_at, deposit_status) VALUES ('b1', 0, 0, '[]', 0, 'held')");
    EXPECT_TRUE(repo.depositsPresent());
    db().execute("DELETE FROM booking_requests");
    db().execute("INSERT INTO app_settings (key, value) VALUES ('deposit_tab_refund:b1', '{}')");
    EXPECT_TRUE(repo.depositsPresent());
    db().execute("DELETE FROM app_settings WHERE key = 'deposit_tab_refund:b1'");
    db().execute("INSERT INTO app_settings (key, value) VALUES ('deposit_ticket_refund:7', '{}')");
    EXPECT_TRUE(repo.depositsPresent());
}
