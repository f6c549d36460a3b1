// The service edit dialog and its saving: previews only for effective changes, one at a time, with
// stale replies dropped; the staff conflict and the free staff offered; the local problems; and what
// the sheet sends when it saves the edit.

#include "appt_sheet_fixture.h"
#include "features/appointment/presentation/appt_service_edit_saving.h"
#include "features/appointment/presentation/appt_service_edit_view_model.h"
#include "../data/appointment_client_rig.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <coroutine>

using namespace glimmerpad;
using namespace glimmerpad::appointment;
using glimmerpad::test::SheetRig;

namespace {

// A preview the test answers when it likes.
struct HeldPreview {
    ApptLineEdit edit;
    std::vector<std::int64_t> people;
    // Empty stands for a request that came back without a preview, which is also what the
    // destructor of Dialog hands out.
    std::optional<EditLinePreview> reply;
    bool released = false;
    // Null until a coroutine suspends on this record, and null again once release has resumed it.
    std::coroutine_handle<> waiter;
    // The reply and the flag are stored before the resume, because the resumed coroutine reads the
    // reply at once, inside this call. If nobody waits yet, the flag alone is enough: a later
    // await sees it and doesn't suspend.
    void release(std::optional<EditLinePreview> r) {
        reply = std::move(r);
        released = true;
        // The handle is cleared before the coroutine runs, so a second release can't resume a
        // coroutine that has already gone on or finished.
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
};
// Joins a coroutine to a HeldPreview. It shares ownership of the record, so the record outlasts
// the suspension even if the test drops its own pointer.
struct HeldAwaiter {
    std::shared_ptr<HeldPreview> held;
    bool await_ready() const noexcept { return held->released; }
    void await_suspend(std::coroutine_handle<> h) noexcept { held->waiter = h; }
    std::optional<EditLinePreview> await_resume() const { return held->reply; }
};
// The pointer is taken by value, so the coroutine frame keeps its own share while it is suspended.
QCoro::Task<std::optional<EditLinePreview>> waitHeld(std::shared_ptr<HeldPreview> held) {
    HeldAwaiter awaiter{held};
    std::optional<EditLinePreview> reply = co_await awaiter;
    co_return reply;
}

staff::StaffDto person(std::int64_t id, const char* name) {
    staff::StaffDto s;
    s.id = id;
    s.name = QString::fromUtf8(name);
    return s;
}

ApptItemPtr oneLine(const char* status = "scheduled", const std::string& more = {}) {
    return test::sheetItem(std::string(R"("id":7,"scheduledAt":"2026-03-05T10:00:00","status":")") + status +
                           R"(","customerName":"Ada","customerId":3,)" + more + R"("services":[)" +
                           test::sheetLine(1, 4, 30) + "]");
}

// Builds a setup whose callbacks point back into this object, so it must stay where it is and
// outlive the view model made from it. The tests declare it before the view model for that reason:
// locals are destroyed in reverse order.
struct Dialog {
    std::vector<std::shared_ptr<HeldPreview>> held;
    std::vector<staff::StaffDto> staff = {person(4, "Amy"), person(5, "Bo"), person(6, "Cy"), person(8, "Di"), person(9, "Ed")};
    ApptServiceEditSetup setup;

    // Answers whatever the test left waiting, so that no preview stays suspended past the test.
    ~Dialog() {
        for (const auto& h : held)
            if (!h->released)
                h->release(std::nullopt);
    }

