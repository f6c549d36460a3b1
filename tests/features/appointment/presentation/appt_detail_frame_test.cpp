// The appointment detail sheet's frame: the header's texts and its date and time (tappable, locked
// or plain by status and a waiting reschedule request), the notes and the cancellation reason, the
// resources card, and the sheet on screen opening and closing. With GLIMMERPAD_SHOTS set, the
// looks are saved in both themes and every script.

#include "app/theme/theme_controller.h"
#include "appt_detail_fixture.h"
#include "features/appointment/presentation/appt_guest_name_view_model.h"
#include "features/appointment/presentation/appt_status_confirm_view_model.h"
#include "qml_harness.h"
#include "wait.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::appointment;
using test::apptDto;
using test::apptGuest;
using test::apptItem;
using test::apptLine;

namespace {

// Builds started view models for the tests. The record is shared by the ports and the callbacks,
// so what the sheet reports ends up in one place, and the counter tells whether a reschedule got
// through to the hook.
struct FrameRig {
    std::shared_ptr<test::ApptSheetRecord> record = std::make_shared<test::ApptSheetRecord>();
    int reschedules = 0;

    std::unique_ptr<ApptDetailViewModel> sheet(const AppointmentDto& dto, bool use24h = false,
                                               ApptDetailPorts ports = {}) {
        // Starts from the recording ports and takes over three fields from the caller's set.
        // Anything else a test puts into its ports is dropped here, so a test that needs another
        // port, such as the question one, builds its view model itself.
        ApptDetailPorts p = test::recordingPorts(record);
        p.resources = ports.resources;
        p.watchResources = ports.watchResources;
        p.openTicket = ports.openTicket;
        ApptDetailSetup setup;
        setup.use24h = use24h;
        auto vm = std::make_unique<ApptDetailViewModel>(apptItem(dto), setup, std::move(p), test::recordingCallbacks(record));
        ApptDetailHooks hooks;
        // The hook keeps a pointer to this rig, so the rig must stay alive and in place while the
        // sheet can still call it. A temporary rig is fine for a single expression, since it lasts
        // to the end of that statement.
        hooks.reschedule = [this](ApptDetailViewModel&) { ++reschedules; };
        hooks.editResources = [](ApptDetailViewModel&, std::vector<resources::ResourceDto>) {};
        // Hooks go in before the start, so the sheet has them from its first moment on.
        vm->setHooks(std::move(hooks));
        vm->start();
        return vm;
    }
};

// The type is the same for all resources, even for one named as a chair, because the tests look at
// ids and names alone.
resources::ResourceDto resource(std::int64_t id, QString name) {
    resources::ResourceDto r;
    r.id = id;
    r.name = std::move(name);
    r.type = QStringLiteral("room");
    return r;
}

} // namespace

// The two lines run one after the other: 60 + 205 = 265 minutes, and 9:05 plus 4 hours 25 minutes
// ends at 13:30. The range crosses noon, so the 12-hour form has to show both AM and PM.
TEST(ApptDetailFrame, HeaderReadsTheBookerTheDayTheRangeAndTheLength) {
    setActiveLanguage(AppLanguage::English);
    AppointmentDto dto = apptDto();
    dto.services = {apptLine(1, "Gel Manicure", 60), apptLine(2, "Paraffin", 205)};
    struct Case {
        bool use24h;
        const char* range;
    };
    for (const Case c : {Case{false, "9:05 AM \u2013 1:30 PM"}, Case{true, "09:05 \u2013 13:30"}}) {
        SCOPED_TRACE(c.use24h);
        FrameRig rig;
        auto vm = rig.sheet(dto, c.use24h);
        const QVariantMap h = vm->header();
        EXPECT_EQ(h.value("booker").toString(), "Chloe Tran");
        EXPECT_EQ(h.value("avatar").toString(), "C");
        EXPECT_EQ(h.value("date").toString(), "Dec 29, 2026");
        // The expected text holds an en dash, so it is decoded as UTF-8 explicitly instead of
        // being compared as a plain literal.
        EXPECT_EQ(h.value("range").toString(), QString::fromUtf8(c.range));
        EXPECT_EQ(h.value("length").toString(), "265 min");
        EXPECT_EQ(h.value("serviceName").toString(), "") << "with lines the service is not repeated under the booker";
        EXPECT_EQ(h.value("partySize").toInt(), 1);
    }
    EXPECT_EQ(FrameRig().sheet(dto)->title(), "Appointment Details");
    // The language is set for the whole process, not for one sheet. Sheets built from here on read
    // Chinese until English is set again below, and leaving that out would let Chinese reach later
    // checks that expect English.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(FrameRig().sheet(dto)->title(), "Appointment Details") << "the same English title in every language";
    EXPECT_EQ(FrameRig().sheet(dto)->header().value("length").toString(), "265 分鐘");
    setActiveLanguage(AppLanguage::English);

    // The sparse case: no lines, no booker name and two guests. The avatar falls back to a
    // question mark, and the party counts the booker as well, 1 + 2 = 3.
    AppointmentDto bare = apptDto();
    bare.services.clear();
    bare.customerName = QString();
    bare.guests = {apptGuest(1), apptGuest(2, "Mia", 9)};
    FrameRig rig;
    auto vm = rig.sheet(bare);
    EXPECT_EQ(vm->header().value("avatar").toString(), "?");
    EXPECT_EQ(vm->header().value("partySize").toInt(), 3);
    EXPECT_EQ(vm->header().value("length").toString(), "45 min") << "an appointment without length counts 45 minutes";
}

