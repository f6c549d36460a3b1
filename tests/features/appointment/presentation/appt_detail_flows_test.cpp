// The detail sheet's taps reach the flows attached to it: "Change date and time", a line's edit,
// "Edit resources", the pending request and the save frame; the sheet and the flows share one busy
// flag and one closing.

#include "appt_detail_fixture.h"
#include "appt_sheet_fixture.h"
#include "features/appointment/presentation/appt_detail_flows.h"
#include "features/appointment/presentation/appt_save_frame.h"
#include "features/appointment/presentation/appt_service_edit_view_model.h"
#include "features/appointment/data/appointment_refusals.h"
#include "qml_harness.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::appointment;

namespace {

// A detail sheet with its flows attached, where each question a flow asks is answered as if the
// user backed out. What was asked is kept in the vectors, so a test can tell which flow a tap
// reached. The callbacks capture `this`, so the object has to stay where it was built.
struct FlowSheet {
    std::shared_ptr<test::ApptSheetRecord> record = std::make_shared<test::ApptSheetRecord>();
    std::unique_ptr<ApptDetailViewModel> vm;
    // A plain pointer to what the attach call returned; the struct does not delete it.
    ApptSheetCore* core = nullptr;
    std::vector<QDate> datesAsked;
    std::vector<std::int64_t> segmentsEdited;
    std::vector<std::vector<std::int64_t>> resourcesOffered;
    std::vector<std::int64_t> requestsViewed;
    int conflicts = 0;

    explicit FlowSheet(AppointmentDto dto) {
        setActiveLanguage(AppLanguage::English);
        ApptDetailPorts ports = test::recordingPorts(record);
        // One room, given both to the sheet's ports and to the flows, so that the two agree on
        // what id 3 means.
        resources::ResourceDto room;
        room.id = 3;
        room.name = QStringLiteral("Room A");
        room.type = QStringLiteral("room");
        ports.resources = [room]() -> std::optional<std::vector<resources::ResourceDto>> {
            return std::vector<resources::ResourceDto>{room};
        };
        vm = std::make_unique<ApptDetailViewModel>(ApptItem::fromDto(dto), ApptDetailSetup{}, ports, test::recordingCallbacks(record));
        ApptSheetPorts flows;
        // The flows have their own kind of toast, which is dropped here: their toasts are filed as
        // errors, so a test can rely on the text but not on the kind.
        flows.toast = [this](SheetToast, QString text, std::optional<int>) {
            record->toasts.emplace_back(ApptToastKind::error, text);
        };
        flows.knownResources = [room] { return std::vector<resources::ResourceDto>{room}; };
        // The outer lambda is no coroutine: it notes the date at the moment of the call and then
        // returns a task from an inner one. The inner lambda captures nothing, so the task does
        // not depend on a closure that is gone by the time it is awaited.
        flows.pickDate = [this](QDate initial, QDate, QDate) -> QCoro::Task<std::optional<QDate>> {
            datesAsked.push_back(initial);
            return []() -> QCoro::Task<std::optional<QDate>> { co_return std::nullopt; }();
        };
        flows.pickTime = [](QTime, bool) -> QCoro::Task<std::optional<QTime>> { co_return std::nullopt; };
        // Keeps the id of the line being edited, which lets a test tell a tap on the second line
        // from one on the first.
        flows.editService = [this](std::shared_ptr<ApptServiceEditSetup> setup) -> QCoro::Task<std::optional<ApptServiceEditResult>> {
            segmentsEdited.push_back(setup->segment.line.lineId);
            return []() -> QCoro::Task<std::optional<ApptServiceEditResult>> { co_return std::nullopt; }();
        };
        // Keeps the ids that were already selected, not the list of rooms on offer.
        flows.pickResources = [this](std::vector<resources::ResourceDto>, std::vector<std::int64_t> selected,
                                     bool) -> QCoro::Task<std::optional<std::vector<std::int64_t>>> {
            resourcesOffered.push_back(selected);
            return []() -> QCoro::Task<std::optional<std::vector<std::int64_t>>> { co_return std::nullopt; }();
        };
        flows.viewRequest = [this](std::int64_t id) -> QCoro::Task<> {
            requestsViewed.push_back(id);
            return []() -> QCoro::Task<> { co_return; }();
        };
        // Counts the conflict dialogs and answers with no choice, which the flow sees as the user
        // leaving the dialog.
        flows.showConflict = [this](ApptConflictRequest) -> QCoro::Task<std::optional<ApptConflictChoice>> {
            ++conflicts;
            return []() -> QCoro::Task<std::optional<ApptConflictChoice>> { co_return std::nullopt; }();
        };
        // A real repository whose provider hands out a null client, so it has no server to ask.
        // The test of the completed sheet relies on a read through it failing.
        flows.repository = std::make_shared<AppointmentRepository>([] { return std::shared_ptr<network::ApiClient>(); });
        core = attachApptSheetFlows(*vm, std::move(flows));
    }
};

} // namespace

