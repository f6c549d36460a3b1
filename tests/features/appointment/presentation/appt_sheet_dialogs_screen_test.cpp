// The detail sheet's own dialogs on the screen, what they answer, and how each looks in both themes
// and every script.

#include "appt_sheet_fixture.h"
#include "features/appointment/presentation/appt_reopen_view_model.h"
#include "features/appointment/presentation/appt_reschedule.h"
#include "features/appointment/presentation/appt_save_frame.h"
#include "features/appointment/presentation/appt_service_edit_view_model.h"
#include "features/appointment/presentation/appt_sheet_dialogs.h"
#include "../data/appointment_client_rig.h"
#include "qml_harness.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"
#include "core/utils/detach.h"

#include <QFile>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::appointment;

namespace {

staff::StaffDto sheetStaff(std::int64_t id, const char* name) {
    staff::StaffDto s;
    s.id = id;
    s.name = QString::fromUtf8(name);
    return s;
}

// The conflict lasts one hour from h. Keep h at 22 or below, as an end hour of 24 is not a valid
// QTime.
ConflictInfo busyWith(const char* staff, std::int64_t staffId, int h) {
    ConflictInfo c;
    c.customerName = QStringLiteral("Lee Chen");
    c.staffName = QString::fromUtf8(staff);
    c.staffId = staffId;
    c.scheduledAt = QDateTime(QDate(2026, 3, 5), QTime(h, 0));
    c.endAt = QDateTime(QDate(2026, 3, 5), QTime(h + 1, 0));
    return c;
}

// Finishes without suspending, so a dialog given this reply never has to wait for it.
QCoro::Task<std::optional<EditLinePreview>> answerNow(std::optional<EditLinePreview> p) { co_return p; }

// Runs the real dialogs in a blank QML window and drives them by item name. A test opens a dialog,
// keeps its task, clicks, and only then waits for the task: the clicks come from the same thread,
// so waiting first would never end.
class ApptSheetDialogsScreen : public ::testing::Test {
protected:
    void SetUp() override {
        setActiveLanguage(AppLanguage::English);
        ASSERT_TRUE(harness.loadBlank());
        // Built only after the page has loaded, as it needs the view's engine. The content item is
        // looked up through a function each time instead of being kept.
        dialogs.emplace([this] { return harness.view().contentItem(); }, harness.view().engine());
    }
    // A test that stops halfway through another language would otherwise pass that language on to
    // the next one.
    void TearDown() override { setActiveLanguage(AppLanguage::English); }

    // Polls until the item is visible and gives null if it doesn't appear in time. Tests assert on
    // the result where a missing item should stop them with a clear failure.
    QQuickItem* find(const QString& name) {
        QQuickItem* item = nullptr;
        test::waitUntil([&] { return (item = test::findVisibleItem(harness.view().contentItem(), name)) != nullptr; });
        return item;
    }
    // Waits for one frame and looks once. Use it to check that something is absent, where find
    // would sit out its whole timeout, and only after find has shown that the dialog is up.
    bool shows(const QString& name) {
        harness.waitForFrame();
        return test::findVisibleItem(harness.view().contentItem(), name) != nullptr;
    }

    // The two permissions follow from the item: staff may change only while it is scheduled, and
    // time only while no reschedule request is pending. A test therefore locks a part by the JSON
    // it passes.
    ApptServiceEditSetup editSetup(ApptItemPtr item, std::optional<EditLinePreview> reply) {
        ApptServiceEditSetup s;
        s.item = item;
        s.segment = item->timeline().segments.front();
        s.canChangeStaff = item->status == ApptStatus::scheduled;
        s.canChangeTime = !item->pendingRescheduleRequestId;
        // Every edit gets the same reply, whatever it asks. The reply is captured by value because
        // the setup is used after this function has returned.
        s.preview = [reply](ApptLineEdit, std::vector<std::int64_t>) { return answerNow(reply); };
        std::vector<staff::StaffDto> staff = {sheetStaff(4, "Amy Lin"), sheetStaff(5, "Bo Wu"), sheetStaff(6, "Cy Ho"),
                                              sheetStaff(8, "Di Kao")};
        s.activeStaff = [staff] { return staff; };
        s.staffSourceAt = [staff](QDateTime) -> QCoro::Task<staff::StaffPickerSource> {
            staff::StaffPickerSource source;
            source.active = staff;
            source.all = staff;
            for (const auto& p : staff)
                source.onDuty.inShiftNow.insert(p.id);
            return [](staff::StaffPickerSource v) -> QCoro::Task<staff::StaffPickerSource> { co_return v; }(source);
        };
        return s;
    }

