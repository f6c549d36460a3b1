/*
 * Checks how store settings and app settings are read, given fallbacks, written and cached. Static
 * readers turn a settings object into a value, and many of them throw JsonDecodeError on a wrong
 * type. Getters such as the slot interval apply a reader to the object the store holds, while a
 * setter sends a PATCH with one key and the whole row in the reply replaces the cached one.
 * Revisions travel as ETag and If-None-Match, which lets a read answer "unchanged". App settings
 * use their own route and are plain texts. Most tests talk to the fake primary of SettingsRig, and
 * the last one goes through the primary's real routes in process.
 */
#include "features/settings/data/settings_fixture.h"

#include "core/network/http/api_error.h"
#include "core/network/store_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using settings::Json;
using settings::SettingsRepository;

// Malformed text throws here, so a typing mistake in a table fails the test and is not taken for
// an empty object.
Json parsed(const char* text) { return Json::parse(text); }

// Each reader over one store settings object: the value a screen gets, or a type error.
TEST(SettingsReaders, ReadFallbacksAndNormalisationsAsOneTable) {
    using R = SettingsRepository;
    // read brings each reader's result down to text, so numbers, switches, texts and lists fit in
    // one table.
    struct Case {
        const char* name;
        const char* settings;
        std::function<std::string(const Json&)> read;
        std::string expected;   // "throws" for a type error
    };
    // QString::number writes a switch as 1 or 0, and a double with up to six significant digits,
    // enough for 0.08875 to come out whole.
    auto num = [](auto f) { return [f](const Json& s) { return QString::number(f(s)).toStdString(); }; };
    auto text = [](auto f) { return [f](const Json& s) { return std::string(f(s)); }; };
    // Joins the rates in the order they are returned, so sorting, duplicates and the length of the
    // list are checked as well.
    auto tips = [](const Json& s) {
        std::string out;
        for (double rate : R::suggestedTipRatesOf(s))
            out += (out.empty() ? "" : " ") + QString::number(rate).toStdString();
        return out;
    };
    // Some rows fix a boundary. Load units from 5 to 480 pass, while 4 and 481 give 0. For the
    // tips "20,15,x,0,150,18,25,22", the entries x, 0 and 150 are dropped, the rest is sorted to
    // 15, 18, 20, 22, 25, and the first four are kept. Sorting has to come before the cut: taking
    // the first four valid entries as written would keep 25 and lose 22. Fractional points are cut
    // toward zero, so -3.7 gives -3. A wrong type throws for taxes, slots and switches, but a turn
    // sheet that is not text reads as empty.
    const Case cases[] = {
        {"slot 45 is not offered", R"({"apptSlotIntervalMinutes":45})", num(R::apptSlotIntervalMinutesOf), "30"},
        {"slot 15", R"({"apptSlotIntervalMinutes":15})", num(R::apptSlotIntervalMinutesOf), "15"},
        {"slot 60.0", R"({"apptSlotIntervalMinutes":60.0})", num(R::apptSlotIntervalMinutesOf), "60"},
        {"slot absent", R"({})", num(R::apptSlotIntervalMinutesOf), "30"},
        {"slot as text", R"({"apptSlotIntervalMinutes":"60"})", num(R::apptSlotIntervalMinutesOf), "throws"},
        {"load unit 481", R"({"staffLoadUnitMinutes":481})", num(R::staffLoadUnitMinutesOf), "0"},
        {"load unit 4", R"({"staffLoadUnitMinutes":4})", num(R::staffLoadUnitMinutesOf), "0"},
        {"load unit 5", R"({"staffLoadUnitMinutes":5})", num(R::staffLoadUnitMinutesOf), "5"},
        {"load unit 480", R"({"staffLoadUnitMinutes":480})", num(R::staffLoadUnitMinutesOf), "480"},
        {"receipt ZH", R"({"receiptLanguage":"ZH"})", text(R::receiptLanguageOf), "en"},
        {"receipt both", R"({"receiptLanguage":"both"})", text(R::receiptLanguageOf), "both"},
        {"tips filtered", R"({"suggestedTipPercents":"20,15,x,0,150,18,25,22"})", tips, "0.15 0.18 0.2 0.22"},
        {"tips twice", R"({"suggestedTipPercents":"15,15"})", tips, "0.15"},
        {"tips empty", R"({"suggestedTipPercents":""})", tips, "0.15 0.18 0.2 0.25"},
        {"tax as double", R"({"serviceTaxRate":0.08875})", num(R::serviceTaxRateOf), "0.08875"},
        {"tax null", R"({"serviceTaxRate":null})", num(R::serviceTaxRateOf), "0"},
        {"tax as text", R"({"serviceTaxRate":"0.08"})", num(R::serviceTaxRateOf), "throws"},
        {"pin threshold absent", R"({})", num(R::discountPinThresholdOf), "0.1"},
        {"switch as number", R"({"loyaltyEnabled":1})", num(R::loyaltyEnabledOf), "throws"},
        {"appointments absent", R"({})", num(R::appointmentModuleEnabledOf), "1"},
        {"online booking absent", R"({})", num(R::onlineBookingEnabledOf), "1"},
        {"commission mode other", R"({"commissionMode":"flat"})", text(R::commissionModeOf), "staff_rate"},
        {"commission mode service", R"({"commissionMode":"service_rate"})", text(R::commissionModeOf), "service_rate"},
        {"product commission FLAT", R"({"productCommissionType":"FLAT"})", text(R::productCommissionTypeOf), "percent"},
        {"cut-off empty", R"({"sessionCutoffTime":""})", text(R::sessionCutoffTimeOf), "04:00"},
        {"menu locale empty", R"({"menuPrimaryLocale":""})", text(R::menuPrimaryLocaleOf), "en"},
        {"alt locale empty", R"({"menuAltLocale":""})", [](const Json& s) { return R::menuAltLocaleOf(s).value_or("none"); }, "none"},
        {"turn sheet not text", R"({"turnSheetJson":5})", text(R::turnSheetJsonOf), ""},
        {"min redeem 12.9", R"({"loyaltyMinRedeemPoints":12.9})", num(R::loyaltyMinRedeemPointsOf), "12"},
        {"min redeem -3.7 toward zero", R"({"loyaltyMinRedeemPoints":-3.7})", num(R::loyaltyMinRedeemPointsOf), "-3"},
        {"operating mode passes", R"({"operatingMode":"walkIn"})", text(R::operatingModeOf), "walkIn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json settings = parsed(c.settings);
        if (c.expected == "throws")
            EXPECT_THROW(c.read(settings), models::JsonDecodeError);
        else
            EXPECT_EQ(c.read(settings), c.expected);
    }
}

TEST(SettingsRepository, RevisionOfAnEtag) {
    struct Case {
        const char* name;
        std::optional<std::string> etag;
        std::optional<std::string> revision;
    };
    // The quotes and the weak prefix W/ are removed, and an unquoted tag is taken as it is. A
    // single quote character is not a pair, so it comes back unchanged and is not cut to nothing.
    const Case cases[] = {
        {"strong", "\"3:12\"", "3:12"},       {"weak", "W/\"3:12\"", "3:12"},
        {"unquoted", "3:12", "3:12"},         {"one quote", "\"", "\""},
        {"none", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        network::Headers headers;
        // Without a tag the header is not set at all, because a missing header is the case under
        // test, not an empty one.
        if (c.etag)
            headers.set("ETag", *c.etag);
        EXPECT_EQ(SettingsRepository::revisionOf(headers), c.revision);
    }
}

TEST(SettingsRepository, TheConditionalReadTakes304AsUnchangedAndOtherStatusesAsFailures) {
    SettingsRig rig;
    rig.primary->row = parsed(R"({"serviceTaxRate":0.06})");
    // With no revision to compare, the request carries no If-None-Match and the whole object comes
    // back.
    const auto first = test::waitFor(rig.repo->fetchStoreSettings());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->revision, "7:1");
    EXPECT_EQ(first->values.at("serviceTaxRate"), 0.06);
    EXPECT_FALSE(rig.primary->requests.back().headers.has("If-None-Match"));
    EXPECT_FALSE(rig.primary->requests.back().flag("noEmergencyBuffer"));

    // The caller passes the bare revision and the repository adds the quotes. The primary is still
    // at 7:1, so it answers 304, and the empty result tells the caller to keep the copy it has.
    EXPECT_FALSE(test::waitFor(rig.repo->fetchStoreSettings(std::string("7:1"), true))) << "unchanged";
    // This reference points into the primary's list of requests. Sending another request may move
    // the elements, so it must not be used after the next call.
    const network::ApiRequest& conditional = rig.primary->requests.back();
    EXPECT_EQ(conditional.headers.value("If-None-Match"), "\"7:1\"");
    EXPECT_TRUE(conditional.flag("noEmergencyBuffer"));
    EXPECT_TRUE(conditional.flag("obsQuiet"));

    // The override answers before the fake looks at the revision, so even a matching If-None-Match
    // gets the 503 and must not be read as unchanged.
    rig.primary->override = [](const network::ApiRequest&) {
        return std::optional<network::ApiReply>(network::ApiReply{503, {}, R"({"error":"busy"})", {}});
    };
    EXPECT_THROW(test::waitFor(rig.repo->fetchStoreSettings(std::string("7:1"))), network::ApiError);

    // Any other caller still takes a 304 as a failure.
    rig.primary->override = [](const network::ApiRequest&) {
        return std::optional<network::ApiReply>(network::ApiReply{304, {}, "", {}});
    };
    EXPECT_THROW(test::waitFor(rig.client->get("/api/store-settings")), network::ApiError);
}

// A 200 reply with no body and no ETag still counts as a successful load. It gives an empty object
// without a revision, so the getters return their defaults.
TEST(SettingsRepository, AnEmptyBodyReadsAsEveryFallback) {
    SettingsRig rig;
    rig.primary->override = [](const network::ApiRequest&) {
        return std::optional<network::ApiReply>(network::ApiReply{200, {}, "", {}});
    };
    rig.load();
    ASSERT_EQ(rig.store->status(), settings::StoreSettingsStore::Status::data);
    EXPECT_EQ(rig.store->snapshot()->values, Json::object());
    EXPECT_FALSE(rig.store->snapshot()->revision);
    EXPECT_EQ(test::waitFor(rig.repo->getApptSlotIntervalMinutes()), 30);
    EXPECT_TRUE(test::waitFor(rig.repo->getOnlineBookingEnabled()));
    EXPECT_EQ(test::waitFor(rig.repo->getSessionCutoffTime()), "04:00");
    // The one GET is the load itself, and the three getters above added none.
    EXPECT_EQ(rig.primary->gets(), 1) << "getters read the cached object";
}

// Values are normalised on the way out. The language "fr" is not offered and is written as "en".
// Rates become percents in one text: 0.15 gives 15 and 0.1875 gives 18.75.
TEST(SettingsRepository, SettersWriteOneKeyEachAsTheScreensGiveIt) {
    SettingsRig rig;
    rig.load();
    test::waitFor(rig.repo->setServiceTaxRate(0.08875));
    test::waitFor(rig.repo->setReceiptLanguage("both"));
    test::waitFor(rig.repo->setReceiptLanguage("fr"));
    test::waitFor(rig.repo->setSuggestedTipRates({0.15, 0.1875}));
    test::waitFor(rig.repo->setApptSlotIntervalMinutes(15));
    // Bodies are compared in the order sent, so a setter that wrote twice, or wrote an extra key,
    // would show up here.
    std::vector<std::string> bodies;
    for (const auto& r : rig.primary->requests)
        if (r.method == "PATCH")
            bodies.push_back(r.body->dump());
    EXPECT_EQ(bodies, (std::vector<std::string>{R"({"serviceTaxRate":0.08875})", R"({"receiptLanguage":"both"})",
                                                R"({"receiptLanguage":"en"})", R"({"suggestedTipPercents":"15,18.75"})",
                                                R"({"apptSlotIntervalMinutes":15})"}));
    EXPECT_EQ(test::waitFor(rig.repo->getServiceTaxRate()), 0.08875) << "the reply replaced the cached row";
    // The version starts at 1 and each of the five patches adds one, which makes 7:6. The store
    // takes this revision from the last PATCH reply, as no second GET is made.
    EXPECT_EQ(rig.store->snapshot()->revision, "7:6");
    EXPECT_EQ(rig.primary->gets(), 1);
}

// This getter can write. When it finds an empty text it returns "en" and also sends that to the
// primary. The second read finds "en" in the row the reply brought back, so it sends nothing.
TEST(SettingsRepository, AnEmptyMenuLocaleIsRewrittenAsEnglish) {
    SettingsRig rig;
    rig.primary->row = parsed(R"({"menuPrimaryLocale":""})");
    rig.load();
    EXPECT_EQ(test::waitFor(rig.repo->getMenuPrimaryLocale()), "en");
    EXPECT_EQ(rig.primary->row.at("menuPrimaryLocale"), "en");
    EXPECT_EQ(rig.primary->count("PATCH", "/api/store-settings"), 1);
    EXPECT_EQ(test::waitFor(rig.repo->getMenuPrimaryLocale()), "en");
    EXPECT_EQ(rig.primary->count("PATCH", "/api/store-settings"), 1) << "written once";
}

// The store's snapshot still says New York after the change made elsewhere. getTimezone goes past
// it to the primary, so the load and this read make two GETs.
TEST(SettingsRepository, TheTimeZoneIsReadFromThePrimaryEachTime) {
    SettingsRig rig;
    rig.primary->row = parsed(R"({"timezone":"America/New_York"})");
    rig.load();
    rig.primary->changeElsewhere("timezone", "America/Chicago");
    EXPECT_EQ(test::waitFor(rig.repo->getTimezone()), "America/Chicago");
    EXPECT_EQ(rig.primary->gets(), 2);
}

TEST(SettingsRepository, AppSettingsReadAsTexts) {
    SettingsRig rig;
    rig.primary->override = [](const network::ApiRequest& r) -> std::optional<network::ApiReply> {
        if (r.path == "/api/settings" && r.method == "GET")
            return network::ApiReply{200, {}, R"({"a":"x","n":3,"z":null,"first_backup_done":"true"})", {}};
        return std::nullopt;
    };
    const auto all = test::waitFor(rig.repo->getAll());
    // Values that are not text are converted: the number 3 becomes "3" and null becomes an empty
    // text.
    EXPECT_EQ(all, (std::map<std::string, std::string>{{"a", "x"}, {"n", "3"}, {"z", ""}, {"first_backup_done", "true"}}));
    EXPECT_EQ(test::waitFor(rig.repo->getLocaleCode()), "en") << "absent";
    EXPECT_TRUE(test::waitFor(rig.repo->getFirstBackupDone()));
    // The key is absent from the reply, and an absent switch reads as false.
    EXPECT_FALSE(test::waitFor(rig.repo->getCloudUploadBannerDismissed()));

    // Clearing the override gives the route back to the fake's own table, which the next lines
    // fill and read.
    rig.primary->override = {};
    rig.primary->app["locale_code"] = "";
    // The fallback "en" applies to a missing key alone, so callers have to cope with an empty
    // code.
    EXPECT_EQ(test::waitFor(rig.repo->getLocaleCode()), "") << "a stored empty text is returned as it is";
    test::waitFor(rig.repo->setLocaleCode("zh-Hans"));
    const network::ApiRequest& put = rig.primary->requests.back();
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.path, "/api/settings/locale_code");
    EXPECT_EQ(put.body->dump(), R"({"value":"zh-Hans"})");
}

