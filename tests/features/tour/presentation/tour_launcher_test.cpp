/*
 * Runs the launcher over the real runner and tour chain, while the sandbox, dialogs, navigation
 * and reporting are replaced by recorders and scripted answers. The fixture wires these into the
 * launcher's ports and root context. A test sets the script first (chapter answers, the tour to
 * skip, whether the sandbox starts), then hands a launcher task to drive(), which plays the user
 * until the task ends. The recorded lists then show what the launcher did and in which order.
 */
#include "core/device/device_preferences.h"
#include "features/tour/data/tour_prefs.h"
#include "features/tour/data/tour_sandbox_port.h"
#include "features/tour/presentation/definitions/tour_chain.h"
#include "features/tour/presentation/tour_launcher.h"
#include "features/tour/presentation/tour_runner.h"
#include "manual_timers.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QQuickItem>
#include <QStringList>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <stdexcept>

using namespace glimmerpad;
using namespace glimmerpad::tour;
using namespace std::chrono_literals;

namespace {

// Completes at once, so the runner never waits for an item to be moved.
QCoro::Task<> stayInPlace(QPointer<QQuickItem>) {
    co_return;
}

QCoro::Task<bool> answer(bool value) {
    co_return value;
}

// The co_return is never reached, but it makes this a coroutine: the exception travels inside the
// task and surfaces at co_await, as a dialog failing during the wait would. Without it the call
// itself would throw.
QCoro::Task<bool> failing() {
    throw std::runtime_error("the dialog could not open");
    co_return false;
}

QCoro::Task<std::optional<QString>> openSessionIs(std::optional<QString> id) {
    co_return id;
}

// The sample-data store as the launcher sees it: a start answers as told and leaves it running.
class FakeSandbox final : public TourSandboxPort {
public:
    // Counts the attempt even when it fails or the sandbox is already running, so `starts` tells
    // how often the launcher asked.
    QCoro::Task<bool> start() override {
        ++starts;
        running_ = starts_ok;
        co_return starts_ok;
    }
    void stop() override {
        ++stops;
        running_ = false;
    }
    bool running() const override { return running_; }
    QString phase() const override { return running_ ? QStringLiteral("running") : QStringLiteral("off"); }
    QString error() const override { return {}; }

