// The settings menu and the language screen in the running program, over the demonstration store.

#include "app/boot/app_shell.h"
#include "app/theme/theme_controller.h"
#include "boot_fixture.h"
#include "core/database/app_database.h"
#include "core/database/ops/app_settings_store.h"
#include "demo_program_fixture.h"
#include "features/settings/data/settings_providers.h"
#include "features/staff/data/staff_session_service.h"
#include "features/settings/data/settings_repository.h"
#include "features/settings/presentation/general_settings_view_model.h"
#include "features/settings/presentation/settings_menu_view_model.h"
#include "features/settings/presentation/settings_module.h"
#include "qml_harness.h"
#include "router_fakes.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QTest>
#include <cmath>
#include <QQuickItem>
#include <gtest/gtest.h>

using namespace glimmerpad;
using glimmerpad::test::visibleText;
using P = glimmerpad::Permission;

namespace {

// One start of the program over the demonstration store; a later start opens the same file.
struct MenuProgram : test::DemoProgram {
    using DemoProgram::DemoProgram;
    // The match is a case-sensitive substring of everything on the screen, so a fragment such as "
    // active" is enough. A text that never appears gives false once the wait runs out, which lets
    // callers choose between EXPECT and ASSERT.
    bool showsText(const QString& text) {
        return test::waitUntil([&] { return screenText().contains(text); });
    }
    // A tile of the menu, scrolled into view first.
    QQuickItem* tile(const char* title) {
        // The object name carries the tile's title, so callers pass the title exactly as the
        // English menu spells it.
        QQuickItem* found = item(QStringLiteral("settingsTile:") + QString::fromUtf8(title));
        QQuickItem* menu = harness.findItem(QStringLiteral("settingsMenuScreen"));
        // With the tile or the menu not found there is nothing to scroll, and the result may be
        // null.
        if (!found || !menu)
            return found;
        auto* flick = menu->property("flickable").value<QQuickItem*>();
        const QPointF inFlick = found->mapToItem(flick->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
        // Both ends are clamped so the menu never scrolls past its content. With content 1400 high
        // in a 600 viewport, maxY is 800: a tile at 1200 asks for 900 and gets 800, and a tile at
        // 100 asks for -200 and gets 0. Content shorter than the viewport gives maxY 0.
        const qreal maxY = std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
        flick->setProperty("contentY", std::min(maxY, std::max<qreal>(0, inFlick.y() - flick->height() / 2)));
        // Pending events run before the tile is handed back, so a click that follows finds it at
        // its scrolled position.
        test::drainEvents();
        return found;
    }
};

// The environment belongs to the fixture and not to a program, so every MenuProgram built from it
// within one test works on the same store.
struct SettingsMenu : ::testing::Test {
    test::BootEnvironment env;
    test::FakeStaffSession admin;

