/*
 * Runs the settings providers, the locale notifier and the booking URL provider against a primary
 * played in memory. For the providers, a row set on the primary is loaded by the store, and each
 * watcher turns its part of the snapshot into a typed value with a status and a change signal.
 * Tests set the row before load(), then change it on the primary and refresh the store to see who
 * is told. The locale and booking tests work without loading the store, through the repository and
 * the client. Provider timeouts pass when a test advances the manual timers, and requests that
 * were held have to be released before the rig is destroyed.
 */
#include "features/settings/data/settings_fixture.h"
#include "features/settings/data/booking_url_provider.h"
#include "features/settings/data/settings_providers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using namespace std::chrono_literals;
using settings::Json;
using settings::StoreSettingWatch;

// The member order matters: SettingsRig's constructor creates the store that providers is given,
// and providers is destroyed first, while that store still exists.
struct ProviderRig {
    SettingsRig rig;
    settings::SettingsProviders providers{*rig.store, rig.timers.factory()};
};

TEST(SettingsProviders, ASnapshotTellsOnlyTheWatchersWhoseValueChanged) {
    ProviderRig p;
    p.rig.primary->row = Json::parse(R"({"serviceTaxRate":0.08875,"productTaxRate":0.06})");
    p.rig.load();
    ASSERT_EQ(p.providers.serviceTaxRate.status(), StoreSettingWatch::Status::ready);
    EXPECT_EQ(p.providers.serviceTaxRate.value(), 0.08875);
    // The spies are attached after the load, so the step from loading to ready is not counted.
    QSignalSpy service(&p.providers.serviceTaxRate, &StoreSettingWatch::changed);
    QSignalSpy product(&p.providers.productTaxRate, &StoreSettingWatch::changed);
    // This edits the row and moves the primary's revision from 7:1 to 7:2. The store hears nothing
    // of it until the refresh below.
    p.rig.primary->changeElsewhere("productTaxRate", 0.07);
    test::waitFor(p.rig.store->refresh(false));
    EXPECT_EQ(service.count(), 0) << "the service tax did not change";
    EXPECT_EQ(product.count(), 1);
    EXPECT_EQ(p.providers.productTaxRate.value(), 0.07);
}

// While the load is in flight appointmentsEnabled() answers true, although the row says false. It
// turns false once the row has arrived.
TEST(SettingsProviders, AppointmentsAreOnWhileLoadingAndFollowTheSetting) {
    ProviderRig p;
    p.rig.primary->row = Json::parse(R"({"appointmentModuleEnabled":false})");
    p.rig.primary->hold = [](const network::ApiRequest&) { return true; };
    p.rig.store->build();
    // The request has to be parked at the primary before the loading state is checked, or
    // release() below could find nothing to resume.
    ASSERT_TRUE(waitUntil([&] { return p.rig.primary->waiting() == 1; }));
    EXPECT_EQ(p.providers.appointmentModuleEnabled.status(), StoreSettingWatch::Status::loading);
    EXPECT_TRUE(p.providers.appointmentsEnabled());
    // The hold is lifted before the release, so that a later request is answered at once and does
    // not park with nobody to resume it.
    p.rig.primary->hold = {};
    p.rig.primary->release();
    ASSERT_TRUE(waitUntil([&] { return !p.providers.appointmentsEnabled(); }));
}

// The text "15" where a number belongs leaves the error in that one watcher. The store's load
// still succeeds, and the tax from the same row reads 0.05.
TEST(SettingsProviders, AWrongTypeFailsItsProviderAlone) {
    ProviderRig p;
    p.rig.primary->row = Json::parse(R"({"apptSlotIntervalMinutes":"15","serviceTaxRate":0.05})");
    p.rig.load();
    EXPECT_EQ(p.providers.apptSlotInterval.status(), StoreSettingWatch::Status::failed);
    EXPECT_THROW(std::rethrow_exception(p.providers.apptSlotInterval.error()), models::JsonDecodeError);
    EXPECT_EQ(p.providers.serviceTaxRate.valueOr(0), 0.05);
}

TEST(SettingsProviders, TheDashboardLayout) {
    struct Case {
        const char* settings;
        settings::DashboardLayout layout;
    };
    // An absent key gives vertical, but a text that is present and not "vertical" gives
    // horizontal, even the empty one. The fallback therefore depends on whether the key exists.
    const Case cases[] = {
        {R"({"dashboardLayout":"horizontal"})", settings::DashboardLayout::horizontal},
        {R"({"dashboardLayout":"grid"})", settings::DashboardLayout::horizontal},
        {R"({"dashboardLayout":""})", settings::DashboardLayout::horizontal},
        {R"({"dashboardLayout":"vertical"})", settings::DashboardLayout::vertical},
        {R"({})", settings::DashboardLayout::vertical},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        // A new rig for each case keeps one row and its snapshot out of the next case.
        ProviderRig p;
        p.rig.primary->row = Json::parse(c.settings);
        p.rig.load();
        EXPECT_EQ(p.providers.dashboardLayout.value(), c.layout);
    }
}