    // English is set here because the tests compare whole sentences and formatted times.
    explicit Dialog(ApptItemPtr item, bool canChangeStaff = true, bool canChangeTime = true) {
        setActiveLanguage(AppLanguage::English);
        setup.item = item;
        setup.segment = item->timeline().segments.front();
        setup.canChangeStaff = canChangeStaff;
        setup.canChangeTime = canChangeTime;
        // Each request adds one entry, so the size of held counts the requests sent so far and the
        // index gives their order.
        setup.preview = [this](ApptLineEdit e, std::vector<std::int64_t> people) {
            auto h = std::make_shared<HeldPreview>();
            h->edit = e;
            h->people = people;
            held.push_back(h);
            return waitHeld(h);
        };
        setup.activeStaff = [this] { return staff; };
        setup.staffSourceAt = [this](QDateTime) -> QCoro::Task<staff::StaffPickerSource> {
            staff::StaffPickerSource source;
            source.active = staff;
            source.all = staff;
            // Everyone is put on duty, so a name missing from the free staff is missing because of
            // the preview and not because of a shift.
            for (const auto& s : staff)
                source.onDuty.inShiftNow.insert(s.id);
            // The source is passed as a parameter and not captured: a coroutine copies its
            // parameters into its frame, while captures live in the lambda object, which is gone
            // at the end of this statement.
            return [](staff::StaffPickerSource s) -> QCoro::Task<staff::StaffPickerSource> { co_return s; }(source);
        };
    }
};

// Amy, the line's own staff member, is refused for 10:00 to 11:00, and Bo (5) is listed as busy
// with the same conflict. Of the staff in Dialog that leaves Cy, Di and Ed.
EditLinePreview staffConflict() {
    ConflictInfo c;
    c.customerName = QStringLiteral("Lee");
    c.staffName = QStringLiteral("Amy");
    c.staffId = 4;
    c.scheduledAt = QDateTime(QDate(2026, 3, 5), QTime(10, 0));
    c.endAt = QDateTime(QDate(2026, 3, 5), QTime(11, 0));
    EditLinePreview p;
    p.refusal = PreviewRefusal{QStringLiteral("staff_conflict"), {c}, {}};
    p.busyStaff[5] = {c};
    return p;
}

} // namespace

TEST(ApptServiceEdit, OpeningAsksNothingAndAChangeUndoneAsksNothingEither) {
    Dialog d(oneLine());
    ApptServiceEditViewModel vm(d.setup);
    EXPECT_TRUE(d.held.empty());
    EXPECT_FALSE(vm.canSave());
    vm.stepLength(5);
    EXPECT_EQ(d.held.size(), 1u);
    EXPECT_TRUE(vm.canSave()) << "no preview yet does not block Save";
    // Answered before the undo, so that nothing is in flight. Otherwise the count of one below
    // could come from the one-at-a-time rule and not from the edit being back where it began.
    d.held[0]->release(std::nullopt);
    vm.stepLength(-5);
    EXPECT_EQ(d.held.size(), 1u) << "back to the line as it was: nothing to preview";
    EXPECT_FALSE(vm.canSave());
}

TEST(ApptServiceEdit, OnePreviewInFlightAndStaleRepliesDropped) {
    Dialog d(oneLine());
    ApptServiceEditViewModel vm(d.setup);
    // The first step sends a request for 5 minutes in. The other nine only move the edit on, up to
    // 10 x 5 = 50, while that request is still unanswered.
    for (int i = 0; i < 10; ++i)
        vm.stepStart(5);
    ASSERT_EQ(d.held.size(), 1u) << "ten quick steps keep one preview in flight";
    EXPECT_EQ(d.held[0]->edit.startOffsetMin, std::optional<std::int64_t>(5));
    EditLinePreview ok;
    ok.ok = true;
    // Releasing resumes the waiting code within this call, so the follow-up request is already in
    // held on the next lines, with no event loop to wait for.
    d.held[0]->release(ok);
    EXPECT_FALSE(vm.preview()) << "the reply for 5 min in is for an older edit";
    ASSERT_EQ(d.held.size(), 2u) << "and one more goes out after it";
    EXPECT_EQ(d.held[1]->edit.startOffsetMin, std::optional<std::int64_t>(50));
    d.held[1]->release(ok);
    ASSERT_TRUE(vm.preview());
    EXPECT_EQ(vm.statusText(), "Amy is free");
    EXPECT_FALSE(vm.previewing());
}

TEST(ApptServiceEdit, AStaffConflictDisablesSaveAndOffersAtMostThreeFreeStaff) {
    Dialog d(oneLine());
    ApptServiceEditViewModel vm(d.setup);
    test::waitFor(vm.loadPickerData());
    vm.stepStart(15);
    ASSERT_EQ(d.held.size(), 1u);
    EXPECT_EQ(d.held[0]->people, std::vector<std::int64_t>({5, 6, 8, 9})) << "every other staff member is asked about";
    // Of the four people asked about, Bo is named in busyStaff, so three are left to offer.
    d.held[0]->release(staffConflict());
    EXPECT_FALSE(vm.canSave());
    EXPECT_EQ(vm.statusKind(), "busy");
    EXPECT_EQ(vm.statusText(), QString::fromUtf8("Amy is busy 10:00 AM\u201311:00 AM with Lee"));
    QStringList offered;
    for (const auto& v : vm.freeStaff())
        offered << v.toMap()["label"].toString();
    EXPECT_EQ(offered, QStringList({"Cy is free", "Di is free", "Ed is free"})) << "Bo is busy too";
    // No reply is released for this new edit, so what follows is the state between a change and
    // its answer: the old conflict no longer counts and Save is open again.
    vm.chooseStaff(6);
    EXPECT_FALSE(vm.preview()) << "a change drops the preview";
    EXPECT_TRUE(vm.canSave());
    EXPECT_EQ(vm.edit().staffId, std::optional<std::int64_t>(6));

    Dialog other(oneLine());
    ApptServiceEditViewModel refused(other.setup);
    refused.stepLength(5);
    EditLinePreview notScheduled;
    // Any code but staff_conflict would do here; what matters is that it comes without conflicts
    // or busy staff.
    notScheduled.refusal = PreviewRefusal{QStringLiteral("appointment_not_scheduled"), {}, {}};
    other.held[0]->release(notScheduled);
    EXPECT_EQ(refused.statusKind(), "");
    EXPECT_TRUE(refused.canSave()) << "another refusal shows no status and leaves Save to the primary";
}

TEST(ApptServiceEdit, ABeforeTheAppointmentPickOffersTheMoveOnlyWhereItMayBeMade) {
    struct Case {
        const char* name;
        const char* status;
        bool canChangeTime;
        bool offered;
    };
    const Case cases[] = {
        {"scheduled", "scheduled", true, true},
        {"checked in", "checked_in", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog d(oneLine(c.status));
        // Stands in for the clock dialog and answers 9:30 whatever it is given. That is 30 minutes
        // before the 10:00 appointment, hence the start of -30 below.
        d.setup.pickTime = [](QTime, bool) -> QCoro::Task<std::optional<QTime>> { co_return QTime(9, 30); };
        ApptServiceEditViewModel vm(d.setup);
        test::waitFor(vm.pickStartRun());
        EXPECT_EQ(vm.start(), -30);
        EXPECT_FALSE(vm.canSave());
        EXPECT_EQ(vm.rangeText(), QString::fromUtf8("10:00 AM \u2013 10:30 AM")) << "the range stays at the last valid start";
        EXPECT_EQ(vm.moveText().isEmpty(), !c.offered);
        if (c.offered) {
            EXPECT_EQ(vm.moveText(), "Move the whole appointment to 9:30 AM");
            // The result carries the new appointment start as a full date and time: 10:00 less 30
            // minutes on the same day.
            const auto result = vm.resultOf(QString("move"));
            ASSERT_TRUE(result);
            EXPECT_EQ(result->start, QDateTime(QDate(2026, 3, 5), QTime(9, 30)));
        }
    }
    // Stepping differs from picking: a step below zero is held at 0 and explained, while a picked
    // time is kept as -30 and may lead to the offer to move.
    Dialog stepped(oneLine());
    ApptServiceEditViewModel vm(stepped.setup);
    vm.stepStart(-5);
    EXPECT_EQ(vm.start(), 0);
    EXPECT_TRUE(vm.problemText().startsWith("A service can't start before the appointment (10:00 AM)"));
    EXPECT_TRUE(vm.moveText().isEmpty());
}

TEST(ApptServiceEdit, TwoOverlappingServicesOfOneTechnicianAreAProblemOnlyWhereTimingIsFixedOrShared) {
    // These lines carry no start offset of their own, unlike the pinned ones below, which both
    // give 0 as their last argument.
    auto automatic = test::sheetItem(R"("id":7,"scheduledAt":"2026-03-05T10:00:00","status":"scheduled","services":[)" +
                                     test::sheetLine(1, 4, 30) + "," + test::sheetLine(2, 5, 30) + "]");
    ApptLineEdit toAmy;
    toAmy.lineId = 2;
    toAmy.staffId = 4;
    EXPECT_FALSE(apptServiceEditProblem(*automatic, toAmy, {}, false)) << "automatic timing runs them in turn";

    auto pinned = test::sheetItem(R"("id":7,"scheduledAt":"2026-03-05T10:00:00","status":"scheduled","services":[)" +
                                  test::sheetLine(1, 4, 30, 0, 0) + "," + test::sheetLine(2, 5, 30, 0, 0) + "]");
    EXPECT_EQ(apptServiceEditProblem(*pinned, toAmy, {person(4, "Amy")}, false), QString("Amy cannot do two services at the same time"));
    ApptLineEdit longer;
    longer.lineId = 2;
    // It is the start that moves here, not the length: 1439 + 30 = 1469 minutes, past the 1440 of
    // a day.
    longer.startOffsetMin = 1439;
    EXPECT_EQ(apptServiceEditProblem(*pinned, longer, {}, false),
              QString("This appointment would last longer than a day. Make it shorter."));

    ApptLineEdit later;
    later.lineId = 1;
    later.startOffsetMin = 20;
    EXPECT_EQ(apptServiceEditLeadingGap(*pinned, later), 0) << "line 2 still starts at 0";
    EXPECT_EQ(apptServiceEditLeadingGap(*pinned, toAmy), 0) << "a staff-only edit";
}

TEST(ApptServiceEditSaving, MoveToSendsTheFlagAndTheShownStartInUtcAndAReplyWithoutTheMoveWarns) {
    struct Case {
        const char* name;
        // Used twice: as the answer given to the question about moving the start, and to choose
        // the request body expected below.
        bool moveStart;
        std::string reply;
        QString toast;
        QString sentence;
    };
    const Case cases[] = {
        {"keep the start", false, R"({"services":[]})", "Service updated.",
         "Changed service 1 of 1 on appointment #7 (now starts 20 min in)"},
        {"move it; the primary moved it", true, R"({"services":[],"startMovedMin":20})", "Service updated.",
         "Changed service 1 of 1 on appointment #7 (now starts 20 min in, appointment start moved 20 min later)"},
        {"move it; an older primary", true, R"({"services":[]})",
         "Service updated. The appointment start did not move: update the main device to move it too.",
         "Changed service 1 of 1 on appointment #7 (now starts 20 min in)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ApptClientRig primary;
        primary.answer("/api/appointments/7", 200, c.reply);
        SheetRig rig;
        // Ownership passes from the client rig to the sheet's ports, so primary.repo is empty from
        // here on. The requests are still read through primary.front.
        rig.ports.repository = std::shared_ptr<AppointmentRepository>(primary.repo.release());
        // Queued before the run, since the question comes up inside editService.
        rig.askAnswers.push_back(c.moveStart);
        rig.ports.editService = [](std::shared_ptr<ApptServiceEditSetup>) -> QCoro::Task<std::optional<ApptServiceEditResult>> {
            ApptServiceEditResult r;
            r.edit.lineId = 1;
            r.edit.startOffsetMin = 20;
            co_return r;
        };
        auto item = oneLine();
        rig.open(item);
        test::waitFor(editService(rig.ref(), item->timeline().segments.front()));
        ASSERT_EQ(rig.asked.size(), 1u);
        EXPECT_TRUE(rig.asked[0].startsWith("Move the appointment start? / Every service now starts after 10:00 AM. Move the "
                                            "appointment start to 10:20 AM"));
        ASSERT_EQ(primary.front->sent.size(), 1u);
        // The whole text is compared, key order included. expectedStart is the 10:00 the sheet
        // showed, not the new 10:20, and it is converted to UTC at run time so that the test
        // passes in any time zone.
        const std::string expected =
            c.moveStart ? R"({"editLine":{"lineId":1,"startOffsetMin":20,"moveStartToFirstService":true,"expectedStart":")" +
                              QDateTime(QDate(2026, 3, 5), QTime(10, 0)).toUTC().toString("yyyy-MM-ddTHH:mm:ss.zzzZ").toStdString() +
                              R"("}})"
                        : R"({"editLine":{"lineId":1,"startOffsetMin":20}})";
        EXPECT_EQ(primary.front->sent[0].body->dump(), expected);
        // All toasts are joined, so an extra one fails the comparison as well as a wrong one.
        EXPECT_EQ(rig.toastTexts().join("|"), c.toast);
        ASSERT_EQ(rig.actions.size(), 1u);
        EXPECT_EQ(rig.actions[0].second, c.sentence);
        EXPECT_EQ(rig.staffChanged, 0) << "only a staff change tells the staff views";
    }
}