// The mode depends on the status first and on the waiting request second: a request turns a
// scheduled appointment from tappable to locked, while a checked-in or cancelled one stays plain
// with or without it.
TEST(ApptDetailFrame, DateAndTimeAreTappableLockedOrPlainByStatus) {
    setActiveLanguage(AppLanguage::English);
    struct Case {
        const char* status;
        bool pending;
        const char* mode;
        const char* tip;
    };
    const Case cases[] = {
        {"scheduled", false, "tap", "Change date and time"},
        {"scheduled", true, "locked", "Decide the online reschedule request first"},
        {"checked_in", false, "plain", ""},
        {"checked_in", true, "plain", ""},
        {"completed", false, "plain", ""},
        {"cancelled", true, "plain", ""},
        {"no_show", false, "plain", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + (c.pending ? " pending" : ""));
        AppointmentDto dto = apptDto(c.status);
        if (c.pending)
            dto.pendingRescheduleRequestId = 5;
        FrameRig rig;
        auto vm = rig.sheet(dto);
        EXPECT_EQ(vm->header().value("timeMode").toString(), c.mode);
        EXPECT_EQ(vm->header().value("timeTip").toString(), c.tip);
        EXPECT_EQ(vm->body().value("pendingReschedule").toBool(), c.pending) << "the notice shows in every status";
        // Called directly, without the QML in between, so the view model itself has to refuse when
        // the mode is locked or plain. The hook may run once for a tappable row and not at all for
        // the others.
        vm->reschedule();
        EXPECT_EQ(rig.reschedules, std::string(c.mode) == "tap" ? 1 : 0);
    }
}

// The reason shows for a cancelled appointment and stays empty for a no-show that carries one. The
// English text for a missing reason is what the appointment stores, and the sheet translates it
// for display, while an empty reason stays empty.
TEST(ApptDetailFrame, NotesAndTheCancellationReasonShowWhereTheyBelong) {
    struct Case {
        const char* status;
        const char* reason;
        AppLanguage language;
        const char* shown;
    };
    const Case cases[] = {
        {"cancelled", "Customer Request", AppLanguage::English, "Customer Request"},
        {"cancelled", "Cancelled without reason", AppLanguage::TraditionalChinese, "未填寫取消原因"},
        {"cancelled", "Cancelled without reason", AppLanguage::SimplifiedChinese, "未填写取消原因"},
        {"cancelled", "", AppLanguage::English, ""},
        {"no_show", "Customer Request", AppLanguage::English, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + c.reason);
        setActiveLanguage(c.language);
        AppointmentDto dto = apptDto(c.status);
        dto.cancelReason = QString::fromUtf8(c.reason);
        FrameRig rig;
        EXPECT_EQ(rig.sheet(dto)->body().value("cancelReason").toString(), QString::fromUtf8(c.shown));
    }
    setActiveLanguage(AppLanguage::English);
    AppointmentDto dto = apptDto();
    dto.notes = QStringLiteral("Prefers the window seat");
    FrameRig rig;
    // A sheet is built anew from the current data for this check and for the next, so changing the
    // notes in between is enough. Notes made of spaces alone count as no notes.
    EXPECT_EQ(rig.sheet(dto)->body().value("notes").toString(), "Prefers the window seat");
    dto.notes = QStringLiteral("   ");
    EXPECT_EQ(rig.sheet(dto)->body().value("notes").toString(), "");
}

