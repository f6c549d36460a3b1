// The reports screen in the running program over the demonstration store: the rail's "Reports"
// opens today's range with the figures the primary answers for it; with the cloud dashboard's gates
// on, the reports stay while a dialog covers them.

#include "demo_program_fixture.h"
#include "features/reporting/presentation/reporting_module.h"
#include "features/reporting/presentation/reports_entry_view_model.h"
#include "features/reporting/presentation/reports_screen_view_model.h"
#include "manual_timers.h"
#include "shared/l10n/app_localizations.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

QString rowAmount(const reporting::ReportsScreenViewModel& vm, const char* label) {
    for (const QVariant& r : vm.revenueRows())
        if (r.toMap().value(QStringLiteral("label")) == QString::fromUtf8(label))
            return r.toMap().value(QStringLiteral("amount")).toString();
    return {};
}

// The store cloud's dashboard with both gates on: the entry decides on the native reports, and each
// background check answers `cloud` and is counted.
class DashboardLater final : public reporting::CloudReportsPort {
public:
    bool webViewEnabled() const override { return true; }
    bool platformSupported() const override { return true; }
    QString dashboardOrigin() const override { return QStringLiteral("https://dashboard.test"); }
    QCoro::Task<bool> mode() override { co_return false; }
    QCoro::Task<bool> recheck() override {
        ++rechecks;
        co_return cloud;
    }
    bool cloud = false;
    int rechecks = 0;
};

} // namespace

TEST(ReportsRail, TheRailOpensTodaysFigures) {
    setActiveLanguage(AppLanguage::English);
    test::BootEnvironment env;
    test::DemoProgram program(env);
    ASSERT_TRUE(program.start());
    // The demonstration owner signs in with the PIN pad, as staff do: the reports are read under
    // the owner's own sign-in.
    ASSERT_TRUE(program.signIn("2468"));
    ASSERT_TRUE(program.at("/dashboard"));

    QQuickItem* rail = program.item(QStringLiteral("navItem:/reports"));
    ASSERT_TRUE(rail);
    program.harness.click(rail);
    ASSERT_TRUE(program.at("/reports"));
    QQuickItem* screen = program.item(QStringLiteral("reportsScreen"));
    ASSERT_TRUE(screen);
    auto* vm = screen->property("vm").value<reporting::ReportsScreenViewModel*>();
    ASSERT_TRUE(vm);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(vm->range(), (reporting::ReportRange{today, today}));
    EXPECT_EQ(vm->rangeLabelText(), QStringLiteral("Today"));
    ASSERT_TRUE(test::waitUntil([&] { return vm->revenueState() == QStringLiteral("ready"); }, 15000))
        << vm->revenueState().toStdString();
    const QString gross = rowAmount(*vm, "Gross Sales");
    ASSERT_FALSE(gross.isEmpty());
    EXPECT_NE(gross, QStringLiteral("$0.00")) << "the demonstration store sold today";
    EXPECT_TRUE(test::waitUntil([&] {
        const QString text = test::visibleText(program.harness.root());
        return text.contains(QStringLiteral("Today")) && text.contains(gross) &&
               text.contains(rowAmount(*vm, "Net Sales"));
    }));
    program.harness.shotEveryLook(QStringLiteral("reports-from-rail"));
}

