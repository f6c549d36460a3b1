// Moving a booked appointment: the guards before anything is asked of the primary, the preview and
// the free times offered instead, and the move with other staff.

#include "appt_sheet_fixture.h"
#include "core/network/http/api_error.h"
#include "features/appointment/presentation/appt_reschedule.h"
#include "../data/appointment_client_rig.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::appointment;
using glimmerpad::test::SheetRig;

namespace {

// 10:00 on Mar 5 2026, Staff 4 for 30 min then Staff 5 for 30 min; "now" is 8:00 that day.
ApptItemPtr twoLines() {
    return test::sheetItem(R"("id":7,"scheduledAt":"2026-03-05T10:00:00","status":"scheduled","customerName":"Ada",)"
                           R"("customerId":3,"services":[)" +
                           test::sheetLine(1, 4, 30, 0, 0) + "," + test::sheetLine(2, 5, 30, 0, 30) + "]");
}

QDateTime moment(int day, int h, int m) { return QDateTime(QDate(2026, 3, day), QTime(h, m)); }

// The scripted primary. Its script captures this and reads the fields on each request, so a test
// may change them after construction, but the object must stay where it was built. With no
// changes, previews pass and writes succeed.
struct Primary {
    test::ApptClientRig rig;
    std::string previewBody = R"({"ok":true})";
    int previewStatus = 200;
    bool previewTimesOut = false;
    std::string moveStatusBody; // "" ok
    int moveStatus = 200;

    Primary() {
        rig.front->script = [this](const network::ApiRequest& r) -> std::optional<network::ApiReply> {
            if (r.path.ends_with("/preview")) {
                // Throws instead of replying, so the timeout path is taken without the test having
                // to wait for it.
                if (previewTimesOut)
                    throw network::ApiError(network::ApiErrorKind::receiveTimeout, r, std::nullopt, "receive timeout");
                return test::apptReply(previewStatus, previewBody);
            }
            if (r.path.ends_with("/move"))
                return test::apptReply(moveStatus, moveStatusBody.empty() ? R"({"id":7})" : moveStatusBody);
            // The plain PATCH that changes only the time lands here and succeeds.
            return test::apptReply(200, R"({"id":7})");
        };
    }
    // Releases the rig's repository to the caller, so it can be called once per Primary.
    std::shared_ptr<AppointmentRepository> repo() { return std::shared_ptr<AppointmentRepository>(rig.repo.release()); }
    // Lists each request that is not a preview as method, path and body in one string. A stray
    // read would be listed too and would break the counts of tests that expect one write or none.
    std::vector<std::string> writes() const {
        std::vector<std::string> out;
        for (const auto& r : rig.front->sent)
            if (!r.path.ends_with("/preview"))
                out.push_back(r.method + " " + r.path + " " + (r.body ? r.body->dump() : ""));
        return out;
    }
    // Adds up the comparison results, each true counting as 1.
    int previews() const {
        int n = 0;
        for (const auto& r : rig.front->sent)
            n += r.path.ends_with("/preview");
        return n;
    }
};

} // namespace

