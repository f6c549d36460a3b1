/*
 * Tests how a store profile is read, compared, saved and cached. InfoRig puts a
 * StoreInfoRepository over the fake primary inside SettingsRig; a test seeds that primary's row
 * and app settings, runs the repository's coroutines with waitFor, then checks the StoreInfo that
 * comes back or the requests that were recorded. Full saves pass through the rig's settings store,
 * so that test loads the store first. The golden test takes its expected values from reply files
 * on disk instead of literals. The last tests cover a provider that drops its kept profile when
 * the revision moves, and the plain checks on typed input.
 */
#include "features/settings/data/settings_fixture.h"
#include "features/booking/data/booking_deposit_settings.h"
#include "features/settings/data/store_info.h"

#include "support/ready_task.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using booking::DayHours;
using booking::StoreHoliday;
using settings::Json;
using settings::StoreInfo;
using settings::StoreInfoRepository;

// rig comes first because the repository's initialiser reads rig.client. Both callbacks hold this,
// so an InfoRig has to stay where it was built: a copy's repository would still point at the first
// one.
struct InfoRig {
    SettingsRig rig;
    std::vector<std::string> storeIdsTold;
    std::shared_ptr<StoreInfoRepository> repo = std::make_shared<StoreInfoRepository>(
        rig.client, [this] { return rig.store.get(); },
        [this](std::string id) {
            storeIdsTold.push_back(id);
            return test::ready();
        });
    // Turns each recorded request that isn't a GET into one line of method, path and body, so that
    // order and exact JSON are compared together. The body is read unconditionally, so this only
    // suits writes that carry one.
    std::vector<std::string> writes() const {
        std::vector<std::string> out;
        for (const auto& r : rig.primary->requests)
            if (r.method != "GET")
                out.push_back(r.method + " " + r.path + " " + r.body->dump());
        return out;
    }
};

TEST(StoreInfoRepository, TheProfileAsBothSettingsSourcesHoldIt) {
    InfoRig r;
    // storeHoursJson and holidaysJson are strings that hold JSON themselves, hence the escaped
    // quotes. Hours are keyed by weekday and counted in minutes from midnight, so 540 to 1080 is
    // 09:00 to 18:00.
    r.rig.primary->row = Json::parse(R"({"storeName":"Lumen","storePhone":5551234,"storeEmail":null,"logoUrl":"",
        "coverImageUrl":"https://cdn/c.png","storeHoursJson":"{\"2\":{\"open\":540,\"close\":1080},\"1\":{\"open\":600,\"close\":1020}}",
        "holidaysJson":"[{\"date\":\"2026-12-25\",\"name\":\"Christmas\",\"status\":\"closed\"},{\"bad\":1}]"})");
    // These live apart from the row. The empty store_id is expected to come out as no value, while
    // the two filled keys pass through.
    r.rig.primary->app = {{"store_logo_path", "/data/store_logo.png"}, {"store_id", ""}, {"store_code", "LUM1"}};
    const StoreInfo info = test::waitFor(r.repo->get());
    EXPECT_EQ(info.storeName, "Lumen");
    EXPECT_EQ(info.storePhone, "5551234") << "a number under a text key reads as text";
    EXPECT_EQ(info.storeEmail, "");
    EXPECT_EQ(info.timezone, std::optional<std::string>("")) << "missing reads as the empty text";
    EXPECT_FALSE(info.logoUrl) << "empty is absent";
    EXPECT_EQ(info.coverImageUrl, "https://cdn/c.png");
    EXPECT_EQ(info.storeLogoPath, "/data/store_logo.png");
    EXPECT_FALSE(info.storeId);
    EXPECT_EQ(info.storeCode, "LUM1");
    EXPECT_TRUE(info.hoursConfigured);
    EXPECT_EQ(info.weeklyHours, (std::map<int, DayHours>{{1, {600, 1020}}, {2, {540, 1080}}}));
    ASSERT_EQ(info.holidays.size(), 1u) << "an unreadable entry is skipped";
    EXPECT_EQ(info.holidays[0].name, "Christmas");
    EXPECT_FALSE(info.storeHours().forDate(QDate(2026, 12, 25))) << "closed that day";
    // 28 December 2026 is day 1, which opens at minute 600, so the opening minute itself counts as
    // open.
    EXPECT_TRUE(info.storeHours().isOpenAt(QDate(2026, 12, 28), 600)) << "a Monday at 10:00";
    EXPECT_EQ(r.rig.primary->gets(), 1) << "read from the primary, not the cache";

    // hours is the raw stored text. configured separates a week saved without open days from hours
    // that were not set, and fails marks text that has to throw rather than read as empty.
    struct Case {
        const char* hours;
        bool configured;
        bool fails;
    };
    // An empty object is a configured week with no open day; an empty text is no configuration. An
    // array, a weekday key that is no number, and an opening time given as text with no closing
    // time each throw, so damaged hours are not mistaken for a closed week.
    const Case cases[] = {{"{}", true, false}, {"", false, false}, {"[1]", false, true},
                          {R"({"x":{"open":1,"close":2}})", false, true}, {R"({"1":{"open":"9"}})", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hours);
        r.rig.primary->row["storeHoursJson"] = c.hours;
        if (c.fails) {
            EXPECT_THROW(test::waitFor(r.repo->get()), models::JsonDecodeError);
            continue;
        }
        const StoreInfo read = test::waitFor(r.repo->get());
        EXPECT_EQ(read.hoursConfigured, c.configured);
        // Both readable cases give an empty map, so hoursConfigured alone tells them apart.
        EXPECT_TRUE(read.weeklyHours.empty());
    }
}

