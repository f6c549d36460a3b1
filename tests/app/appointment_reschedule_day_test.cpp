// A receptionist's day in the running program over the demonstration store, from the rail's
// "Appointments": a free slot of tomorrow booked through the form, one of today's bookings moved
// with the sheet's date and time pickers, another checked in and a third cancelled with a reason;
// each change is in the store and on the calendar afterwards.

#include "boot_fixture.h"
#include "core/database/app_database.h"
#include "demo_program_fixture.h"
#include "features/appointment/presentation/appointment_screen_view_model.h"
#include "features/appointment/presentation/appt_day_view_model.h"
#include "qml_harness.h"
#include "router_fakes.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include <SQLiteCpp/SQLiteCpp.h>

using namespace glimmerpad;
using P = glimmerpad::Permission;

namespace {

// A visible item of that name anywhere in the window, its dialogs included, once it is there.
QQuickItem* dayItem(test::DemoProgram& program, const QString& name) {
    QQuickItem* found = nullptr;
    test::waitUntil([&] {
        found = test::findVisibleItem(program.harness.view().contentItem(), name);
        return found != nullptr;
    });
    return found;
}

// The stored start of an appointment, as the store's file holds it.
std::optional<std::int64_t> storedStart(const QString& path, std::int64_t id) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT scheduled_at FROM appointments WHERE id = ?");
    q.bind(1, static_cast<int64_t>(id));
    if (!q.executeStep())
        return std::nullopt;
    return q.getColumn(0).getInt64();
}

// One row of the store's file, as text (empty when there is none).
std::vector<std::string> storedRow(const QString& path, const std::string& sql, std::int64_t id) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, sql);
    q.bind(1, static_cast<int64_t>(id));
    std::vector<std::string> out;
    if (!q.executeStep())
        return out;
    for (int i = 0; i < q.getColumnCount(); ++i)
        out.push_back(q.getColumn(i).isNull() ? std::string("<null>") : q.getColumn(i).getString());
    return out;
}

// Waits until the day view lays out the bookings of `date` (and some are there).
bool dayShows(appointment::AppointmentScreenViewModel* vm, const QDate& date) {
    appointment::ApptDayViewModel* day = vm->dayView();
    return test::waitUntil([&] {
        if (vm->anchor() != date || vm->body() != QStringLiteral("view"))
            return false;
        bool any = false;
        for (int c = 0; c < int(day->visibleStaff().size()); ++c)
            for (const auto& b : day->layoutOf(c).blocks) {
                if (b.item->date != date)
                    return false;
                any = true;
            }
        return any;
    }, 10000);
}

// Types the text into the field that has the focus, key by key.
void typeInto(QWindow& window, const QString& text) {
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, &window, Qt::Key_unknown, ch, Qt::NoModifier);
}

// Waits for the calendar's own copy of an appointment to show a status (or to be gone, with none).
bool calendarShows(appointment::AppointmentScreenViewModel* vm, std::int64_t id, std::optional<appointment::ApptStatus> status) {
    return test::waitUntil([&] {
        for (const auto& it : vm->filteredItems())
            if (it->appointmentId == id)
                return status && it->status == *status;
        return !status;
    }, 10000);
}

} // namespace