    // The active language is shared by the whole process, so each test sets it instead of relying
    // on what ran before.
    void SetUp() override {
        setActiveLanguage(AppLanguage::English);
        // The Admin's role: the settings and the gift cards.
        admin.signIn({P::accessSettings, P::manageGiftCards});
        // The environment keeps only a pointer. The session is a member of the fixture, so it
        // outlives every program a test body creates. A test that needs a real sign-in sets the
        // pointer back to null before starting.
        env.staffSession = &admin;
    }
    // This runs even when a failed ASSERT leaves a test early, so a Chinese screen can't leak into
    // the next test.
    void TearDown() override { setActiveLanguage(AppLanguage::English); }
};

} // namespace

// No program is started here: the summary functions take plain values and read just the active
// language, which is why each group of expectations sets it first.
TEST(SettingsMenuTexts, SummariesOfRatesCountsAndTheTerminal) {
    setActiveLanguage(AppLanguage::English);
    // Rates are fractions, while the text shows percentages with at most two decimals and no
    // trailing zeros: 0.08875 is 8.875 percent and reads 8.88%, 0.06 reads 6%, 0.0725 reads 7.25%.
    struct RateCase { double service, product; bool tipTax; const char* en; };
    const RateCase rates[] = {
        {0.08875, 0.06, true, "Service 8.88% · Product 6% · Tip on subtotal + tax"},
        {0.08, 0, false, "Service 8% · Product 0% · Tip on subtotal"},
        {0.07, 0.0725, false, "Service 7% · Product 7.25% · Tip on subtotal"},
    };
    for (const RateCase& c : rates)
        EXPECT_EQ(settings::taxAndTipSummary(c.service, c.product, c.tipTax), QString::fromUtf8(c.en));
    EXPECT_EQ(settings::categoryCountText(0), "No categories");
    EXPECT_EQ(settings::categoryCountText(1), "1 category");
    EXPECT_EQ(settings::categoryCountText(12), "12 categories");
    // A missing count differs from a count of zero: it gives a description of what lies behind the
    // tile instead of "No categories".
    EXPECT_EQ(settings::categoryCountText(std::nullopt), QString::fromUtf8("Categories · Services · Products"));
    EXPECT_EQ(settings::resourceCountText(1), "1 resources") << "no singular form";
    EXPECT_EQ(settings::activeStaffCountText(6), "6 active");
    EXPECT_EQ(settings::activeStaffCountText(std::nullopt), QString::fromUtf8("Add staff · Roles · PIN"));

    // The codepay brand is left out of the summary; in the next case dejavoo is put in front of
    // the transport.
    terminal::TerminalConfig lan{terminal::TerminalTransport::lan, "192.168.1.40", terminal::TerminalBrand::codepay};
    EXPECT_EQ(settings::terminalSummaryText(lan), QString::fromUtf8("LAN · 192.168.1.40"));
    lan.brand = terminal::TerminalBrand::dejavoo;
    EXPECT_EQ(settings::terminalSummaryText(lan), QString::fromUtf8("Dejavoo · LAN · 192.168.1.40"));
    // A LAN terminal without an address counts as not configured, whatever its brand.
    lan.terminalIp.clear();
    EXPECT_EQ(settings::terminalSummaryText(lan), "Not configured (this device)");
    // On the terminal itself no address is needed, so the empty one does not lead to "Not
    // configured".
    EXPECT_EQ(settings::terminalSummaryText({terminal::TerminalTransport::onTerminal, {}, {}}), "On this CodePay terminal");

    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(settings::taxAndTipSummary(0.08875, 0.06, true), QString::fromUtf8("服務稅 8.88% · 產品稅 6% · Tip 含稅"));
    EXPECT_EQ(settings::categoryCountText(1), QString::fromUtf8("1 個類別")) << "the general form";
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(settings::taxAndTipSummary(0.08, 0, false), QString::fromUtf8("服务税 8% · 产品税 0% · Tip 不含税"));
    // This is a plain TEST without the fixture's TearDown, so it has to restore the language
    // itself.
    setActiveLanguage(AppLanguage::English);
}

TEST_F(SettingsMenu, TheAdminOpensTheMenuFromTheRailAndSimplifiedChineseIsStoredThenKeptForTheNextStart) {
    {
        // The enclosing block ends the first program before the second one opens the same store,
        // so the language checked at the end has to come from what was saved.
        MenuProgram program(env);
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.at("/dashboard"));
        QQuickItem* rail = program.item(QStringLiteral("navItem:/settings"));
        ASSERT_TRUE(rail);
        program.harness.click(rail);
        ASSERT_TRUE(program.at("/settings"));
        EXPECT_TRUE(program.showsText(QStringLiteral("System Configuration")));
        EXPECT_TRUE(program.showsText(QStringLiteral("General Settings")));
        EXPECT_TRUE(program.showsText(QStringLiteral("Gift Certificate Records"))) << "the Admin manages gift cards";
        EXPECT_TRUE(program.showsText(QStringLiteral("Tip on subtotal")));
        // The leading space ties the match to a text such as "6 active". The placeholder for an
        // unknown count, "Add staff · Roles · PIN", can't satisfy it, so the wait lasts until the
        // count has loaded.
        EXPECT_TRUE(program.showsText(QStringLiteral(" active"))) << "the demonstration staff counted";
        EXPECT_TRUE(program.showsText(QStringLiteral(" categories"))) << "the demonstration menu counted";
        EXPECT_TRUE(program.showsText(QStringLiteral("5 resources"))) << "the demonstration store's active resources";
        EXPECT_TRUE(program.showsText(QStringLiteral("Not configured (this device)")));
        program.harness.shot(QStringLiteral("settings-menu-en"));
        program.harness.theme().setDark(true);
        program.harness.shot(QStringLiteral("settings-menu-en-dark"));
        // Back to light, or the later screenshots named without "dark" would be dark too.
        program.harness.theme().setDark(false);

        // The cloud sync tile opens its page, and back returns to the menu.
        program.harness.click(program.tile("Cloud Sync"));
        ASSERT_TRUE(program.at("/settings/cloud-sync"));
        EXPECT_TRUE(program.showsText(QStringLiteral("Sync now")));
        EXPECT_TRUE(program.showsText(QStringLiteral("Pending: ")));
        QQuickItem* back = nullptr;
        // The pointer is assigned inside the condition, so when the wait succeeds it refers to an
        // arrow that is visible now.
        ASSERT_TRUE(test::waitUntil([&] {
            return (back = test::findVisibleItem(program.harness.root(), QStringLiteral("settingsBack"))) != nullptr;
        })) << "the page has its back arrow";
        program.harness.click(back);
        ASSERT_TRUE(program.at("/settings"));

        program.harness.click(program.tile("Language"));
        ASSERT_TRUE(program.at("/settings/language"));
        EXPECT_TRUE(program.showsText(QStringLiteral("Display Language")));
        program.harness.shot(QStringLiteral("settings-language-en"));

        // The choice is stored before the texts change.
        settings::LocaleNotifier* locale = program.shell.root()->localeNotifier();
        ASSERT_TRUE(locale);
        std::optional<std::string> storedWhenSwitched;
        auto repository = program.shell.root()->context().read(boot::providers::settingsRepository)();
        // The stored value is read from the database while the change signal is being handled. If
        // the screen switched before the write was done, this would catch the old value or none,
        // whereas a read after the click could come late enough to hide the wrong order.
        QObject::connect(locale, &settings::LocaleNotifier::changed, &program.shell, [&] {
            // Just the first signal with Simplified Chinese active counts; a later one must not
            // overwrite the early reading.
            if (!storedWhenSwitched && activeLanguage() == AppLanguage::SimplifiedChinese)
                storedWhenSwitched = program.shell.root()->database()->runAndWait([](db::AppDatabase& d) {
                    return db::AppSettingsStore(d).get(db::TextSetting{"locale_code"});
                });
        });
        QQuickItem* chips = program.item(QStringLiteral("languageChips"));
        ASSERT_TRUE(chips);
        QQuickItem* hans = nullptr;
        // The chip is found by its label in a depth-first walk. The walk is held in a
        // std::function because a lambda can't call itself by name.
        std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* i) -> QQuickItem* {
            if (i->property("text").toString() == QString::fromUtf8("简体中文"))
                return i;
            for (QQuickItem* c : i->childItems())
                if (QQuickItem* f = find(c))
                    return f;
            return nullptr;
        };
        hans = find(chips);
        ASSERT_TRUE(hans);
        program.harness.click(hans);
        EXPECT_TRUE(program.showsText(QString::fromUtf8("显示语言")));
        EXPECT_EQ(activeLanguage(), AppLanguage::SimplifiedChinese);
        // If no signal came with the new language, the comparison fails with "(nothing)" instead
        // of reading an empty optional.
        EXPECT_EQ(storedWhenSwitched.value_or("(nothing)"), "zh-Hans");
        EXPECT_EQ(test::waitFor(repository->getLocaleCode()), "zh-Hans");
        program.harness.shot(QStringLiteral("settings-language-zh-hans"));
        program.shell.router()->go(QStringLiteral("/settings"));
        ASSERT_TRUE(program.at("/settings"));
        EXPECT_TRUE(program.showsText(QString::fromUtf8("系统设置与管理")));
        EXPECT_TRUE(program.showsText(QString::fromUtf8("5 个资源")));
        program.harness.shot(QStringLiteral("settings-menu-zh-hans"));
        program.harness.theme().setDark(true);
        program.harness.shot(QStringLiteral("settings-menu-zh-hans-dark"));
        program.harness.theme().setDark(false);
    }
    // The language would otherwise survive from the first program within this process, and the
    // last checks would pass even if nothing had been loaded from the store.
    setActiveLanguage(AppLanguage::English);

    MenuProgram next(env);
    ASSERT_TRUE(next.run());
    ASSERT_TRUE(next.at("/dashboard"));
    EXPECT_TRUE(next.showsText(QString::fromUtf8("仪表板"))) << "the next start speaks Simplified Chinese";
    EXPECT_EQ(activeLanguage(), AppLanguage::SimplifiedChinese);
}

