// The appointment book in the running program over the demonstration store: the rail's
// "Appointments" opens today's day view with the store's staff columns and bookings.

#include "demo_program_fixture.h"
#include "features/appointment/presentation/appointment_screen_view_model.h"
#include "router_fakes.h"
#include "shared/l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using P = glimmerpad::Permission;

TEST(AppointmentBook, TheRailOpensTodayWithTheStoresStaffColumnsAndBookings) {
    setActiveLanguage(AppLanguage::English);
    test::BootEnvironment env;
    test::FakeStaffSession desk;
    desk.signIn({P::accessAppointments});
    env.staffSession = &desk;
    test::DemoProgram program(env);
    ASSERT_TRUE(program.start());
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
