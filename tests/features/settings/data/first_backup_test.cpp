// The first backup of a newly linked store: offered once, only for a backlog above 300 rows, its
// passes every 300 ms until the outbox is empty, and let go when the cloud cannot take rows or when
// the pending count has not fallen for 25 s.

#include "features/settings/data/first_backup.h"
#include "features/settings/data/settings_fixture.h"
#include "support/manual_timers.h"
#include "support/ready_task.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <deque>

namespace glimmerpad::test {
namespace {

using settings::FirstBackupController;
using settings::FirstBackupPhase;
using settings::FirstBackupStatus;
using namespace std::chrono_literals;

// Waits on a timer of the test's clock (kept by the test: a timer may not go while it fires).
struct TimerWait {
    // Not owned here: the timer belongs to the sleepers list in Outbox and has to stay alive until
    // it has fired.
    utils::Timer* timer;
    std::chrono::milliseconds delay;
    // Never ready at once, so even a zero delay goes through the timer and is counted among its
    // starts.
    bool await_ready() const noexcept { return false; }
    // The coroutine resumes inside the timer's callback, so the next pass has already run by the
    // time advance() returns.
    void await_suspend(std::coroutine_handle<> h) { timer->start(delay, [h] { h.resume(); }); }
    void await_resume() const noexcept {}
};

QCoro::Task<> sleepOn(utils::Timer* timer, std::chrono::milliseconds delay) {
    TimerWait wait{timer, delay};
    co_await wait;
}

// An outbox that each pass empties by the next scripted number of rows (0 once the script ends).
struct Outbox {
    // Declared first and so destroyed last, after the sleepers made from it and after the
    // controller whose operations use it.
    ManualTimers timers;
    std::int64_t pending = 0;
    std::deque<std::int64_t> sentPerPass;
    FirstBackupStatus status;
    int passes = 0;
    std::vector<std::unique_ptr<utils::Timer>> sleepers;
    std::unique_ptr<FirstBackupController> controller;

