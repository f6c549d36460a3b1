// The detail sheet's save frame, its resource editor and its conflict dialog: what each outcome of
// a write shows, whom it tells, and what is filed.

#include "appt_sheet_fixture.h"
#include "features/appointment/data/appointment_refusals.h"
#include "features/appointment/presentation/appt_save_frame.h"
#include "features/appointment/presentation/appt_resource_picker_view_model.h"
#include "../data/appointment_client_rig.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::appointment;
using glimmerpad::test::SheetRig;

namespace {

// Puts writes through the save frame and the resource editor and reads the results from a
// SheetRig, which records toasts, conflict dialogs, filed reports and logged actions. A write that
// succeeds closes the sheet and tells the opener; the exception thrown by a failed one decides
// between a conflict dialog, a staff handler, a toast and a filed report. Further tests cover how
// a conflict request becomes dialog properties and how the dialog's answer becomes a choice again.
// The last ones check the resource picker's working copy and the texts of a pending reschedule.
ConflictInfo conflictWith(QString staff, int fromHour, int toHour, std::optional<std::int64_t> staffId = 4) {
    ConflictInfo c;
    c.id = 77;
    c.customerName = QStringLiteral("Lee");
    c.scheduledAt = QDateTime(QDate(2026, 3, 5), QTime(fromHour, 0));
    c.endAt = QDateTime(QDate(2026, 3, 5), QTime(toHour, 30));
    c.staffName = staff;
    c.staffId = staffId;
    return c;
}

// The appointment already holds resource 1, which is what the resource picker has to start from.
ApptItemPtr plainItem() {
    return test::sheetItem(R"("id":7,"scheduledAt":"2026-03-05T10:00:00","status":"scheduled","customerName":"Ada",)"
                           R"("customerId":3,"resourceIds":[1],"services":[)" +
                           test::sheetLine(1, 4, 30) + "]");
}

// Ids 1 and 2 are known here. The tests use 99 for a resource that is missing from this list.
std::vector<resources::ResourceDto> knownRooms() {
    resources::ResourceDto a;
    a.id = 1;
    a.name = QStringLiteral("Room A");
    a.type = QStringLiteral("room");
    resources::ResourceDto b;
    b.id = 2;
    b.name = QStringLiteral("Pedicure chair");
    b.type = QStringLiteral("chair");
    return {a, b};
}

// A null failure makes a write that succeeds. As a coroutine it keeps the exception in the task,
// so it comes out where the save is awaited and not where the save function is called, as with a
// real request.
QCoro::Task<> throwing(std::exception_ptr failure) {
    if (failure)
        std::rethrow_exception(failure);
    co_return;
}

} // namespace