// Calls the sheet's methods directly, without any QML, and looks at which question arrived in the
// flows.
TEST(ApptDetailFlows, TheSheetsTapsReachTheFlows) {
    AppointmentDto dto = test::apptDto();
    // The same id as the fixture's room, so the resource picker should open with that room
    // selected.
    dto.resourceIds = {3};
    dto.pendingRescheduleRequestId = 12;
    FlowSheet sheet(dto);
    // The resources come first because viewing the request closes the sheet. The picker answers
    // with nothing, so no save comes between the two.
    sheet.vm->editResources();
    sheet.vm->viewRescheduleRequest();
    // The flows run as coroutines, so the events are drained before the records are read.
    test::drainEvents();
    EXPECT_EQ(sheet.resourcesOffered, std::vector<std::vector<std::int64_t>>({{3}}));
    EXPECT_EQ(sheet.requestsViewed, std::vector<std::int64_t>({12}));
    EXPECT_FALSE(sheet.vm->isOpen()) << "after the request's dialog the sheet closes";

    // A new sheet, since the first one is closed by now.
    FlowSheet plain(test::apptDto());
    plain.vm->reschedule();
    test::drainEvents();
    // The picker has to start from the appointment's own day, which the fixture sets to December
    // 29, 2026.
    EXPECT_EQ(plain.datesAsked, std::vector<QDate>({QDate(2026, 12, 29)}));
}

// Sets each shared state from one side and reads it from the other, in both directions, so a
// separate copy kept by the sheet or the flows would show.
TEST(ApptDetailFlows, OneBusyFlagAndOneClosingAndTheSheetsSavesOpenTheConflictDialog) {
    FlowSheet sheet(test::apptDto());
    sheet.core->setBusy(true);
    EXPECT_TRUE(sheet.vm->busy());
    sheet.vm->setBusy(false);
    EXPECT_FALSE(sheet.core->busy());

    ApptSaveRequest request;
    // The `co_return` is never reached, but it makes the lambda a coroutine. The exception
    // therefore comes out when the task is awaited, as with a failed save, and not from the call
    // that creates the task.
    request.save = []() -> QCoro::Task<> {
        throw AppointmentConflictException({});
        co_return;
    };
    request.reason = "line_change";
    test::waitFor(sheet.vm->saveWindowChange(std::move(request)));
    EXPECT_EQ(sheet.conflicts, 1) << "a staff conflict of the sheet's own changes opens the conflict dialog";
    // Leaving the conflict dialog without a choice keeps the sheet open and lets go of the busy
    // flag, so the user can try again.
    EXPECT_TRUE(sheet.vm->isOpen());
    EXPECT_FALSE(sheet.vm->busy());

    sheet.core->close();
    EXPECT_FALSE(sheet.vm->isOpen());
    // Closing cannot be undone on the first sheet, so the other direction, from the sheet to the
    // core, needs a fresh one.
    FlowSheet other(test::apptDto());
    other.vm->requestClose();
    EXPECT_FALSE(other.core->isOpen());
}