    explicit Outbox(std::int64_t rows) : pending(rows) {
        FirstBackupController::Operations ops;
        ops.readBacklog = [this] { return ready(pending); };
        ops.runPass = [this] {
            ++passes;
            const std::int64_t sent = sentPerPass.empty() ? 0 : sentPerPass.front();
            if (!sentPerPass.empty())
                sentPerPass.pop_front();
            // Held at 0, so a script that sends more than is pending cannot make the count
            // negative.
            pending = std::max<std::int64_t>(0, pending - sent);
            return ready();
        };
        ops.sleep = [this](std::chrono::milliseconds d) {
            sleepers.push_back(timers.make());
            return sleepOn(sleepers.back().get(), d);
        };
        ops.readStatus = [this] {
            FirstBackupStatus s = status;
            // The scripted status supplies flags such as offline, while the count is always the
            // live one.
            s.pendingCount = pending;
            return s;
        };
        // The clock reads the same manual time as the pauses, so advancing the timers also moves
        // the limit on a stuck outbox.
        ops.clock = [this] { return std::chrono::steady_clock::time_point(timers.now()); };
        controller = std::make_unique<FirstBackupController>(std::move(ops));
    }
};

TEST(FirstBackup, PassesEvery300MsUntilTheOutboxIsEmpty) {
    Outbox o(500);
    o.sentPerPass = {200, 200, 100};
    // The operations here finish at once, so the first pass is over before run() returns: 200 of
    // 500 rows, a fraction of 0.4, with no time advanced.
    auto run = o.controller->run();
    EXPECT_EQ(o.controller->total(), 500);
    EXPECT_EQ(o.controller->done(), 200);
    EXPECT_DOUBLE_EQ(o.controller->fraction(), 0.4);
    o.timers.advance(300ms);
    EXPECT_EQ(o.controller->done(), 400);
    o.timers.advance(300ms);
    EXPECT_EQ(o.controller->phase(), FirstBackupPhase::complete);
    EXPECT_EQ(o.passes, 3);
    EXPECT_DOUBLE_EQ(o.controller->fraction(), 1.0);
    // Three passes need only two pauses, as there is no wait after the pass that empties the
    // outbox.
    EXPECT_EQ(o.timers.starts(), (std::vector<std::chrono::milliseconds>{300ms, 300ms}));

    // With a total of 0 the fraction is defined as 1.0, so an empty backlog shows as finished.
    Outbox empty(0);
    auto none = empty.controller->run();
    EXPECT_EQ(empty.controller->phase(), FirstBackupPhase::complete) << "nothing to upload";
    EXPECT_EQ(empty.passes, 0);
    EXPECT_DOUBLE_EQ(empty.controller->fraction(), 1.0);
    EXPECT_EQ(empty.controller->done(), 0);
}

TEST(FirstBackup, AStuckOutboxIsLetGo25SecondsAfterItsLastFallNotAfterTheStart) {
    Outbox o(1000);
    o.sentPerPass = {100, 100, 100, 100};   // falls at 0, 0.3, 0.6 and 0.9 s, then stays
    auto run = o.controller->run();
    o.timers.advance(900ms);
    ASSERT_EQ(o.controller->done(), 400);
    // The clock now stands at 25.6 s. A limit counted from the start would have let go already;
    // counted from the last fall at 0.9 s it has not.
    o.timers.advance(25000ms - 300ms);
    EXPECT_EQ(o.controller->phase(), FirstBackupPhase::running) << "24.7 s after the last fall";
    // Now 25.3 s after the last fall, past the limit.
    o.timers.advance(600ms);
    EXPECT_EQ(o.controller->phase(), FirstBackupPhase::released);
    EXPECT_EQ(o.timers.pending(), 0) << "no pass after letting go";
}

TEST(FirstBackup, ACloudThatCannotTakeRowsOrTheUserLetsGoAtOnce) {
    Outbox offline(400);
    // The status is looked at after a pass, so one pass still runs before the controller lets go.
    offline.status.offline = true;
    auto a = offline.controller->run();
    EXPECT_EQ(offline.controller->phase(), FirstBackupPhase::released);
    EXPECT_EQ(offline.passes, 1);

    Outbox user(400);
    user.sentPerPass = {10};
    auto b = user.controller->run();
    // Called during the 300 ms pause. The phase changes at once, while the loop itself ends only
    // when that pause is over.
    user.controller->continueInBackground();
    EXPECT_EQ(user.controller->phase(), FirstBackupPhase::released);
    user.timers.advance(300ms);
    EXPECT_EQ(user.passes, 1) << "the wait under way ends the loop without another pass";
    EXPECT_EQ(user.timers.pending(), 0);
}

// Counts backlog reads and dialogs over one settings rig, so a second offer() meets what the first
// one stored.
struct Offer {
    SettingsRig rig;
    std::int64_t backlog = 0;
    int backlogReads = 0;
    int dialogs = 0;
    std::optional<FirstBackupPhase> offer() {
        return test::waitFor(settings::maybeShowFirstBackup(
            rig.repo,
            [this] {
                ++backlogReads;
                return ready(backlog);
            },
            [this] {
                ++dialogs;
                return ready(std::optional<FirstBackupPhase>(FirstBackupPhase::complete));
            },
            [] { return true; }));
    }
};

TEST(FirstBackup, OfferedOnceAndOnlyForMoreThan300Rows) {
    Offer small;
    // The limit itself: 300 rows are still too few for a dialog, and 301 below are enough.
    small.backlog = 300;
    EXPECT_EQ(small.offer(), std::nullopt);
    EXPECT_EQ(small.dialogs, 0);
    EXPECT_EQ(small.rig.primary->app["first_backup_done"], "true") << "300 rows: done without a dialog";

    Offer large;
    large.backlog = 301;
    EXPECT_EQ(large.offer(), FirstBackupPhase::complete);
    EXPECT_EQ(large.dialogs, 1);
    EXPECT_EQ(large.rig.primary->app["first_backup_done"], "true");
    // The backlog is still 301 here, so it is the stored mark that holds the dialog back.
    EXPECT_EQ(large.offer(), std::nullopt) << "once done, never again";
    EXPECT_EQ(large.backlogReads, 1) << "the outbox is not read once it is done";
    EXPECT_EQ(large.dialogs, 1);
}

} // namespace
} // namespace glimmerpad::test
