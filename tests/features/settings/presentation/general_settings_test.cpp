// The general settings page's view-model over a primary played by the test: what it shows after
// loading, what each save sends, and how a failed read or write ends; and the language screen's write.

#include "features/settings/data/settings_fixture.h"
#include "features/settings/data/settings_providers.h"
#include "features/settings/presentation/general_settings_view_model.h"
#include "features/settings/presentation/settings_menu_view_model.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "support/qml_harness.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using settings::GeneralSettingsViewModel;
using settings::Json;

// Joins the rig's primary, a toast that tests can read and the view-model, which exists only after
// open(). Tests read the outcome at three places: the page's values, the primary's stored row and
// the requests it received.
struct GeneralPage {
    SettingsRig rig;
    AppToast toast{nullptr};
    std::unique_ptr<GeneralSettingsViewModel> vm;

    GeneralPage() {
        // The active language is shared by the whole process, and the expected messages are
        // English.
        setActiveLanguage(AppLanguage::English);
        toast.attachHost();
    }
    // Loads the rig, then builds the view-model and waits for its first load. Stored values or
    // failures which that load should meet must be set on the primary before this call.
    void open() {
        rig.load();
        GeneralSettingsViewModel::Deps d;
        d.services.toast = &toast;
        d.repository = [this] { return rig.repo; };
        vm = std::make_unique<GeneralSettingsViewModel>(std::move(d));
        waitFor(vm->loadNow());
    }
    // A key the page doesn't have also reads as an empty string, so expecting "" doesn't prove
    // that the key exists.
    QString shown(const char* key) const { return vm->values().value(QLatin1String(key)).toString(); }
    // The key of each PATCH since `from`, one key per request.
    std::vector<std::string> patchedKeys(std::size_t from = 0) const {
        std::vector<std::string> keys;
        // A test passes the number of requests counted just before its save, which leaves out the
        // load's own traffic, including a PATCH the load may send.
        for (std::size_t i = from; i < rig.primary->requests.size(); ++i) {
            const network::ApiRequest& r = rig.primary->requests[i];
            if (r.method != "PATCH")
                continue;
            // Only the first key is collected below, so a request carrying two would otherwise
            // hide the second.
            EXPECT_EQ(r.body->size(), 1u) << r.body->dump();
            keys.push_back(r.body->begin().key());
        }
        return keys;
    }
};

// The primary's row starts without the settings, so each text here is a default of the page.
// Loading is not purely a read: a missing menu language is written back as "en".
TEST(GeneralSettings, AStoreWithoutKeysOpensWithTheDefaultsAndStoresEnglishAsTheMenuLanguage) {
    GeneralPage page;
    page.open();
    ASSERT_TRUE(page.vm->loaded());
    EXPECT_EQ(page.shown("serviceTax"), "0.00");
    EXPECT_EQ(page.shown("productTax"), "0.00");
    EXPECT_EQ(page.shown("pricingAdjustmentMode"), "none");
    EXPECT_EQ(page.shown("discountLimit"), "10.00");
    EXPECT_FALSE(page.vm->values()["tipBaseIncludesTax"].toBool());
    EXPECT_EQ(page.shown("tips"), "15,18,20,25");
    EXPECT_FALSE(page.vm->values()["allowBookingDuringProcessing"].toBool());
    EXPECT_EQ(page.shown("operatingMode"), "appointmentOnly");
    EXPECT_FALSE(page.vm->values()["staffLoadByDuration"].toBool());
    EXPECT_EQ(page.shown("staffLoadMinutes"), "60");
    EXPECT_EQ(page.shown("variance"), "0.00");
    EXPECT_EQ(page.shown("cutoff"), "04:00");
    EXPECT_FALSE(page.vm->values()["commissionByService"].toBool());
    EXPECT_TRUE(page.vm->values()["commissionOnDiscounted"].toBool());
    EXPECT_EQ(page.shown("productCommissionType"), "percent");
    EXPECT_EQ(page.shown("commissionRate"), "0.00");
    EXPECT_EQ(page.shown("commissionFlat"), "");
    EXPECT_EQ(page.shown("menuPrimaryLocale"), "en");
    EXPECT_EQ(page.shown("menuAltLocale"), "");
    EXPECT_EQ(page.rig.primary->row.value("menuPrimaryLocale", ""), "en") << "opening the page stored it";
    // Counts from the first request, so the load is covered as a whole.
    EXPECT_EQ(page.patchedKeys(), std::vector<std::string>{"menuPrimaryLocale"}) << "the only write of the load";
}