    static ApptItemPtr item(const char* status, const std::string& more = {}) {
        return test::sheetItem(std::string(R"("id":7,"scheduledAt":"2026-03-05T10:00:00","status":")") + status +
                               R"(","customerName":"Ada Park","customerId":3,)" + more + R"("services":[)" +
                               test::sheetLine(1, 4, 45, 0, std::nullopt,
                                               R"(,"extraTimesJson":"[{\"kind\":\"processing\",\"durationMinutes\":15}]")") +
                               "," + test::sheetLine(2, 5, 30) + "]");
    }

    // Declared before dialogs, so that the dialogs are destroyed first, while the view and engine
    // they were given still exist.
    test::QmlHarness harness;
    std::optional<KitDialogs> dialogs;
};

TEST_F(ApptSheetDialogsScreen, TheServiceEditDialogFreeBusyAndLocked) {
    EditLinePreview ok;
    ok.ok = true;
    {
        auto shown = showApptServiceEdit(&*dialogs, std::make_shared<ApptServiceEditSetup>(editSetup(item("scheduled"), ok)));
        harness.click(find("start+15"));
        ASSERT_TRUE(test::waitUntil([&] { return find("serviceEditStatus") != nullptr; }));
        EXPECT_EQ(test::visibleText(find("serviceEditStatus")), "Amy Lin is free");
        EXPECT_TRUE(find("serviceEditSave")->isEnabled());
        harness.shotEveryScript("appt_service_edit_free");
        harness.click(find("serviceEditSave"));
        // Save has been clicked by now, so the task can finish; the edit carries the one step of
        // 15 minutes.
        const auto result = test::waitFor(std::move(shown));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->edit.startOffsetMin, std::optional<std::int64_t>(15));
    }
    {
        // Amy is refused and Bo is marked busy, so of the four staff in the setup only 6 and 8 can
        // be offered.
        EditLinePreview busy;
        busy.refusal = PreviewRefusal{QStringLiteral("staff_conflict"), {busyWith("Amy Lin", 4, 10)}, {}};
        busy.busyStaff[5] = {busyWith("Bo Wu", 5, 10)};
        auto setup = std::make_shared<ApptServiceEditSetup>(editSetup(item("scheduled"), busy));
        auto shown = showApptServiceEdit(&*dialogs, setup);
        harness.click(find("length+15"));
        ASSERT_TRUE(find("serviceEditFreeStaff-6"));
        EXPECT_TRUE(shows("serviceEditFreeStaff-8"));
        EXPECT_FALSE(shows("serviceEditFreeStaff-5")) << "Bo is busy too";
        EXPECT_FALSE(find("serviceEditSave")->isEnabled());
        harness.shotEveryScript("appt_service_edit_conflict");
        harness.click(find("serviceEditCancel"));
        // Cancel answers with an empty result, not with an unchanged edit.
        EXPECT_FALSE(test::waitFor(std::move(shown)));
    }
    {
        // Locks both halves at once: checked_in takes away the staff choice and the pending
        // request takes away the time.
        auto locked = item("checked_in", R"("pendingRescheduleRequestId":3,)");
        auto shown = showApptServiceEdit(&*dialogs, std::make_shared<ApptServiceEditSetup>(editSetup(locked, ok)));
        ASSERT_TRUE(find("serviceEditTimeLocked"));
        EXPECT_TRUE(shows("serviceEditStaffLocked"));
        EXPECT_FALSE(shows("serviceEditStaff"));
        // The step button is still on screen when locked, so the click does land. The range stays
        // at 45 + 15 = 60 minutes from 10:00.
        harness.click(find("start+15"));
        EXPECT_EQ(test::visibleText(find("serviceEditRange")), QString::fromUtf8("10:00 AM \u2013 11:00 AM"))
            << "the locked steps do nothing";
        harness.shotEveryScript("appt_service_edit_locked");
        harness.click(find("serviceEditCancel"));
        test::waitFor(std::move(shown));
    }
}

TEST_F(ApptSheetDialogsScreen, TheConflictDialogWithFreeTimesAnswersTheTimeTapped) {
    ApptConflictRequest request;
    request.conflicts = {busyWith("Amy Lin", 4, 14), busyWith("Bo Wu", 5, 14)};
    request.roomNames = {QStringLiteral("Room A")};
    auto at = [](int h, int m) { return QDateTime(QDate(2026, 3, 5), QTime(h, m)); };
    request.suggestions = {at(15, 0), at(15, 30), at(16, 0)};
    request.canPickStaff = true;
    // Its lines are worded as it opens: one dialog per language.
    const std::pair<AppLanguage, const char*> scripts[] = {
        {AppLanguage::TraditionalChinese, "zh_Hant"}, {AppLanguage::SimplifiedChinese, "zh_Hans"}};
    for (const auto& [language, tag] : scripts) {
        setActiveLanguage(language);
        auto looked = showApptConflictDialog(&*dialogs, request);
        ASSERT_TRUE(find("conflictUse-1"));
        for (bool dark : {false, true})
            harness.look(QStringLiteral("appt_conflict_dialog_%1_%2").arg(tag, dark ? "dark" : "light"), language, dark);
        // Closes this dialog before the next language opens its own, and checks the answer for
        // picking another time.
        harness.click(find("conflictPickAnother"));
        EXPECT_EQ(test::waitFor(std::move(looked)), ApptConflictChoice::pickAnother());
    }
    setActiveLanguage(AppLanguage::English);
    auto shown = showApptConflictDialog(&*dialogs, request);
    ASSERT_TRUE(find("conflictUse-1"));
    // The suffix counts from zero, so 1 is the second suggestion, 15:30.
    EXPECT_EQ(test::visibleText(find("conflictUse-1")), "Use 3:30 PM");
    EXPECT_TRUE(shows("conflictPickStaff"));
    EXPECT_FALSE(shows("conflictOk"));
    harness.look(QStringLiteral("appt_conflict_dialog_en_light"), AppLanguage::English, false);
    harness.look(QStringLiteral("appt_conflict_dialog_en_dark"), AppLanguage::English, true);
    harness.click(find("conflictUse-1"));
    EXPECT_EQ(test::waitFor(std::move(shown)), ApptConflictChoice::useTime(at(15, 30)));

    // Only a message: without conflicts, suggestions or a staff choice the dialog falls back to a
    // single OK, which answers with nothing chosen.
    ApptConflictRequest plain;
    plain.message = QStringLiteral("A required resource is fully booked at this time");
    auto ok = showApptConflictDialog(&*dialogs, plain);
    ASSERT_TRUE(find("conflictOk"));
    EXPECT_FALSE(shows("conflictPickAnother"));
    harness.click(find("conflictOk"));
    EXPECT_FALSE(test::waitFor(std::move(ok)));
}

TEST_F(ApptSheetDialogsScreen, TheResourceEditorTogglesChipsAndSavesTheSelection) {
    std::vector<resources::ResourceDto> list;
    const char* names[] = {"Room A", "Room B", "Pedicure chair", "Steamer"};
    const char* types[] = {"room", "room", "chair", "equipment"};
    for (int i = 0; i < 4; ++i) {
        resources::ResourceDto r;
        // The ids run from 1 to 4 in the order of the names, so resourceChip-3 is the pedicure
        // chair.
        r.id = i + 1;
        r.name = QString::fromUtf8(names[i]);
        r.type = QString::fromUtf8(types[i]);
        list.push_back(r);
    }
    // Starts with {1} selected. Tapping 3 gives {1, 3}, which is what the pictures show, and
    // tapping 1 takes it out again, so {3} is saved.
    auto shown = showApptResourceEditor(&*dialogs, list, {1});
    harness.click(find("resourceChip-3"));
    harness.shotEveryScript("appt_resource_editor");
    harness.click(find("resourceChip-1"));
    harness.click(find("resourceEditorSave"));
    EXPECT_EQ(test::waitFor(std::move(shown)), std::optional<std::vector<std::int64_t>>(std::vector<std::int64_t>{3}));
}

// Puts the banner and the footer on one page, so that a single set of pictures covers both. vm is
// a required property and has to be handed over as the page is created. The size matches the
// harness window that loads it.
const QByteArray kReopenPage = R"(import QtQuick
import Glimmerpad

Rectangle {
    id: page
    required property ApptReopenViewModel vm
    property string current
    property string requested
    width: 640
    height: 420
    color: Theme.pageBackground
    Column {
        x: 24; y: 24
        width: page.width - 48
        spacing: 24
        ApptPendingRescheduleBanner {
            width: parent.width
            current: page.current
            requested: page.requested
        }
        ApptReopenFooter {
            width: parent.width
            vm: page.vm
        }
    }
}
)";

TEST_F(ApptSheetDialogsScreen, TheReopenFooterAndConfirmationAndThePendingBanner) {
    test::ApptClientRig primary;
    primary.answer("/reopen-preview", 200, R"({"allowed":false,"error":"reopen_ticket_paid"})");
    test::SheetRig rig;
    rig.ports.repository = std::shared_ptr<AppointmentRepository>(primary.repo.release());
    // A completed appointment that also has a reschedule request, so the same item feeds both the
    // reopen footer and the banner.
    auto pending = test::sheetItem(R"("id":7,"scheduledAt":"2026-03-05T10:00:00","status":"completed","customerName":"Ada",)"
                                   R"("pendingRescheduleRequestId":4,"pendingRescheduleStart":"2026-03-06T13:00:00",)"
                                   R"("pendingRescheduleEnd":"2026-03-06T13:45:00","services":[)" +
                                   test::sheetLine(1, 4, 45) + "]");
    rig.open(pending);
    ApptReopenViewModel vm(rig.ref());
    const auto windows = pendingRescheduleWindows(*pending);
    ASSERT_TRUE(windows);

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("ReopenPage.qml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kReopenPage);
    // Closed before loading, so that the buffered text is on disk when the engine reads the file.
    file.close();
    // Declared after vm, so the page goes first: its properties hold a plain pointer to that view
    // model.
    test::QmlHarness page(QSize(640, 420));
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(&vm));
    properties.insert(QStringLiteral("current"), windows->current);
    properties.insert(QStringLiteral("requested"), windows->requested);
    ASSERT_TRUE(page.loadUrl(QUrl::fromLocalFile(file.fileName()), properties));
    // The reason arrives with the reply to the reopen preview. Looking earlier could catch the
    // footer before it knows of the refusal.
    ASSERT_TRUE(test::waitUntil([&] { return !vm.reasonText().isEmpty(); }));
    page.waitForFrame();
    EXPECT_TRUE(test::findVisibleItem(page.view().contentItem(), "apptReopenButtonDisabled"));
    EXPECT_FALSE(test::findVisibleItem(page.view().contentItem(), "apptReopenButton"));
    EXPECT_TRUE(test::findVisibleItem(page.view().contentItem(), "pendingRescheduleView"));
    page.shotEveryScript("appt_reopen_refused_and_pending_banner");

    // The confirmation doesn't depend on the refused preview above: it gets its own, with an open
    // ticket and checked_in as the target, and opens in the fixture's window, not on the page.
    ReopenPreview kept;
    kept.target = QStringLiteral("checked_in");
    kept.ticketId = 55;
    auto asked = showApptReopenConfirm(&*dialogs, kept, true);
    ASSERT_TRUE(find("apptReopenConfirmBody"));
    EXPECT_EQ(test::visibleText(find("apptReopenConfirmBody")),
              "The open ticket stays, and the appointment goes back to Checked-in.");
    harness.shotEveryScript("appt_reopen_confirm");
    harness.click(find("apptReopenConfirm"));
    EXPECT_TRUE(test::waitFor(std::move(asked)));
}

TEST_F(ApptSheetDialogsScreen, RescheduleOpensTheKitsDatePickerWithinItsBounds) {
    test::SheetRig rig;
    KitDialogs* kit = &*dialogs;
    std::optional<std::pair<QDate, QDate>> bounds;
    // Passes the call on to the real picker and notes the limits on the way. They are set only
    // once the picker is asked for, so the test can also use them as a sign that the flow got this
    // far.
    rig.ports.pickDate = [kit, &bounds](QDate initial, QDate first, QDate last) {
        bounds.emplace(first, last);
        return kit->pickDate(initial, first, last);
    };
    rig.ports.pickTime = [kit](QTime initial, bool use24h) {
        return kit->pickTime(initial, use24h ? KitDialogs::Clock::Force24Hour : KitDialogs::Clock::Force12Hour);
    };
    // Fixes the limits checked below: the first day is the day before this date, March 3, and the
    // last is the same date a year on.
    rig.now = QDateTime(QDate(2026, 3, 4), QTime(9, 0));
    rig.open(item("scheduled"));
    // Detached because the flow stays suspended until the picker is answered; waiting for it here
    // would block the test.
    utils::detach(reschedule(rig.ref()), {});
    ASSERT_TRUE(test::waitUntil([&] { return bounds.has_value(); }));
    EXPECT_EQ(bounds->first, QDate(2026, 3, 3));
    EXPECT_EQ(bounds->second, QDate(2027, 3, 4));
    harness.waitForFrame();
    harness.shotEveryScript("appt_reschedule_date_picker");
    // The sheet closes first, so when Escape ends the picker the flow resumes with its sheet
    // already closed. The last frame gives it a chance to run while the rig is still alive.
    rig.sheet->close();
    QTest::keyClick(&harness.view(), Qt::Key_Escape);
    harness.waitForFrame();
}

} // namespace