namespace {

// The money text "$12.34" as a number.
double moneyOf(const QString& text) {
    // Everything but digits and points is dropped, so "$1,234.50" becomes 1234.5 and a minus sign
    // is lost. A text without digits gives 0, which the wait on the cart takes as not ready yet.
    QString digits;
    for (QChar c : text)
        if (c.isDigit() || c == u'.')
            digits += c;
    return digits.toDouble();
}

} // namespace

TEST_F(SettingsMenu, GeneralSettingsStoreATypedServiceTaxThatTheNextSaleCharges) {
    // Signed in for real: the writes carry the member's action token.
    env.staffSession = nullptr;
    MenuProgram program(env);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.at("/pin"));
    ASSERT_TRUE(test::waitFor(program.shell.root()->staffSessionService()->login("2468"), 20000));
    ASSERT_TRUE(program.at("/dashboard"));
    program.shell.router()->go(QStringLiteral("/settings"));
    ASSERT_TRUE(program.at("/settings"));
    program.harness.click(program.tile("General Settings"));
    ASSERT_TRUE(program.at("/settings/general"));
    ASSERT_TRUE(program.showsText(QStringLiteral("Service Tax Rate")));
    EXPECT_TRUE(program.showsText(QStringLiteral("Applied to service lines. Typically 8.5% or 10%")));

    QQuickItem* page = program.item(QStringLiteral("generalSettingsScreen"));
    ASSERT_TRUE(page);
    auto* flick = page->property("flickable").value<QQuickItem*>();
    // Scrolls a section's header to the top of the viewport, or as far as the content allows for
    // the last ones. The ASSERT inside leaves just this lambda: a missing section is recorded as a
    // failure, but the test goes on.
    const auto showSection = [&](const char* section) {
        QQuickItem* header = program.harness.findItem(QString::fromLatin1(section));
        ASSERT_TRUE(header) << section;
        const QPointF at = header->mapToItem(flick->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
        const qreal maxY = std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
        flick->setProperty("contentY", std::min(maxY, at.y()));
        test::drainEvents();
    };
    struct Shot { bool dark; AppLanguage language; const char* suffix; };
    const Shot looks[] = {{false, AppLanguage::English, "en"}, {true, AppLanguage::English, "en-dark"},
                          {false, AppLanguage::SimplifiedChinese, "zh-hans"}, {true, AppLanguage::TraditionalChinese, "zh-hant-dark"}};
    // Four looks by six sections give 24 pictures, named like "settings-general-sectionTax-en".
    for (const Shot& look : looks) {
        program.harness.theme().setDark(look.dark);
        setActiveLanguage(look.language);
        for (const char* section : {"sectionTax", "sectionTips", "sectionServiceFlow", "sectionSession", "sectionCommission", "sectionNotifications"}) {
            showSection(section);
            program.harness.shot(QStringLiteral("settings-general-%1-%2").arg(QString::fromLatin1(section), QString::fromLatin1(look.suffix)));
        }
    }
    program.harness.theme().setDark(false);
    // The messages and labels expected below are English.
    setActiveLanguage(AppLanguage::English);

    // A tip list the page refuses shows its message under the field.
    auto* vm = page->property("vm").value<settings::GeneralSettingsViewModel*>();
    ASSERT_TRUE(vm);
    // 180 is over the limit of 100, so the save must refuse the tips while the tax typed next to
    // them is still stored.
    vm->set(QStringLiteral("tips"), QStringLiteral("15,180"));
    // The field is emptied first, so the typed keys make up the whole value instead of joining the
    // rate already there.
    vm->set(QStringLiteral("serviceTax"), QString());
    showSection("sectionTax");
    QQuickItem* serviceTax = nullptr;
    {
        // Takes the first visible input in tree order as the service tax field. An input placed
        // ahead of it on the page would receive the keys instead, which the check of the view
        // model's value after typing would show.
        std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* i) -> QQuickItem* {
            if (i->objectName() == QLatin1String("settingsFieldInput") && i->isVisible())
                return i;
            for (QQuickItem* c : i->childItems())
                if (QQuickItem* f = find(c))
                    return f;
            return nullptr;
        };
        serviceTax = find(page);
    }
    ASSERT_TRUE(serviceTax);
    program.harness.click(serviceTax);
    // The keys go to the window one at a time and reach the field through the focus the click gave
    // it, as real typing would.
    for (const char* c = "8.875"; *c; ++c)
        QTest::keyClick(&program.harness.view(), *c);
    EXPECT_EQ(vm->values().value(QStringLiteral("serviceTax")).toString(), "8.875");
    program.harness.click(program.item(QStringLiteral("generalSettingsSave")));
    // Not saving is also true before a save has begun, so the tip message is awaited as well.
    ASSERT_TRUE(test::waitUntil([&] { return !vm->saving() && !vm->tipError().isEmpty(); }));
    EXPECT_TRUE(program.showsText(QStringLiteral("Each percentage must be 100 or less")));
    showSection("sectionTips");
    program.harness.shot(QStringLiteral("settings-general-field-error-en"));
    auto repository = program.shell.root()->context().read(boot::providers::settingsRepository)();
    // The page holds the percentage as typed, "8.875", while the store holds the fraction 0.08875.
    EXPECT_EQ(test::waitFor(repository->getServiceTaxRate()), 0.08875);

    // A new sale on the Sales screen is charged the new rate.
    program.shell.router()->go(QStringLiteral("/sales"));
    ASSERT_TRUE(program.at("/sales"));
    QQuickItem* card = nullptr;
    // The catalogue may still be loading, so the search is repeated. Any service card will do, but
    // it must be a service, since products are taxed at their own rate.
    ASSERT_TRUE(test::waitUntil([&] {
        std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* i) -> QQuickItem* {
            if (i->isVisible() && i->objectName().startsWith(QLatin1String("catalogueCard-service-")))
                return i;
            for (QQuickItem* c : i->childItems())
                if (QQuickItem* f = find(c))
                    return f;
            return nullptr;
        };
        return (card = find(program.harness.root())) != nullptr;
    }));
    program.harness.click(card);
    QQuickItem* tax = nullptr;
    QQuickItem* subtotal = nullptr;
    // Both items are looked up again on each try, and both amounts must be above zero, so the
    // comparison does not run on a cart that is still being filled.
    ASSERT_TRUE(test::waitUntil([&] {
        tax = program.harness.findItem(QStringLiteral("cartTax"));
        subtotal = program.harness.findItem(QStringLiteral("cartSubtotal"));
        return tax && subtotal && moneyOf(subtotal->property("value").toString()) > 0 &&
               moneyOf(tax->property("value").toString()) > 0;
    })) << program.screenText().toStdString();
    const double sub = moneyOf(subtotal->property("value").toString());
    // The expected tax is rounded to whole cents: a subtotal of 45.00 gives 3.99375, so 3.99. The
    // tolerance of 0.011 allows one cent of difference plus floating-point error.
    EXPECT_NEAR(moneyOf(tax->property("value").toString()), std::round(sub * 0.08875 * 100) / 100, 0.011)
        << subtotal->property("value").toString().toStdString() << " / " << tax->property("value").toString().toStdString();

    // The checkout names the rate it charges.
    QQuickItem* checkout = program.item(QStringLiteral("cartCheckout"));
    ASSERT_TRUE(checkout);
    program.harness.click(checkout);
    EXPECT_TRUE(test::waitUntil([&] {
        // Here the rate keeps its third decimal, unlike the menu's summary, which would round it
        // to 8.88%.
        return visibleText(program.harness.view().contentItem()).contains(QStringLiteral("Service Tax (8.875%)"));
    })) << visibleText(program.harness.view().contentItem()).toStdString();
}