TEST(ApptDetailFrame, TheResourcesCardHidesUntilTheStoreServesResources) {
    setActiveLanguage(AppLanguage::English);
    // Three states matter here: no value while the list is loading, an empty list when the store
    // has no resources, and a filled list. The first two both hide the card.
    std::optional<std::vector<resources::ResourceDto>> served;
    std::function<void()> told;
    ApptDetailPorts ports;
    ports.resources = [&served] { return served; };
    // Keeps the sheet's change callback so that the test can fire it by hand. The returned pointer
    // is only a non-null handle for the watch, and its value means nothing.
    ports.watchResources = [&told](std::function<void()> changed) {
        told = std::move(changed);
        return std::make_shared<int>(0);
    };
    AppointmentDto dto = apptDto();
    dto.resourceIds = {3, 9, 2};
    FrameRig rig;
    auto vm = rig.sheet(dto, false, ports);
    EXPECT_FALSE(vm->resourcesCard().value("shown").toBool()) << "hidden while the store's resources load";

    // The new list is in place before the callback runs, so a sheet that reads the list again on
    // being told finds the new value. The other way round it would pick up the old one.
    served = std::vector<resources::ResourceDto>{};
    told();
    EXPECT_FALSE(vm->resourcesCard().value("shown").toBool()) << "hidden when the store has none";

    // The store lists 2 before 3 and lacks 9, while the appointment asks for 3, 9, 2. The expected
    // chips, Room A then Chair 2, therefore prove both that the appointment's order wins and that
    // the unknown id is skipped.
    served = std::vector<resources::ResourceDto>{resource(2, "Chair 2"), resource(3, "Room A")};
    told();
    const QVariantMap card = vm->resourcesCard();
    ASSERT_TRUE(card.value("shown").toBool());
    QStringList names;
    for (const QVariant& chip : card.value("chips").toList())
        names << chip.toMap().value("name").toString();
    EXPECT_EQ(names, QStringList({"Room A", "Chair 2"})) << "in the appointment's order, a deactivated one dropped";
    EXPECT_TRUE(card.value("canEdit").toBool());

    // Resources can be edited while the visit is scheduled or checked in, and are read-only once
    // it is completed, cancelled or a no-show.
    struct Case {
        const char* status;
        bool canEdit;
    };
    for (const Case c : {Case{"checked_in", true}, Case{"completed", false}, Case{"cancelled", false}, Case{"no_show", false}}) {
        SCOPED_TRACE(c.status);
        AppointmentDto other = apptDto(c.status);
        // Id 7 is not in the served list, so no chip is left. The store does have resources, so
        // the card falls back to its empty text.
        other.resourceIds = {7};
        auto shown = rig.sheet(other, false, ports);
        EXPECT_EQ(shown->resourcesCard().value("canEdit").toBool(), c.canEdit);
        EXPECT_TRUE(shown->resourcesCard().value("chips").toList().isEmpty()) << "its only resource was deactivated";
        EXPECT_EQ(shown->resourcesCard().value("empty").toString(), "No resources");
    }
}

TEST(ApptDetailFrame, LoggingFilesTheReasonAndNeverStopsAnOperation) {
    FrameRig rig;
    auto vm = rig.sheet(apptDto());
    // The exception is wrapped without being thrown, which hands the sheet the same kind of
    // pointer a catch block would pass on.
    vm->reportError("status_change", std::make_exception_ptr(std::runtime_error("boom")));
    ASSERT_EQ(rig.record->reports.size(), 1u);
    const obs::ObsEventDraft& d = rig.record->reports.front();
    EXPECT_EQ(d.type, "error");
    EXPECT_EQ(d.context.value("reason", ""), "status_change");
    EXPECT_EQ(d.context.value("screen", ""), "appointment");
    EXPECT_EQ(d.context.value("appointmentId", 0), 41);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the message begins with this text. The part in the parentheses is left open.
    EXPECT_EQ(d.message.rfind("appointment: status_change failed (", 0), 0u) << d.message;

    ApptDetailPorts throwing = test::recordingPorts(rig.record);
    // A log that fails on write stands in for a full disk. The call below must swallow that error,
    // because a failed log entry may not undo or interrupt the operation it describes.
    throwing.recordAction = [](std::string, QString, nlohmann::ordered_json) { throw std::runtime_error("disk full"); };
    ApptDetailViewModel other(apptItem(apptDto()), {}, throwing, {});
    EXPECT_NO_THROW(other.logAppt("appointment_cancelled", "Cancelled appointment #41"));
}