    bool starts_ok = true;
    bool running_ = false;
    int starts = 0;
    int stops = 0;
};

// Turns the end of a task into two flags that can be polled. An exception is stored before `done`
// is set, so whoever sees `done` can read `error`. The flags are shared by value and stay valid
// even if the waiting side gives up first.
QCoro::Task<> runToEnd(QCoro::Task<> task, std::shared_ptr<bool> done, std::shared_ptr<std::exception_ptr> error) {
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

// The launcher over the real runner and the real tours, with every anchor of the tours on screen
// at once, a user who presses "Next" on every card (or "Skip" in the tour named), a dialog layer that
// records what opens and closes, and a store that starts as told.
class Launcher : public ::testing::Test {
protected:
    void SetUp() override {
        for (const TourDefinition& t : tourChain())
            for (const TourStep& s : t.steps) {
                // Copied because the tap callback outlives this loop. Every anchor uses the same
                // `control` item, so only the recorded id tells the taps apart.
                const QString id = s.anchorId;
                registry.add({id, &control, [this, id] { taps << id; }});
            }
        root.mounted = [this] { return mounted; };
        root.go = [this](const QString& route, const QVariantMap&) { routes << route; };
        root.openSessionId = [] { return openSessionIs(QStringLiteral("41")); };
        // `dialogs` acts as a stack with the top at the back. Closing moves the top name to
        // `closed`, and with nothing open it records nothing.
        root.closeTopDialog = [this] {
            if (!dialogs.empty()) {
                closed << dialogs.back();
                dialogs.pop_back();
            }
        };

        TourLauncher::Ports ports;
        // Hands out the member's address. Tests reset the sandbox by assigning to it, so this
        // pointer stays good between rows.
        ports.sandbox = [this] { return &sandbox; };
        ports.run = [this](TourContext context, TourDefinition definition) {
            // Read before `definition` is moved into the runner on the next line.
            started << definition.id;
            return runner.run(std::move(context), std::move(definition));
        };
        ports.prefs = &prefs;
        ports.signedIn = [this] { return signedIn; };
        ports.showStarting = [this] { dialogs << QStringLiteral("starting"); };
        ports.welcome = [this] {
            ++welcomes;
            if (welcomeThrows)
                return failing();
            return answer(welcomeAnswer);
        };
        // Takes one scripted answer per dialog, and an empty script means Done. With {true, false}
        // the first dialog continues, the second ends the chain, and a third would also get Done.
        ports.chapterComplete = [this](bool hasNext) {
            offeredNext.push_back(hasNext);
            const bool goOn = !chapterAnswers.empty() && chapterAnswers.front();
            if (!chapterAnswers.empty())
                chapterAnswers.pop_front();
            return answer(goOn);
        };
        ports.snackBar = [this](const QString& text) { snacks << text; };
        // Flattens an event to one string: event "start" with id "core" becomes "start:core",
        // while an event without an id stays as it is, such as "sandbox_failed".
        ports.breadcrumb = [this](const std::string& kind, const nlohmann::ordered_json& data) {
            ASSERT_EQ(kind, "tour");
            QString crumb = QString::fromStdString(data.value("event", std::string()));
            if (data.contains("id"))
                crumb += u':' + QString::fromStdString(data["id"].get<std::string>());
            crumbs << crumb;
        };
        ports.report = [this](obs::ObsEventDraft draft) { reports.push_back(std::move(draft)); };
        // The same manual clock feeds the registry and the launcher, so one advance moves both.
        ports.timers = timers.factory();
        launcher = std::make_unique<TourLauncher>([this] { return root; }, std::move(ports));
    }

    // Runs the task as the user would: "Next" on every card, "Skip" on the first card of `skipIn`.
    void drive(QCoro::Task<> task) {
        auto done = std::make_shared<bool>(false);
        auto error = std::make_shared<std::exception_ptr>();
        auto running = runToEnd(std::move(task), done, error);
        ASSERT_TRUE(test::detail::runEventsUntil(
            [&] {
                // Tested before anything is pressed, so a finished task gets no further input.
                // Otherwise each poll acts as one step of the user, with at most one button press.
                if (*done)
                    return true;
                // Moves the manual clock on by one settle delay per poll, so the launcher's pauses
                // pass without real waiting.
                timers.advance(TourLauncher::settleDelay);
                if (runner.showing()) {
                    // An empty `skipIn` matches no tour, so each card then gets "Next".
                    if (runner.definitionId() == skipIn)
                        runner.skip();
                    else
                        runner.next();
                }
                return *done;
            },
            10000));
        // Passes the task's failure on to the test. Without this an exception would look like a
        // normal end.
        if (*error)
            std::rethrow_exception(*error);
    }

    // The order of declaration matters: the registry takes its timers from `timers`, the runner
    // points to the registry, and `prefs` refers to `store`. The launcher comes after them and is
    // therefore destroyed before them.
    test::ManualTimers timers;
    TourRegistry registry{timers.factory()};
    TourRunner runner{&registry, stayInPlace};
    QQuickItem control;
    device::InMemoryDevicePreferences store;
    TourPrefs prefs{store};
    FakeSandbox sandbox;
    TourContext root;
    std::unique_ptr<TourLauncher> launcher;

    bool mounted = true;
    bool signedIn = true;
    bool welcomeAnswer = true;
    bool welcomeThrows = false;
    int welcomes = 0;
    QString skipIn;
    std::deque<bool> chapterAnswers;
    std::vector<bool> offeredNext;
    QStringList started, routes, taps, dialogs, closed, snacks, crumbs;
    std::vector<obs::ObsEventDraft> reports;
};

// Lists ids in a fixed order, whatever order the tours were completed in.
QStringList completed(const TourPrefs& prefs) {
    QStringList ids;
    for (const char* id : {"core", "closeout", "setup"})
        if (prefs.isComplete(QString::fromLatin1(id)))
            ids << QString::fromLatin1(id);
    return ids;
}

} // namespace

// In the row with the skip, core completes and its dialog answers true, so closeout starts.
// Skipping it sets no flag and asks nothing, so `offeredNext` holds one entry and setup never
// starts. A dialog offers a next tour after core and closeout, but not after setup, the last in
// the chain.
TEST_F(Launcher, AChainRunsItsToursInOneSandboxAndAlwaysEndsOnTheDashboardWithTheSandboxStopped) {
    struct Case {
        const char* name;
        int startIndex;
        std::deque<bool> chapterAnswers;
        const char* skipIn;
        bool alreadyRunning;
        QStringList started;
        std::vector<bool> offeredNext;
        QStringList completed;
        QStringList crumbs;
    };
    const Case cases[] = {
        {"Continue twice: core, closeout, then setup, whose dialog offers only Done", 0, {true, true, false}, "", false,
         {"core", "closeout", "setup"}, {true, true, false}, {"core", "closeout", "setup"},
         {"start:core", "complete:core", "start:closeout", "complete:closeout", "start:setup", "complete:setup"}},
        {"Done after the first tour ends the chain", 0, {false}, "", false, {"core"}, {true}, {"core"},
         {"start:core", "complete:core"}},
        {"Set up your store from the help centre runs only the setup tour", 2, {false}, "", false, {"setup"}, {false},
         {"setup"}, {"start:setup", "complete:setup"}},
        {"a skipped tour sets no flag and shows no chapter dialog", 0, {true}, "closeout", false, {"core", "closeout"},
         {true}, {"core"}, {"start:core", "complete:core", "start:closeout", "skipped:closeout"}},
        {"a sandbox already running: the starting card is neither shown nor closed", 2, {false}, "", true, {"setup"},
         {false}, {"setup"}, {"start:setup", "complete:setup"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.keysWithPrefix("tour_");
        // SetUp runs once for the whole table, so completion flags from an earlier row would
        // otherwise count as this row's result.
        for (const std::string& key : store.keysWithPrefix("tour_"))
            store.remove(key);
        sandbox = FakeSandbox();
        sandbox.running_ = c.alreadyRunning;
        chapterAnswers = c.chapterAnswers;
        skipIn = QString::fromLatin1(c.skipIn);
        offeredNext.clear();
        started.clear();
        routes.clear();
        dialogs.clear();
        closed.clear();
        crumbs.clear();
        snacks.clear();

        drive(launcher->launchTourFromIndex(c.startIndex));

        EXPECT_EQ(started, c.started);
        EXPECT_EQ(offeredNext, c.offeredNext);
        EXPECT_EQ(completed(prefs), c.completed);
        EXPECT_EQ(crumbs, c.crumbs);
        ASSERT_FALSE(routes.isEmpty());
        // The chain opens on the first tour's own start route and ends on the dashboard, even when
        // its last tour was skipped.
        EXPECT_EQ(routes.first(), tourStartRoute(c.started.first()));
        EXPECT_EQ(routes.last(), QStringLiteral("/dashboard"));
        // One start and one stop however many tours ran: three tours share the sandbox, and a
        // sandbox that was already running still sees one of each.
        EXPECT_EQ(sandbox.starts, 1);
        EXPECT_EQ(sandbox.stops, 1);
        EXPECT_FALSE(sandbox.running());
        EXPECT_TRUE(dialogs.isEmpty()) << "nothing is left open";
        EXPECT_EQ(closed, c.alreadyRunning ? QStringList() : QStringList{"starting"});
        EXPECT_TRUE(snacks.isEmpty());
    }
}

TEST_F(Launcher, TheCoreTourGoesFromCheckInThroughTheTicketToTheCashButton) {
    chapterAnswers = {false};
    drive(launcher->launchTourFromIndex(0));
    // The first route is the tour's start, the second comes from within the tour, and the
    // dashboard closes the chain after Done.
    EXPECT_EQ(routes, (QStringList{"/checkin", "/tickets", "/dashboard"}));
    // The user here only presses "Next", so these taps are made by the tour itself. They end at
    // the checkout button.
    EXPECT_EQ(taps, (QStringList{"tickets.ticket_card", "tickets.checkout_button"}));
    EXPECT_EQ(offeredNext, std::vector<bool>{true});
}

TEST_F(Launcher, ASandboxThatDoesNotStartSaysSoAndRunsNoTour) {
    sandbox.starts_ok = false;
    drive(launcher->launchTourFromIndex(0));
    // Built with tr3 because this fixture sets no language: both sides then use whichever one is
    // active.
    EXPECT_EQ(snacks, QStringList{tr3("The tour couldn't start. Please try again.", "導覽無法啟動，請再試一次。",
                                      "导览无法启动，请再试一次。")});
    EXPECT_EQ(crumbs, QStringList{"sandbox_failed"});
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(routes.isEmpty()) << "nothing else changes";
    // The starting card goes up before the sandbox is asked to start, so a failed start has to
    // take it down again.
    EXPECT_EQ(closed, QStringList{"starting"});
    EXPECT_TRUE(dialogs.isEmpty());
}

// The root is checked before anything visible happens, so there is neither a starting card nor a
// sandbox start to undo.
TEST_F(Launcher, WithoutTheRootLayerNoChainStarts) {
    mounted = false;
    drive(launcher->launchTourFromIndex(0));
    EXPECT_EQ(sandbox.starts, 0);
    EXPECT_TRUE(dialogs.isEmpty());
}

TEST_F(Launcher, TheWelcomeOfferShowsOncePerDeviceWhileSomeoneIsSignedIn) {
    struct Case {
        const char* name;
        bool signedIn;
        bool alreadyPrompted;
        bool answer;
        int welcomes;
        bool promptedAfter;
        int sandboxStarts;
        QStringList crumbs;
    };
    // The check is logged before either condition is applied, so it appears in each row. With
    // nobody signed in the prompt stays unmarked, which leaves the offer open for a later sign-in.
    // The last row stops at "complete:core" because its only chapter answer is Done.
    const Case cases[] = {
        {"nobody signed in", false, false, true, 0, false, 0, {"welcome_prompt_check"}},
        {"already offered on this device", true, true, true, 0, true, 0, {"welcome_prompt_check"}},
        {"Maybe later leaves nothing running", true, false, false, 1, true, 0,
         {"welcome_prompt_check", "welcome_prompt_showing_dialog"}},
        {"Start tour runs the whole chain", true, false, true, 1, true, 1,
         {"welcome_prompt_check", "welcome_prompt_showing_dialog", "start:core", "complete:core"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag lives in the store shared by all rows, so it is cleared first and set again
        // only where the row asks for it.
        prefs.resetWelcomePrompt();
        if (c.alreadyPrompted)
            prefs.setWelcomePrompted();
        signedIn = c.signedIn;
        welcomeAnswer = c.answer;
        welcomes = 0;
        sandbox = FakeSandbox();
        chapterAnswers = {false};
        crumbs.clear();

        drive(launcher->maybePromptWelcomeTour());

        EXPECT_EQ(welcomes, c.welcomes);
        EXPECT_EQ(prefs.welcomePrompted(), c.promptedAfter);
        EXPECT_EQ(sandbox.starts, c.sandboxStarts);
        EXPECT_FALSE(sandbox.running());
        EXPECT_EQ(crumbs, c.crumbs);
    }
}

TEST_F(Launcher, TheNextSignInDoesNotOfferAgainUntilThePromptIsReset) {
    // "Maybe later" uses up the offer just as accepting does.
    welcomeAnswer = false;
    drive(launcher->maybePromptWelcomeTour());
    drive(launcher->maybePromptWelcomeTour());
    EXPECT_EQ(welcomes, 1);
    EXPECT_EQ(store.get(TourPrefs::kWelcomePromptedKey), std::optional<std::string>("true"));

    prefs.resetWelcomePrompt();
    // A reset removes the key instead of storing "false", so the device looks as if it had never
    // been asked.
    EXPECT_FALSE(store.get(TourPrefs::kWelcomePromptedKey).has_value());
    drive(launcher->maybePromptWelcomeTour());
    EXPECT_EQ(welcomes, 2);
}

TEST_F(Launcher, AWelcomeOfferThatFailsIsFiledAndNeverReachesTheSignIn) {
    welcomeThrows = true;
    // drive() rethrows whatever the task ends with, so no throw here means that the launcher
    // caught the failure itself.
    EXPECT_NO_THROW(drive(launcher->maybePromptWelcomeTour()));
    // Stops the test if nothing was filed, since the lines below index the first report.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].type, "error");
    EXPECT_EQ(reports[0].severity, obs::ObsSeverity::error);
    // The message carries the exception's type and leaves out its text, "the dialog could not
    // open".
    EXPECT_EQ(reports[0].message, "welcome tour prompt failed: runtime_error");
    EXPECT_EQ(reports[0].context.value("event", std::string()), "welcome_prompt_exception");
    EXPECT_TRUE(prefs.welcomePrompted()) << "offered at most once, whatever followed";
}