// turnSheetJson is JSON stored as text inside the row, so it is parsed a second time, and an empty
// text stands for the default settings.
TEST(SettingsProviders, TheTurnSheetSettingsFollowTheStoredText) {
    ProviderRig p;
    p.rig.primary->row = Json::parse(R"({"turnSheetJson":""})");
    p.rig.load();
    EXPECT_EQ(p.providers.turnSheetSettings.value(), models::TurnSheetSettings()) << "manual, no order";
    QSignalSpy turns(&p.providers.turnSheetSettings, &StoreSettingWatch::changed);
    p.rig.primary->changeElsewhere("turnSheetJson", R"({"mode":"load","order":[3,1]})");
    test::waitFor(p.rig.store->refresh(false));
    ASSERT_EQ(turns.count(), 1);
    EXPECT_EQ(p.providers.turnSheetSettings.value()->mode, models::TurnSortMode::load);
    EXPECT_EQ(p.providers.turnSheetSettings.value()->order, (std::vector<std::int64_t>{3, 1}));
    // The same settings written another way tell nobody.
    p.rig.primary->changeElsewhere("turnSheetJson", R"({"order":[3,1],"mode":"load"})");
    // The row and its revision did change, but mode and order parse to equal values. The watcher
    // must compare the parsed settings, because the texts differ.
    test::waitFor(p.rig.store->refresh(false));
    EXPECT_EQ(turns.count(), 1);
    // The row holds no theme key here, so light is the fallback.
    EXPECT_EQ(p.providers.themeMode(), settings::StoreThemeMode::light);
}

// A read made during the load waits for it, up to one second of timer time, and then answers
// false. Once the load has ended there is no wait: a loaded row gives its value, a failed load
// gives false.
TEST(SettingsProviders, The24HourReadWaitsASecondAtMost) {
    ProviderRig p;
    p.rig.primary->hold = [](const network::ApiRequest&) { return true; };
    p.rig.store->build();
    ASSERT_TRUE(waitUntil([&] { return p.rig.primary->waiting() == 1; }));
    std::optional<bool> answer;
    // The pointers are passed as parameters because the coroutine frame copies those. Captures
    // would live in the lambda object, which is gone at the end of this statement while the
    // coroutine is still suspended.
    auto read = [](settings::SettingsProviders* providers, std::optional<bool>* answer) -> QCoro::Task<> {
        const bool value = co_await providers->readApptTimeFormat24h();
        *answer = value;
    }(&p.providers, &answer);
    // At 999 ms the limit is one millisecond away, so the answer must still be unset after
    // draining. The next 1 ms makes 1000 and ends the wait.
    p.rig.timers.advance(999ms);
    drainEvents();
    EXPECT_FALSE(answer);
    p.rig.timers.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
    p.rig.primary->release(); // the held load ends before the rig goes
    drainEvents();

    ProviderRig failed;
    failed.rig.primary->failing = [](const network::ApiRequest&) { return true; };
    // load() waits for the status to leave loading, not for success, so it returns after a failure
    // too.
    failed.rig.load();
    EXPECT_FALSE(test::waitFor(failed.providers.readApptTimeFormat24h())) << "at once when the load failed";
    ProviderRig loaded;
    loaded.rig.primary->row = Json::parse(R"({"apptTimeFormat24h":true})");
    loaded.rig.load();
    EXPECT_TRUE(test::waitFor(loaded.providers.readApptTimeFormat24h()));
}