// ---- on screen ----

namespace {

// Runs the real QML in a window. A test opens a sheet or dialog, keeps the returned task, drives
// the items by their object names, and waits for the task after closing, while the view model
// behind it is still alive.
class ApptDetailScreen : public ::testing::Test {
protected:
    void SetUp() override {
        setActiveLanguage(AppLanguage::English);
        ASSERT_TRUE(harness.loadBlank());
        // The dialogs need the view's engine, so they are created after the blank page has loaded.
        // The parent item is passed as a function and looked up when asked for, not fixed at this
        // point.
        dialogs.emplace([this] { return harness.view().contentItem(); }, harness.view().engine());
    }

    // Polls until a visible item with this name exists and returns null if none turns up in time.
    // Callers that go on to use the item therefore assert on it first.
    QQuickItem* find(const QString& name) {
        QQuickItem* item = nullptr;
        test::waitUntil([&] { return (item = test::findVisibleItem(harness.view().contentItem(), name)) != nullptr; });
        return item;
    }

    // QML gets a plain pointer, so the caller keeps ownership of the view model and must keep it
    // alive until the returned task has finished. The task ends when the sheet closes.
    QCoro::Task<QVariant> open(ApptDetailViewModel* vm) {
        QVariantMap properties;
        properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm));
        const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/appointment/presentation/widgets/ApptDetailSheet.qml"));
        return dialogs->showAt(url, properties);
    }

    test::QmlHarness harness;
    // Declared after the harness so that it is destroyed first, as it works with the harness's
    // view and engine. It is optional because it can be filled only in SetUp.
    std::optional<KitDialogs> dialogs;
};

} // namespace