// Follows values both ways: stored fractions become percent texts on loading, and the texts become
// fractions again on saving, as 8.5 becomes 0.085.
TEST(GeneralSettings, ASaveSendsEveryKeyInItsOrderOnePatchEachAndStoresTypedPercentsUnrounded) {
    GeneralPage page;
    // The two rates are shown with different precision: 0.08875 keeps its third decimal as 8.875,
    // while 0.031234 is cut to 3.12. Saving works from the shown text, so the untouched surcharge
    // comes back as 0.0312.
    page.rig.primary->row = {{"serviceTaxRate", 0.08875}, {"surchargeRate", 0.031234}, {"menuPrimaryLocale", "en"}};
    page.open();
    EXPECT_EQ(page.shown("serviceTax"), "8.875");
    EXPECT_EQ(page.shown("surcharge"), "3.12");
    page.vm->set("productTax", "8.5");
    page.vm->set("discountLimit", "");
    // A repeated and unsorted tip list, to be stored sorted and without the duplicate as "15,18".
    page.vm->set("tips", "18,15,18");
    page.vm->setStaffLoadByDuration(true);
    // The leading zero must not survive: the number 60 is stored.
    page.vm->set("staffLoadMinutes", "060");
    // Taken after the load, so that patchedKeys() sees the save alone.
    const std::size_t before = page.rig.primary->requests.size();
    waitFor(page.vm->saveNow());

    // All 24 keys in the order they are sent. The order matters when a write fails, because the
    // keys before it stay stored; the test of the sixth write below relies on
    // pricingAdjustmentMode standing sixth.
    const std::vector<std::string> order = {
        "serviceTaxRate", "productTaxRate", "productCommissionRate", "surchargeRate", "cashDiscountRate",
        "pricingAdjustmentMode", "suggestedTipPercents", "discountPinThreshold", "tipBaseIncludesTax",
        "allowBookingDuringProcessing", "sessionCashReconciliation", "sessionVarianceThreshold", "sessionBlindClose",
        "commissionMode", "commissionOnDiscounted", "autoAssignStaff", "autoStartService", "promptStaffOnServiceAdd",
        "operatingMode", "productCommissionType", "productCommissionFlat", "menuPrimaryLocale", "menuAltLocale",
        "staffLoadUnitMinutes"};
    EXPECT_EQ(page.patchedKeys(before), order);
    // Indexing a constant JSON object needs the key to be there, which holds after a save that
    // sent them all. Where a key may be absent, the failure test asks contains() instead.
    const Json& row = page.rig.primary->row;
    EXPECT_EQ(row["serviceTaxRate"], 0.08875);
    EXPECT_EQ(row["productTaxRate"], 0.085);
    EXPECT_EQ(row["surchargeRate"], 3.12 / 100.0) << "the shown two decimals are stored, divided without rounding";
    EXPECT_EQ(row["discountPinThreshold"], 0.1) << "an empty limit stores 10 %";
    EXPECT_EQ(row["suggestedTipPercents"], "15,18");
    EXPECT_EQ(row["staffLoadUnitMinutes"], 60);
    // No second menu language is stored as null rather than as an empty text.
    EXPECT_TRUE(row["menuAltLocale"].is_null());
    EXPECT_FALSE(page.vm->saving());
    EXPECT_EQ(page.toast.message(), "Settings saved");
    EXPECT_EQ(page.shown("tips"), "18,15,18") << "the page keeps what was typed";
}