TEST(LocaleTags, ParseLanguageAndScript) {
    struct Case {
        const char* tag;
        std::string language;
        std::optional<std::string> script;
    };
    // The second part becomes the script whatever it is, so zh-TW gives TW. A third part is
    // dropped: zh-Hant-HK keeps zh and Hant.
    const Case cases[] = {
        {"zh-Hans", "zh", "Hans"}, {"zh", "zh", std::nullopt}, {"en", "en", std::nullopt},
        {"zh-TW", "zh", "TW"},     {"", "", std::nullopt},      {"zh-Hant-HK", "zh", "Hant"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const settings::AppLocale locale = settings::parseLocaleTag(c.tag);
        EXPECT_EQ(locale.language, c.language);
        EXPECT_EQ(locale.script, c.script);
    }
    EXPECT_EQ(settings::parseLocaleTag("zh-Hans").tag(), "zh-Hans");
}

TEST(LocaleNotifier, TheLanguageIsStoredBeforeItIsPublished) {
    SettingsRig rig;
    rig.primary->app["locale_code"] = "zh";
    settings::LocaleNotifier locale([&] { return rig.repo; });
    locale.build();
    // build() starts a read that ends later, so settled() is awaited before the status and the
    // locale are checked.
    test::waitFor(locale.settled());
    ASSERT_EQ(locale.status(), settings::LocaleNotifier::Status::data);
    EXPECT_EQ(locale.locale()->tag(), "zh");

    // Records what the primary holds at the moment of each signal. A signal sent before the write
    // landed would record "zh", and a second signal would add a second entry.
    std::vector<std::string> storedWhenTold;
    QObject::connect(&locale, &settings::LocaleNotifier::changed,
                     [&] { storedWhenTold.push_back(rig.primary->app["locale_code"]); });
    test::waitFor(locale.setLocale(settings::parseLocaleTag("zh-Hans")));
    EXPECT_EQ(storedWhenTold, std::vector<std::string>{"zh-Hans"});
    EXPECT_EQ(locale.locale()->tag(), "zh-Hans");

    // Failing just the PUT shows that setLocale passes the error on and keeps the old locale, with
    // no early change to undo.
    rig.primary->failing = [](const network::ApiRequest& r) { return r.method == "PUT"; };
    EXPECT_THROW(test::waitFor(locale.setLocale(settings::parseLocaleTag("en"))), network::ApiError);
    EXPECT_EQ(locale.locale()->tag(), "zh-Hans") << "a failed write changes nothing";

    rig.primary->failing = [](const network::ApiRequest&) { return true; };
    locale.build();
    test::waitFor(locale.settled());
    EXPECT_EQ(locale.status(), settings::LocaleNotifier::Status::error);
}

} // namespace
} // namespace glimmerpad::test

namespace glimmerpad::test {
namespace {

TEST(BookingUrlProvider, TheBookingPageOfTheStoresSlugOnItsHost) {
    SettingsRig rig;
    // The trailing space in the slug and the trailing slash of the stored base are there on
    // purpose: the URL must come out with neither the space nor a double slash.
    std::string slug = R"({"slug":"lumen-salon "})";
    // slug is captured by reference, so assigning to it later changes the next reply. Returning
    // nullopt leaves other paths to the fake's own answers.
    rig.primary->override = [&](const network::ApiRequest& r) -> std::optional<network::ApiReply> {
        if (r.path == "/api/booking-slug")
            return network::ApiReply{200, {}, slug, {}};
        return std::nullopt;
    };
    rig.primary->app["booking_page_base_url"] = "https://book.example.test/";
    settings::BookingUrlProvider::Deps deps;
    deps.client = [&] { return rig.client; };
    deps.report = [&](obs::ObsEventDraft d) { rig.events.push_back(std::move(d)); };
    deps.defaultHost = "https://default.example.test";
    settings::BookingUrlProvider urls(deps);
    EXPECT_EQ(test::waitFor(urls.read()), "https://book.example.test/lumen-salon");
    EXPECT_EQ(test::waitFor(urls.read()), "https://book.example.test/lumen-salon");
    EXPECT_EQ(rig.primary->count("GET", "/api/booking-slug"), 1) << "read once and kept";

    rig.primary->app.erase("booking_page_base_url");
    // The finished URL is kept, so without this call the next read would still show the erased
    // base.
    urls.invalidate();
    EXPECT_EQ(test::waitFor(urls.read()), "https://default.example.test/lumen-salon");

    slug = R"({"slug":null})";
    // Earlier reads already fetched the settings, so the count is taken now and compared after the
    // next read.
    const int settingsReads = rig.primary->count("GET", "/api/settings");
    urls.invalidate();
    EXPECT_EQ(test::waitFor(urls.read()), std::nullopt) << "no booking page yet";
    EXPECT_EQ(rig.primary->count("GET", "/api/settings"), settingsReads) << "the host is not read then";
    EXPECT_TRUE(rig.events.empty());

    // A failed fetch gives the same nullopt as a store without a slug. The filed event is what
    // tells the two apart, which is why the list had to be empty before this.
    rig.primary->failing = [](const network::ApiRequest&) { return true; };
    urls.invalidate();
    EXPECT_EQ(test::waitFor(urls.read()), std::nullopt);
    ASSERT_EQ(rig.events.size(), 1u);
    EXPECT_EQ(rig.events[0].message, "booking url: fetch failed (ApiError)");
    EXPECT_EQ(rig.events[0].severity, obs::ObsSeverity::error);
    EXPECT_EQ(rig.events[0].context.dump(), R"({"reason":"booking_url_fetch_failed"})");
}

} // namespace
} // namespace glimmerpad::test