TEST_F(ApptDetailScreen, ShowsTheHeaderTheNotesAndTheResourcesAndClosesFromItsButton) {
    AppointmentDto dto = apptDto();
    dto.notes = QStringLiteral("Prefers the window seat");
    dto.resourceIds = {3};
    dto.guests = {apptGuest(1, "Mia", 9)};
    // The pedicure belongs to guest 1 and runs beside the booker's service, so the header below
    // still reads 60 min and ends at 10:05 instead of growing by 45 minutes.
    dto.services.push_back(apptLine(2, "Pedicure", 45, 1, "Ben", 2));
    dto.depositStatus = QStringLiteral("paid");
    dto.depositAmountCents = 2000;
    FrameRig rig;
    ApptDetailPorts ports;
    const std::vector<resources::ResourceDto> served{resource(3, "Room A")};
    ports.resources = [served] { return std::optional(served); };
    auto vm = rig.sheet(dto, false, ports);
    auto shown = open(vm.get());
    // Waiting for this block makes sure the sheet is on screen before its texts are collected.
    ASSERT_TRUE(find("summaryDateTime"));
    const QString text = test::visibleText(harness.view().contentItem());
    for (const char* expected : {"Appointment Details", "Chloe Tran", "Dec 29, 2026", "9:05 AM \u2013 10:05 AM", "60 min",
                                 "Prefers the window seat", "Room A", "Scheduled"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // The tip shows while the pointer rests on the date and time, and not over the pickers a tap opens.
    QQuickItem* when = find("summaryDateTime");
    const auto tipShown = [when] { return when->property("tipShown").toBool(); };
    // The sheet may still be settling into place: the pointer follows the block until it rests on it.
    QTest::mouseMove(&harness.view(), QPoint(1, 1));
    EXPECT_TRUE(test::waitUntil([&] {
        QTest::mouseMove(&harness.view(), when->mapToScene(QPointF(when->width() / 2, when->height() / 2)).toPoint());
        return tipShown();
    }));
    harness.click(when);
    EXPECT_EQ(rig.reschedules, 1);
    EXPECT_FALSE(tipShown());
    harness.shotEveryScript("appt_detail_scheduled_group");
    harness.click(find("apptDetailClose"));
    // Waits for the sheet to finish closing before the view model goes out of scope at the end of
    // the test.
    test::waitFor(std::move(shown));
    EXPECT_FALSE(vm->isOpen());
}

TEST_F(ApptDetailScreen, APendingRescheduleRequestLocksTheDateAndTime) {
    AppointmentDto dto = apptDto();
    dto.pendingRescheduleRequestId = 5;
    FrameRig rig;
    auto vm = rig.sheet(dto);
    auto shown = open(vm.get());
    // The locked block has an object name of its own, so finding it already shows that the sheet
    // chose the locked form. The click then proves that it leads nowhere.
    QQuickItem* locked = find("summaryDateTimeLocked");
    ASSERT_TRUE(locked);
    harness.click(locked);
    EXPECT_EQ(rig.reschedules, 0) << "a locked date and time reacts to no tap";
    harness.shotEveryScript("appt_detail_pending_reschedule");
    vm->close();
    test::waitFor(std::move(shown));
}

TEST_F(ApptDetailScreen, EachStatusShowsItsFooter) {
    struct Case {
        const char* status;
        const char* shot;
        const char* button;
    };
    const Case cases[] = {
        {"scheduled", "appt_detail_footer_scheduled", "apptCheckInButton"},
        {"checked_in", "appt_detail_footer_checked_in", "apptCompleteButton"},
        {"cancelled", "appt_detail_footer_cancelled_deposit", "apptRefundDeposit"},
        {"no_show", "appt_detail_footer_no_show", "apptRestoreButton"},
    };
    // The deposit and reason fields are filled the same way for each status, so the footer that
    // appears is decided by the status and not by missing data.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        AppointmentDto dto = apptDto(c.status);
        dto.cancelReason = QStringLiteral("Customer Request");
        dto.canRefundDeposit = true;
        dto.depositAmountCents = 2500;
        dto.depositStatus = QStringLiteral("retained");
        dto.cloudBookingId = QStringLiteral("bk_2");
        FrameRig rig;
        // A sheet that can show a ticket offers a checked-in visit's ticket beside "Mark Complete".
        ApptDetailPorts ports;
        ports.openTicket = [](std::int64_t) {};
        auto vm = rig.sheet(dto, false, ports);
        auto shown = open(vm.get());
        ASSERT_TRUE(find(c.button));
        if (std::string(c.status) == "checked_in") {
            EXPECT_TRUE(find("apptOpenTicketButton"));
        }
        if (std::string(c.status) == "cancelled") {
            EXPECT_TRUE(find("apptDetailCancelReasonText"));
        }
        harness.shotEveryScript(c.shot);
        vm->close();
        test::waitFor(std::move(shown));
    }
}

// Three questions share one dialog. A cancellation answers with the reason as text, a no-show
// answers with true, and the people sentence appears for a group of 2 but not for a single person.
TEST_F(ApptDetailScreen, TheCancelAndNoShowQuestionsReadTheirGroupWording) {
    auto* cancel = new ApptStatusConfirmViewModel(ApptStatusConfirmViewModel::Kind::cancel,
                                                  QStringLiteral("Chloe Tran  \u00b7  Gel Manicure  \u00b7  Dec 29, 9:05 AM"), 2);
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(cancel));
    auto asked = dialogs->showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/appointment/presentation/widgets/ApptStatusConfirmDialog.qml")),
                                 properties);
    // Reasons are found by their English text, which is also what the dialog gives back as its
    // answer.
    ASSERT_TRUE(find("cancelReason-Staff Unavailable"));
    QString text = test::visibleText(harness.view().contentItem());
    EXPECT_TRUE(text.contains("Cancel the whole group?"));
    EXPECT_TRUE(text.contains("All 2 people on this booking will be cancelled."));
    harness.click(find("cancelReason-Staff Unavailable"));
    harness.shotEveryScript("appt_cancel_question_group");
    harness.click(find("apptConfirmYes"));
    EXPECT_EQ(test::waitFor(std::move(asked)).toString(), "Staff Unavailable");
    // The dialog has answered, but QML items may still be bound to the view model, so its deletion
    // is left to the event loop instead of happening on the spot.
    cancel->deleteLater();

    auto* none = new ApptStatusConfirmViewModel(ApptStatusConfirmViewModel::Kind::cancel, QStringLiteral("Chloe Tran"), 1);
    // Emptied before the dialog is shown, so it opens without any reasons to pick. Confirming then
    // gives the fixed English text, the same one the sheet translates when it shows a cancelled
    // appointment.
    none->setReasons({});
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(none));
    auto empty = dialogs->showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/appointment/presentation/widgets/ApptStatusConfirmDialog.qml")),
                                 properties);
    ASSERT_TRUE(find("cancelNoReason"));
    harness.click(find("apptConfirmYes"));
    EXPECT_EQ(test::waitFor(std::move(empty)).toString(), "Cancelled without reason") << "the English text is sent";
    none->deleteLater();

    auto* noShow = new ApptStatusConfirmViewModel(ApptStatusConfirmViewModel::Kind::noShow, QStringLiteral("Chloe Tran"), 1);
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(noShow));
    auto marked = dialogs->showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/appointment/presentation/widgets/ApptStatusConfirmDialog.qml")),
                                  properties);
    ASSERT_TRUE(find("apptConfirmSummary"));
    text = test::visibleText(harness.view().contentItem());
    EXPECT_TRUE(text.contains("Mark as No-Show"));
    EXPECT_FALSE(text.contains("on this booking")) << "one person reads no people sentence";
    harness.shotEveryScript("appt_no_show_question");
    harness.click(find("apptConfirmYes"));
    EXPECT_TRUE(test::waitFor(std::move(marked)).toBool());
    noShow->deleteLater();
}

