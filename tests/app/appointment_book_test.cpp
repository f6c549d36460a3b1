// The appointment book in the running program over the demonstration store: the rail's
// "Appointments" opens today's day view with the store's staff columns and bookings.

#include "app/boot/app_shell.h"
#include "boot_fixture.h"
#include "core/database/app_database.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/database/ops/app_settings_store.h"
#include "features/appointment/presentation/appointment_screen_view_model.h"
#include "qml_harness.h"
#include "router_fakes.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest.h>

using namespace glimmerpad;
using glimmerpad::boot::AppShell;
using P = glimmerpad::Permission;

namespace {

struct BookProgram {
    test::BootEnvironment& env;
    AppShell shell;
    test::QmlHarness harness{QSize(1400, 900)};

    explicit BookProgram(test::BootEnvironment& e) : env(e) {
        QQmlEngine::setContextForObject(&shell, harness.view().engine()->rootContext());
        shell.setAutoStart(false);
        shell.setHostBridge(&env.bridge);
    }
    ~BookProgram() { test::retire(shell.takeRoot()); }
    QQuickItem* item(const QString& name) {
        QQuickItem* found = nullptr;
        test::waitUntil([&] { return (found = harness.findItem(name)) != nullptr && found->isVisible(); });
        return found;
    }
    bool at(const char* location) {
        return test::waitUntil([&] { return shell.router() && shell.router()->location() == QString::fromLatin1(location); });
    }
    QString screenText() { return test::visibleText(harness.root()); }
};

} // namespace

TEST(AppointmentBook, TheRailOpensTodayWithTheStoresStaffColumnsAndBookings) {
    setActiveLanguage(AppLanguage::English);
    test::BootEnvironment env;
    test::FakeStaffSession desk;
    desk.signIn({P::accessAppointments});
    env.staffSession = &desk;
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
    BookProgram program(env);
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
    ASSERT_TRUE(program.at("/dashboard"));

    QQuickItem* rail = program.item(QStringLiteral("navItem:/appointments"));
    ASSERT_TRUE(rail);
    program.harness.click(rail);
    ASSERT_TRUE(program.at("/appointments"));
    QQuickItem* screen = program.item(QStringLiteral("appointmentScreen"));
    ASSERT_TRUE(screen);
    auto* vm = screen->property("vm").value<appointment::AppointmentScreenViewModel*>();
    ASSERT_TRUE(vm);
    EXPECT_EQ(vm->calView(), appointment::CalView::day);
    EXPECT_EQ(vm->anchor(), QDate::currentDate());
    ASSERT_TRUE(test::waitUntil([&] { return vm->body() == QStringLiteral("view") && !vm->filteredItems().empty(); }));

    // The store's staff head the columns; today's bookings are cards under them.
    ASSERT_TRUE(program.item(QStringLiteral("apptStaffHead_0")));
    ASSERT_TRUE(test::waitUntil([&] { return program.harness.findItem(QStringLiteral("apptBlockCard")) != nullptr; }));
    const QString text = program.screenText();
    const appointment::StaffColumn first = vm->dayView()->visibleStaff().front();
    EXPECT_TRUE(text.contains(first.name.section(QLatin1Char(' '), 0, 0))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Legend:")));
    EXPECT_TRUE(text.contains(QStringLiteral(" appt"))) << "the heads count their bookings";

    program.harness.shotEveryLook(QStringLiteral("appointments-day"));

    // The staff filter's popover over the day, then the status menu with every status.
    program.harness.click(program.item(QStringLiteral("apptStaffFilterButton")));
    ASSERT_TRUE(program.item(QStringLiteral("apptStaffPopover")));
    program.harness.shotEveryLook(QStringLiteral("appointments-staff-popover"));
    program.harness.click(program.item(QStringLiteral("apptStaffDone")));
    program.harness.click(program.item(QStringLiteral("apptStatusFilterButton")));
    ASSERT_TRUE(test::waitUntil([&] { return program.screenText().contains(QStringLiteral("No Show")); }));
    program.harness.shotEveryLook(QStringLiteral("appointments-status-menu"));
}