TEST(ApptSaveFrame, EachOutcomeOfTheWriteShowsAndTellsWhatItShould) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        bool withStaffHandler;
        bool closes;
        int changed;
        int conflictDialogs;
        int staffHandler;
        QString toast; // "" none
        std::size_t filed;
    };
    // Shared by two cases that differ only in whether a staff handler is set, so the handler alone
    // explains the different outcome.
    const auto staff = std::make_exception_ptr(AppointmentConflictException({conflictWith("Amy", 14, 15)}));
    // Most failures leave the sheet open so the user can try again. The changed time is the
    // exception: what the sheet shows is out of date, so it closes and the opener is told, though
    // nothing was saved. Only the unexpected failure is filed; conflicts and refusals are normal
    // answers.
    const Case cases[] = {
        {"saved", nullptr, false, true, 1, 0, 0, "Service updated.", 0},
        {"staff conflict: the conflict dialog", staff, false, false, 0, 1, 0, "", 0},
        {"staff conflict with a handler: the handler instead", staff, true, false, 0, 0, 1, "", 0},
        {"resource conflict: the dialog names the known resources",
         std::make_exception_ptr(ResourceConflictException({1, 99})), false, false, 0, 1, 0, "", 0},
        {"the time changed meanwhile: the opener re-reads, the sheet closes",
         std::make_exception_ptr(AppointmentRefusalException("appointment_time_changed", std::nullopt)), false, true, 1, 0, 0,
         "Someone changed this appointment's time after you opened it, so nothing was saved. Open it again to see the "
         "current times.",
         0},
        {"another refusal is shown, not filed",
         std::make_exception_ptr(AppointmentRefusalException("staff_overlap_in_order", std::nullopt)), false, false, 0, 0, 0,
         "Amy cannot do two services at the same time", 0},
        {"no move route: its sentence", std::make_exception_ptr(AppointmentMoveUnsupportedException()), false, false, 0, 0, 0,
         "Update the main device to change the staff here. Nothing was changed.", 0},
        {"an unexpected failure is filed under the caller's reason", std::make_exception_ptr(std::runtime_error("socket")),
         false, false, 0, 0, 0, "Couldn't complete that action. Please try again.", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SheetRig rig;
        rig.ports.knownResources = [] { return knownRooms(); };
        rig.open(plainItem());
        int handled = 0, alsoNotified = 0;
        WindowChange change;
        // The closure holds its own copy of the exception pointer, so it does not refer to the
        // loop's case.
        change.save = [f = c.failure] { return throwing(f); };
        change.reason = "service_edit";
        change.successText = QStringLiteral("Service updated.");
        change.alsoNotify = [&alsoNotified] { ++alsoNotified; };
        // Supplies the name for the overlap refusal, whose exception here carries only a code.
        change.overlapStaff = [] { return QStringLiteral("Amy"); };
        // Set only where a case asks for it; when present it receives the conflicts and the dialog
        // stays closed.
        if (c.withStaffHandler)
            change.onStaffConflict = [&handled](std::vector<ConflictInfo> conflicts) -> QCoro::Task<> {
                ++handled;
                EXPECT_EQ(conflicts.size(), 1u);
                return []() -> QCoro::Task<> { co_return; }();
            };
        test::waitFor(saveWindowChange(rig.ref(), std::move(change)));
        EXPECT_EQ(!rig.sheet->isOpen(), c.closes);
        EXPECT_EQ(rig.changed, c.changed);
        // Runs after a real save only. The changed time case raises rig.changed to 1 but leaves
        // this at 0.
        EXPECT_EQ(alsoNotified, c.failure ? 0 : 1);
        EXPECT_EQ(int(rig.conflicts.size()), c.conflictDialogs);
        EXPECT_EQ(handled, c.staffHandler);
        EXPECT_EQ(rig.toastTexts().join("|"), c.toast);
        ASSERT_EQ(rig.filed.size(), c.filed);
        // The reason comes from the change and the id from the open appointment, so a report can
        // be traced to the action that failed.
        if (c.filed) {
            EXPECT_EQ(rig.filed[0].context["reason"], "service_edit");
            EXPECT_EQ(rig.filed[0].context["appointmentId"], 7);
        }
        EXPECT_EQ(rig.sheet->busy(), c.closes && !c.failure) << "a refused save frees the sheet; a saved one stays busy as it closes";
    }
}

TEST(ApptSaveFrame, AResourceConflictNamesOnlyTheResourcesTheListKnows) {
    SheetRig rig;
    rig.ports.knownResources = [] { return knownRooms(); };
    rig.open(plainItem());
    WindowChange change;
    // The unknown 99 sits between two known ids: it must be skipped without cutting off the 1
    // behind it.
    change.save = [] { return throwing(std::make_exception_ptr(ResourceConflictException({2, 99, 1}))); };
    change.reason = "reschedule";
    test::waitFor(saveWindowChange(rig.ref(), std::move(change)));
    ASSERT_EQ(rig.conflicts.size(), 1u);
    const QVariantMap shown = conflictDialogProperties(rig.conflicts[0]);
    // The lines follow the order of the conflict, 2 before 1, and not the order of the known list.
    EXPECT_EQ(shown["lines"].toStringList(), QStringList({"Pedicure chair is booked then", "Room A is booked then"}));

    // This rig is given no known resources, so 99 cannot be named. The dialog then has no lines
    // and falls back to the general message.
    SheetRig unknown;
    unknown.open(plainItem());
    WindowChange again;
    again.save = [] { return throwing(std::make_exception_ptr(ResourceConflictException({99}))); };
    test::waitFor(saveWindowChange(unknown.ref(), std::move(again)));
    ASSERT_EQ(unknown.conflicts.size(), 1u);
    const QVariantMap plain = conflictDialogProperties(unknown.conflicts[0]);
    EXPECT_TRUE(plain["lines"].toStringList().isEmpty());
    EXPECT_EQ(plain["message"].toString(), "A required resource is fully booked at this time");
}

TEST(ApptSaveFrame, ASuccessWarningReplacesTheSuccessToastOnlyWhenItGivesAText) {
    // Runs with and without a warning text. In both there is exactly one toast, so the warning
    // takes the place of the success text and is not added to it.
    for (bool warn : {false, true}) {
        SheetRig rig;
        rig.open(plainItem());
        WindowChange change;
        change.save = [] { return throwing(nullptr); };
        change.successText = QStringLiteral("Service updated.");
        change.successWarning = [warn]() -> std::optional<QString> {
            return warn ? std::optional<QString>(QStringLiteral("Moved only the service.")) : std::nullopt;
        };
        test::waitFor(saveWindowChange(rig.ref(), std::move(change)));
        ASSERT_EQ(rig.toasts.size(), 1u);
        EXPECT_EQ(rig.toasts[0].kind, warn ? SheetToast::warning : SheetToast::success);
        EXPECT_EQ(rig.toasts[0].text, warn ? "Moved only the service." : "Service updated.");
    }
}