// The primary's golden settings replies (kept beside its reply tests).
Json goldenSettingsReply(const char* name) {
    // Built from the path the compiler recorded for this source file, so the source tree must
    // still be there when the test runs. A relative path would be resolved against the working
    // directory.
    const QString folder = QFileInfo(QString::fromLocal8Bit(__FILE__)).absolutePath() +
                           QStringLiteral("/../../../core/network/server/golden");
    QFile file(folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    // With exceptions turned off, a missing or broken file gives a discarded value, and the
    // callers' is_object() assertions stop the test on it.
    return Json::parse(file.readAll().toStdString(), nullptr, false);
}

// The reading rule expected for text members: absent and null give empty text, a string gives
// itself, and another kind gives its JSON text, so the number 5551234 becomes "5551234".
std::string goldenTextOf(const Json& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end() || it->is_null())
        return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// For members where empty means absent: missing, null and "" all end up as nullopt.
std::optional<std::string> goldenPresent(const Json& o, const char* key) {
    std::string text = goldenTextOf(o, key);
    return text.empty() ? std::nullopt : std::optional(text);
}

// Expected values are worked out from the replies by the two helpers, so the golden files may
// change without edits here, as long as the store keeps a name, a deposit value and at least one
// peak window.
TEST(StoreInfoRepository, TheGoldenSettingsRepliesReadMemberByMember) {
    const Json store = goldenSettingsReply("store_settings");
    const Json app = goldenSettingsReply("settings");
    ASSERT_TRUE(store.is_object());
    ASSERT_TRUE(app.is_object());
    InfoRig r;
    r.rig.primary->row = store;
    // Only text members are copied. The three app keys compared below must therefore be text, null
    // or absent in the golden file: a number would be left out here but still be expected by
    // goldenPresent.
    for (const auto& [key, value] : app.items())
        if (value.is_string())
            r.rig.primary->app[key] = value.get<std::string>();
    const StoreInfo info = test::waitFor(r.repo->get());
    EXPECT_EQ(info.storeName, goldenTextOf(store, "storeName"));
    EXPECT_FALSE(info.storeName.empty()) << "the demonstration store has a name";
    EXPECT_EQ(info.storeAddress, goldenTextOf(store, "storeAddress"));
    EXPECT_EQ(info.storePhone, goldenTextOf(store, "storePhone"));
    EXPECT_EQ(info.storeEmail, goldenTextOf(store, "storeEmail"));
    EXPECT_EQ(info.timezone, goldenTextOf(store, "timezone"));
    EXPECT_EQ(info.logoUrl, goldenPresent(store, "logoUrl"));
    EXPECT_EQ(info.coverImageUrl, goldenPresent(store, "coverImageUrl"));
    EXPECT_EQ(info.storeLogoPath, goldenPresent(app, "store_logo_path"));
    EXPECT_EQ(info.storeId, goldenPresent(app, "store_id"));
    EXPECT_EQ(info.storeCode, goldenPresent(app, "store_code"));
    EXPECT_EQ(info.hoursConfigured, !goldenTextOf(store, "storeHoursJson").empty());
    // The expected hours are parsed from the golden text, so this line checks that the right
    // member was read. The parsing rules themselves are pinned with literals in the first test.
    EXPECT_EQ(info.weeklyHours, booking::StoreHours::readWeekly(goldenTextOf(store, "storeHoursJson")));
    EXPECT_EQ(info.holidays.size(), booking::StoreHoliday::parseList(goldenTextOf(store, "holidaysJson")).size());

    // The deposit rule is read from the same row without the repository. value() supplies the
    // default expected for a missing member, while at() insists that bookingDepositValue is
    // present.
    const auto deposits = booking::BookingDepositSettings::fromJson(store);
    EXPECT_EQ(deposits.bookingDepositEnabled, store.value("bookingDepositEnabled", false));
    EXPECT_EQ(deposits.bookingDepositMode, goldenPresent(store, "bookingDepositMode"));
    EXPECT_EQ(deposits.bookingDepositServicesScope, store.value("bookingDepositServicesScope", std::string("all")));
    EXPECT_EQ(deposits.bookingDepositStaffScope, store.value("bookingDepositStaffScope", std::string("all")));
    EXPECT_EQ(deposits.bookingDepositValue, store.at("bookingDepositValue").get<std::int64_t>());
    EXPECT_EQ(deposits.bookingDepositsPresent, store.value("bookingDepositsPresent", false));
    EXPECT_FALSE(deposits.rawPeakWindows) << "the stored windows read";
    const Json windows = Json::parse(goldenTextOf(store, "bookingDepositPeakWindows"));
    // The loop indexes both lists, so their sizes must agree first. The check for an empty list
    // keeps the loop from passing without a single comparison.
    ASSERT_EQ(deposits.peakWindows.size(), windows.size());
    ASSERT_FALSE(windows.empty());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(deposits.peakWindows[i].weekday, windows[i].at("weekday").get<int>());
        EXPECT_EQ(deposits.peakWindows[i].startMinute, windows[i].at("startMinute").get<int>());
        EXPECT_EQ(deposits.peakWindows[i].endMinute, windows[i].at("endMinute").get<int>());
    }
}