// A refused field holds back only its own key; the others are still written. The tips fail by
// having five entries where four are allowed, the staff load by being empty.
TEST(GeneralSettings, RefusedTipsAndStaffLoadAreLeftOutOfTheSaveWithTheirMessagesAndNoToast) {
    GeneralPage page;
    page.open();
    page.vm->set("tips", "10,15,18,20,25");
    page.vm->setStaffLoadByDuration(true);
    page.vm->set("staffLoadMinutes", "");
    const std::size_t before = page.rig.primary->requests.size();
    waitFor(page.vm->saveNow());
    const std::vector<std::string> keys = page.patchedKeys(before);
    // The 24 keys of a full save less the two refused ones.
    EXPECT_EQ(keys.size(), 22u);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "suggestedTipPercents"), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "staffLoadUnitMinutes"), 0);
    EXPECT_EQ(page.vm->tipError(), "Enter at most 4 percentages");
    EXPECT_EQ(page.vm->staffLoadError(), "Enter 5 to 480");
    // Although 22 keys were stored, "Settings saved" is withheld, since it would be untrue of the
    // two refused fields.
    EXPECT_EQ(page.toast.message(), "");
    page.vm->setStaffLoadByDuration(false);
    EXPECT_EQ(page.vm->staffLoadError(), "") << "switching clears the message";
}

// A save is a row of separate requests and not a transaction: the first failure stops it, and
// nothing already written is taken back.
TEST(GeneralSettings, AFailedWriteAtTheSixthKeyLeavesFiveStoredEndsSavingAndShowsTheError) {
    GeneralPage page;
    page.open();
    page.vm->set("serviceTax", "7");
    page.vm->set("productTax", "6");
    page.vm->set("commissionRate", "5");
    page.vm->set("surcharge", "3");
    page.vm->set("cashDiscount", "2");
    // The key of the sixth request, the one that will fail.
    page.vm->set("pricingAdjustmentMode", "surcharge");
    // Its key comes eighth, so it shows whether the save went on after the failure.
    page.vm->set("discountLimit", "20");
    int patches = 0;
    // Only a PATCH raises the counter, because && skips the increment for other methods. The sixth
    // alone fails and a seventh would succeed, so a final count of 6 proves that the save stopped.
    // It is set after open(), whose own PATCH would otherwise be counted.
    page.rig.primary->failing = [&](const network::ApiRequest& r) { return r.method == "PATCH" && ++patches == 6; };
    waitFor(page.vm->saveNow());
    const Json& row = page.rig.primary->row;
    EXPECT_EQ(row["serviceTaxRate"], 0.07);
    EXPECT_EQ(row["productTaxRate"], 0.06);
    EXPECT_EQ(row["productCommissionRate"], 0.05);
    EXPECT_EQ(row["surchargeRate"], 0.03);
    EXPECT_EQ(row["cashDiscountRate"], 0.02);
    EXPECT_FALSE(row.contains("pricingAdjustmentMode")) << "the failed key keeps its stored value";
    EXPECT_FALSE(row.contains("discountPinThreshold")) << "no key after it is written";
    EXPECT_EQ(patches, 6);
    EXPECT_FALSE(page.vm->saving()) << "the save button is usable again";
    EXPECT_FALSE(page.toast.message().isEmpty());
    EXPECT_NE(page.toast.message(), "Settings saved");
}

// The same view-model must recover: a second loadNow() after a failure both loads the page and
// clears the message.
TEST(GeneralSettings, AFailedLoadShowsTheErrorUntilRetried) {
    GeneralPage page;
    // Set before the rig loads, so the page meets the failure on its very first read.
    page.rig.primary->failing = [](const network::ApiRequest&) { return true; };
    page.rig.load();
    GeneralSettingsViewModel::Deps d;
    d.services.toast = &page.toast;
    d.repository = [&page] { return page.rig.repo; };
    GeneralSettingsViewModel vm(std::move(d));
    waitFor(vm.loadNow());
    EXPECT_FALSE(vm.loaded());
    EXPECT_FALSE(vm.loadError().isEmpty());
    // An empty function means that no request fails any more.
    page.rig.primary->failing = {};
    waitFor(vm.loadNow());
    EXPECT_TRUE(vm.loaded());
    EXPECT_TRUE(vm.loadError().isEmpty());
}