TEST(ApptConflictDialog, ShowsTheFirstThreeSuggestionsSortedAndOffersStaffOnlyWithStaffConflicts) {
    SheetRig rig;
    rig.open(plainItem());
    auto at = [](int h, int m) { return QDateTime(QDate(2026, 3, 5), QTime(h, m)); };
    ConflictAsk ask;
    // The first three as given are 10:30, 9:00 and 11:00, which sort to 9:00, 10:30, 11:00. 8:00
    // is the earliest of all but comes fifth, so it is not shown: the cut is made before the sort.
    ask.suggestions = {at(10, 30), at(9, 0), at(11, 0), at(12, 0), at(8, 0)};
    // Asking for the staff button is not enough; it also needs a staff conflict, which this
    // request lacks until one is added below.
    ask.canPickStaff = true;
    ask.room = true;
    ask.resourceIds = {1};
    ApptConflictRequest request = conflictRequest(*rig.sheet, ask);
    QVariantMap shown = conflictDialogProperties(request);
    EXPECT_EQ(shown["suggestions"].toStringList(), QStringList({"Use 9:00 AM", "Use 10:30 AM", "Use 11:00 AM"}));
    EXPECT_FALSE(shown["canPickStaff"].toBool()) << "a resource conflict alone offers no other staff";
    // The number is a zero-based index into the sorted times shown, so 1 means 10:30. In the order
    // given it would have meant 9:00.
    EXPECT_EQ(conflictChoiceOf(QString("use:1"), request), ApptConflictChoice::useTime(at(10, 30)));
    EXPECT_EQ(conflictChoiceOf(QString("another"), request), ApptConflictChoice::pickAnother());
    EXPECT_FALSE(conflictChoiceOf(QVariant(), request)) << "a tap outside chooses nothing";

    // One staff conflict next to the resource is enough to offer other staff.
    ask.conflicts = {conflictWith("Amy", 14, 15)};
    request = conflictRequest(*rig.sheet, ask);
    EXPECT_TRUE(conflictDialogProperties(request)["canPickStaff"].toBool());
    EXPECT_EQ(conflictChoiceOf(QString("staff"), request), ApptConflictChoice::pickStaff());
}