TEST(StoreInfoRepository, ChangedFieldsSendOnlyWhatMoved) {
    StoreInfo before;
    before.storeName = "Lumen";
    before.weeklyHours = {{1, {540, 1080}}};
    // Two holidays, so that reversing them gives another order with the same content.
    before.holidays = {StoreHoliday::closedOn("2026-12-25"), StoreHoliday::closedOn("2026-01-01")};
    before.timezone = std::nullopt;
    struct Case {
        const char* name;
        std::function<void(StoreInfo&)> change;
        const char* fields;
    };
    // Names are compared untrimmed, holidays without regard to order, and a time zone is sent only
    // when it holds text. Emptied holidays are sent as "" rather than left out, and one moved
    // closing time sends the whole week, here day 1 from 540 to 1020. The logo path never shows up
    // because it is saved on a route of its own.
    const Case cases[] = {
        {"nothing", [](StoreInfo&) {}, "{}"},
        {"name with a blank", [](StoreInfo& i) { i.storeName = "Lumen "; }, R"({"storeName":"Lumen "})"},
        {"holidays in another order", [](StoreInfo& i) { std::reverse(i.holidays.begin(), i.holidays.end()); }, "{}"},
        {"holidays emptied", [](StoreInfo& i) { i.holidays.clear(); }, R"({"holidaysJson":""})"},
        {"hours", [](StoreInfo& i) { i.weeklyHours[1].close = 1020; },
         R"({"storeHoursJson":"{\"1\":{\"open\":540,\"close\":1020}}"})"},
        {"time zone absent is never cleared", [](StoreInfo& i) { i.timezone = std::nullopt; }, "{}"},
        {"empty time zone against none", [](StoreInfo& i) { i.timezone = ""; }, "{}"},
        {"a time zone", [](StoreInfo& i) { i.timezone = "America/Chicago"; }, R"({"timezone":"America/Chicago"})"},
        {"logo only", [](StoreInfo& i) { i.storeLogoPath = "/x.png"; }, "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes a fresh copy, so before stays the same for all of them.
        StoreInfo after = before;
        c.change(after);
        EXPECT_EQ(StoreInfoRepository::changedFields(before, after).dump(), c.fields);
    }
}

TEST(StoreInfoRepository, SavesGoThroughTheStoreInOnePatch) {
    InfoRig r;
    r.rig.load();
    StoreInfo info;
    info.storeName = "Lumen";
    info.weeklyHours = {{2, {540, 1080}}};
    info.timezone = "";
    test::waitFor(r.repo->save(info));
    // A full save sends empty members too, all in one PATCH with a fixed member order, and then
    // the logo path in a separate PUT. The logo was not set, which goes out as an empty value.
    EXPECT_EQ(r.writes(), (std::vector<std::string>{
                              R"(PATCH /api/store-settings {"storeName":"Lumen","storeAddress":"","storePhone":"","storeEmail":"",)"
                              R"("storeHoursJson":"{\"2\":{\"open\":540,\"close\":1080}}","holidaysJson":"","timezone":""})",
                              R"(PUT /api/settings/store_logo_path {"value":""})"}));
    EXPECT_EQ(r.rig.store->snapshot()->values.at("storeName"), "Lumen") << "the store took the reply";

    const std::size_t sent = r.writes().size();
    test::waitFor(r.repo->saveChanges(info, info));
    EXPECT_EQ(r.writes().size(), sent) << "nothing changed, nothing sent";
    StoreInfo logo = info;
    logo.storeLogoPath = "/data/store_logo.png";
    // Only the logo path differs, so saveChanges has to skip the PATCH and send the PUT alone.
    test::waitFor(r.repo->saveChanges(info, logo));
    EXPECT_EQ(r.writes().back(), R"(PUT /api/settings/store_logo_path {"value":"/data/store_logo.png"})");
    EXPECT_EQ(r.writes().size(), sent + 1);
}

