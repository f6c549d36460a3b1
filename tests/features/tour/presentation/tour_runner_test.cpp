/*
 * Drives a tour runner from its first card to the result its caller awaits, with bare items for
 * controls and a clock moved by hand. A test passes a definition to the fixture's start(), which
 * launches the run and files its result in a shared Outcome, then plays the user through next()
 * and skip(). Presses take effect asynchronously, so shown() has to confirm a card before it is
 * answered, and finished() has to succeed before the result is read. What the actions do to the
 * screen lands in counters and lists on the fixture, which the tests compare at the end.
 */
#include "features/tour/presentation/tour_runner.h"
#include "manual_timers.h"
#include "wait.h"

#include <QQuickItem>
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <memory>
#include <stdexcept>

using namespace glimmerpad;
using namespace glimmerpad::tour;
using namespace std::chrono_literals;

namespace {

// Completes at once whatever item it gets, so a step reaches its card without a list, a window or
// frames to wait for.
QCoro::Task<> noScroll(QPointer<QQuickItem>) {
    co_return;
}

// The id is taken by value, so the coroutine holds its own copy and a later change to the
// fixture's field cannot reach it.
QCoro::Task<std::optional<QString>> sessionOf(std::optional<QString> id) {
    co_return id;
}

class Throwing final : public TourAction {
public:
    QCoro::Task<bool> execute(TourContext, QPointer<TourRegistry>, std::shared_ptr<TourCancel>) const override {
        throw std::runtime_error("the screen failed");
        // Never reached, but it makes the body a coroutine. The exception is therefore held in the
        // returned task and comes out where that task is awaited, not at the call to execute().
        co_return true;
    }
};

// How a run ended. After a normal end value is set and error is null; after an exception it is the
// reverse. done is set in both cases, so a wait on it cannot hang on a run that threw.
struct Outcome {
    std::optional<bool> value;
    std::exception_ptr error;
    bool done = false;
};

// Awaits a run and turns either ending into fields a test can poll. Both parameters are taken by
// value: the coroutine frame owns the task and shares the outcome, so they outlast the call to
// start().
QCoro::Task<> keep(QCoro::Task<bool> task, std::shared_ptr<Outcome> into) {
    try {
        const bool value = co_await std::move(task);
        into->value = value;
    } catch (...) {
        into->error = std::current_exception();
    }
    // Set last, so whoever sees done also finds value or error filled in.
    into->done = true;
}

// The body text is the same for every step and the title is left empty; only the anchor and the
// action vary between cases.
TourStep step(const char* anchor, TourActionPtr action) {
    return TourStep{QString::fromLatin1(anchor), [] { return QStringLiteral("Tap here"); }, {}, std::move(action)};
}

// A registry on manual timers with the two anchors of the screen a tour starts on, a runner that
// needs no scrolling, and a screen context that records where it was sent.
class Tours : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the card gets a tap callback; the button is registered with an empty one.
        registry.add({QStringLiteral("tickets.ticket_card"), &card, [this] { ++cardTaps; }});
        registry.add({QStringLiteral("tickets.new_button"), &button, {}});
        // The callbacks read the fixture's fields when they are called, so a test can change
        // mounted or openSession while a tour is under way.
        context.mounted = [this] { return mounted; };
        context.go = [this](const QString& route, const QVariantMap& extra) {
            routes << route;
            lastExtra = extra;
        };
        context.openSessionId = [this] { return sessionOf(openSession); };
        context.closeTopDialog = [this] { ++dialogsClosed; };
    }

    std::shared_ptr<Outcome> start(TourDefinition definition) {
        auto outcome = std::make_shared<Outcome>();
        running.push_back(keep(runner.run(context, std::move(definition)), outcome));
        return outcome;
    }
    // Both conditions count: the index alone does not tell whether a card is up, and a visible
    // card may still be the previous step's.
    bool shown(int index) {
        return test::waitUntil([&] { return runner.showing() && runner.stepIndex() == index; });
    }
    // True also for a run that threw. In that case value is empty and must not be dereferenced.
    bool finished(const Outcome& o) { return test::waitUntil([&] { return o.done; }); }

    // The order of these three matters: the registry is built from the timers' factory and the
    // runner from the registry's address, so each must be constructed before the next and
    // destroyed after it.
    test::ManualTimers timers;
    TourRegistry registry{timers.factory()};
    TourRunner runner{&registry, noScroll};
    QQuickItem card, button;
    int cardTaps = 0;
    int dialogsClosed = 0;
    bool mounted = true;
    std::optional<QString> openSession;
    QStringList routes;
    QVariantMap lastExtra;
    TourContext context;
    std::vector<QCoro::Task<>> running;
};

} // namespace