TEST(ReportsRail, TheDashboardWaitsWhileADialogIsOpenOverTheReports) {
    using namespace std::chrono_literals;
    setActiveLanguage(AppLanguage::English);
    test::ManualTimers timers;
    test::BootEnvironment env;
    env.timers = timers.factory();
    test::DemoProgram program(env);
    ASSERT_TRUE(program.start());
    auto dashboard = std::make_shared<DashboardLater>();
    program.shell.root()->context().override(boot::providers::cloudReportsPort,
                                             std::shared_ptr<reporting::CloudReportsPort>(dashboard));
    ASSERT_TRUE(program.signIn("2468"));
    ASSERT_TRUE(program.at("/dashboard"));
    program.harness.click(program.item(QStringLiteral("navItem:/reports")));
    ASSERT_TRUE(program.at("/reports"));
    QQuickItem* entryScreen = program.item(QStringLiteral("reportsEntryScreen"));
    ASSERT_TRUE(entryScreen);
    auto* entry = entryScreen->property("vm").value<reporting::ReportsEntryViewModel*>();
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->mode(), QStringLiteral("native"));
    QQuickItem* reports = program.item(QStringLiteral("reportsScreen"));
    ASSERT_TRUE(reports);

    // The figures load while time moves on; the checks meanwhile find no dashboard.
    auto* figures = reports->property("vm").value<reporting::ReportsScreenViewModel*>();
    ASSERT_TRUE(figures);
    ASSERT_TRUE(test::waitUntil([&] {
        timers.advance(50ms);
        return figures->revenueState() == QStringLiteral("ready");
    }, 20000));
    EXPECT_EQ(entry->mode(), QStringLiteral("native"));

    // The revenue section's print menu opens over the reports (its Print pill), and the dashboard comes.
    figures->revenueSection()->print();
    QQuickItem* window = program.harness.view().contentItem();
    const auto menuOpen = [window] { return test::findVisibleItem(window, QStringLiteral("reportPrintReceipt")) != nullptr; };
    ASSERT_TRUE(test::waitUntil(menuOpen));
    dashboard->cloud = true;
    const int before = dashboard->rechecks;
    timers.advance(31s);
    EXPECT_GE(dashboard->rechecks, before + 2) << "a check every 15 s";
    EXPECT_EQ(entry->mode(), QStringLiteral("native")) << "no switch under an open dialog";
    EXPECT_TRUE(reports->isVisible());

    // Closed by a tap beside it, the next check switches.
    QTest::mouseClick(&program.harness.view(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(test::waitUntil([&] { return !menuOpen(); }));
    const int closed = dashboard->rechecks;
    timers.advance(15s);
    EXPECT_EQ(dashboard->rechecks, closed + 1);
    EXPECT_EQ(entry->mode(), QStringLiteral("cloud"));
    EXPECT_FALSE(reports->isVisible()) << "the native reports give way";
}

// A store that sells a package and has sold none of it (nor any certificate still unused) lists
// Package Liability all the same: the catalogue's live package is enough.
TEST(ReportsRail, PackageLiabilityIsListedForALivePackageThatNobodyBoughtYet) {
    setActiveLanguage(AppLanguage::English);
    test::BootEnvironment env;
    test::DemoProgram program(env);
    std::int64_t livePackages = 0;
    ASSERT_TRUE(program.start([&](db::AppDatabase& store) {
        store.execute("UPDATE customer_packages SET status = 'voided'");
        store.execute("UPDATE vouchers SET status = 'voided'");
        store.execute("UPDATE service_packages SET is_active = 0 WHERE is_certificate = 1");
        livePackages = std::get<std::int64_t>(
            *store.selectValue("SELECT COUNT(*) FROM service_packages WHERE is_active = 1 AND is_certificate = 0"));
    }));
    ASSERT_GT(livePackages, 0) << "the demonstration catalogue sells a package";
    ASSERT_TRUE(program.signIn("2468"));
    ASSERT_TRUE(program.at("/dashboard"));
    program.harness.click(program.item(QStringLiteral("navItem:/reports")));
    ASSERT_TRUE(program.at("/reports"));
    QQuickItem* screen = program.item(QStringLiteral("reportsScreen"));
    ASSERT_TRUE(screen);
    auto* vm = screen->property("vm").value<reporting::ReportsScreenViewModel*>();
    ASSERT_TRUE(vm);
    const auto listed = [&] {
        for (const QVariant& s : vm->sections())
            if (s.toMap().value(QStringLiteral("id")) == QStringLiteral("packageLiability"))
                return true;
        return false;
    };
    EXPECT_TRUE(test::waitUntil(listed, 15000));
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(program.harness.root()).contains("Package Liability"); }, 10000));
}