TEST(AppointmentRescheduleDay, ABookingOfTodayMovesTwoWeeksOnThroughTheSheetsPickers) {
    setActiveLanguage(AppLanguage::English);
    test::BootEnvironment env;
    test::FakeStaffSession desk;
    desk.signIn({P::accessAppointments});
    env.staffSession = &desk;
    test::DemoProgram program(env);
    ASSERT_TRUE(program.start());
    const QString storePath = program.storePath;
    ASSERT_TRUE(program.at("/dashboard"));

    program.harness.click(dayItem(program, QStringLiteral("navItem:/appointments")));
    ASSERT_TRUE(program.at("/appointments"));
    QQuickItem* screen = dayItem(program, QStringLiteral("appointmentScreen"));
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
    QQuickItem* when = dayItem(program, QStringLiteral("summaryDateTime"));
    ASSERT_TRUE(when);
    ASSERT_TRUE(program.harness.waitForFrame());
    program.harness.click(dayItem(program, QStringLiteral("summaryDateTime")));
    ASSERT_TRUE(dayItem(program, QStringLiteral("datePickerOk")));
    const QDate target = chosen->date.addDays(14);
    if (target.month() != chosen->date.month())
        program.harness.click(dayItem(program, QStringLiteral("datePickerForward")));
    QQuickItem* dayCell = dayItem(program, QStringLiteral("datePickerDay-%1").arg(target.day()));
    ASSERT_TRUE(dayCell);
    program.harness.click(dayCell);
    program.harness.click(dayItem(program, QStringLiteral("datePickerOk")));
    ASSERT_TRUE(dayItem(program, QStringLiteral("timePickerOk")));
    program.harness.shotEveryLook(QStringLiteral("appt_reschedule_time_picker"));
    program.harness.click(dayItem(program, QStringLiteral("timePickerOk")));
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
    // The same wall-clock time (two weeks may hold a change of daylight saving). The pickers give a
    // minute: a booking the seed moved to half an hour from the moment it ran begins on that moment's
    // seconds, which the move drops.
    const QDateTime twoWeeksOn = QDateTime::fromSecsSinceEpoch(*before - *before % 60).addDays(14);
    EXPECT_EQ(*storedStart(storePath, chosen->appointmentId), twoWeeksOn.toSecsSinceEpoch());
    EXPECT_TRUE(test::waitUntil([&] { return !test::findVisibleItem(program.harness.view().contentItem(), "summaryDateTime"); }));
    EXPECT_TRUE(test::waitUntil([&] {
        for (const auto& it : vm->filteredItems())
            if (it->appointmentId == chosen->appointmentId)
                return false;
        return true;
    })) << "today's calendar reads again and no longer holds it";
}

