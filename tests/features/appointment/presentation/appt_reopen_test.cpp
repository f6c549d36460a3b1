// Reopening a completed appointment: the footer's reason, the fresh preview at the tap, the
// confirmation and the permission, and what a reopen shows.

#include "appt_sheet_fixture.h"
#include "features/appointment/data/appointment_refusal_texts.h"
#include "features/appointment/presentation/appt_reopen_view_model.h"
#include "../data/appointment_client_rig.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <coroutine>

using namespace glimmerpad;
using namespace glimmerpad::appointment;
using glimmerpad::test::SheetRig;

namespace {

// Runs the reopening of a completed appointment through its view model, with the sheet's ports
// faked by a SheetRig and the primary's replies scripted by ReopenPrimary. Loading reads a preview
// that decides whether the button works and which reason is shown. A tap reads a fresh preview,
// then asks for confirmation, then for the permission if it is missing, and sends the PATCH only
// when all of them agree. HeldAnswer lets a test stop that flow at the confirmation and tap again
// meanwhile.
ApptItemPtr completed() {
    return test::sheetItem(R"("id":7,"scheduledAt":"2026-03-05T10:00:00","status":"completed","customerName":"Ada",)"
                           R"("customerId":3,"services":[)" +
                           test::sheetLine(1, 4, 30) + "]");
}

// The script captures this object and reads its fields at request time, so a test can fill them
// after construction but must not move or copy the object. previews needs at least one entry
// before the first preview request, since front() is called without a check.
struct ReopenPrimary {
    test::ApptClientRig rig;
    std::deque<std::string> previews; // each reopen-preview answers the next; the last one stays
    std::string reopenReply = R"({"id":7})";

