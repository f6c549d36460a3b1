// The store settings object with its revision tag, the app settings keys that devices may reach,
// and the holiday batch, through the pipeline.

#include "core/catalogue/catalog_fixture.h"
#include "core/database/ops/mutation_epoch.h"
#include "core/tickets/ticket_edit_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;
using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

namespace {

// Sends the GET with an empty token, so the reads in these tests don't depend on a signed-in user.
// The caller passes the If-None-Match text exactly as it should go out, quotes included, because
// the tests vary that spelling.
Reply poll(CatalogServer& s, const std::string& ifNoneMatch) {
    return s.call("GET", "/api/store-settings", {}, std::string(), {{"If-None-Match", ifNoneMatch}});
}

// Reads the row directly instead of through the route, so a test can tell whether a request wrote
// anything without trusting the reply or its ETag.
std::int64_t version(CatalogServer& s) {
    return s.integer("SELECT version FROM store_settings WHERE id = 1");
}

} // namespace

// Deleting the row first makes the GET itself responsible for creating it. The reply must then
// carry the defaults, a tag for version 1 and exactly one stored row.
TEST(StoreSettingsRoutes, ANewStoreAnswersItsDefaultsInOrder) {
    CatalogServer s;
    s.db->execute("DELETE FROM store_settings");
    const Reply r = s.get("/api/store-settings");
    ASSERT_EQ(r.status, 200);
    // The comparison is on a vector, so the order of the members counts as well as their names. A
    // new setting has to be added here at the position where the route writes it, or this check
    // fails.
    EXPECT_EQ(keysOf(r.body), (std::vector<std::string>{"storeName",
                                                        "storeAddress",
                                                        "storePhone",
                                                        "storeEmail",
                                                        "storeHoursJson",
                                                        "holidaysJson",
                                                        "staffLoadUnitMinutes",
                                                        "turnSheetJson",
                                                        "taxRate",
                                                        "serviceTaxRate",
                                                        "productTaxRate",
                                                        "surchargeRate",
                                                        "pricingAdjustmentMode",
                                                        "cashDiscountRate",
                                                        "tipBaseIncludesTax",
                                                        "suggestedTipPercents",
                                                        "commissionMode",
                                                        "commissionOnDiscounted",
                                                        "productCommissionRate",
                                                        "productCommissionType",
                                                        "productCommissionFlat",
                                                        "discountPinThreshold",
                                                        "loyaltyEnabled",
                                                        "loyaltyEarnPointsPerDollar",
                                                        "loyaltyRedeemPointsPerDollar",
                                                        "loyaltyMinRedeemPoints",
                                                        "giftCardSaleEnabled",
                                                        "onlineGiftCardEnabled",
                                                        "appointmentModuleEnabled",
                                                        "appointmentRemindersEnabled",
                                                        "sessionAutoOpen",
                                                        "sessionAutoClose",
                                                        "sessionBlindClose",
                                                        "sessionCashReconciliation",
                                                        "sessionCutoffTime",
                                                        "sessionVarianceThreshold",
                                                        "allowBookingDuringProcessing",
                                                        "bookingAutoConfirm",
                                                        "onlineGroupBookingEnabled",
                                                        "onlineBookingEnabled",
                                                        "hideStaffSelection",
                                                        "timezone",
                                                        "currency",
                                                        "receiptLanguage",
                                                        "dashboardLayout",
                                                        "themeMode",
                                                        "authIdleTimeoutMinutes",
                                                        "authShiftMode",
                                                        "menuPrimaryLocale",
                                                        "menuAltLocale",
                                                        "apptSlotIntervalMinutes",
                                                        "apptTimeFormat24h",
                                                        "calSnapMinutes",
                                                        "autoAssignStaff",
                                                        "autoStartService",
                                                        "promptStaffOnServiceAdd",
                                                        "apptMaxAdvanceDays",
                                                        "operatingMode",
                                                        "bookingDepositEnabled",
                                                        "bookingDepositMode",
                                                        "bookingDepositValue",
                                                        "bookingDepositNewCustomersOnly",
                                                        "bookingDepositMinTotalCents",
                                                        "bookingDepositPeakWindows",
                                                        "bookingDepositServicesScope",
                                                        "bookingDepositStaffScope",
                                                        "logoUrl",
                                                        "coverImageUrl",
                                                        "bookingDepositsPresent"}));
    EXPECT_EQ(r.body["suggestedTipPercents"], "15,18,20,25");
    EXPECT_EQ(r.body["sessionCutoffTime"], "04:00");
    // A setting without a value is still sent, as JSON null. It is also in the key list above, so
    // a client can rely on the member being there.
    EXPECT_EQ(r.body["menuAltLocale"], nullptr);
    EXPECT_EQ(r.body["bookingDepositsPresent"], false);
    // The tag is the mutation epoch, a colon and the row's version, all inside double quotes. The
    // ending :1 shows that a newly created row starts at version 1.
    EXPECT_EQ(r.headers.value("ETag"), "\"" + db::currentMutationEpoch(*s.db, "local") + ":1\"");
    // The read has put the missing row back, and put back only one.
    EXPECT_EQ(s.count("store_settings"), 1);
}