TEST(GeneralSettingsScreen, APageThatCannotLoadShowsTheErrorWithRetry) {
    GeneralPage page;
    page.rig.primary->failing = [](const network::ApiRequest&) { return true; };
    page.rig.load();
    GeneralSettingsViewModel::Deps d;
    d.services.toast = &page.toast;
    d.repository = [&page] { return page.rig.repo; };
    // Declared before the harness, so the window and its bindings are destroyed first and never
    // refer to a dead view-model.
    GeneralSettingsViewModel vm(std::move(d));
    QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/settings/presentation/GeneralSettingsScreen.qml"),
                             {{"vm", QVariant::fromValue(&vm)}, {"pageRouter", QVariant::fromValue<QObject*>(nullptr)}}));
    QQuickItem* root = harness.root();
    // The test calls no loadNow() before this: the first load comes with the screen, and its
    // failure has to reach the visible text.
    ASSERT_TRUE(waitUntil([&] { return visibleText(root).contains(QStringLiteral("Load failed: ")); }));
    EXPECT_FALSE(visibleText(root).contains(QStringLiteral("Service Tax Rate")));
    // The button is found although it is hidden, so the item must exist in the page even while
    // loading has failed.
    EXPECT_FALSE(harness.findItem(QStringLiteral("generalSettingsSave"))->isVisible()) << "nothing to save yet";
    // Retry stands right under the message, not at the foot of the page.
    QQuickItem* message = harness.findItem(QStringLiteral("settingsStateTitle"));
    QQuickItem* retry = harness.findItem(QStringLiteral("generalSettingsRetry"));
    ASSERT_TRUE(message && retry);
    // Compares both items in scene coordinates, since they may have different parents. Retry must
    // start at or below the message's bottom edge with a gap under 64, and the two centres may
    // differ by less than 2 across: a message ending at 300 allows a top from 300 up to, but not
    // including, 364.
    const auto retryUnderMessage = [&] {
        const QRectF m = message->mapRectToScene(message->boundingRect());
        const QRectF r = retry->mapRectToScene(retry->boundingRect());
        return r.top() >= m.bottom() && r.top() - m.bottom() < 64 && qAbs(r.center().x() - m.center().x()) < 2;
    };
    // Waited for, because the layout may need another frame to settle.
    EXPECT_TRUE(waitUntil(retryUnderMessage));
    harness.shot(QStringLiteral("settings-general-load-failed-en"));
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    waitFor(vm.loadNow());  // a retry that fails again, read in the new language
    EXPECT_TRUE(waitUntil([&] { return visibleText(root).contains(QString::fromUtf8("载入失败：无法连接到主机")); }));
    harness.shot(QStringLiteral("settings-general-load-failed-zh-hans"));
    // Back to English for the texts looked for below and for later tests, which share the active
    // language.
    setActiveLanguage(AppLanguage::English);

    // Cleared before the click, so that the load started by Retry succeeds.
    page.rig.primary->failing = {};
    harness.click(harness.findItem(QStringLiteral("generalSettingsRetry")));
    EXPECT_TRUE(waitUntil([&] { return visibleText(root).contains(QStringLiteral("Service Tax Rate")); }));
    EXPECT_FALSE(visibleText(root).contains(QStringLiteral("Load failed: ")));
}

