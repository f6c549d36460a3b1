// The device role controller's switches over a device made of plain parts: what each switch does
// to the device (serving, the stored role, the jobs) in which order, what it refuses and leaves
// untouched, and its time limits on manual timers.

#include "features/settings/data/device_role_controller.h"
#include "manual_timers.h"
#include "ready_task.h"
#include "wait.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::settings;
using namespace std::chrono_literals;

namespace glimmerpad::settings {
// A state as a failed expectation shows it.
inline void PrintTo(const DeviceRoleSwitchState& s, std::ostream* out) {
    *out << "{busy " << s.busy << ", error " << s.error.value_or("-") << ", done " << s.done.value_or("-") << "}";
}
} // namespace glimmerpad::settings

namespace {

// A device as the controller sees it, each step written down as it runs.
struct RoleSwitchDevice {
    // deps() copies this value, while the other fields are read at the moment a step runs.
    // Changing ownId after deps() has no effect on the controller.
    std::string ownId = "dev-1";
    // The defaults describe a serving, onboarded primary linked to a store, with nothing left to
    // send. Tests change just the fields their case is about.
    std::string role = "primary";
    std::optional<std::string> primaryIp;
    bool serving = true;
    bool primaryJobs = true;
    bool secondaryJobs = false;
    std::optional<std::string> storeId = "store-1";
    std::optional<std::string> token = "token-1";
    bool onboarded = true;
    bool syncEnabled = true;
    // Kept in ascending order: the highest seq is read from the back, and forced passes remove
    // rows from the front.
    std::vector<std::int64_t> outbox;                 // seqs
    // The limit is inclusive. With rows {1, 2} and a marker of 2, both rows count as a former
    // primary's.
    std::optional<std::int64_t> marker;               // a former primary's rows up to this seq
    std::optional<boot::ProbedPrimary> probe;         // what answers at the typed address
    bool claimTaken = true;
    // Left at its default, the outcome stands for a restore that succeeded; cases set schemaTooNew
    // or failed to get the other endings.
    boot::RoleRestoreOutcome restore;
    bool restoreThrows = false;
    bool restoreFlag = false;
    // A copy of restoreFlag taken while the restore step runs. The flag is down again after the
    // switch, so its value in between has to be kept here.
    bool flagSeenDuringRestore = false;
    bool stopServingHangs = false;
    bool bufferPending = false;
    // Rows one forced pass sends, pass by pass (then none).
    std::vector<int> sentPerPass;
    int passes = 0;
    std::vector<std::string> log;
    std::vector<obs::ObsEventDraft> reports;
    QPromise<void> neverEnds;

    // Once started, the promise has a running future that does not finish, so whoever awaits it
    // stays suspended until the destructor calls finish().
    RoleSwitchDevice() { neverEnds.start(); }
    ~RoleSwitchDevice() { neverEnds.finish(); }

    // Without a marker no row counts as a former primary's, even if the outbox is full. That is
    // why an ordinary live primary answers 0 here.
    std::int64_t marked() const {
        if (!marker)
            return 0;
        return std::count_if(outbox.begin(), outbox.end(), [this](std::int64_t s) { return s <= *marker; });
    }

    // Turns a QFuture into the task type a step returns. The future is taken by value, so the
    // suspended coroutine owns its copy and does not depend on the caller's temporary.
    static QCoro::Task<> waitFor(QFuture<void> future) { co_await future; }