    ReopenPrimary() {
        rig.front->script = [this](const network::ApiRequest& r) -> std::optional<network::ApiReply> {
            if (r.path.ends_with("/reopen-preview")) {
                // Copied before the pop, which destroys the queued string.
                const std::string body = previews.front();
                if (previews.size() > 1)
                    previews.pop_front();
                return test::apptReply(200, body);
            }
            return test::apptReply(200, reopenReply);
        };
    }
    // Takes the repository out of the rig, so it can be called once per object.
    std::shared_ptr<AppointmentRepository> repo() { return std::shared_ptr<AppointmentRepository>(rig.repo.release()); }
    // Counts PATCH requests only, so previews do not show up as writes.
    int writes() const {
        int n = 0;
        for (const auto& r : rig.front->sent)
            n += r.method == "PATCH";
        return n;
    }
};

// A confirmation the test answers when it likes.
struct HeldAnswer {
    bool released = false, value = false;
    std::coroutine_handle<> waiter;
    void answer(bool v) {
        value = v;
        released = true;
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
};
// Skips the suspension when the answer came first; otherwise it leaves its handle in HeldAnswer,
// which has room for one waiter and must outlive it.
struct HeldAnswerAwaiter {
    HeldAnswer* held;
    bool await_ready() const noexcept { return held->released; }
    void await_suspend(std::coroutine_handle<> h) noexcept { held->waiter = h; }
    bool await_resume() const { return held->value; }
};
QCoro::Task<bool> waitAnswer(HeldAnswer* held) {
    HeldAnswerAwaiter awaiter{held};
    const bool v = co_await awaiter;
    co_return v;
}

} // namespace

TEST(ApptReopen, TheFooterShowsTheRefusalAboveADisabledButton) {
    const char* codes[] = {"reopen_ticket_paid", "reopen_ticket_merged", "reopen_deposit_used", "reopen_online_booking", "invalid_status"};
    for (const char* code : codes) {
        SCOPED_TRACE(code);
        ReopenPrimary primary;
        primary.previews = {std::string(R"({"allowed":false,"error":")") + code + "\"}"};
        SheetRig rig;
        rig.ports.repository = primary.repo();
        rig.open(completed());
        ApptReopenViewModel vm(rig.ref());
        test::waitFor(vm.loadRun());
        EXPECT_FALSE(vm.canReopen());
        // The expected text comes from the same lookup by code, so this checks that the right
        // reason is chosen and leaves the wording open.
        EXPECT_EQ(vm.reasonText(), *appointmentRefusalText(code, AppLanguage::English));
    }
}

TEST(ApptReopen, RefusedAtTheTapToastsAndShowsTheNewReasonWithoutAsking) {
    ReopenPrimary primary;
    // The first preview serves loadRun and the second the tap, as if the ticket had been paid in
    // between.
    primary.previews = {R"({"allowed":true,"target":"scheduled"})", R"({"allowed":false,"error":"reopen_ticket_paid"})"};
    SheetRig rig;
    rig.ports.repository = primary.repo();
    int confirms = 0;
    rig.ports.confirmReopen = [&confirms](ReopenPreview, bool) -> QCoro::Task<bool> {
        ++confirms;
        // The outer lambda is a plain function that counts the call at once; the inner coroutine
        // captures nothing, so it does not depend on a lambda object that is already gone.
        return []() -> QCoro::Task<bool> { co_return true; }();
    };
    rig.open(completed());
    ApptReopenViewModel vm(rig.ref());
    test::waitFor(vm.loadRun());
    ASSERT_TRUE(vm.canReopen());
    test::waitFor(vm.reopenRun());
    const QString paid = *appointmentRefusalText("reopen_ticket_paid", AppLanguage::English);
    EXPECT_EQ(rig.toastTexts(), QStringList({paid}));
    EXPECT_EQ(confirms, 0);
    EXPECT_EQ(primary.writes(), 0);
    EXPECT_FALSE(vm.canReopen());
    EXPECT_EQ(vm.reasonText(), paid);
    EXPECT_TRUE(rig.sheet->isOpen());
}

TEST(ApptReopen, ADoubleTapStartsOneFlowAndARefusedPermissionSendsNothing) {
    ReopenPrimary primary;
    primary.previews = {R"({"allowed":true,"target":"checked_in","ticketId":55})"};
    SheetRig rig;
    rig.ports.repository = primary.repo();
    HeldAnswer held;
    int confirms = 0;
    rig.ports.confirmReopen = [&](ReopenPreview p, bool group) -> QCoro::Task<bool> {
        ++confirms;
        EXPECT_EQ(p.ticketId, std::optional<std::int64_t>(55));
        EXPECT_FALSE(group);
        return waitAnswer(&held);
    };
    // Without the permission the flow has to ask for elevation, which is refused here after the
    // confirmation was given.
    rig.ports.canVoidTicket = [] { return false; };
    int elevations = 0;
    rig.ports.elevateVoidTicket = [&elevations]() -> QCoro::Task<bool> {
        ++elevations;
        return []() -> QCoro::Task<bool> { co_return false; }();
    };
    rig.open(completed());
    ApptReopenViewModel vm(rig.ref());
    vm.reopen();
    test::detail::runEventsUntil([&] { return confirms == 1; }, 5000);
    vm.reopen();
    // Returns while the first flow is still parked on held. A tap that waited for that flow would
    // hang here, because the answer is given only afterwards.
    test::waitFor(vm.reopenRun());
    EXPECT_EQ(confirms, 1) << "the second and third taps find the first flow running";
    held.answer(true);
    test::detail::runEventsUntil([&] { return !vm.reopening(); }, 5000);
    EXPECT_EQ(elevations, 1);
    EXPECT_EQ(primary.writes(), 0);
    EXPECT_TRUE(rig.toasts.empty());
    EXPECT_TRUE(rig.sheet->isOpen());
}

TEST(ApptReopen, AReopenClosesTheSheetRecordsTheTargetAndWarnsOfResources) {
    ReopenPrimary primary;
    primary.previews = {R"({"allowed":true,"target":"checked_in","ticketId":55})"};
    // The reply is a success that also lists a conflicting resource: the reopen stands, and a
    // second toast carries the warning.
    primary.reopenReply = R"({"id":7,"resourceConflicts":[3]})";
    SheetRig rig;
    rig.ports.repository = primary.repo();
    rig.ports.confirmReopen = [](ReopenPreview, bool) -> QCoro::Task<bool> { co_return true; };
    rig.ports.canVoidTicket = [] { return true; };
    rig.open(completed());
    ApptReopenViewModel vm(rig.ref());
    // No loadRun comes first; the tap reads its own preview.
    test::waitFor(vm.reopenRun());
    ASSERT_EQ(primary.writes(), 1);
    EXPECT_EQ(primary.rig.front->sent.back().body->dump(), R"({"reopen":true})");
    EXPECT_FALSE(rig.sheet->isOpen());
    EXPECT_EQ(rig.toastTexts(), QStringList({"Appointment reopened", "A required resource is fully booked at this time"}));
    ASSERT_EQ(rig.actions.size(), 1u);
    EXPECT_EQ(rig.actions[0].first, "appointment_reopened");
    // The target comes from the preview, since the reopen reply has none, and is written with a
    // space in place of the underscore.
    EXPECT_EQ(rig.actions[0].second, "Reopened appointment #7 to checked in");
}