TEST(GeneralSettings, NumberTextsAndTheStaffLoadExamples) {
    setActiveLanguage(AppLanguage::English);
    // Two decimals are the least shown, and a third appears only when the rate has one: 0.085
    // gives 8.50, 0.08875 gives 8.875.
    EXPECT_EQ(settings::formatTaxRatePercent(0.085), "8.50");
    EXPECT_EQ(settings::formatTaxRatePercent(0.08875), "8.875");
    EXPECT_EQ(settings::formatTaxRatePercent(0.1), "10.00");
    EXPECT_EQ(settings::formatTaxRatePercent(0), "0.00");

    struct Case { int unit; const char* rows; const char* note; };
    // Half a unit is rounded down to whole minutes. For 45 the half is 22, so the rows end at 22,
    // 45 and 45 + 22 = 67; for 7 it is 3, and they end at 3, 7 and 10. The units 5 and 480 are the
    // ends of the accepted range.
    const Case cases[] = {
        {60, "1–30 min = 0.5|31–60 min = 1|61–90 min = 1.5", "two 30-min services = 1."},
        {45, "1–22 min = 0.5|23–45 min = 1|46–67 min = 1.5", "two 22-min services = 1."},
        {5, "1–2 min = 0.5|3–5 min = 1|6–7 min = 1.5", "two 2-min services = 1."},
        {480, "1–240 min = 0.5|241–480 min = 1|481–720 min = 1.5", "two 240-min services = 1."},
        {7, "1–3 min = 0.5|4–7 min = 1|8–10 min = 1.5", "two 3-min services = 1."},
    };
    for (const Case& c : cases) {
        const settings::StaffLoadExamples e = settings::staffLoadExamples(c.unit);
        EXPECT_EQ(e.rows.join(u'|'), QString::fromUtf8(c.rows)) << c.unit;
        EXPECT_TRUE(e.note.endsWith(QString::fromUtf8(c.note))) << e.note.toStdString();
        EXPECT_EQ(e.title, QStringLiteral("Examples (1 service = %1 min)").arg(c.unit));
    }
    GeneralPage page;
    page.open();
    // Empty, one below and one above the range 5 to 480, and a number too large for a 32-bit
    // integer: each gives no examples instead of wrong ones.
    for (const char* refused : {"", "4", "481", "99999999999999"})
        EXPECT_TRUE(page.vm->staffLoadExamplesFor(QString::fromLatin1(refused)).isEmpty()) << refused;
    // Spaces around the number are ignored.
    EXPECT_FALSE(page.vm->staffLoadExamplesFor(QStringLiteral(" 60 ")).isEmpty());
}

} // namespace
} // namespace glimmerpad::test

namespace glimmerpad::test {
namespace {

// The choice takes effect only once the primary has stored it; until then both the selected entry
// and the active language stay. A failed write is reported as a fatal crash event, which the test
// catches in a list.
TEST(LanguageSettings, AFailedWriteKeepsTheLanguageAndIsFiledAsACrash) {
    setActiveLanguage(AppLanguage::English);
    SettingsRig rig;
    // Set before the notifier is built, so that its first read finds English.
    rig.primary->app["locale_code"] = "en";
    settings::LocaleNotifier locale([&rig] { return rig.repo; });
    locale.build();
    // Waits for the read begun by build(); without it the view-model could be asked before the
    // stored language is known.
    waitFor(locale.settled());
    std::vector<obs::ObsEventDraft> filed;
    ScreenServices services;
    services.report = [&filed](obs::ObsEventDraft d) { filed.push_back(std::move(d)); };
    settings::LanguageSettingsViewModel vm(services, &locale);
    EXPECT_EQ(vm.selected(), "en");

    // Only writes fail; reads still work, so a changed selection could not be blamed on a failed
    // read.
    rig.primary->failing = [](const network::ApiRequest& r) { return r.method == "PUT"; };
    vm.choose(QStringLiteral("zh-Hans"));
    // choose() is not awaited, so the filed event is the sign that the write has ended.
    ASSERT_TRUE(waitUntil([&] { return !filed.empty(); }));
    EXPECT_EQ(filed[0].type, "crash");
    EXPECT_EQ(filed[0].severity, obs::ObsSeverity::fatal);
    EXPECT_EQ(vm.selected(), "en") << "the language stays as it was";
    EXPECT_EQ(activeLanguage(), AppLanguage::English);

    rig.primary->failing = {};
    vm.choose(QStringLiteral("zh-Hans"));
    ASSERT_TRUE(waitUntil([&] { return vm.selected() == "zh-Hans"; }));
    EXPECT_EQ(rig.primary->app["locale_code"], "zh-Hans");
    vm.choose(QStringLiteral("zh-Hans"));
    // Three writes: the one that failed, the one that was stored and this repeat. A failed request
    // is counted too.
    ASSERT_TRUE(waitUntil([&] { return rig.primary->count("PUT", "/api/settings/locale_code") == 3; }))
        << "the selected language is written again";
    // Still the single event of the failed write; the two that succeeded filed nothing.
    EXPECT_EQ(filed.size(), 1u);
}

} // namespace
} // namespace glimmerpad::test