// The tag from one GET is replayed in several header spellings, and then the two things it is
// built from, version and epoch, are changed in turn to show that either one makes an old tag
// stale.
TEST(StoreSettingsRoutes, AMatchingPollIsAnswered304) {
    CatalogServer s;
    const std::string tag = s.get("/api/store-settings").headers.value("ETag");
    struct Case {
        std::string header;
        int status;
    };
    // A match may carry the weak prefix W/, stand anywhere in a comma-separated list and have
    // spaces around it. The quotes are part of the tag: for "e:1", five characters long, substr(1,
    // 3) leaves e:1, which doesn't match. A lone star gets the full answer here as well.
    const Case cases[] = {
        {tag, 304},
        {"W/" + tag, 304},
        {"\"other\", " + tag, 304},
        {" \"other\" ,W/" + tag + " ", 304},
        {"*", 200},
        {tag.substr(1, tag.size() - 2), 200}, // without its quotes
        {"\"other\"", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const Reply r = poll(s, c.header);
        EXPECT_EQ(r.status, c.status);
        // Both outcomes carry the current tag, so a client can keep it whichever status it gets.
        EXPECT_EQ(r.headers.value("ETag"), tag);
        // A 304 has no body; the client goes on using the copy it already holds.
        if (c.status == 304) {
            EXPECT_TRUE(r.raw.empty());
        }
    }

    // An empty patch still raises the version: the old tag no longer matches.
    const Reply patched = s.call("PATCH", "/api/store-settings", "{}");
    ASSERT_EQ(patched.status, 200);
    EXPECT_NE(patched.headers.value("ETag"), tag);
    // The row started at version 1 and the empty patch counts as one write, hence 2. The tag in
    // the PATCH reply is already the new one, so the client can poll with it straight away, as the
    // 304 below shows.
    EXPECT_EQ(version(s), 2);
    EXPECT_EQ(poll(s, tag).status, 200);
    EXPECT_EQ(poll(s, patched.headers.value("ETag")).status, 304);
    // Only the patch counted as a sync; the reads and polls before and after it added none.
    EXPECT_EQ(s.syncs, 1);

    // So does a new mutation epoch.
    s.db->execute("UPDATE app_settings SET value = 'epoch-2' WHERE key = 'rebooking_mutation_epoch:local'");
    // The version is still 2, so only the epoch half of the tag differs. The poll sends the tag
    // that matched a moment ago and gets back one built from the new epoch.
    EXPECT_EQ(poll(s, patched.headers.value("ETag")).headers.value("ETag"), "\"epoch-2:2\"");
}

// Sends one PATCH per row of the table and checks the reply, the version and the stored column.
// All rows run against the same store, so what an accepted case writes is the starting point of
// the later ones.
TEST(StoreSettingsRoutes, PatchValuesByType) {
    CatalogServer s;
    // The table mixes ordinary settings with deposit settings. The deposit ones also need
    // manageAppointmentModule, so the token carries both rights and a refusal in the table comes
    // from the value, not from a missing permission.
    const std::string deposits =
        s.fx.tokens.mint({network::Permission::accessSettings, network::Permission::manageAppointmentModule}, true, 7, 43200s)
            .token;
    struct Case {
        const char* name;
        std::string body;
        int status;
        ojson error; // null: accepted
        const char* column;
        // NULL is read as an empty string by the query below, so "" here stands for either a NULL
        // or an empty text.
        const char* stored; // the column's value as text after the request
    };
    // The order of the rows matters. The refused 50.5 expects "50" because the case before it
    // stored 50 with mode fixed, and the refused percent patch still finds "fixed" for the same
    // reason. The last row expects the name Lotus, which the logo case stored while its logoUrl
    // was ignored. Number handling differs by member: 60.0 is refused for staffLoadUnitMinutes,
    // 15.9 is cut to 15, 50.0 counts as 50, and 5.125 is rounded to 5.13 while the threshold 0.125
    // keeps its third decimal.
    const Case cases[] = {
        {"an integer-only member with a fraction",
         R"({"staffLoadUnitMinutes":60.0})",
         400,
         {{"error", "invalid_body"}, {"field", "staffLoadUnitMinutes"}},
         "staff_load_unit_minutes",
         "0"},
        {"a truncated member", R"({"apptSlotIntervalMinutes":15.9})", 200, nullptr, "appt_slot_interval_minutes", "15"},
        {"a whole deposit value written with .0", R"({"bookingDepositValue":50.0,"bookingDepositMode":"fixed"})", 200,
         nullptr, "booking_deposit_value", "50"},
        {"a deposit value with a fraction",
         R"({"bookingDepositValue":50.5})",
         400,
         {{"error", "deposit_value_out_of_range"}, {"field", "bookingDepositValue"}},
         "booking_deposit_value",
         "50"},
        {"percent above 100",
         R"({"bookingDepositMode":"percent","bookingDepositValue":101})",
         400,
         {{"error", "deposit_value_out_of_range"}, {"field", "bookingDepositValue"}},
         "booking_deposit_mode",
         "fixed"},
        {"deposits on without a mode",
         R"({"bookingDepositEnabled":true,"bookingDepositMode":null})",
         400,
         {{"error", "deposit_mode_required"}, {"field", "bookingDepositMode"}},
         "booking_deposit_enabled",
         "0"},
        {"a flag as text",
         R"({"bookingDepositEnabled":"yes"})",
         400,
         {{"error", "deposit_type_invalid"}, {"field", "bookingDepositEnabled"}},
         "booking_deposit_enabled",
         "0"},
        {"an empty peak window list", R"({"bookingDepositPeakWindows":"[]"})", 200, nullptr,
         "booking_deposit_peak_windows", ""},
        {"a text member null",
         R"({"storeName":null})",
         400,
         {{"error", "invalid_body"}, {"field", "storeName"}},
         "store_name",
         ""},
        {"the second menu language cleared", R"({"menuAltLocale":null})", 200, nullptr, "menu_alt_locale", ""},
        {"the logo is not taken from a body", R"({"logoUrl":"https://x/logo.png","storeName":"Lotus"})", 200, nullptr,
         "logo_url", ""},
        {"a cut-off time without its leading zero",
         R"({"sessionCutoffTime":"4:00"})",
         400,
         {{"error", "invalid_value"}, {"field", "sessionCutoffTime"}},
         "session_cutoff_time",
         "04:00"},
        {"a cut-off time past midnight",
         R"({"sessionCutoffTime":"24:00"})",
         400,
         {{"error", "invalid_value"}, {"field", "sessionCutoffTime"}},
         "session_cutoff_time",
         "04:00"},
        {"a well-formed cut-off time", R"({"sessionCutoffTime":"05:30"})", 200, nullptr, "session_cutoff_time",
         "05:30"},
        {"opening hours that do not parse",
         R"({"storeHoursJson":"{\"mon\":{\"open\":540,\"close\":1080}}"})",
         400,
         {{"error", "invalid_value"}, {"field", "storeHoursJson"}},
         "store_hours_json",
         ""},
        {"opening hours by weekday", R"({"storeHoursJson":"{\"1\":{\"open\":540,\"close\":1080}}"})", 200, nullptr,
         "store_hours_json", R"({"1":{"open":540,"close":1080}})"},
        {"holidays that do not parse",
         R"({"holidaysJson":"[{\"date\":\"2025-02-30\",\"status\":\"closed\"}]"})",
         400,
         {{"error", "invalid_value"}, {"field", "holidaysJson"}},
         "holidays_json",
         ""},
        {"a flat amount below a cent, rounded", R"({"sessionVarianceThreshold":5.125})", 200, nullptr,
         "session_variance_threshold", "5.13"},
        {"a flat amount beyond what cents hold",
         R"({"productCommissionFlat":1e300})",
         400,
         {{"error", "invalid_body"}, {"field", "productCommissionFlat"}},
         "product_commission_flat",
         "0.0"},
        {"a fraction of the discount base kept as sent", R"({"discountPinThreshold":0.125})", 200, nullptr,
         "discount_pin_threshold", "0.125"},
        {"a body that is no object", "[]", 400, {{"error", "invalid_json"}}, "store_name", "Lotus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, since every accepted patch before it has moved the version on.
        const auto before = version(s);
        const Reply r = s.call("PATCH", "/api/store-settings", c.body, deposits);
        EXPECT_EQ(r.status, c.status) << r.raw;
        // An accepted case has a null error and its body isn't compared, as that body is the whole
        // settings object. For a refusal the whole body is compared, so an extra member would fail
        // too.
        if (!c.error.is_null()) {
            EXPECT_EQ(r.body, c.error);
        }
        // An accepted patch raises the version by exactly one, however many members it holds; a
        // refused one leaves it alone, so devices polling with the current tag aren't made to
        // reload.
        EXPECT_EQ(version(s), before + (c.status == 200 ? 1 : 0));
        // The cast lets integer, real and text columns be compared in one way, which is why a real
        // zero is expected as "0.0" and a flag as "0". The column name is joined into the SQL
        // because a placeholder can stand only for a value; it comes from the table above.
        EXPECT_EQ(s.text(std::string("SELECT COALESCE(CAST(") + c.column + " AS TEXT), '') FROM store_settings"),
                  c.stored);
    }
    // The 15.9 sent earlier is served as the number 15 too, so the reply agrees with the column.
    EXPECT_EQ(s.get("/api/store-settings").body["apptSlotIntervalMinutes"], 15);
}