// Plays each case on the same runner, which also shows that a finished tour leaves it ready for
// the next. The result is true only for a tour that got through its last step: end() gives true on
// step 2 of 2 but false on step 1 of 2.
TEST_F(Tours, ARunEndsAsItsStepsAndTheUserDecide) {
    struct Case {
        const char* name;
        std::vector<TourStep> steps;
        std::function<void()> script;  // what the user does; "Next" on every step unless it says
        bool reachedEnd;
        int stepsShown;
    };
    const Case cases[] = {
        {"end on the last step reaches the end",
         {step("tickets.ticket_card", TourAction::next()), step("tickets.new_button", TourAction::end())}, {}, true, 2},
        {"end on an earlier step ends it",
         {step("tickets.ticket_card", TourAction::end()), step("tickets.new_button", TourAction::next())}, {}, false, 1},
        {"skip on the card", {step("tickets.ticket_card", TourAction::next())}, [this] { runner.skip(); }, false, 1},
        {"the screen went while the card showed",
         {step("tickets.ticket_card", TourAction::go(QStringLiteral("/tickets"))), step("tickets.new_button", TourAction::next())},
         [this] {
             // The screen goes before the press, so the step's go action runs into an unmounted
             // screen. The tour ends with false after one card.
             mounted = false;
             runner.next();
         },
         false, 1},
        {"a tap, a closed dialog and an empty composite go on",
         {step("tickets.ticket_card", TourAction::tap(QStringLiteral("tickets.ticket_card"))),
          step("tickets.new_button", TourAction::closeDialog()),
          step("tickets.ticket_card", TourAction::composite({}))},
         {}, true, 3},
        {"a session view with none open ends it",
         {step("tickets.ticket_card", TourAction::goToActiveSession()), step("tickets.new_button", TourAction::next())}, {},
         false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by all the cases, so what one of them recorded or switched off is
        // put back here. openSession stays empty throughout, as the last case needs.
        routes.clear();
        cardTaps = dialogsClosed = 0;
        mounted = true;
        const auto outcome = start(TourDefinition{QStringLiteral("core"), c.steps});
        int shownSteps = 0;
        for (int i = 0; i < static_cast<int>(c.steps.size()) && !outcome->done; ++i) {
            // Leaves the loop without failing, so that a missing card is reported by the
            // comparison of shownSteps below.
            if (!shown(i))
                break;
            ++shownSteps;
            EXPECT_EQ(runner.body(), QStringLiteral("Tap here"));
            EXPECT_EQ(runner.stepCount(), static_cast<int>(c.steps.size()));
            // A script replaces the press on the first card only, and has to press Next itself if
            // it wants one.
            if (c.script && i == 0)
                c.script();
            else
                runner.next();
            // Waits until the press has had an effect: the run ended, the card went, or another
            // step came. Otherwise the loop could test done too early and wait for a card that
            // never comes.
            ASSERT_TRUE(test::waitUntil([&] { return outcome->done || !runner.showing() || runner.stepIndex() != i; }));
        }
        ASSERT_TRUE(finished(*outcome));
        EXPECT_EQ(*outcome->value, c.reachedEnd);
        EXPECT_EQ(shownSteps, c.stepsShown);
        EXPECT_FALSE(runner.showing());
        EXPECT_FALSE(runner.running());
    }
}

TEST_F(Tours, ActionsReachTheScreenTheTourStartedFrom) {
    // Given as text, but expected in the route's arguments as the integer 41.
    openSession = QStringLiteral("41");
    const auto outcome = start(TourDefinition{QStringLiteral("closeout"),
                                              {step("tickets.ticket_card", TourAction::tap(QStringLiteral("tickets.ticket_card"))),
                                               step("tickets.new_button", TourAction::closeDialog()),
                                               step("tickets.ticket_card", TourAction::goToActiveSession())}});
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(shown(i));
        runner.next();
    }
    ASSERT_TRUE(finished(*outcome));
    EXPECT_TRUE(*outcome->value);
    EXPECT_EQ(cardTaps, 1);
    EXPECT_EQ(dialogsClosed, 1);
    // Exactly one entry: the tap and the closed dialog must not navigate.
    EXPECT_EQ(routes, QStringList{QStringLiteral("/session")});
    EXPECT_EQ(lastExtra, (QVariantMap{{QStringLiteral("sessionId"), qint64(41)}, {QStringLiteral("mode"), QStringLiteral("view")}}));
}