TEST_F(ApptDetailScreen, APartyOpensOnTheFocusedGuestAndFoldsTheOthers) {
    AppointmentDto dto = apptDto();
    dto.guests = {apptGuest(1, "Mia", 9), apptGuest(2)};
    dto.services.push_back(apptLine(2, "Pedicure", 45, 1, "Ben", 2));
    dto.services.push_back(apptLine(3, "Brow Shaping", 20, 2, "Cara", 3));
    dto.services.push_back(apptLine(4, "Lash Lift", 40, 2, "Cara", 3));
    FrameRig rig;
    ApptDetailPorts ports;
    ApptDetailSetup setup;
    // Opens the sheet on guest 2, which leaves guest 1 folded to one summary line. The view model
    // is built by hand because the rig's helper accepts neither a focused guest nor this hook.
    setup.focusGuestIndex = 2;
    ApptDetailPorts p = test::recordingPorts(rig.record);
    auto vm = std::make_unique<ApptDetailViewModel>(apptItem(dto), setup, std::move(p), test::recordingCallbacks(rig.record));
    ApptDetailHooks hooks;
    hooks.editService = [](ApptDetailViewModel&, std::int64_t) {};
    vm->setHooks(std::move(hooks));
    vm->start();
    auto shown = open(vm.get());
    ASSERT_TRUE(find("guestHeader-2"));
    ASSERT_TRUE(find("guestCollapsed-1"));
    // The summary covers the guest's own lines only: one pedicure of 45 minutes from 9:05 ends at
    // 9:50, whatever the booker and the other guest have.
    EXPECT_TRUE(test::visibleText(harness.view().contentItem()).contains("Mia \u00b7 1 service \u00b7 9:05 AM \u2013 9:50 AM"));
    harness.click(find("removeLine-3"));
    EXPECT_TRUE(rig.record->toasts.empty()) << "another line of the guest remains";
    harness.shotEveryScript("appt_detail_party_focused");
    // Tapping the folded summary has to open that guest, which shows by the full header taking its
    // place.
    harness.click(find("guestCollapsed-1"));
    ASSERT_TRUE(find("guestHeader-1"));
    vm->close();
    test::waitFor(std::move(shown));
}

// The save button follows the trimmed name. The answer carries the name without its outer spaces,
// "  Mia Wong " becoming "Mia Wong", and has no key at all for the email that was left blank.
TEST_F(ApptDetailScreen, FillingInAGuestsNameNeedsANameAndLeavesOutEmptyFields) {
    auto* vm = new ApptGuestNameViewModel();
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm));
    auto asked = dialogs->showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/appointment/presentation/widgets/ApptGuestNameDialog.qml")),
                                 properties);
    QQuickItem* save = find("guestNameSave");
    ASSERT_TRUE(save);
    vm->setName(QStringLiteral("   "));
    EXPECT_FALSE(save->isEnabled()) << "a name of spaces is no name";
    vm->setName(QStringLiteral("  Mia Wong "));
    vm->setPhone(QStringLiteral("4155550100"));
    // Lets a frame pass so that the button's state and layout have caught up with the new values
    // before it is read and clicked.
    harness.waitForFrame();
    EXPECT_TRUE(save->isEnabled());
    harness.shotEveryScript("appt_guest_name_dialog");
    harness.click(save);
    const QVariantMap answer = test::waitFor(std::move(asked)).toMap();
    EXPECT_EQ(answer.value("name").toString(), "Mia Wong");
    EXPECT_EQ(answer.value("phone").toString(), "4155550100");
    EXPECT_FALSE(answer.contains("email"));
    vm->deleteLater();
}