TEST_F(SettingsMenu, BothDataToolsOfTheBackupPageAskForTheRightToSwitchTheDeviceRoleAndARefusedPinRunsNeither) {
    // The Admin here holds the settings, not the device's role.
    test::ScriptedPrompt prompt(admin);
    env.privilegePrompt = &prompt;
    MenuProgram program(env);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.at("/dashboard"));
    program.shell.router()->go(QStringLiteral("/settings/backup"));
    ASSERT_TRUE(program.at("/settings/backup"));
    ASSERT_TRUE(program.showsText(QStringLiteral("Cloud backup & restore")));
    // The table name is joined straight into the SQL, so pass only fixed names. The call blocks
    // until the database has answered.
    const auto count = [&](const char* table) {
        const std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
        return program.shell.root()->database()->runAndWait(
            [sql](db::AppDatabase& d) { return std::get<std::int64_t>(*d.selectValue(sql)); });
    };
    const std::int64_t tickets = count("tickets");
    const std::int64_t staff = count("staff");
    // With no tickets to begin with, an unchanged count would not show that the reset was held
    // back.
    ASSERT_GT(tickets, 0);

    for (const char* tile : {"resetAllDataTile", "loadDemoDataTile"}) {
        SCOPED_TRACE(tile);
        // The prompt keeps its requests across both tiles, so the check is for exactly one more
        // than before this click.
        const std::size_t asked = prompt.asked.size();
        QQuickItem* item = program.item(QString::fromLatin1(tile));
        ASSERT_TRUE(item);
        program.harness.click(item);
        ASSERT_TRUE(test::waitUntil([&] { return prompt.waiting(); }));
        ASSERT_EQ(prompt.asked.size(), asked + 1);
        EXPECT_EQ(prompt.asked.back().permission, P::switchDeviceRole);
        prompt.answer(false);
        // Lets anything the refusal might have set off happen first; the checks for no dialog and
        // unchanged counts could otherwise pass simply by running too early.
        EXPECT_TRUE(test::drainEvents());
        EXPECT_FALSE(test::findVisibleItem(program.harness.root(), QStringLiteral("settingsConfirmDialog")))
            << "a refused PIN asks nothing more";
        // Resetting and loading demonstration data would both touch stored records, so the counts
        // are compared after each tile.
        EXPECT_EQ(count("tickets"), tickets);
        EXPECT_EQ(count("staff"), staff);
        EXPECT_TRUE(program.at("/settings/backup"));
    }
}