TEST(StoreInfoRepository, TheCloudIdentityAndTheOnboardingNonce) {
    InfoRig r;
    // The code comes first and the id second, the reverse of the body below. Both are text, so
    // swapped arguments would still compile.
    test::waitFor(r.repo->setCloudIdentity("LUM1", "store-9"));
    EXPECT_EQ(r.writes(),
              (std::vector<std::string>{R"(PUT /api/cloud/identity {"storeId":"store-9","storeCode":"LUM1"})"}));
    EXPECT_EQ(r.storeIdsTold, std::vector<std::string>{"store-9"});
    const StoreInfo linked = test::waitFor(r.repo->get());
    EXPECT_EQ(linked.storeId, "store-9") << "read back from the identity route";
    EXPECT_EQ(linked.storeCode, "LUM1");

    // The nonce is a random (version 4) UUID. It is stored on the primary, which is what lets the
    // second call return the same one.
    const std::string nonce = test::waitFor(r.repo->ensureOnboardNonce());
    EXPECT_EQ(QUuid::fromString(QString::fromStdString(nonce)).version(), QUuid::Random);
    EXPECT_EQ(r.rig.primary->app["cloud_onboard_nonce"], nonce);
    EXPECT_EQ(test::waitFor(r.repo->ensureOnboardNonce()), nonce) << "made once, then reused";
    // A status that was not set reads as nullopt, not as empty text.
    EXPECT_EQ(test::waitFor(r.repo->getUserStatus()), std::nullopt);
    test::waitFor(r.repo->setUserStatus("registered"));
    EXPECT_EQ(test::waitFor(r.repo->getUserStatus()), "registered");
}