TEST_F(ApptDetailScreen, RemovingALineOrAGuestAsksFirstAndBackingOutSendsNothing) {
    AppointmentDto dto = apptDto();
    dto.guests = {apptGuest(1, "Mia", 9)};
    // A second line for the booker, so removing Paraffin leaves another service and the question
    // can say that the others stay.
    dto.services.push_back(apptLine(2, "Paraffin", 30));
    dto.services.push_back(apptLine(3, "Pedicure", 45, 1, "Ben", 2));
    FrameRig rig;
    ApptDetailPorts p = test::recordingPorts(rig.record);
    KitDialogs* kit = &*dialogs;
    // Never reached: every question here is backed out of.
    p.appointments = std::make_shared<AppointmentRepository>([] { return std::shared_ptr<network::ApiClient>(); });
    // The sheet passes the refusing label before the agreeing one, while the dialog takes them the
    // other way round. Both are plain strings, so mixing them up would compile and swap the
    // buttons' texts.
    p.ask = [kit](QString title, QString text, QString no, QString yes, bool danger) {
        return kit->confirmSettings(title, text, yes, no, danger, QStringLiteral("warning"));
    };
    auto vm = std::make_unique<ApptDetailViewModel>(apptItem(dto), ApptDetailSetup{}, std::move(p), test::recordingCallbacks(rig.record));
    vm->start();
    auto shown = open(vm.get());
    struct Look {
        AppLanguage language;
        const char* tag;
        const char* line;
        // Null where the wording is not compared. The question is still asked, pictured and backed
        // out of in that language.
        const char* guest;
    };
    // Each question is asked again in each language, so it reads in the language it is asked in.
    const Look looks[] = {
        {AppLanguage::English, "en", "Remove Paraffin from Chloe Tran? Their other services stay.", "Remove Mia from this appointment?"},
        {AppLanguage::TraditionalChinese, "zh_Hant", "要從 Chloe Tran 移除「Paraffin」嗎？其他服務會保留。", nullptr},
        {AppLanguage::SimplifiedChinese, "zh_Hans", "要从 Chloe Tran 移除「Paraffin」吗？其他服务会保留。", nullptr},
    };
    // Asks the same question once in the light and once in the dark theme and cancels it both
    // times. The pictures are named by question, language and theme, for example
    // appt_remove_line_question_en_light. A failed assertion leaves only this helper, so the loop
    // below goes on with the next question.
    const auto askAndBackOut = [&](const char* button, const QString& shot, const Look& look, const char* expected) {
        for (const bool dark : {false, true}) {
            setActiveLanguage(look.language);
            harness.click(find(button));
            QQuickItem* message = find("settingsConfirmMessage");
            ASSERT_TRUE(message);
            if (expected) {
                EXPECT_EQ(message->property("text").toString(), QString::fromUtf8(expected));
            }
            harness.look(shot + "_" + look.tag + (dark ? "_dark" : "_light"), look.language, dark);
            harness.click(find("settingsConfirmCancel"));
            // Waits until the old question is gone. Otherwise the next round could find its
            // message, still on screen, and compare the wrong text.
            ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(harness.view().contentItem(), "settingsConfirmMessage") == nullptr; }));
        }
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.tag);
        askAndBackOut("removeLine-2", QStringLiteral("appt_remove_line_question"), look, look.line);
        askAndBackOut("guestRemove-1", QStringLiteral("appt_remove_guest_question"), look, look.guest);
    }
    // The loop ends in Simplified Chinese and the dark theme, so both are put back.
    setActiveLanguage(AppLanguage::English);
    harness.theme().setDark(false);
    // Six refusals for the line and six for the guest must leave no trace: the sheet is still
    // open, nothing is running and no action was logged.
    EXPECT_TRUE(vm->isOpen());
    EXPECT_FALSE(vm->busy());
    EXPECT_TRUE(rig.record->actions.empty());
    vm->close();
    test::waitFor(std::move(shown));
}
