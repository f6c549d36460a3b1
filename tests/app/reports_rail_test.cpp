// The reports screen in the running program over the demonstration store: the rail's "Reports"
// opens today's range with the figures the primary answers for it.

#include "demo_program_fixture.h"
#include "features/reporting/presentation/reports_screen_view_model.h"
#include "shared/l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

QString rowAmount(const reporting::ReportsScreenViewModel& vm, const char* label) {
    for (const QVariant& r : vm.revenueRows())
        if (r.toMap().value(QStringLiteral("label")) == QString::fromUtf8(label))
            return r.toMap().value(QStringLiteral("amount")).toString();
    return {};
}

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