TEST(ApptReschedule, TheGuardsComeBeforeThePrimaryIsAsked) {
    struct Case {
        const char* name;
        QDateTime start;
        bool closedHours;      // the store is open 9:00-18:00 only
        std::optional<bool> answer; // to the store hours question
        int previews;
        bool saved;
        QString toast;
    };
    // The clock stands at 8:00. 7:54 is refused and 7:56 passes, so the guard leaves a few minutes
    // of slack for a start that has just gone by. The cases that stop early expect 0 previews,
    // which shows that the guards run before any request.
    const Case cases[] = {
        {"the same minute does nothing", moment(5, 10, 0), false, std::nullopt, 0, false, ""},
        {"6 minutes past is refused", moment(5, 7, 54), false, std::nullopt, 0, false, "Appointment time cannot be in the past"},
        {"4 minutes past passes", moment(5, 7, 56), false, std::nullopt, 1, true, "Appointment rescheduled."},
        {"outside store hours asks; Go Back keeps it", moment(5, 19, 0), true, false, 0, false, ""},
        {"outside store hours asks; Save Anyway moves it", moment(5, 19, 0), true, true, 1, true, "Appointment rescheduled."},
        {"inside store hours asks nothing", moment(5, 11, 0), true, std::nullopt, 1, true, "Appointment rescheduled."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Primary primary;
        SheetRig rig;
        rig.ports.repository = primary.repo();
        // Only these cases set opening hours; the others keep the rig's own port.
        if (c.closedHours)
            rig.ports.storeHours = []() -> QCoro::Task<std::optional<booking::StoreHours>> {
                std::map<int, booking::DayHours> weekly;
                // All seven days get the same hours, in minutes from midnight: 540 to 1080. 19:00
                // is 1140 and falls outside, 11:00 is 660 and falls inside.
                for (int d = 1; d <= 7; ++d)
                    weekly[d] = booking::DayHours{9 * 60, 18 * 60};
                co_return booking::StoreHours(weekly);
            };
        // An answer is queued only where the question is expected, and the size of asked then
        // confirms it was put once or not at all.
        if (c.answer)
            rig.askAnswers.push_back(*c.answer);
        rig.open(twoLines());
        test::waitFor(rescheduleTo(rig.ref(), c.start));
        EXPECT_EQ(rig.asked.size(), c.answer ? 1u : 0u);
        EXPECT_EQ(primary.previews(), c.previews);
        EXPECT_EQ(primary.writes().size(), c.saved ? 1u : 0u);
        // Joining the toasts lets one comparison catch a missing, wrong or extra toast; no toast
        // gives an empty string.
        EXPECT_EQ(rig.toastTexts().join("|"), c.toast);
        EXPECT_EQ(!rig.sheet->isOpen(), c.saved);
        if (c.saved) {
            // A move without staff changes is a PATCH carrying the time alone, with milliseconds:
            // 19:00 is sent as 2026-03-05T19:00:00.000.
            EXPECT_EQ(primary.writes()[0], "PATCH /api/appointments/7 {\"scheduledAt\":\"" +
                                               c.start.toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString() + "\"}");
            ASSERT_EQ(rig.actions.size(), 1u);
            EXPECT_EQ(rig.actions[0].second, "Rescheduled appointment #7 from Mar 5, 10:00 AM to Mar 5, " +
                                                 formatApptTime(c.start.time().hour() * 60 + c.start.time().minute(), false));
        }
    }
}

TEST(ApptReschedule, AMissingOrSlowPreviewSavesDirectlyAndARefusalStillTriesTheSave) {
    struct Case {
        const char* name;
        int status;
        bool timesOut;
        std::string body;
    };
    // In all three cases the preview gives no usable verdict on conflicts, so the write itself has
    // to decide. The status and body of the first case are never read, because the script throws
    // before it replies.
    const Case cases[] = {
        {"a preview slower than its 3 s limit", 200, true, ""},
        {"no preview route", 404, false, R"({"error":"not_found"})"},
        {"refused for another reason", 200, false, R"({"ok":false,"refusal":{"code":"appointment_not_scheduled"}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Primary primary;
        primary.previewStatus = c.status;
        primary.previewTimesOut = c.timesOut;
        primary.previewBody = c.body;
        SheetRig rig;
        rig.ports.repository = primary.repo();
        rig.open(twoLines());
        // The next day at 11:00 differs from the current start and lies ahead of the clock, so the
        // guards let it through to the preview.
        test::waitFor(rescheduleTo(rig.ref(), moment(6, 11, 0)));
        EXPECT_EQ(primary.writes().size(), 1u);
        EXPECT_TRUE(rig.conflicts.empty());
    }
}

TEST(ApptReschedule, SuggestionsLeaveOutTheCurrentStartThePastAndLeaveAtMostThree) {
    Primary primary;
    // Read in the primary's order: Mar 5 10:00 is the current start and 7:00 is before now, so
    // both go. 15:00 stays, 13:00 falls to the leave, 14:00 and 12:00 stay. That makes three, so
    // 16:00 is left out, and sorting gives 12:00, 14:00, 15:00.
    primary.previewBody =
        R"({"ok":false,"refusal":{"code":"staff_conflict","conflicts":[{"id":9,"customerName":"Lee","scheduledAt":"2026-03-06T11:00:00","endAt":"2026-03-06T12:00:00","staffName":"Staff 4","staffId":4}]},)"
        R"("suggestions":["2026-03-05T10:00:00","2026-03-05T07:00:00","2026-03-06T15:00:00","2026-03-06T13:00:00","2026-03-06T14:00:00","2026-03-06T12:00:00","2026-03-06T16:00:00"]})";
    SheetRig rig;
    rig.ports.repository = primary.repo();
    std::vector<std::vector<std::int64_t>> leaveReads;
    // Staff 5 is away 13:30-14:00 on Mar 6: a start at 13:00 puts line 2 (13:30-14:00) on it.
    rig.ports.leaveInputs = [&leaveReads](std::vector<std::int64_t> ids) -> QCoro::Task<std::optional<StaffLeaveInputs>> {
        leaveReads.push_back(ids);
        StaffLeaveInputs inputs;
        inputs.timeOffsByStaff[5] = {utils::TimeOffWindow{moment(6, 13, 30), moment(6, 14, 0), QStringLiteral("unavailable")}};
        // The inputs go in as a parameter, so the coroutine owns its copy; a capture would be lost
        // with the temporary lambda.
        return [](StaffLeaveInputs i) -> QCoro::Task<std::optional<StaffLeaveInputs>> { co_return i; }(inputs);
    };
    // An empty answer stands for closing the dialog without a choice.
    rig.conflictAnswers.push_back(std::nullopt);
    rig.open(twoLines());
    test::waitFor(rescheduleTo(rig.ref(), moment(6, 11, 0)));
    ASSERT_EQ(rig.conflicts.size(), 1u);
    const auto& offered = rig.conflicts[0].suggestions;
    EXPECT_EQ(offered, std::vector<QDateTime>({moment(6, 12, 0), moment(6, 14, 0), moment(6, 15, 0)}))
        << "the first three usable in the primary's order, then sorted";
    EXPECT_TRUE(rig.conflicts[0].canPickStaff);
    EXPECT_TRUE(primary.writes().empty()) << "nothing is saved until the user chooses";
    EXPECT_TRUE(rig.sheet->isOpen());
    // Closing the dialog must hand the sheet back, or the user could not try another time.
    EXPECT_FALSE(rig.sheet->busy());
    EXPECT_EQ(leaveReads.size(), 2u) << "once for the start, once for the suggestions";
}

TEST(ApptReschedule, ChoosingAFreeTimeRunsThePathAgainForThatTime) {
    Primary primary;
    // The same refusal is given to each preview, so the chosen 12:00 is refused as well and opens
    // a second dialog.
    primary.previewBody = R"({"ok":false,"refusal":{"code":"resource_conflict","resourceIds":[1]},"suggestions":["2026-03-06T12:00:00"]})";
    SheetRig rig;
    rig.ports.repository = primary.repo();
    rig.conflictAnswers.push_back(ApptConflictChoice::useTime(moment(6, 12, 0)));
    // Ends the loop at the second dialog; another chosen time would go round once more.
    rig.conflictAnswers.push_back(std::nullopt);
    rig.open(twoLines());
    test::waitFor(rescheduleTo(rig.ref(), moment(6, 11, 0)));
    EXPECT_EQ(primary.previews(), 2) << "the chosen time is previewed again";
    EXPECT_EQ(rig.conflicts.size(), 2u);
}

TEST(ApptReschedule, PickAnotherStaffAsksOnePickerPerBusyLineAndSendsOneMove) {
    Primary primary;
    primary.previewBody =
        R"({"ok":false,"refusal":{"code":"staff_conflict","conflicts":[)"
        R"({"id":9,"customerName":"Lee","scheduledAt":"2026-03-06T11:00:00","endAt":"2026-03-06T12:00:00","staffName":"Staff 4","staffId":4},)"
        R"({"id":10,"customerName":"Kim","scheduledAt":"2026-03-06T11:30:00","endAt":"2026-03-06T12:00:00","staffName":"Staff 5","staffId":5}]},"suggestions":[]})";
    SheetRig rig;
    rig.ports.repository = primary.repo();
    // Only one service has a category. The first picker gets category 8 and the second gets none,
    // so a service absent from the map still opens its picker.
    rig.ports.serviceCategories = []() -> QCoro::Task<std::map<std::int64_t, std::int64_t>> {
        std::map<std::int64_t, std::int64_t> categories;
        categories[101] = 8;
        co_return categories;
    };
    std::vector<ApptStaffPickRequest> pickers;
    std::deque<std::int64_t> answers = {6, 7};
    rig.ports.pickStaff = [&pickers, &answers](ApptStaffPickRequest r) -> QCoro::Task<std::optional<std::int64_t>> {
        pickers.push_back(r);
        std::optional<std::int64_t> a;
        // With no answers left the picker counts as cancelled.
        if (!answers.empty()) {
            a = answers.front();
            answers.pop_front();
        }
        return [](std::optional<std::int64_t> v) -> QCoro::Task<std::optional<std::int64_t>> { co_return v; }(a);
    };
    rig.conflictAnswers.push_back(ApptConflictChoice::pickStaff());
    rig.open(twoLines());
    test::waitFor(rescheduleTo(rig.ref(), moment(6, 11, 0)));
    ASSERT_EQ(pickers.size(), 2u);
    EXPECT_EQ(pickers[0].title, "Staff for Service 1");
    EXPECT_EQ(pickers[0].categoryId, std::optional<std::int64_t>(8));
    EXPECT_EQ(pickers[0].at, moment(6, 11, 0));
    // The busy staff member already on the line is not offered again.
    EXPECT_EQ(pickers[0].excludeIds, std::set<std::int64_t>({4}));
    EXPECT_EQ(pickers[1].at, moment(6, 11, 30)) << "at the line's own start";
    EXPECT_FALSE(pickers[1].categoryId);
    ASSERT_EQ(primary.writes().size(), 1u);
    // The new time and both staff changes travel in one request, so the primary accepts or refuses
    // them together and no separate PATCH follows.
    EXPECT_EQ(primary.writes()[0], R"(POST /api/appointments/7/move {"scheduledAt":"2026-03-06T11:00:00.000","services":[{"id":1,"staffId":6},{"id":2,"staffId":7}]})");
    // Two lines changed staff, yet the opener is told once for the whole move.
    EXPECT_EQ(rig.staffChanged, 1);
    EXPECT_EQ(rig.changed, 1);
    ASSERT_EQ(rig.actions.size(), 1u);
    EXPECT_EQ(rig.actions[0].second, "Rescheduled appointment #7 to Mar 6, 11:00 AM and gave 2 service(s) to other staff");
}

TEST(ApptReschedule, AMoveRefusedAgainAsksOnlyForTheNewlyBusyLineKeepingTheEarlierPicks) {
    Primary primary;
    primary.moveStatus = 409;
    primary.moveStatusBody =
        R"({"error":"staff_conflict","conflicts":[{"id":11,"customerName":"Mo","scheduledAt":"2026-03-06T11:30:00","endAt":"2026-03-06T12:00:00","staffName":"Staff 7","staffId":7}]})";
    SheetRig rig;
    rig.ports.repository = primary.repo();
    std::vector<ApptStaffPickRequest> pickers;
    // 7 is picked first and then 8. The last entry would cancel a third picker, which the count
    // below shows is not opened.
    std::deque<std::optional<std::int64_t>> answers = {7, 8, std::nullopt};
    rig.ports.pickStaff = [&pickers, &answers](ApptStaffPickRequest r) -> QCoro::Task<std::optional<std::int64_t>> {
        pickers.push_back(r);
        // front() is called unchecked, so answers must hold an entry for each picker that opens.
        std::optional<std::int64_t> a = answers.front();
        answers.pop_front();
        return [](std::optional<std::int64_t> v) -> QCoro::Task<std::optional<std::int64_t>> { co_return v; }(a);
    };
    // Answers the dialog after the first refusal with another round of picking. Nothing is queued
    // for the second refusal, and the flow ends there.
    rig.conflictAnswers.push_back(ApptConflictChoice::pickStaff());
    rig.open(twoLines());
    ConflictInfo busy5;
    busy5.staffId = 5;
    busy5.customerName = QStringLiteral("Kim");
    // Starts directly at the staff step with a known conflict, so no preview is scripted for this
    // test.
    test::waitFor(moveWithOtherStaff(rig.ref(), moment(6, 11, 0), {busy5}, {}));
    ASSERT_EQ(pickers.size(), 2u);
    EXPECT_EQ(pickers[0].excludeIds, std::set<std::int64_t>({5}));
    EXPECT_EQ(pickers[1].excludeIds, std::set<std::int64_t>({5, 7})) << "its own staff and its earlier pick";
    ASSERT_EQ(primary.writes().size(), 2u);
    EXPECT_EQ(primary.writes()[1], R"(POST /api/appointments/7/move {"scheduledAt":"2026-03-06T11:00:00.000","services":[{"id":2,"staffId":8}]})");
    EXPECT_TRUE(rig.sheet->isOpen());
    EXPECT_EQ(rig.conflicts.size(), 2u) << "each refused move opens the conflict dialog";
}

TEST(ApptReschedule, TheDatePickerOffersFromYesterdayOrTheAppointmentsDayForAYear) {
    SheetRig rig;
    QDate first, last, initial;
    rig.ports.pickDate = [&](QDate i, QDate f, QDate l) -> QCoro::Task<std::optional<QDate>> {
        initial = i;
        first = f;
        last = l;
        // The dates are stored before this returns; the empty result then ends the flow as a
        // cancelled picker.
        return []() -> QCoro::Task<std::optional<QDate>> { co_return std::nullopt; }();
    };
    rig.ports.pickTime = [](QTime, bool) -> QCoro::Task<std::optional<QTime>> { co_return std::nullopt; };
    // Now is five days after the appointment. Yesterday would be Mar 9, so the appointment's own
    // day, Mar 5, is the earlier one and opens the range. The end is a year from now, Mar 10 2027,
    // and does not depend on the appointment.
    rig.now = moment(10, 9, 0);
    rig.open(twoLines());
    test::waitFor(reschedule(rig.ref()));
    EXPECT_EQ(initial, QDate(2026, 3, 5));
    EXPECT_EQ(first, QDate(2026, 3, 5));
    EXPECT_EQ(last, QDate(2027, 3, 10));
    // With now on Mar 4, yesterday is Mar 3 and comes before the appointment's day, so yesterday
    // is the first date.
    EXPECT_EQ(rescheduleFirstDate(*twoLines(), moment(4, 9, 0)), QDate(2026, 3, 3));
}