TEST_F(Tours, ASecondRunIsRefusedAndChangesNothing) {
    // The two definitions differ in id and in first anchor, so a refused run that overwrote the
    // current state would show in the checks below.
    const auto first = start(TourDefinition{QStringLiteral("core"), {step("tickets.new_button", TourAction::next()),
                                                                     step("tickets.ticket_card", TourAction::next())}});
    ASSERT_TRUE(shown(0));
    const auto second = start(TourDefinition{QStringLiteral("setup"), {step("tickets.ticket_card", TourAction::next())}});
    ASSERT_TRUE(finished(*second));
    // A refusal is an ordinary false result, not an exception.
    EXPECT_FALSE(*second->value);
    EXPECT_EQ(runner.definitionId(), QStringLiteral("core"));
    EXPECT_EQ(runner.anchorId(), QStringLiteral("tickets.new_button"));
    runner.next();
    ASSERT_TRUE(shown(1));
    runner.next();
    ASSERT_TRUE(finished(*first));
    EXPECT_TRUE(*first->value);
}

// Neither case registers the cash button, so the wait for it can only run out. In the composite
// the go action has already been carried out by then, and its route stays recorded.
TEST_F(Tours, AControlThatNeverComesEndsTheTourAfterEightSeconds) {
    struct Case {
        const char* name;
        std::vector<TourStep> steps;
        int nexts;  // "Next" presses before the wait
        QStringList routes;
    };
    const Case cases[] = {
        {"the first step's control", {step("checkout.cash_button", TourAction::next())}, 0, {}},
        {"a composite of go and a wait",
         {step("tickets.ticket_card", TourAction::composite({TourAction::go(QStringLiteral("/checkout")),
                                                             TourAction::waitFor(QStringLiteral("checkout.cash_button"))})),
          step("checkout.cash_button", TourAction::next())},
         1, {QStringLiteral("/checkout")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        routes.clear();
        const auto outcome = start(TourDefinition{QStringLiteral("core"), c.steps});
        for (int i = 0; i < c.nexts; ++i) {
            ASSERT_TRUE(shown(i));
            runner.next();
        }
        // Lets the run reach its wait and start its timer. If the clock moved first, the eight
        // seconds would be counted from a later moment.
        ASSERT_TRUE(test::drainEvents());
        // 7999 ms and then 1 ms make exactly 8000. Both are steps forward, so the second case
        // works although the clock already stands at 8000.
        timers.advance(7999ms);
        // Gives a run that gave up too early the chance to set done before it is checked.
        ASSERT_TRUE(test::drainEvents());
        EXPECT_FALSE(outcome->done) << "still waiting before the limit";
        timers.advance(1ms);
        ASSERT_TRUE(finished(*outcome));
        EXPECT_FALSE(*outcome->value);
        EXPECT_EQ(routes, c.routes);
        // A wait that timed out must also take its listener off the registry.
        EXPECT_EQ(registry.listenerCount(), 0);
        EXPECT_FALSE(runner.running());
    }
}

// Skips while no card is up: the first step's action is waiting for a control, and skip() has to
// break that wait off.
TEST_F(Tours, ExitTourDuringAWaitEndsTheTourAtOnce) {
    const auto outcome = start(TourDefinition{QStringLiteral("core"),
                                              {step("tickets.ticket_card", TourAction::waitFor(QStringLiteral("checkout.cash_button"))),
                                               step("checkout.cash_button", TourAction::next())}});
    ASSERT_TRUE(shown(0));
    runner.next();
    ASSERT_TRUE(test::drainEvents());
    EXPECT_FALSE(outcome->done);
    runner.skip();
    ASSERT_TRUE(finished(*outcome));
    EXPECT_EQ(timers.now(), 0ms) << "no time passed";
    EXPECT_FALSE(*outcome->value);
    EXPECT_FALSE(runner.running());
    // The control coming later starts nothing.
    registry.add({QStringLiteral("checkout.cash_button"), &button, {}});
    // Without handling the pending events, a tour revived by the new control would go unnoticed.
    ASSERT_TRUE(test::drainEvents());
    EXPECT_FALSE(runner.showing());
}

TEST_F(Tours, WhatAnActionThrowsEndsTheTourAndReachesTheCaller) {
    const auto outcome = start(TourDefinition{QStringLiteral("core"), {step("tickets.ticket_card", std::make_shared<Throwing>()),
                                                                       step("tickets.new_button", TourAction::next())}});
    ASSERT_TRUE(shown(0));
    runner.next();
    ASSERT_TRUE(finished(*outcome));
    EXPECT_TRUE(outcome->error);
    EXPECT_FALSE(runner.running());
    EXPECT_FALSE(runner.showing());
    // The same runner must accept a new tour after the exception. Its single step is also its
    // last, so end() gives true.
    const auto again = start(TourDefinition{QStringLiteral("core"), {step("tickets.ticket_card", TourAction::end())}});
    ASSERT_TRUE(shown(0)) << "a new tour may start";
    runner.next();
    ASSERT_TRUE(finished(*again));
    EXPECT_TRUE(*again->value);
}
