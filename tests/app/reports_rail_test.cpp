// The reports screen in the running program over the demonstration store: the rail's "Reports"
// opens today's range with the figures the primary answers for it.

#include "app/boot/app_shell.h"
#include "boot_fixture.h"
#include "core/database/app_database.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/database/ops/app_settings_store.h"
#include "features/reporting/presentation/reports_screen_view_model.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest.h>

using namespace glimmerpad;
using glimmerpad::boot::AppShell;

namespace {

struct ReportsProgram {
    test::BootEnvironment& env;
    AppShell shell;
    test::QmlHarness harness{QSize(1400, 900)};

    explicit ReportsProgram(test::BootEnvironment& e) : env(e) {
        QQmlEngine::setContextForObject(&shell, harness.view().engine()->rootContext());
        shell.setAutoStart(false);
        shell.setHostBridge(&env.bridge);
    }
    ~ReportsProgram() { test::retire(shell.takeRoot()); }
    QQuickItem* item(const QString& name) {
        QQuickItem* found = nullptr;
        test::waitUntil([&] { return (found = harness.findItem(name)) != nullptr && found->isVisible(); });
        return found;
    }
    bool at(const char* location) {
        return test::waitUntil([&] { return shell.router() && shell.router()->location() == QString::fromLatin1(location); });
    }
};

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
    const QString storePath = env.dir.file(QStringLiteral("demo.db"));
    {
        const QString config = env.dir.file(QStringLiteral("first_run.json"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"defaultStaffPins": ["2468", "1357", "8642", "9753", "3141", "2718"]})");
        file.close();
        db::AppDatabase::Options options;
        options.path = storePath;
        options.ownThread = false;
        db::AppDatabase store(options);
        db::DemoRandom random(7);
        db::seedAllDemoData(store, true, db::DemoSeedInputs{std::nullopt, &random, config});
        db::AppSettingsStore(store).set(db::TextSetting{"onboarding_complete"}, "true");
    }
    ReportsProgram program(env);
    program.shell.setEnvironment([&env, storePath](HostBridge&) {
        boot::RootEnvironment e = env.environment();
        e.database.makeDatabase = [storePath] {
            db::AppDatabase::Options options;
            options.path = storePath;
            options.ownThread = false;
            return std::make_unique<db::AppDatabase>(options);
        };
        return e;
    });
    ASSERT_TRUE(program.harness.load(QStringLiteral("app/AppRoot.qml"),
                                     {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(&program.shell)}}));
    test::waitFor(program.shell.start(), 30000);
    // The demonstration owner signs in with the PIN pad, as staff do: the reports are read under
    // the owner's own sign-in.
    ASSERT_TRUE(program.at("/pin"));
    program.shell.root()->onWelcomeTourPrompt([]() -> QCoro::Task<> { return test::ready(); });
    ASSERT_TRUE(program.item(QStringLiteral("pin-key-2")));
    for (const char c : std::string("2468"))
        program.harness.click(program.item(QStringLiteral("pin-key-") + QChar::fromLatin1(c)));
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