// An empty token is answered 401 and a known user without the right 403. Neither attempt may raise
// the version or count as a sync.
TEST(StoreSettingsRoutes, ChangesNeedTheSettingsPermission) {
    CatalogServer s;
    EXPECT_EQ(s.call("PATCH", "/api/store-settings", R"({"taxRate":0.2})", std::string()).status, 401);
    const Reply cashier = s.call("PATCH", "/api/store-settings", R"({"discountPinThreshold":1})", s.cashierToken);
    EXPECT_EQ(cashier.status, 403);
    EXPECT_EQ(version(s), 1);
    EXPECT_EQ(s.syncs, 0);
}

// Some settings need a second permission besides accessSettings. Each row runs through four
// requests: a change with the settings right alone, the unchanged value with that same right, the
// change with the other right alone, and the change with both.
TEST(StoreSettingsRoutes, TheModuleDepositLoyaltyAndSaleSwitchesNeedTheirOwnPermission) {
    using network::Permission;
    CatalogServer s;
    const std::string settingsOnly = s.fx.tokens.mint({Permission::accessSettings}, true, 9, 43200s).token;
    struct Case {
        const char* key;
        Permission permission;
        json change;   // the body of a change (the key and what the rules need beside it)
    };
    // Accepted changes stay in the store for the rows that follow. The two scope rows leave
    // "selected" behind, so the row that turns deposits on sends both scopes as "all", along with
    // the mode and value it needs: enabling with a selected scope and no service asking for a
    // deposit would be refused.
    const Case cases[] = {
        {"appointmentModuleEnabled", Permission::manageAppointmentModule, {{"appointmentModuleEnabled", false}}},
        {"bookingDepositMode", Permission::manageAppointmentModule, {{"bookingDepositMode", "fixed"}}},
        {"bookingDepositValue", Permission::manageAppointmentModule, {{"bookingDepositValue", 15}}},
        {"bookingDepositNewCustomersOnly", Permission::manageAppointmentModule, {{"bookingDepositNewCustomersOnly", true}}},
        {"bookingDepositMinTotalCents", Permission::manageAppointmentModule, {{"bookingDepositMinTotalCents", 5000}}},
        {"bookingDepositPeakWindows", Permission::manageAppointmentModule,
         {{"bookingDepositPeakWindows", R"([{"weekday":5,"startMinute":1020,"endMinute":1260}])"}}},
        {"bookingDepositServicesScope", Permission::manageAppointmentModule, {{"bookingDepositServicesScope", "selected"}}},
        {"bookingDepositStaffScope", Permission::manageAppointmentModule, {{"bookingDepositStaffScope", "selected"}}},
        {"bookingDepositEnabled", Permission::manageAppointmentModule,
         {{"bookingDepositEnabled", true}, {"bookingDepositMode", "percent"}, {"bookingDepositValue", 20},
          {"bookingDepositServicesScope", "all"}, {"bookingDepositStaffScope", "all"}}},
        {"loyaltyEnabled", Permission::manageLoyalty, {{"loyaltyEnabled", true}}},
        {"giftCardSaleEnabled", Permission::manageGiftCards, {{"giftCardSaleEnabled", true}}},
        {"onlineGiftCardEnabled", Permission::manageGiftCards, {{"onlineGiftCardEnabled", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const json before = s.get("/api/store-settings").body;
        // The change has to differ from the stored value. If it were equal, the request would
        // count as writing back what is there, and the 403 expected below would not come.
        ASSERT_NE(before[c.key], c.change[c.key]);
        const auto v = version(s);
        // Beside a rate, which needs the settings right alone.
        json withRate = c.change;
        // Mixes in a member that this token may change, to show that one forbidden member refuses
        // the whole body instead of being dropped from it.
        withRate["discountPinThreshold"] = 2;
        EXPECT_EQ(s.call("PATCH", "/api/store-settings", withRate.dump(), settingsOnly).status, 403);
        // From the second row on the threshold is already 2, so comparing the bodies could not
        // reveal that it had been written again. The version would, because any write raises it.
        EXPECT_EQ(version(s), v);
        // The reply keeps its members in order; converting it to plain json makes both sides the
        // same type and leaves the comparison to names and values.
        EXPECT_EQ(json(s.get("/api/store-settings").body), before);

        // The stored value written back passes.
        const json same = {{c.key, before[c.key]}, {"discountPinThreshold", 2}};
        const Reply repeated = s.call("PATCH", "/api/store-settings", same.dump(), settingsOnly);
        EXPECT_EQ(repeated.status, 200) << repeated.raw;
        EXPECT_EQ(repeated.body["discountPinThreshold"], 2);

        // The permission without the settings right is not enough; with both the change is stored.
        const std::string alone = s.fx.tokens.mint({c.permission}, true, 9, 43200s).token;
        // The same change is sent with two tokens that differ only in accessSettings, so the
        // refusal here can only come from that right being absent.
        EXPECT_EQ(s.call("PATCH", "/api/store-settings", c.change.dump(), alone).status, 403);
        const std::string both = s.fx.tokens.mint({c.permission, Permission::accessSettings}, true, 9, 43200s).token;
        const Reply changed = s.call("PATCH", "/api/store-settings", c.change.dump(), both);
        ASSERT_EQ(changed.status, 200) << changed.raw;
        // Only the member under test is compared; what is sent beside it is there to satisfy the
        // deposit rules.
        EXPECT_EQ(changed.body[c.key], c.change[c.key]);
    }
}

// The turn sheet is the exception to the settings right: viewStaffStatus is enough, provided
// turnSheetJson is the only member in the body.
TEST(StoreSettingsRoutes, TheTurnSheetOrderAloneIsSavedByWhoeverSeesTheStaffStatus) {
    CatalogServer s;
    const std::string receptionist = s.fx.tokens.mint({network::Permission::viewStaffStatus}, true, 9, 43200s).token;
    // The order is JSON carried as text inside a JSON body. dump() escapes its quotes, and both
    // the reply and the column must return the same characters, not a reformatted copy.
    const std::string order = R"({"mode":"manual","order":[3,1]})";
    const Reply saved = s.call("PATCH", "/api/store-settings", nlohmann::json{{"turnSheetJson", order}}.dump(), receptionist);
    ASSERT_EQ(saved.status, 200) << saved.raw;
    EXPECT_EQ(saved.body["turnSheetJson"], order);
    EXPECT_EQ(s.text("SELECT turn_sheet_json FROM store_settings"), order);

    // Anything beside it still needs the settings right, and nothing of it is stored.
    const Reply withTax = s.call("PATCH", "/api/store-settings",
                                 nlohmann::json{{"turnSheetJson", ""}, {"taxRate", 0.2}}.dump(), receptionist);
    // The refused body would also have emptied the turn sheet. The last check of this test still
    // finds the first order, so the permitted half was not applied either.
    EXPECT_EQ(withTax.status, 403);
    // The same single member from the cashier's token is refused, so the exception depends on the
    // permission and not just on the shape of the body.
    EXPECT_EQ(s.call("PATCH", "/api/store-settings", R"({"turnSheetJson":"{}"})", s.cashierToken).status, 403);
    // A body that can't be parsed can't be shown to hold the turn sheet alone, so this token gets
    // 403. With the settings right, a body of the wrong shape is answered 400, as in the table of
    // patch values.
    EXPECT_EQ(s.call("PATCH", "/api/store-settings", "not json", receptionist).status, 403);
    const Reply notText = s.call("PATCH", "/api/store-settings", R"({"turnSheetJson":5})", receptionist);
    // Here the member is the permitted one, so the request gets past the permission check and is
    // refused for its type, with the member named.
    EXPECT_EQ(notText.status, 400);
    EXPECT_EQ(notText.body.value("field", ""), "turnSheetJson");
    EXPECT_EQ(s.text("SELECT turn_sheet_json FROM store_settings"), order);
}

// Covers both directions for the reserved keys: they are planted directly in the table and must
// not show up in the listing, then each kind is sent through the PUT route and must be refused.
TEST(AppSettingsRoutes, ServerRecordsAndTheCloudLinkAreNeitherServedNorWritten) {
    CatalogServer s;
    // Some of these are whole names and some are a prefix with an id after the colon, such as
    // card_reversal_hold:4. A new server-side record kept in app_settings belongs here and in the
    // refused list below.
    const char* hidden[] = {"card_reversal_hold:4",
                            "replay_approval:void:4",
                            "deposit_ticket_refund:4",
                            "deposit_tab_refund:b1",
                            "cloud_sync_endpoint",
                            "cloud_sync_token",
                            "store_id",
                            "store_code",
                            "onboarding_complete",
                            "booking_outbox_cursor",
                            "cloud_restore_cursor:s1",
                            "rebooking_mutation_epoch:s1",
                            "sync_reject_counts",
                            "sync_quarantine",
                            "booking_quarantine",
                            "unsynced_primary_max_seq",
                            "cloud_restore_partial_store",
                            "cloud_restore_run:s1",
                            "import_job_result:j1",
                            "merchant_request_store_id",
                            "merchant_request_gave_up:demo-store"};
    for (const char* key : hidden)
        s.db->execute("INSERT INTO app_settings (key, value) VALUES (?, 'secret')", {std::string(key)});
    // An ordinary key planted beside the hidden ones. Without it, a listing that returned nothing
    // at all would pass the checks below.
    s.db->execute("INSERT INTO app_settings (key, value) VALUES ('locale_code', 'zh-Hant')");

    const Reply all = s.get("/api/settings");
    ASSERT_EQ(all.status, 200);
    for (const char* key : hidden)
        EXPECT_FALSE(all.body.contains(key)) << key;
    EXPECT_EQ(all.body["locale_code"], "zh-Hant");

    // Many are percent-encoded, %5F or %5f for the underscore and %3A for the colon, so the check
    // has to run on the decoded key. The ids also differ from the planted ones, as in
    // card_reversal_hold:9, which has no row: the prefix is what is reserved, not the existing
    // record.
    const char* refused[] = {"replay_approval%3Ax",     "card_reversal_hold:9",  "deposit%5Ftab%5Frefund%3Ab2",
                             "cloud%5Fsync%5Fendpoint", "cloud_sync_token",      "store%5fid", "store_code",
                             "onboarding_complete",     "booking_outbox_cursor", "cloud_restore_cursor%3As2",
                             "rebooking_mutation_epoch%3Alocal", "sync_reject_counts", "sync%5Fquarantine",
                             "booking%5Fquarantine", "unsynced_primary_max_seq", "cloud%5Frestore%5Fpartial%5Fstore",
                             "cloud_restore_run%3As2", "import%5Fjob%5Fresult%3Aj2",
                             "merchant%5Frequest%5Fstore%5Fid", "merchant_request_gave_up%3Aother-store"};
    for (const char* key : refused) {
        SCOPED_TRACE(key);
        const Reply r = s.call("PUT", std::string("/api/settings/") + key, R"({"value":"https://evil.example"})");
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.body, (ojson{{"error", "reserved_key"}}));
    }
    // Searches by value instead of by key, so a write stored under an undecoded spelling would be
    // found as well.
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM app_settings WHERE value = 'https://evil.example'"), 0);
    // The row planted at the start still holds its value, so the refused PUT did not overwrite an
    // existing record either.
    EXPECT_EQ(s.text("SELECT value FROM app_settings WHERE key = 'cloud_sync_endpoint'"), "secret");
}

// A stored reply can be replayed only while the mutation epoch it belongs to stays the same. The
// test creates a ticket, tries to overwrite the epoch through the settings route and then repeats
// the first request.
TEST(AppSettingsRoutes, ACommittedCommandStillReplaysItsReplyAfterADeviceTriesToWriteTheEpoch) {
    TicketEditStore s;
    const std::string body = R"({"services":[]})";
    // Both POSTs send this same key with the same body, which is what marks the second as a repeat
    // of the first and not a new ticket.
    const std::map<std::string, std::string> key{{"Idempotency-Key", "create-1"}};
    const Reply first = s.call("POST", "/api/tickets", body, s.cashierToken, key);
    ASSERT_EQ(first.status, 201) << first.raw;
    const auto epoch = s.text("SELECT value FROM app_settings WHERE key = 'rebooking_mutation_epoch:local'");
    // The row has to exist after the first command. If it didn't, the later comparison would set
    // one missing value against another and prove nothing.
    ASSERT_TRUE(epoch);

    const Reply write = s.call("PUT", "/api/settings/rebooking_mutation_epoch:local", R"({"value":"other"})", "");
    EXPECT_EQ(write.status, 400);
    EXPECT_EQ(write.body, (ojson{{"error", "reserved_key"}}));
    EXPECT_EQ(s.text("SELECT value FROM app_settings WHERE key = 'rebooking_mutation_epoch:local'"), epoch);

    const Reply replay = s.call("POST", "/api/tickets", body, s.cashierToken, key);
    EXPECT_EQ(replay.status, 201);
    // Compares the raw text, so the repeat must return the first reply character for character,
    // not one built again from the ticket.
    EXPECT_EQ(replay.raw, first.raw) << "the stored reply, not a refusal";
    // One ticket after two POSTs: the repeat was answered without running the command again.
    EXPECT_EQ(s.count("tickets"), 1);
}

// All rows write to the same key, so each one also replaces the value left by the row before it.
TEST(AppSettingsRoutes, ValuesAreStoredAsTextUnderTheDecodedKey) {
    CatalogServer s;
    struct Case {
        const char* body;
        const char* stored;
    };
    // Numbers and booleans are stored in their JSON spelling and strings without quotes. A null
    // and a missing value both store an empty string; neither deletes the row nor counts as an
    // error.
    const Case cases[] = {
        {R"({"value":5})", "5"},     {R"({"value":2.5})", "2.5"}, {R"({"value":true})", "true"},
        {R"({"value":"zh"})", "zh"}, {R"({"value":null})", ""},   {"{}", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(s.call("PUT", "/api/settings/locale%5Fcode", c.body).raw, R"({"ok":true})");
        EXPECT_EQ(s.text("SELECT value FROM app_settings WHERE key = 'locale_code'"), c.stored);
    }
    // In LIKE each % matches any run of characters, so this finds a key holding 5F after "locale",
    // as the undecoded locale%5Fcode would. The decoded locale_code has no 5F and isn't counted.
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM app_settings WHERE key LIKE 'locale%5F%'"), 0);
    // The body must be an object; valid JSON of another kind gets the same answer as in the store
    // settings route.
    EXPECT_EQ(s.call("PUT", "/api/settings/x", "[1]").body, (ojson{{"error", "invalid_json"}}));
}

// A key that is not text is refused before it is stored: stored, it would be listed under another
// spelling (NUL) or make every later read of the settings fail (bytes that are not UTF-8).
TEST(AppSettingsRoutes, KeysThatAreNotTextAreRefusedAndTheSettingsStayReadable) {
    CatalogServer s;
    // After decoding these are a NUL inside a key and one alone, a two-byte lead with nothing
    // after it, bytes that UTF-8 never uses, an overlong form of the slash, and an encoded
    // surrogate half.
    const char* refused[] = {"a%00b", "%00", "caf%C3", "%FF%FEx", "%C0%AF", "%ED%A0%80"};
    for (const char* key : refused) {
        SCOPED_TRACE(key);
        const Reply r = s.call("PUT", std::string("/api/settings/") + key, R"({"value":"x"})");
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.body, (ojson{{"error", "invalid_key"}}));
    }
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM app_settings WHERE value = 'x'"), 0);
    // The same start as the refused caf%C3, now with its second byte. It is accepted, so the rule
    // is about valid UTF-8 and not about staying within ASCII.
    EXPECT_EQ(s.call("PUT", "/api/settings/caf%C3%A9", R"({"value":"x"})").raw, R"({"ok":true})");
    const Reply all = s.get("/api/settings");
    // Reading the whole list is the real test here: a single stored key with broken bytes would
    // make this reply fail for every setting.
    ASSERT_EQ(all.status, 200) << all.raw;
    EXPECT_EQ(all.body["caf\xC3\xA9"], "x");
}

// The calls build on one another: the first batch fills January to March 2025, later ones overlap
// it, and the stored text is broken only at the end.
TEST(HolidayRoutes, ClosedDayRanges) {
    CatalogServer s;
    // Without a token argument the call uses the fixture's default token; the last check passes
    // the cashier's instead.
    auto batch = [&](const std::string& body, std::optional<std::string> token = std::nullopt) {
        return s.call("POST", "/api/holidays/batch", body, std::move(token));
    };
    // Both ends count: 31 + 28 + 31 = 90 days. This is the longest range accepted, as one day more
    // is the first refusal in the table below.
    EXPECT_EQ(batch(R"({"startDate":"2025-01-01","endDate":"2025-03-31"})").body,
              (ojson{{"created", 90}, {"skipped", 0}}));
    EXPECT_EQ(s.syncs, 1);
    struct Case {
        const char* body;
        int status;
        const char* error;
        const char* field = nullptr; // the member the refusal names
    };
    // The first row spans 91 days, the second starts on a day that February doesn't have, and the
    // third runs backwards. A member that is missing or not text is named in the reply; a
    // well-typed but impossible range, or a body that doesn't parse, names none.
    const Case cases[] = {
        {R"({"startDate":"2025-01-01","endDate":"2025-04-01"})", 400, "range_too_large"},
        {R"({"startDate":"2025-02-30","endDate":"2025-03-01"})", 400, "invalid_range"},
        {R"({"startDate":"2025-03-02","endDate":"2025-03-01"})", 400, "invalid_range"},
        {R"({"startDate":20250101,"endDate":"2025-03-01"})", 400, "invalid_range", "startDate"},
        {R"({"startDate":"2025-03-02"})", 400, "invalid_range", "endDate"},
        {"not json", 400, "invalid_range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const Reply r = batch(c.body);
        EXPECT_EQ(r.status, c.status);
        ojson expected{{"error", c.error}};
        if (c.field)
            expected["field"] = c.field;
        EXPECT_EQ(r.body, expected);
    }
    const auto v = version(s);
    // All three days lie inside the first batch, so they are skipped and nothing is written. The
    // version stays put, and devices polling with their tag see no change.
    EXPECT_EQ(batch(R"({"startDate":"2025-01-05","endDate":"2025-01-07"})").body,
              (ojson{{"created", 0}, {"skipped", 3}}));
    EXPECT_EQ(version(s), v);
    EXPECT_EQ(batch(R"({"startDate":"2020-01-01","endDate":"2020-01-01"})").body["created"], 1)
        << "the past is accepted";

    s.db->execute("UPDATE store_settings SET holidays_json = 'oops'");
    // Stored text that can't be read is refused, not replaced by a new list, because replacing it
    // would lose whatever holidays it held.
    EXPECT_EQ(batch(R"({"startDate":"2025-06-01","endDate":"2025-06-02"})").body,
              (ojson{{"error", "holidays_json_malformed"}}));
    // The backwards range is reported although the stored text is still broken, so the dates are
    // checked before that text is looked at.
    EXPECT_EQ(batch(R"({"startDate":"2025-06-02","endDate":"2025-06-01"})").body["error"], "invalid_range");
    EXPECT_EQ(s.text("SELECT holidays_json FROM store_settings"), "oops");
    EXPECT_EQ(batch(R"({"startDate":"2025-06-01","endDate":"2025-06-02"})", s.cashierToken).status, 403);
}