    // The steps capture this, so the device must not move and has to outlive the controller; the
    // tests declare it first for that reason. Plain reads such as storeId leave no log entry, and
    // neither do the restore flag and the forced passes, so the expected logs do not mention them.
    DeviceRoleController::Deps deps(test::ManualTimers& timers) {
        DeviceRoleController::Deps d;
        d.timers = timers.factory();
        d.report = [this](obs::ObsEventDraft draft) { reports.push_back(std::move(draft)); };
        d.syncRunning = [] { return false; };
        d.runForcedPass = [this] {
            // Past the end of the script a pass sends nothing, which is how a test produces
            // stalls. With {1}, the first pass removes one row and the later ones none.
            const int sent = passes < static_cast<int>(sentPerPass.size()) ? sentPerPass[passes] : 0;
            ++passes;
            // The count is capped at the outbox size, so a script that sends more rows than are
            // left empties the outbox and does not run past its end.
            outbox.erase(outbox.begin(), outbox.begin() + std::min<std::size_t>(sent, outbox.size()));
            return test::ready();
        };
        boot::DeviceRoleSteps& s = d.steps;
        s.ownDeviceId = ownId;
        s.isPrimaryRole = [this] { return role == "primary"; };
        s.storeId = [this] { return test::ready(storeId); };
        s.deviceToken = [this] { return test::ready(token); };
        s.cloudSyncEnabled = [this] { return test::ready(syncEnabled); };
        s.onboardingComplete = [this] { return test::ready(onboarded); };
        s.markOnboardingComplete = [this] {
            log.push_back("onboarded");
            onboarded = true;
            return test::ready();
        };
        s.outboxCount = [this] { return test::ready(static_cast<std::int64_t>(outbox.size())); };
        // An empty outbox answers with no value rather than 0, so "no rows" cannot be taken for a
        // seq.
        s.outboxHighestSeq = [this] {
            return test::ready(outbox.empty() ? std::optional<std::int64_t>() : std::optional<std::int64_t>(outbox.back()));
        };
        // Rows above seq are not counted, so rows written after a target was chosen do not keep a
        // drain from reaching it.
        s.outboxRowsUpTo = [this](std::int64_t seq) {
            return test::ready(static_cast<std::int64_t>(
                std::count_if(outbox.begin(), outbox.end(), [seq](std::int64_t s) { return s <= seq; })));
        };
        s.deleteOutbox = [this] {
            // Counted before the clear, because the number is the answer of the step and ends up
            // in the report of the discard.
            const auto rows = static_cast<std::int64_t>(outbox.size());
            outbox.clear();
            log.push_back("outbox deleted");
            return test::ready(rows);
        };
        s.unsyncedPrimaryRows = [this] { return test::ready(marked()); };
        // The marker only moves up, and an empty outbox leaves it as it was. With rows {1, 2, 3}
        // and no marker it becomes 3 and the step answers 3.
        s.markUnsyncedPrimaryRows = [this] {
            if (!outbox.empty())
                marker = std::max(marker.value_or(0), outbox.back());
            log.push_back("marked");
            return test::ready(marked());
        };
        s.discardUnsyncedPrimaryRows = [this] {
            // The count must come first: once the rows are erased and the marker is reset,
            // marked() answers 0.
            const std::int64_t gone = marked();
            std::erase_if(outbox, [this](std::int64_t seq) { return seq <= *marker; });
            marker.reset();
            log.push_back("discarded");
            return test::ready(gone);
        };
        // Reports success but leaves the outbox and the marker alone, so the upload case is judged
        // by the log entry and its place before the restore.
        s.uploadUnsyncedPrimaryRows = [this] {
            log.push_back("uploaded");
            return test::ready(true);
        };
        s.claimPrimary = [this] {
            log.push_back("claim");
            return test::ready(claimTaken);
        };
        s.restore = [this](std::string) {
            log.push_back("restore");
            // Recorded before the outcome is chosen, so the flag is checked for restores that
            // throw as well as for those that return.
            flagSeenDuringRestore = restoreFlag;
            // The exception travels inside the task and comes out where the task is awaited; the
            // call to the step itself does not throw.
            if (restoreThrows)
                return test::failed<boot::RoleRestoreOutcome>(std::make_exception_ptr(std::runtime_error("disk gone")));
            return test::ready(restore);
        };
        s.setRestoreInProgress = [this](bool on) { restoreFlag = on; };
        s.startServing = [this] {
            log.push_back("serve");
            serving = true;
            return test::ready();
        };
        s.stopServing = [this] {
            // Logged before the hang. serving stays true then, as for a server whose stop has
            // begun but has not ended.
            log.push_back("stop serving");
            if (stopServingHangs)
                return waitFor(neverEnds.future());
            serving = false;
            return test::ready();
        };
        s.switchToPrimary = [this] {
            log.push_back("role primary");
            role = "primary";
            // As primary the device stores this wildcard address in place of another device's;
            // switchToSecondary stores the address it was given.
            primaryIp = "0.0.0.0";
            return test::ready();
        };
        s.switchToSecondary = [this](std::string ip) {
            log.push_back("role secondary " + ip);
            role = "secondary";
            primaryIp = ip;
            return test::ready();
        };
        s.selfCheck = [this] {
            log.push_back("self check");
            return test::ready();
        };
        // The prepared answer is the same for whatever host is asked, so the log entry is what
        // shows which address was probed.
        s.probePrimary = [this](std::string host) {
            log.push_back("probe " + host);
            return test::ready(probe);
        };
        s.clearPresence = [this] { log.push_back("presence cleared"); };
        s.stopBuffer = [this] { log.push_back("buffer stopped"); };
        s.startBuffer = [this](std::string ip) { log.push_back("buffer towards " + ip); };
        s.bufferHasPending = [this] { return test::ready(bufferPending); };
        s.replayBufferIntoSelf = [this] {
            log.push_back("replay into self");
            return test::ready();
        };
        s.startCloudSync = [this] {
            log.push_back("cloud sync started");
            primaryJobs = true;
            return test::ready();
        };
        s.stopCloudSync = [this] {
            log.push_back("cloud sync stopped");
            primaryJobs = false;
            return test::ready();
        };
        // Starting push fails in each test that uses this device. Every switch to primary that is
        // expected to succeed therefore also shows that this failure does not end it.
        s.startPush = [this] {
            log.push_back("push started");
            return test::failed<void>(std::make_exception_ptr(std::runtime_error("no messaging here")));
        };
        s.stopPush = [this] {
            log.push_back("push stopped");
            return test::ready();
        };
        s.startCloudDevices = [this] { log.push_back("heartbeat and roster started"); };
        s.stopCloudDevices = [this] { log.push_back("heartbeat and roster stopped"); };
        s.startRosterRefresher = [this] {
            log.push_back("refresher started");
            secondaryJobs = true;
            return test::ready();
        };
        s.stopRosterRefresher = [this] { log.push_back("refresher stopped"); };
        s.startPresencePinger = [this] { log.push_back("pinger started"); };
        s.stopPresencePinger = [this] { log.push_back("pinger stopped"); };
        s.startLogRelay = [this] { log.push_back("log relay started"); };
        return d;
    }