TEST(AppointmentRescheduleDay, TheReceptionistBooksChecksInAndCancelsWithAReasonAndTheStoreAndCalendarFollow) {
    setActiveLanguage(AppLanguage::English);
    test::BootEnvironment env;
    test::FakeStaffSession desk;
    desk.signIn({P::accessAppointments, P::viewStaffStatus});
    env.staffSession = &desk;
    test::DemoProgram program(env);
    // The store's cancel reasons, as its manager set them up.
    ASSERT_TRUE(program.start([](db::AppDatabase& store) {
        std::int64_t order = 0;
        for (const char* name : {"Customer Request", "Staff Unavailable", "Other"})
            store.execute("INSERT INTO cancel_reason_types (name, sort_order, created_at, device_id) VALUES (?, ?, 0, 'primary')",
                          {std::string(name), order++});
    }));
    const QString storePath = program.storePath;
    ASSERT_TRUE(program.at("/dashboard"));
    program.harness.click(dayItem(program, QStringLiteral("navItem:/appointments")));
    ASSERT_TRUE(program.at("/appointments"));
    QQuickItem* screen = dayItem(program, QStringLiteral("appointmentScreen"));
    ASSERT_TRUE(screen);
    auto* vm = screen->property("vm").value<appointment::AppointmentScreenViewModel*>();
    ASSERT_TRUE(vm);
    ASSERT_TRUE(test::waitUntil([&] { return vm->body() == QStringLiteral("view") && !vm->filteredItems().empty(); }));
    appointment::ApptDayViewModel* day = vm->dayView();
    ASSERT_TRUE(day);
    QQuickItem* root = program.harness.view().contentItem();
    // Answers "Save anyway"-like questions the program asks on the way, until `done` holds.
    const auto answerUntil = [&](const std::function<bool()>& done) {
        return test::waitUntil([&] {
            if (done())
                return true;
            if (QQuickItem* yes = test::findVisibleItem(root, QStringLiteral("settingsConfirmConfirm")))
                program.harness.click(yes);
            return false;
        }, 15000);
    };

    // ---- a free slot of tomorrow at 10:00, booked through the form ----
    vm->next();
    const QDate tomorrow = QDate::currentDate().addDays(1);
    ASSERT_TRUE(dayShows(vm, tomorrow)) << "the demonstration store books tomorrow too";
    // Until the staff list is in, the columns are only those of tomorrow's bookings, and none takes a
    // tap; then the store's staff come in and the columns move. The receptionist picks a column once
    // the staff are shown and the day is narrowed to those on shift.
    const auto takesTaps = [&](int c) {
        const QModelIndex row = day->columns()->index(c, 0);
        return !day->columns()->data(row, day->columns()->roleNames().key("orphaned")).toBool();
    };
    ASSERT_TRUE(test::waitUntil([&] {
        if (vm->selectedStaff().empty())
            return false;
        for (int c = 0; c < int(day->visibleStaff().size()); ++c)
            if (takesTaps(c))
                return true;
        return false;
    }, 15000)) << "the calendar shows the store's staff";
    const QDateTime at(tomorrow, QTime(10, 0));
    int column = -1;
    std::int64_t staffId = 0, serviceId = 0;
    std::string serviceName;
    QString staffName;
    for (int c = 0; c < int(day->visibleStaff().size()) && column < 0; ++c) {
        if (!takesTaps(c))
            continue;
        bool free = true;
        for (const auto& b : day->layoutOf(c).blocks)
            free = free && !(b.item->lineMoment(0) < at.addSecs(3600) && at < b.item->lineMoment(0).addSecs(b.item->durationMin * 60));
        const std::int64_t id = day->visibleStaff()[std::size_t(c)].id;
        const std::vector<std::string> done = storedRow(
            storePath,
            "SELECT s.service_id, v.name FROM appointment_services s JOIN services v ON v.id = s.service_id "
            "WHERE s.staff_id = ? AND v.price_type = 'fixed' AND v.is_active = 1 ORDER BY s.id LIMIT 1",
            id);
        if (free && !done.empty()) {
            column = c;
            staffId = id;
            staffName = day->visibleStaff()[std::size_t(c)].name;
            serviceId = std::stoll(done[0]);
            serviceName = done[1];
        }
    }
    ASSERT_GE(column, 0) << "someone is free tomorrow at 10:00 and has done a fixed-price service";
    // The empty cell at 10:00 under that technician's name, wherever the column stands at the tap.
    const auto formOpen = [&] { return test::findVisibleItem(root, QStringLiteral("bookingTitle")) != nullptr; };
    const auto columnOf = [&](std::int64_t id) {
        for (int c = 0; c < int(day->visibleStaff().size()); ++c)
            if (day->visibleStaff()[std::size_t(c)].id == id)
                return c;
        return -1;
    };
    const int tapped = columnOf(staffId);
    ASSERT_GE(tapped, 0) << "staff " << staffId << " has a column";
    day->tapColumn(tapped, (600 - day->firstMinute()) * (day->gridHeight() / double(day->lastMinute() - day->firstMinute())) + 1);
    ASSERT_TRUE(test::waitUntil(formOpen, 15000))
        << "column " << tapped << " staff " << staffId << " first " << day->firstMinute() << " last " << day->lastMinute()
        << " height " << day->gridHeight() << " " << test::visibleText(root).toStdString();
    const std::vector<std::string> customer =
        storedRow(storePath, "SELECT id, name FROM customers WHERE is_guest = 0 AND id >= ? ORDER BY id LIMIT 1", 0);
    ASSERT_EQ(customer.size(), 2u);
    program.harness.click(dayItem(program, QStringLiteral("customerSearch")));
    ASSERT_TRUE(dayItem(program, QStringLiteral("cartCustomerPickerSearch")));
    typeInto(program.harness.view(), QString::fromStdString(customer[1]).left(5));
    // The first result once the search has answered for what was typed (a loaded machine answers late).
    ASSERT_TRUE(test::waitUntil([&] {
        QQuickItem* first = test::findVisibleItem(root, QStringLiteral("cartCustomerResult-0"));
        return first && test::visibleText(first).contains(QString::fromStdString(customer[1]));
    }, 15000)) << "the customer search finds " << customer[1];
    program.harness.click(dayItem(program, QStringLiteral("cartCustomerResult-0")));
    ASSERT_TRUE(answerUntil([&] { return test::findVisibleItem(root, QStringLiteral("bookerCard")) != nullptr; }));
    program.harness.click(dayItem(program, QStringLiteral("addServiceButton")));
    ASSERT_TRUE(dayItem(program, QStringLiteral("pickerSearch")));
    program.harness.click(dayItem(program, QStringLiteral("pickerSearch")));
    typeInto(program.harness.view(), QString::fromStdString(serviceName));
    const QString row = QStringLiteral("pickerRow-%1").arg(serviceId);
    ASSERT_TRUE(dayItem(program, row));
    program.harness.click(dayItem(program, row));
    program.harness.click(dayItem(program, QStringLiteral("addServicePickerConfirmButton")));
    ASSERT_TRUE(test::waitUntil([&] { return !test::findVisibleItem(root, QStringLiteral("pickerSearch")); }));
    ASSERT_TRUE(test::waitUntil([&] { return !test::findVisibleItem(root, QStringLiteral("noServicesYet")); }))
        << "the service is on the form";
    QQuickItem* chip = dayItem(program, QStringLiteral("staffChip"));
    ASSERT_TRUE(chip);
    EXPECT_TRUE(test::visibleText(chip).contains(staffName)) << "the tapped column's technician takes the service: "
                                                             << test::visibleText(chip).toStdString();
    ASSERT_TRUE(program.harness.waitForFrame());
    program.harness.shotEveryLook(QStringLiteral("appt_day_booking_form"));
    // The confirm takes a tap once the form has read what it checks against (slow on a loaded machine).
    ASSERT_TRUE(test::waitUntil([&] {
        QQuickItem* confirm = test::findVisibleItem(root, QStringLiteral("bookingConfirm"));
        return confirm && confirm->isEnabled();
    }, 15000));
    ASSERT_TRUE(program.harness.waitForFrame());
    program.harness.click(dayItem(program, QStringLiteral("bookingConfirm")));
    const std::int64_t atSeconds = at.toSecsSinceEpoch();
    std::int64_t booked = 0;
    ASSERT_TRUE(answerUntil([&] {
        SQLite::Database db(storePath.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement q(db, "SELECT a.id FROM appointments a JOIN appointment_services s ON s.appointment_id = a.id "
                                "WHERE a.customer_id = ? AND a.scheduled_at = ? AND s.service_id = ? AND s.staff_id = ?");
        q.bind(1, static_cast<int64_t>(std::stoll(customer[0])));
        q.bind(2, static_cast<int64_t>(atSeconds));
        q.bind(3, static_cast<int64_t>(serviceId));
        q.bind(4, static_cast<int64_t>(staffId));
        if (q.executeStep())
            booked = q.getColumn(0).getInt64();
        return booked != 0;
    })) << test::visibleText(root).toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return !test::findVisibleItem(root, QStringLiteral("bookingTitle")); }));
    EXPECT_TRUE(calendarShows(vm, booked, appointment::ApptStatus::scheduled)) << "tomorrow's calendar holds the booking";

    // ---- today: one booking checked in, another cancelled with a reason ----
    vm->today();
    const QDate today = QDate::currentDate();
    ASSERT_TRUE(dayShows(vm, today));
    const auto pick = [&](const std::function<bool(const appointment::ApptItem&)>& also) {
        for (int c = 0; c < int(day->visibleStaff().size()); ++c) {
            const auto& blocks = day->layoutOf(c).blocks;
            for (int b = 0; b < int(blocks.size()); ++b) {
                const appointment::ApptItem& it = *blocks[std::size_t(b)].item;
                const std::vector<std::string> open = storedRow(
                    storePath,
                    "SELECT COUNT(*) FROM appointment_services s JOIN services v ON v.id = s.service_id "
                    "WHERE s.appointment_id = ? AND v.price_type != 'fixed'",
                    it.appointmentId);
                const std::vector<std::string> deposit =
                    storedRow(storePath, "SELECT COALESCE(deposit_amount_cents, 0) FROM appointments WHERE id = ?", it.appointmentId);
                if (it.status == appointment::ApptStatus::scheduled && !it.isGroup() && !it.seriesId &&
                    !it.pendingRescheduleRequestId && open == std::vector<std::string>{"0"} &&
                    (deposit.empty() || std::stod(deposit[0]) == 0.0) && also(it))
                    return std::pair<int, int>(c, b);
            }
        }
        return std::pair<int, int>(-1, -1);
    };
    const auto [checkColumn, checkBlock] = pick([](const appointment::ApptItem&) { return true; });
    if (checkColumn < 0 && !day->visibleStaff().empty()) {
        // Late in the evening the demonstration store books today's last ones half an hour ahead,
        // past midnight: then nothing of today is left to check in.
        bool anyScheduled = false;
        for (int c = 0; c < int(day->visibleStaff().size()); ++c)
            for (const auto& block : day->layoutOf(c).blocks)
                anyScheduled = anyScheduled || block.item->status == appointment::ApptStatus::scheduled;
        if (!anyScheduled)
            GTEST_SKIP() << "no booking of today is still scheduled at " << QDateTime::currentDateTime().toString().toStdString();
    }
    ASSERT_GE(checkColumn, 0) << "a scheduled one-person booking of today";
    const std::int64_t checkedId = day->layoutOf(checkColumn).blocks[std::size_t(checkBlock)].item->appointmentId;
    day->openBlock(checkColumn, checkBlock);
    ASSERT_TRUE(dayItem(program, QStringLiteral("apptCheckInButton")));
    ASSERT_TRUE(program.harness.waitForFrame());
    program.harness.click(dayItem(program, QStringLiteral("apptCheckInButton")));
    ASSERT_TRUE(answerUntil([&] {
        return storedRow(storePath, "SELECT status FROM appointments WHERE id = ?", checkedId) ==
               std::vector<std::string>{"checked_in"};
    })) << test::visibleText(root).toStdString();
    EXPECT_EQ(storedRow(storePath, "SELECT COUNT(*) FROM tickets WHERE appointment_id = ?", checkedId),
              std::vector<std::string>{"1"})
        << "one ticket for the booking";
    EXPECT_TRUE(test::waitUntil([&] { return !test::findVisibleItem(root, QStringLiteral("apptCheckInButton")); }));
    EXPECT_TRUE(calendarShows(vm, checkedId, appointment::ApptStatus::checkedIn));

    const auto holdsOf = [&](std::int64_t id) {
        return std::stoi(storedRow(storePath, "SELECT COUNT(*) FROM appointment_resources WHERE appointment_id = ?", id).at(0));
    };
    // One that holds a resource when the day has one.
    auto [cancelColumn, cancelBlock] =
        pick([&](const appointment::ApptItem& it) { return it.appointmentId != checkedId && holdsOf(it.appointmentId) > 0; });
    if (cancelColumn < 0)
        std::tie(cancelColumn, cancelBlock) = pick([checkedId](const appointment::ApptItem& it) { return it.appointmentId != checkedId; });
    ASSERT_GE(cancelColumn, 0) << "another scheduled one-person booking of today";
    const std::int64_t cancelledId = day->layoutOf(cancelColumn).blocks[std::size_t(cancelBlock)].item->appointmentId;
    const int held = holdsOf(cancelledId);
    day->openBlock(cancelColumn, cancelBlock);
    ASSERT_TRUE(dayItem(program, QStringLiteral("apptCancelButton")));
    ASSERT_TRUE(program.harness.waitForFrame());
    program.harness.click(dayItem(program, QStringLiteral("apptCancelButton")));
    ASSERT_TRUE(dayItem(program, QStringLiteral("apptConfirmSummary")));
    // The store's reasons arrive while the question is open; the chip is tapped once they are there.
    ASSERT_TRUE(dayItem(program, QStringLiteral("cancelReason-Staff Unavailable")));
    ASSERT_TRUE(program.harness.waitForFrame());
    program.harness.click(dayItem(program, QStringLiteral("cancelReason-Staff Unavailable")));
    ASSERT_TRUE(test::waitUntil([&] {
        QQuickItem* chip = test::findVisibleItem(root, QStringLiteral("cancelReason-Staff Unavailable"));
        return chip && chip->property("selected").toBool();
    })) << "the tapped reason is the chosen one";
    program.harness.shotEveryLook(QStringLiteral("appt_day_cancel_reason"));
    program.harness.click(dayItem(program, QStringLiteral("apptConfirmYes")));
    ASSERT_TRUE(answerUntil([&] {
        return storedRow(storePath, "SELECT status FROM appointments WHERE id = ?", cancelledId) ==
               std::vector<std::string>{"cancelled"};
    })) << test::visibleText(root).toStdString();
    EXPECT_EQ(storedRow(storePath, "SELECT cancel_reason FROM appointments WHERE id = ?", cancelledId),
              std::vector<std::string>{"Staff Unavailable"});
    if (held > 0) {
        EXPECT_EQ(holdsOf(cancelledId), 0) << "its resource holds are released";
    }
    EXPECT_TRUE(calendarShows(vm, cancelledId, appointment::ApptStatus::cancelled) || calendarShows(vm, cancelledId, std::nullopt))
        << "the calendar shows it cancelled, or leaves it out";

    // ---- the checked-in booking's ticket in the tickets list ----
    const std::vector<std::string> ticket = storedRow(storePath, "SELECT id FROM tickets WHERE appointment_id = ?", checkedId);
    ASSERT_EQ(ticket.size(), 1u);
    program.harness.click(dayItem(program, QStringLiteral("navItem:/tickets")));
    ASSERT_TRUE(program.at("/tickets"));
    EXPECT_TRUE(dayItem(program, QStringLiteral("ticketCard_%1").arg(QString::fromStdString(ticket[0]))))
        << test::visibleText(root).toStdString();
}