// Repeats the revision round trip on the primary's own routes. The form of a real revision is not
// assumed: the test checks that it exists, that a write changes it, and that a later read agrees
// with the write.
TEST(SettingsRepository, AgainstThePrimarysRoutesARevisionAnswersUnchangedUntilAWrite) {
    // Declared first so that it is destroyed last, after the transport that was given its
    // pipeline.
    StoreFixture primary;
    auto transport = std::make_shared<network::InProcessTransport>(primary.pipeline, primary.fx.cert.fingerprint);
    network::Headers headers;
    headers.set("Content-Type", "application/json");
    headers.set("Authorization", "Bearer " + primary.lanToken);
    // The action token is minted with accessSettings, the permission that goes with the settings
    // routes used below.
    headers.set("X-Action-Token", primary.fx.tokens.mint({Permission::accessSettings}, true, 7, 43200s).token);
    auto client = std::make_shared<network::ApiClient>(transport, headers);
    // There is no store behind this repository, so nothing is cached and the calls below work on
    // replies from the primary.
    SettingsRepository repo(client, [] { return nullptr; });

    const auto first = test::waitFor(repo.fetchStoreSettings());
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->revision);
    EXPECT_TRUE(first->values.contains("serviceTaxRate"));
    EXPECT_FALSE(test::waitFor(repo.fetchStoreSettings(first->revision, true)));

    Json change = Json::object();
    change["serviceTaxRate"] = 0.08875;
    const auto written = test::waitFor(repo.patchStoreSettings(change));
    ASSERT_TRUE(written);
    EXPECT_NE(written->revision, first->revision);
    EXPECT_EQ(written->values.at("serviceTaxRate"), 0.08875);
    // Asking with the revision from before the write must return the full object. An empty result
    // here would leave a device on the old tax rate.
    const auto after = test::waitFor(repo.fetchStoreSettings(first->revision));
    ASSERT_TRUE(after) << "the old revision no longer matches";
    EXPECT_EQ(after->revision, written->revision);
}

} // namespace
} // namespace glimmerpad::test
