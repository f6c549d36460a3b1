// A receptionist's move of a booking in the running program over the demonstration store: from the
// rail's "Appointments", one of today's bookings opens in its detail sheet, its date and time are
// changed with the kit's date and time pickers, the store holds the new start and the calendar
// shows the booking on its new day.

#include "app/boot/app_shell.h"
#include "boot_fixture.h"
#include "core/database/app_database.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/database/ops/app_settings_store.h"
#include "features/appointment/presentation/appointment_screen_view_model.h"
#include "features/appointment/presentation/appt_day_view_model.h"
#include "qml_harness.h"
#include "router_fakes.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

using namespace glimmerpad;
using glimmerpad::boot::AppShell;
using P = glimmerpad::Permission;

namespace {

struct DayProgram {
    test::BootEnvironment& env;
    AppShell shell;
    test::QmlHarness harness{QSize(1400, 900)};

    explicit DayProgram(test::BootEnvironment& e) : env(e) {
        QQmlEngine::setContextForObject(&shell, harness.view().engine()->rootContext());
        shell.setAutoStart(false);
        shell.setHostBridge(&env.bridge);
    }
    ~DayProgram() { test::retire(shell.takeRoot()); }
    QQuickItem* item(const QString& name) {
        QQuickItem* found = nullptr;
        test::waitUntil([&] {
            found = test::findVisibleItem(harness.view().contentItem(), name);
            return found != nullptr;
        });
        return found;
    }
    bool at(const char* location) {
        return test::waitUntil([&] { return shell.router() && shell.router()->location() == QString::fromLatin1(location); });
    }
};

// The stored start of an appointment, as the store's file holds it.
std::optional<std::int64_t> storedStart(const QString& path, std::int64_t id) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT scheduled_at FROM appointments WHERE id = ?");
    q.bind(1, static_cast<int64_t>(id));
    if (!q.executeStep())
        return std::nullopt;
    return q.getColumn(0).getInt64();
}

} // namespace

TEST(AppointmentRescheduleDay, ABookingOfTodayMovesTwoWeeksOnThroughTheSheetsPickers) {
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
    DayProgram program(env);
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

    program.harness.click(program.item(QStringLiteral("navItem:/appointments")));
    ASSERT_TRUE(program.at("/appointments"));
    QQuickItem* screen = program.item(QStringLiteral("appointmentScreen"));
    ASSERT_TRUE(screen);
    auto* vm = screen->property("vm").value<appointment::AppointmentScreenViewModel*>();
    ASSERT_TRUE(vm);
    ASSERT_TRUE(test::waitUntil([&] { return vm->body() == QStringLiteral("view") && !vm->filteredItems().empty(); }));

    // A scheduled one-person booking that starts later today, in its staff member's column.
    appointment::ApptDayViewModel* day = vm->dayView();
    ASSERT_TRUE(day);
    const QDateTime now = QDateTime::currentDateTime();
    int column = -1, block = -1;
    appointment::ApptItemPtr chosen;
    for (int c = 0; c < int(day->visibleStaff().size()) && !chosen; ++c) {
        const auto& blocks = day->layoutOf(c).blocks;
        for (int b = 0; b < int(blocks.size()); ++b) {
            const appointment::ApptItemPtr& it = blocks[std::size_t(b)].item;
            if (it->status == appointment::ApptStatus::scheduled && !it->isGroup() && !it->pendingRescheduleRequestId &&
                it->lineMoment(0) > now.addSecs(600) && !it->seriesId) {
                chosen = it;
                column = c;
                block = b;
                break;
            }
        }
    }
    if (!chosen)
        GTEST_SKIP() << "no booking of today starts later than ten minutes from now";
    const std::optional<std::int64_t> before = storedStart(storePath, chosen->appointmentId);
    ASSERT_TRUE(before);

    // The booking's card opens its sheet; its date and time open the kit's pickers.
    day->openBlock(column, block);
    QQuickItem* when = program.item(QStringLiteral("summaryDateTime"));
    ASSERT_TRUE(when);
    ASSERT_TRUE(program.harness.waitForFrame());
    program.harness.click(program.item(QStringLiteral("summaryDateTime")));
    ASSERT_TRUE(program.item(QStringLiteral("datePickerOk")));
    const QDate target = chosen->date.addDays(14);
    if (target.month() != chosen->date.month())
        program.harness.click(program.item(QStringLiteral("datePickerForward")));
    QQuickItem* dayCell = program.item(QStringLiteral("datePickerDay-%1").arg(target.day()));
    ASSERT_TRUE(dayCell);
    program.harness.click(dayCell);
    program.harness.click(program.item(QStringLiteral("datePickerOk")));
    ASSERT_TRUE(program.item(QStringLiteral("timePickerOk")));
    program.harness.shotEveryLook(QStringLiteral("appt_reschedule_time_picker"));
    program.harness.click(program.item(QStringLiteral("timePickerOk")));
    // Demonstration bookings run outside the store's hours too: then the sheet asks first.
    QQuickItem* anyway = nullptr;
    test::waitUntil([&] {
        anyway = test::findVisibleItem(program.harness.view().contentItem(), QStringLiteral("settingsConfirmConfirm"));
        return anyway != nullptr || storedStart(storePath, chosen->appointmentId) != before;
    }, 5000);
    if (anyway) {
        program.harness.shotEveryLook(QStringLiteral("appt_reschedule_outside_hours"));
        program.harness.click(anyway);
    }

    // The same time two weeks on: moved in the store, the sheet gone, the calendar without it today.
    ASSERT_TRUE(test::waitUntil([&] {
        const std::optional<std::int64_t> after = storedStart(storePath, chosen->appointmentId);
        return after && *after != *before;
    }, 15000)) << test::visibleText(program.harness.view().contentItem()).toStdString();
    EXPECT_EQ(*storedStart(storePath, chosen->appointmentId) - *before, 14 * 24 * 3600);
    EXPECT_TRUE(test::waitUntil([&] { return !test::findVisibleItem(program.harness.view().contentItem(), "summaryDateTime"); }));
    EXPECT_TRUE(test::waitUntil([&] {
        for (const auto& it : vm->filteredItems())
            if (it->appointmentId == chosen->appointmentId)
                return false;
        return true;
    })) << "today's calendar reads again and no longer holds it";
}