    std::vector<std::string> reasons() const {
        std::vector<std::string> out;
        // One entry per report, in the order they came in. A report without a reason gives an
        // empty string, so it still shows up when the lists are compared.
        for (const auto& r : reports)
            out.push_back(r.context.value("reason", std::string()));
        return out;
    }
};

// Fixes the role to "primary", so cases vary only the device id and the store. The case of a
// secondary that answers builds its ProbedPrimary directly.
boot::ProbedPrimary answerOfPrimary(std::string deviceId, std::optional<std::string> storeId) {
    return {"primary", std::move(deviceId), std::move(storeId)};
}

} // namespace

// A typo in the address must not stop the store's primary: nothing is touched unless a primary
// of this store, other than this device, answers there.
TEST(DeviceRoleController, BecomingSecondaryChangesNothingUnlessAPrimaryOfThisStoreAnswers) {
    struct Case {
        const char* name;
        std::optional<boot::ProbedPrimary> answer;
    };
    const Case cases[] = {
        {"nobody answers", std::nullopt},
        {"a secondary answers", boot::ProbedPrimary{"secondary", "dev-2", "store-1"}},
        {"this device answers", answerOfPrimary("dev-1", "store-1")},
        {"another store's primary", answerOfPrimary("dev-2", "store-9")},
        {"a primary that names no store", answerOfPrimary("dev-2", std::nullopt)},
        {"a primary without a device id", answerOfPrimary("", "store-1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Timers, device and controller are new for each case, so no log, role or state carries
        // over to the next one.
        test::ManualTimers timers;
        RoleSwitchDevice device;
        // There are rows to lose and the call asks for a discard, so a discard that ran before the
        // probe was judged would show in the outbox size.
        device.outbox = {1, 2};
        device.probe = c.answer;
        DeviceRoleController controller(device.deps(timers));
        const bool switched = test::waitFor(controller.becomeSecondary("10.0.0.77", UnsyncedRowsChoice::discard));
        EXPECT_FALSE(switched);
        // The three values are busy, error and done. A refusal ends with busy down and done empty.
        EXPECT_EQ(controller.state(), (DeviceRoleSwitchState{false, "primary_unreachable", std::nullopt}));
        EXPECT_EQ(device.log, (std::vector<std::string>{"probe 10.0.0.77"})) << "asked, nothing else";
        EXPECT_TRUE(device.serving);
        EXPECT_EQ(device.role, "primary");
        EXPECT_EQ(device.outbox.size(), 2u) << "the discard was not run either";
    }
}

TEST(DeviceRoleController, BecomingSecondaryStopsThePrimarysWorkStoresTheRoleAndStartsTheSecondarys) {
    struct Case {
        const char* name;
        std::optional<std::string> storeId;
        std::optional<boot::ProbedPrimary> answer;
        bool bufferPending;
        std::vector<std::string> log;
    };
    // Both cases share this middle part: the primary's jobs stop first, then the secondary's
    // start.
    const std::vector<std::string> secondaryStart = {"cloud sync stopped", "push stopped", "heartbeat and roster stopped",
                                                     "refresher started", "pinger started", "log relay started"};
    // Builds the expected log as head, shared part, tail. The tail holds what may happen only
    // after the secondary's jobs have started, such as pointing the buffer at the new primary.
    const auto withStart = [&](std::vector<std::string> head, std::vector<std::string> tail) {
        head.insert(head.end(), secondaryStart.begin(), secondaryStart.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const Case cases[] = {
        // A live cloud primary: its outbox is marked as a former primary's rows after it stopped serving.
        {"a live primary of the store", "store-1", answerOfPrimary("dev-2", "store-1"), false,
         withStart({"probe 10.0.0.8", "buffer stopped", "stop serving", "marked", "presence cleared",
                    "role secondary 10.0.0.8"},
                   {})},
        // A device of no cloud store follows any primary, marks nothing, and its buffered writes
        // go to the new primary.
        {"a device without a store", std::nullopt, answerOfPrimary("dev-2", "store-9"), true,
         withStart({"probe 10.0.0.8", "buffer stopped", "stop serving", "presence cleared", "role secondary 10.0.0.8"},
                   {"buffer towards 10.0.0.8"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ManualTimers timers;
        RoleSwitchDevice device;
        device.storeId = c.storeId;
        device.probe = c.answer;
        device.bufferPending = c.bufferPending;
        DeviceRoleController controller(device.deps(timers));
        std::vector<DeviceRoleSwitchState> states;
        // Each change is recorded as it is signalled, so the comparison below also fails on an
        // extra or repeated state between busy and done.
        QObject::connect(&controller, &DeviceRoleController::stateChanged, [&] { states.push_back(controller.state()); });
        // No choice is passed. That is accepted because the outbox is empty, so there are no
        // unsent rows to ask about.
        EXPECT_TRUE(test::waitFor(controller.becomeSecondary("10.0.0.8")));
        EXPECT_EQ(states, (std::vector<DeviceRoleSwitchState>{{true, std::nullopt, std::nullopt},
                                                              {false, std::nullopt, "secondary"}}));
        // The whole log is compared, so a step that is missing, added or out of order fails the
        // case.
        EXPECT_EQ(device.log, c.log);
        EXPECT_FALSE(device.serving);
        EXPECT_EQ(device.role, "secondary");
        EXPECT_EQ(device.primaryIp, "10.0.0.8");
        EXPECT_TRUE(device.reports.empty());
    }
}

// The drain runs the cloud sync's own forced passes until the rows at the target are gone, and
// gives up after five passes in a row without progress; the device stays the primary then.
TEST(DeviceRoleController, TheOutboxDrainGoesOnWhileRowsLeaveAndGivesUpAfterFiveStalls) {
    struct Case {
        const char* name;
        std::vector<int> sentPerPass;
        // The expected number of passes. In the second case one pass sends a row and five send
        // nothing, which makes 6; in the first, three passes of one row each empty the outbox of
        // three.
        int passes;
        DeviceRoleSwitchState outcome;
    };
    const Case cases[] = {
        {"one row a pass", {1, 1, 1}, 3, {false, std::nullopt, "secondary"}},
        {"one row, then nothing", {1}, 6, {false, "unsynced_upload_failed", std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ManualTimers timers;
        RoleSwitchDevice device;
        device.outbox = {4, 5, 6};
        device.sentPerPass = c.sentPerPass;
        device.probe = answerOfPrimary("dev-2", "store-1");
        DeviceRoleController controller(device.deps(timers));
        // No marker is set, so the answer of 3 counts the whole outbox and not just a former
        // primary's rows.
        EXPECT_EQ(test::waitFor(controller.pendingUnsyncedRows(false)), 3);
        // The task is started here and awaited only after the loop below. The pauses run on manual
        // timers, so awaiting it at once would wait for time that nobody advances.
        auto running = controller.becomeSecondary("10.0.0.8", UnsyncedRowsChoice::upload);
        // Each pass without progress is followed by a pause of half a second.
        for (int i = 0; i < 10 && timers.pending() > 0; ++i)
            timers.advance(500ms);
        const bool switched = test::waitFor(std::move(running));
        EXPECT_EQ(switched, c.outcome.done.has_value());
        EXPECT_EQ(controller.state(), c.outcome);
        EXPECT_EQ(device.passes, c.passes);
        // A drain that gives up leaves the server running, since the rows are dealt with before
        // the device stops serving.
        EXPECT_EQ(device.serving, !switched);
        EXPECT_EQ(device.role, switched ? "secondary" : "primary");
    }
}

TEST(DeviceRoleController, UnsentRowsOfALivePrimaryAreAskedAboutAndADiscardEmptiesTheWholeOutbox) {
    test::ManualTimers timers;
    RoleSwitchDevice device;
    device.outbox = {1, 2, 3};
    device.probe = answerOfPrimary("dev-2", "store-1");
    DeviceRoleController controller(device.deps(timers));
    // The switch needs a decision about the three rows, so without a choice it answers false and
    // keeps serving. The same controller can then be asked again with one.
    EXPECT_FALSE(test::waitFor(controller.becomeSecondary("10.0.0.8")));
    EXPECT_EQ(controller.state().error, "unsynced_rows_pending");
    EXPECT_TRUE(device.serving);

    // Emptied so that the positions checked below count from the second attempt.
    device.log.clear();
    EXPECT_TRUE(test::waitFor(controller.becomeSecondary("10.0.0.8", UnsyncedRowsChoice::discard)));
    EXPECT_TRUE(device.outbox.empty());
    // Position 0 is the probe, so the rows go only after the other primary has answered, and
    // before any other logged step.
    EXPECT_EQ(device.log[1], "outbox deleted");
    // Reports are not cleared between the two attempts, so a single entry also shows that the
    // refusal for pending rows reported nothing.
    EXPECT_EQ(device.reasons(), (std::vector<std::string>{"unsynced_rows_discarded_on_demotion"}));
    EXPECT_EQ(device.reports[0].message, "discarded 3 unsent row(s) to leave Primary");
}

// The stop of the server has 8 s: a stop that runs over fails the switch, which answers false and
// stores no role.
TEST(DeviceRoleController, AServerStopOverEightSecondsFailsTheSwitchWithoutThrowing) {
    test::ManualTimers timers;
    RoleSwitchDevice device;
    device.stopServingHangs = true;
    device.probe = answerOfPrimary("dev-2", "store-1");
    DeviceRoleController controller(device.deps(timers));
    auto running = controller.becomeSecondary("10.0.0.8");
    // One millisecond short of the limit. Together with the step of 1 ms below this pins the limit
    // to exactly 8000 ms.
    timers.advance(7999ms);
    // Lets queued events run first, so a switch that had failed too early would already show in
    // the state.
    test::drainEvents();
    EXPECT_TRUE(controller.state().busy) << "still within the limit";
    timers.advance(1ms);
    // The timeout comes back as a plain false. An exception leaving the task would surface here
    // and fail the test.
    EXPECT_FALSE(test::waitFor(std::move(running)));
    EXPECT_FALSE(controller.state().busy);
    EXPECT_EQ(controller.state().error, "stopping the local server did not finish within 8 s");
    EXPECT_EQ(device.role, "primary") << "no role stored";
    EXPECT_EQ(device.reasons(), (std::vector<std::string>{"become_secondary_failed"}));
    EXPECT_EQ(device.reports[0].message, "device role: becomeSecondary failed (StepTimedOut)");
}

TEST(DeviceRoleController, BecomingPrimaryDependsOnTheCloudLinkTheRowsAtRiskAndTheRestore) {
    struct Case {
        const char* name;
        // Runs after the loop has turned the device into a secondary, so each case states only how
        // it differs from that.
        std::function<void(RoleSwitchDevice&)> setUp;
        std::optional<UnsyncedRowsChoice> choice;
        DeviceRoleSwitchState outcome;
        std::vector<std::string> log;
    };
    // The steps that follow once nothing stands in the way, in order: serving comes before the
    // role is stored, and the secondary's jobs stop last.
    const std::vector<std::string> serve = {"serve", "role primary", "self check", "replay into self", "onboarded",
                                            "cloud sync started", "push started", "heartbeat and roster started",
                                            "refresher stopped", "pinger stopped"};
    const auto then = [&](std::vector<std::string> head) {
        head.insert(head.end(), serve.begin(), serve.end());
        return head;
    };
    const Case cases[] = {
        {"no store id: no cloud call", [](RoleSwitchDevice& d) { d.storeId.reset(); }, std::nullopt,
         {false, std::nullopt, "primary"}, then({"buffer stopped"})},
        {"no device token: no cloud call", [](RoleSwitchDevice& d) { d.token.reset(); }, std::nullopt,
         {false, std::nullopt, "primary"}, then({"buffer stopped"})},
        {"marked rows and no choice", [](RoleSwitchDevice& d) {
             // Both rows lie at or below the marker, so a restore would put them at risk. Without
             // a choice the expected log is empty: the switch is refused before even the buffer is
             // stopped.
             d.outbox = {1, 2};
             d.marker = 2;
         },
         std::nullopt, {false, "unsynced_rows_pending", std::nullopt}, {}},
        {"marked rows discarded before the restore", [](RoleSwitchDevice& d) {
             // The same two rows with a choice made. The discard comes after the claim, so a
             // refused claim would leave the rows where they are, and before the restore.
             d.outbox = {1, 2};
             d.marker = 2;
         },
         UnsyncedRowsChoice::discard, {false, std::nullopt, "primary"},
         then({"buffer stopped", "claim", "discarded", "restore"})},
        {"marked rows uploaded before the restore", [](RoleSwitchDevice& d) {
             d.outbox = {1, 2};
             d.marker = 2;
         },
         UnsyncedRowsChoice::upload, {false, std::nullopt, "primary"},
         then({"buffer stopped", "claim", "uploaded", "restore"})},
        {"the claim refused", [](RoleSwitchDevice& d) { d.claimTaken = false; }, std::nullopt,
         {false, "primary_claim_failed", std::nullopt}, {"buffer stopped", "claim"}},
        {"a newer schema", [](RoleSwitchDevice& d) { d.restore.schemaTooNew = true; }, std::nullopt,
         {false, "restore_blocked_schema_too_new", std::nullopt}, {"buffer stopped", "claim", "restore"}},
        {"no network for the restore", [](RoleSwitchDevice& d) {
             // network selects the more specific error: with it the state says
             // restore_failed_network, without it a failed restore says restore_failed.
             d.restore.failed = true;
             d.restore.network = true;
             d.restore.reason = "network";
         },
         std::nullopt, {false, "restore_failed_network", std::nullopt}, {"buffer stopped", "claim", "restore"}},
        {"a restore that throws", [](RoleSwitchDevice& d) { d.restoreThrows = true; }, std::nullopt,
         {false, "disk gone", std::nullopt}, {"buffer stopped", "claim", "restore"}},
        {"a restored store", [](RoleSwitchDevice&) {}, std::nullopt, {false, std::nullopt, "primary"},
         then({"buffer stopped", "claim", "restore"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ManualTimers timers;
        RoleSwitchDevice device;
        // Role, serving and onboarding all start on the far side of the switch, so a success has
        // to change each of them and a refusal has to leave each as it is.
        device.role = "secondary";
        device.serving = false;
        device.onboarded = false;
        c.setUp(device);
        DeviceRoleController controller(device.deps(timers));
        test::waitFor(controller.becomePrimary(c.choice));
        EXPECT_EQ(controller.state(), c.outcome);
        EXPECT_EQ(device.log, c.log);
        const bool switched = c.outcome.done.has_value();
        EXPECT_EQ(device.serving, switched);
        EXPECT_EQ(device.role, switched ? "primary" : "secondary");
        EXPECT_EQ(device.onboarded, switched);
        EXPECT_FALSE(device.restoreFlag) << "the restore flag is down on every way out";
        // Cases that end before the restore never raise the flag, so this check applies only where
        // the log contains the restore.
        if (std::find(c.log.begin(), c.log.end(), "restore") != c.log.end()) {
            EXPECT_TRUE(device.flagSeenDuringRestore) << "and up while the restore runs";
        }
    }
}

TEST(DeviceRoleController, AFailedRestoreAndAFailedPushStartAreReportedWithTheirReasons) {
    test::ManualTimers timers;
    RoleSwitchDevice device;
    device.role = "secondary";
    // The outcome fails without the network mark, so the state shows the general error while the
    // report carries the specific reason.
    device.restore.failed = true;
    device.restore.reason = "stuck_cursor";
    DeviceRoleController controller(device.deps(timers));
    test::waitFor(controller.becomePrimary());
    EXPECT_EQ(controller.state().error, "restore_failed");
    ASSERT_EQ(device.reports.size(), 1u);
    EXPECT_EQ(device.reports[0].message, "device role: becomePrimary restore failed (stuck_cursor)");
    EXPECT_EQ(device.reasons(), (std::vector<std::string>{"stuck_cursor"}));

    // A second attempt on the same controller, now with a restore that succeeds. With the reports
    // cleared, the failed push start is the only one left to find.
    device.restore = {};
    device.reports.clear();
    test::waitFor(controller.becomePrimary());
    EXPECT_EQ(controller.state().done, "primary") << "a push that cannot start does not stop the switch";
    EXPECT_EQ(device.reasons(), (std::vector<std::string>{"become_primary_push_start_failed"}));
    // Only a warning, because the device has become the primary all the same.
    EXPECT_EQ(device.reports[0].severity, obs::ObsSeverity::warning);
}