TEST(ApptServiceEditSaving, TheGuardsStopAnEditBeforeItIsSent) {
    struct Case {
        const char* name;
        const char* status;
        // Minutes from the 10:00 start: -126 gives 7:54 and -124 gives 7:56. Against a clock of
        // 8:00 these are 6 and 4 minutes ago, one on each side of what the guard tolerates.
        std::int64_t start;
        QString toast;
        bool sent;
    };
    const Case cases[] = {
        // now is 8:00; the appointment starts at 10:00
        {"a start 6 minutes ago is refused when scheduled", "scheduled", -126, "Service 1 would start in the past. Move its start time to now or later.", false},
        {"4 minutes ago passes", "scheduled", -124, "Service updated.", true},
        {"a checked-in appointment skips the past test", "checked_in", -126, "Service updated.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ApptClientRig primary;
        primary.answer("/api/appointments/7", 200, R"({"services":[]})");
        SheetRig rig;
        rig.ports.repository = std::shared_ptr<AppointmentRepository>(primary.repo.release());
        // The offset goes on as a parameter of the inner coroutine, so its frame holds a copy and
        // doesn't depend on the capture.
        rig.ports.editService = [start = c.start](std::shared_ptr<ApptServiceEditSetup>) {
            return [](std::int64_t s) -> QCoro::Task<std::optional<ApptServiceEditResult>> {
                ApptServiceEditResult r;
                r.edit.lineId = 1;
                r.edit.startOffsetMin = s;
                co_return r;
            }(start);
        };
        auto item = oneLine(c.status);
        rig.open(item);
        test::waitFor(editService(rig.ref(), item->timeline().segments.front()));
        EXPECT_EQ(rig.toastTexts().join("|"), c.toast);
        // The count shows that a refused edit stops before the request and isn't merely reported
        // after it.
        EXPECT_EQ(primary.front->sent.size(), c.sent ? 1u : 0u);
    }
}