// Goes through the real QML: the sheet is shown in a window, the banner's text is read and its
// button clicked.
TEST(ApptDetailFlows, ThePendingRequestsBannerInTheSheetOpensTheRequestAndTheSheetCloses) {
    test::QmlHarness harness;
    ASSERT_TRUE(harness.loadBlank());
    // Declared after the harness and so destroyed before it; it uses the harness's window and
    // engine.
    KitDialogs dialogs([&harness] { return harness.view().contentItem(); }, harness.view().engine());
    AppointmentDto dto = test::apptDto();
    dto.pendingRescheduleRequestId = 12;
    // The banner shows the old span and the new one. The old end is worked out from the lines:
    // 9:05 plus the fixture's single 60 minute line gives 10:05.
    dto.pendingRescheduleStart = QDateTime(QDate(2026, 12, 30), QTime(14, 0));
    dto.pendingRescheduleEnd = QDateTime(QDate(2026, 12, 30), QTime(15, 0));
    FlowSheet sheet(dto);
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(sheet.vm.get()));
    // The result is kept and not awaited yet, because it finishes only when the sheet closes, and
    // the test has to act on the open sheet first.
    auto shown = dialogs.showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/appointment/presentation/widgets/ApptDetailSheet.qml")),
                                properties);
    QQuickItem* banner = nullptr;
    // The condition also stores the item it finds, so `banner` is set once the wait succeeds.
    ASSERT_TRUE(test::waitUntil([&] { return (banner = test::findVisibleItem(harness.view().contentItem(), "pendingRescheduleBanner")); }));
    EXPECT_TRUE(test::visibleText(banner).contains(
        QString::fromUtf8("Dec 29, 2026 9:05 AM \u2013 10:05 AM \u2192 Dec 30, 2026 2:00 PM \u2013 3:00 PM")))
        << test::visibleText(banner).toStdString();
    // The picture is taken before the click, since the click makes the sheet go away.
    harness.shotEveryScript("appt_detail_pending_reschedule_banner");
    harness.click(test::findVisibleItem(harness.view().contentItem(), "pendingRescheduleView"));
    // Returns only if the click really closed the dialog, so the checks after it see the finished
    // state.
    test::waitFor(std::move(shown));
    EXPECT_EQ(sheet.requestsViewed, std::vector<std::int64_t>({12}));
    EXPECT_FALSE(sheet.vm->isOpen());
}

// The preview behind Reopen is read through the fixture's repository, which has no client. The
// read fails, and the footer has to show the disabled button together with a reason.
TEST(ApptDetailFlows, ACompletedSheetsFooterShowsTheReopenFlowAndItsReason) {
    test::QmlHarness harness;
    ASSERT_TRUE(harness.loadBlank());
    KitDialogs dialogs([&harness] { return harness.view().contentItem(); }, harness.view().engine());
    FlowSheet sheet(test::apptDto(QStringLiteral("completed")));
    // A completed appointment must have a reopen flow at all; without one the footer would have
    // nothing to show and the waits below would only time out.
    ASSERT_TRUE(sheet.vm->reopenFlow());
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(sheet.vm.get()));
    auto shown = dialogs.showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/appointment/presentation/widgets/ApptDetailSheet.qml")),
                                properties);
    QQuickItem* disabled = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] { return (disabled = test::findVisibleItem(harness.view().contentItem(), "apptReopenButtonDisabled")); }));
    // Waited for separately, since the reason need not appear in the same moment as the button.
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(harness.view().contentItem(), "apptReopenReason"); }));
    EXPECT_EQ(test::visibleText(test::findVisibleItem(harness.view().contentItem(), "apptReopenReason")),
              "Couldn't complete that action. Please try again.")
        << "a preview that could not be read leaves Reopen disabled with its reason";
    harness.shotEveryScript("appt_detail_completed_reopen_unavailable");
    // Nothing in this test closes the sheet by a click, so it is closed from the model to let the
    // pending dialog finish.
    sheet.vm->close();
    test::waitFor(std::move(shown));
}

// Replaces the fixture's answer for the date with the real picker, to see that it opens above the
// sheet and that cancelling it leaves the sheet alone.
TEST(ApptDetailFlows, ChangeDateAndTimeOpensTheKitsDatePickerOverTheSheet) {
    test::QmlHarness harness;
    ASSERT_TRUE(harness.loadBlank());
    KitDialogs dialogs([&harness] { return harness.view().contentItem(); }, harness.view().engine());
    FlowSheet sheet(test::apptDto());
    // A copy of the ports already attached, in which only the date question is changed; the others
    // still record into `sheet`.
    ApptSheetPorts ports = sheet.core->ports();
    KitDialogs* kit = &dialogs;
    int asked = 0;
    ports.pickDate = [kit, &asked](QDate i, QDate f, QDate l) {
        ++asked;
        return kit->pickDate(i, f, l);
    };
    // A second model over the same item, ports and callbacks, because the first already has its
    // flows attached. The copied callbacks point into `sheet`, which is declared earlier and so
    // outlives this model.
    ApptDetailViewModel vm(sheet.vm->itemPtr(), ApptDetailSetup{}, sheet.vm->ports(), sheet.vm->callbacks());
    attachApptSheetFlows(vm, ports);
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(&vm));
    auto shown = dialogs.showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/appointment/presentation/widgets/ApptDetailSheet.qml")),
                                properties);
    QQuickItem* when = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (when = test::findVisibleItem(harness.view().contentItem(), "summaryDateTime")); }));
    // Waits for a frame after the item is found, so that the click goes to where the item is
    // finally laid out.
    ASSERT_TRUE(harness.waitForFrame());
    harness.click(when);
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(harness.view().contentItem(), "datePickerOk") != nullptr; }));
    // One click must ask once; a second question would mean that the tap was handled twice.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(vm.isOpen());
    harness.click(test::findVisibleItem(harness.view().contentItem(), "datePickerCancel"));
    EXPECT_TRUE(test::waitUntil([&] { return !test::findVisibleItem(harness.view().contentItem(), "datePickerOk"); }));
    EXPECT_TRUE(vm.isOpen()) << "backing out of the date leaves the sheet open";
    vm.close();
    test::waitFor(std::move(shown));
}