TEST(ApptResourceEditor, SavesTheWholeSelectionAndTellsAConflictOrAFailureApart) {
    struct Case {
        const char* name;
        // An empty list and no value differ: the first clears the resources and is sent, the
        // second means the picker was cancelled and sends nothing.
        std::optional<std::vector<std::int64_t>> picked;
        int status;
        std::string body;
        std::string sentBody; // "" nothing sent
        QString toast;
        bool closes;
        std::size_t filed;
        QString sentence;
    };
    // The body holds the complete new selection in the order chosen, so [2,1] is sent as it is and
    // clearing sends an empty list. A 409 names the resources in the reply's order, or uses the
    // general sentence when none is known, and is not filed. The 500 gets a different toast and is
    // filed.
    const Case cases[] = {
        {"cleared", std::vector<std::int64_t>{}, 200, R"({"id":7})", R"({"resourceIds":[]})", "", true, 0,
         "Cleared the resources on appointment #7"},
        {"two chosen", std::vector<std::int64_t>{2, 1}, 200, R"({"id":7})", R"({"resourceIds":[2,1]})", "", true, 0,
         "Changed the resources on appointment #7 (2 selected)"},
        {"cancelled", std::nullopt, 200, "", "", "", false, 0, ""},
        {"fully booked, known", std::vector<std::int64_t>{1, 2}, 409,
         R"({"error":"resource_conflict","resourceIds":[2,1]})", R"({"resourceIds":[1,2]})",
         "These resources are fully booked: Pedicure chair, Room A", false, 0, ""},
        {"fully booked, unknown", std::vector<std::int64_t>{1}, 409, R"({"error":"resource_conflict","resourceIds":[99]})",
         R"({"resourceIds":[1]})", "A required resource is fully booked at this time", false, 0, ""},
        {"a failure", std::vector<std::int64_t>{1}, 500, R"({"error":"boom"})", R"({"resourceIds":[1]})",
         "Couldn't save resource assignment. Please try again.", false, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ApptClientRig primary;
        primary.answer("/api/appointments/7", c.status, c.body);
        SheetRig rig;
        rig.ports.repository = std::shared_ptr<AppointmentRepository>(primary.repo.release());
        std::vector<std::int64_t> offered;
        // The starting selection is noted during the call itself, and the picked value is handed
        // to the inner coroutine as a parameter so that it lives as long as the task.
        rig.ports.pickResources = [&offered, picked = c.picked](std::vector<resources::ResourceDto>, std::vector<std::int64_t> sel,
                                                                bool) -> QCoro::Task<std::optional<std::vector<std::int64_t>>> {
            offered = sel;
            return [](std::optional<std::vector<std::int64_t>> p) -> QCoro::Task<std::optional<std::vector<std::int64_t>>> {
                co_return p;
            }(picked);
        };
        rig.open(plainItem());
        test::waitFor(editResources(rig.ref(), knownRooms()));
        EXPECT_EQ(offered, std::vector<std::int64_t>({1})) << "the picker starts from the appointment's resources";
        if (c.sentBody.empty()) {
            EXPECT_TRUE(primary.front->sent.empty());
        } else {
            ASSERT_EQ(primary.front->sent.size(), 1u);
            EXPECT_EQ(primary.front->sent[0].method, "PATCH");
            // Stops the test before the dereference on the next line if the request had no body.
            ASSERT_TRUE(primary.front->sent[0].body);
            EXPECT_EQ(primary.front->sent[0].body->dump(), c.sentBody);
        }
        EXPECT_EQ(rig.toastTexts().join("|"), c.toast);
        EXPECT_EQ(!rig.sheet->isOpen(), c.closes);
        // The opener hears of new resources only when they were saved; a refused or cancelled edit
        // leaves the count at 0.
        EXPECT_EQ(rig.resourcesChanged, c.closes ? 1 : 0);
        // Counts only reports with the editor's own reason, so one filed for another reason would
        // not disturb the result.
        std::size_t sheetFiled = 0;
        for (const auto& d : rig.filed)
            if (d.context.value("reason", "") == "resources_save")
                ++sheetFiled;
        EXPECT_EQ(sheetFiled, c.filed);
        // An action is logged only for a saved change, and its sentence tells clearing apart from
        // choosing.
        if (c.sentence.isEmpty())
            EXPECT_TRUE(rig.actions.empty());
        else {
            ASSERT_EQ(rig.actions.size(), 1u);
            EXPECT_EQ(rig.actions[0].first, "appointment_resources_changed");
            EXPECT_EQ(rig.actions[0].second, c.sentence);
        }
    }
}

TEST(ApptResourceEditor, ChipsToggleTheWorkingCopyInTheOrderChosen) {
    // Starting from [1], adding 2 gives [1,2], removing 1 gives [2], and adding 1 again puts it at
    // the end: [2,1]. The order is that of the latest choice, not that of the list of rooms.
    ApptResourcePickerViewModel vm(knownRooms(), {1});
    vm.toggle(2);
    vm.toggle(1);
    vm.toggle(1);
    EXPECT_EQ(vm.selection(), std::vector<std::int64_t>({2, 1}));
}

TEST(ApptPendingReschedule, WindowsShowTheDayOnceOnOneDayAndInFullAcrossDays) {
    // The current window is worked out from the start and the 30 minute line, 10:00 to 10:30,
    // while the requested one is taken from the two pending times. Both stay within one day, so
    // the date stands once in front of each range.
    auto item = test::sheetItem(R"("id":7,"scheduledAt":"2026-03-05T10:00:00","status":"scheduled","customerName":"Ada",)"
                                R"("pendingRescheduleRequestId":4,"pendingRescheduleStart":"2026-03-05T13:00:00",)"
                                R"("pendingRescheduleEnd":"2026-03-05T13:30:00","services":[)" +
                                test::sheetLine(1, 4, 30) + "]");
    auto w = pendingRescheduleWindows(*item);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->current, QString::fromUtf8("Mar 5, 2026 10:00 AM \u2013 10:30 AM"));
    EXPECT_EQ(w->requested, QString::fromUtf8("Mar 5, 2026 1:00 PM \u2013 1:30 PM"));
    // The request id alone is not enough: without a pending start and end there is no window to
    // show.
    auto none = test::sheetItem(R"("id":7,"scheduledAt":"2026-03-05T10:00:00","status":"scheduled","pendingRescheduleRequestId":4,"services":[])");
    EXPECT_FALSE(pendingRescheduleWindows(*none)) << "a request without its times shows no banner";
}