TEST(StoreInfoProvider, KeptUntilTheRevisionMovesOn) {
    InfoRig r;
    r.rig.primary->row["storeName"] = "Lumen";
    // Built before load(), so that it sees the first revision arrive and can be shown not to treat
    // it as a change.
    settings::StoreInfoProvider provider(*r.rig.store, [&] { return r.repo; });
    int dropped = 0;
    QObject::connect(&provider, &settings::StoreInfoProvider::invalidated, [&] { ++dropped; });
    r.rig.load();
    EXPECT_EQ(dropped, 0) << "the first revision is no move";
    EXPECT_EQ(test::waitFor(provider.read()).storeName, "Lumen");
    // Served from the kept profile; a read of its own would make the GET count below 3.
    EXPECT_EQ(test::waitFor(provider.read()).storeName, "Lumen");
    EXPECT_EQ(r.rig.primary->gets(), 2) << "the store's load and one profile read";
    r.rig.primary->changeElsewhere("storeName", "Lumen Salon");
    // The re-read brings a new revision into the store, and that is what makes the provider drop
    // its profile and fetch again on the next read.
    test::waitFor(r.rig.store->refresh(false));
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(test::waitFor(provider.read()).storeName, "Lumen Salon");
}

TEST(StoreInfoChecks, HoursEmailAndPhone) {
    // A day is reported when it closes before it opens: day 2 (1080 to 60) and day 3 (600 to 540).
    // Equal times, as on day 1, are not reported, and the days come back in ascending order.
    EXPECT_EQ(settings::invertedBusinessHourDays({{3, {600, 540}}, {1, {540, 540}}, {2, {1080, 60}}}),
              (std::vector<int>{2, 3}));
    // Blank text passes and blanks around an address are ignored. Refused are a domain without a
    // dot, a blank inside the address and a second @.
    const std::pair<const char*, bool> emails[] = {{"", true}, {"  ", true}, {"a@b.co", true}, {" a@b.co ", true},
                                                   {"a@b", false}, {"a b@c.d", false}, {"a@@b.c", false}};
    for (const auto& [text, ok] : emails)
        EXPECT_EQ(settings::isLikelyEmail(text), ok) << text;
    // The length is judged by digits alone: 10 and 11 pass despite brackets, dots and a leading
    // plus, while 6 are too few and 16 too many. Letters are refused.
    const std::pair<const char*, bool> phones[] = {{"", true}, {"(555) 123-4567", true}, {"+1 555.123.4567", true},
                                                   {"123456", false}, {"1234567890123456", false}, {"555-CALL-NOW", false}};
    for (const auto& [text, ok] : phones)
        EXPECT_EQ(settings::isLikelyPhoneNumber(text), ok) << text;

    StoreInfo blank;
    blank.storeName = "  ";
    // A name made of blanks counts as missing and takes the fallback. The hours are filled in
    // because hoursConfigured is false, and the flag is raised with them.
    const StoreInfo filled = blank.withBlanksFilled({{1, {540, 1080}}}, "Adopted");
    EXPECT_EQ(filled.storeName, "Adopted");
    EXPECT_TRUE(filled.hoursConfigured);
    EXPECT_EQ(filled.weeklyHours.size(), 1u);
    StoreInfo named;
    named.storeName = " Lumen ";
    // The flag decides, not the empty map: a store that saved a week without open days must not be
    // given the fallback hours.
    named.hoursConfigured = true;
    const StoreInfo kept = named.withBlanksFilled({{1, {540, 1080}}}, "Adopted");
    EXPECT_EQ(kept.storeName, " Lumen ") << "a name is kept untrimmed";
    EXPECT_TRUE(kept.weeklyHours.empty()) << "set hours stay, even none";
}

} // namespace
} // namespace glimmerpad::test