// Runs the sheet once per status: the edit button is offered while the booking is scheduled or
// checked in and is missing once it is completed or cancelled.
TEST(ApptDetailFlows, ALinesEditButtonOpensTheServiceEditWhileTheTimingMayChange) {
    test::QmlHarness harness;
    ASSERT_TRUE(harness.loadBlank());
    KitDialogs dialogs([&harness] { return harness.view().contentItem(); }, harness.view().engine());
    struct Case {
        const char* status;
        bool offered;
    };
    const Case cases[] = {{"scheduled", true}, {"checked_in", true}, {"completed", false}, {"cancelled", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        AppointmentDto dto = test::apptDto(QString::fromLatin1(c.status));
        // A second line with id 2, so that opening the edit for the first line by mistake would be
        // noticed.
        dto.services.push_back(test::apptLine(2, QStringLiteral("Paraffin"), 30));
        FlowSheet sheet(dto);
        QVariantMap properties;
        properties.insert(QStringLiteral("vm"), QVariant::fromValue(sheet.vm.get()));
        auto shown = dialogs.showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/appointment/presentation/widgets/ApptDetailSheet.qml")),
                                    properties);
        // The title shows that the sheet is up. Without this wait a missing edit button could just
        // mean that the sheet is not drawn yet, and the cases that expect none would pass for the
        // wrong reason.
        ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(harness.view().contentItem(), "apptDetailTitle"); }));
        ASSERT_TRUE(harness.waitForFrame());
        QQuickItem* edit = test::findVisibleItem(harness.view().contentItem(), "editService-2");
        EXPECT_EQ(edit != nullptr, c.offered);
        if (edit) {
            harness.click(edit);
            // The edit flow starts after the click has been handled, so its record is waited for
            // and not read at once.
            EXPECT_TRUE(test::waitUntil([&] { return !sheet.segmentsEdited.empty(); }));
            EXPECT_EQ(sheet.segmentsEdited, std::vector<std::int64_t>({2})) << "the tapped line, not the first";
        }
        // The dialog holds a plain pointer to this pass's model. It has to be closed and finished
        // before the model is destroyed at the end of the pass, and before the next sheet opens.
        sheet.vm->close();
        test::waitFor(std::move(shown));
    }
}

// The inner block destroys the pending result, the dialogs and the window while the sheet's model
// lives on. Closing the model afterwards must not reach for any of them.
TEST(ApptDetailFlows, ASheetClosedAfterItsWindowWentAwayLeavesNothingToClose) {
    FlowSheet sheet(test::apptDto());
    {
        test::QmlHarness harness;
        ASSERT_TRUE(harness.loadBlank());
        KitDialogs dialogs([&harness] { return harness.view().contentItem(); }, harness.view().engine());
        QVariantMap properties;
        properties.insert(QStringLiteral("vm"), QVariant::fromValue(sheet.vm.get()));
        auto shown = dialogs.showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/appointment/presentation/widgets/ApptDetailSheet.qml")),
                                    properties);
        // Makes sure the sheet was really on screen before its window goes; otherwise the test
        // would close a sheet that had never been shown.
        ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(harness.view().contentItem(), "apptDetailTitle"); }));
    }
    // The opener closes the sheet once its dialog is gone, as at the end of a run.
    sheet.vm->requestClose();
    // Runs what the close may have queued, so that a late step reaching for the destroyed window
    // would happen within this test.
    test::drainEvents();
    EXPECT_FALSE(sheet.vm->isOpen());
}
