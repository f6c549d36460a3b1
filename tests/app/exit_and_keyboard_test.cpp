/*
 * Tests how the program leaves and how the on-screen keyboard is kept hidden, with time moved by
 * hand. The exit tests feed ExitProgramService scripted steps and check that a slow or failing
 * step is reported while the exit still goes on. The fallback tests drive exitProgramWithFallback
 * with and without a handler on the host's window channel. The keyboard tests load a small QML
 * screen under WindowsKeyboardGuard and count the calls that reach the host's keyboard channel.
 * Timeouts come from the ManualTimers factory handed to the code, so they pass when a test calls
 * advance.
 */
#include "app/host_bridge.h"
#include "app/platform/exit_program_service.h"
#include "app/platform/windows_keyboard_guard.h"
#include "manual_timers.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "wait.h"

#include <QFuture>
#include <QPromise>
#include <QCoro/QCoroFuture>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

using namespace glimmerpad;
using glimmerpad::platform::ExitProgramService;
using namespace std::chrono_literals;

namespace {

// Takes the future by value, so the coroutine's frame keeps it alive while suspended.
QCoro::Task<> exitStepFinishing(QFuture<void> finished) {
    co_await finished;
}

// A shutdown step the test finishes (or never finishes) by hand.
struct ManualStep {
    std::string name;
    std::shared_ptr<QPromise<void>> done = std::make_shared<QPromise<void>>();
    int runs = 0;
    // The returned step captures this, so the ManualStep must stay in place and outlive the
    // service that runs it. The tests declare it before the service for that reason.
    ExitProgramService::Step step() {
        done->start();
        return {name, [this]() -> QCoro::Task<> {
                    ++runs;
                    return exitStepFinishing(done->future());
                }};
    }
    void finish() { done->finish(); }
};

struct Exit : ::testing::Test {
    test::ManualTimers timers;
    std::vector<std::pair<std::string, std::string>> failures;   // step, error text
    int exits = 0;
    bool exitFails = false;

    // The callbacks write to the fixture's own fields, so failures and exits can be read at any
    // point, even while an exit is suspended.
    std::unique_ptr<ExitProgramService> service(std::vector<ExitProgramService::Step> steps) {
        return std::make_unique<ExitProgramService>(
            std::move(steps),
            [this](const std::string& step, std::exception_ptr error) {
                // Rethrowing is the way to read the text out of an exception_ptr. Something not
                // derived from std::exception would escape this handler.
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    failures.emplace_back(step, e.what());
                }
            },
            [this]() -> QCoro::Task<> {
                // Counted before the failure is decided, so a failed attempt counts as well.
                ++exits;
                if (exitFails)
                    return test::failed(std::make_exception_ptr(std::runtime_error("the host is gone")));
                return test::ready();
            },
            timers.factory());
    }
};

} // namespace

TEST_F(Exit, EachStepIsBoundedAndALateStepIsReportedWithItsName) {
    ManualStep server{"stop-server"}, background{"stop-background"};
    auto exit = service({server.step(), background.step()});
    bool finished = false;
    // The lambda captures nothing and takes references as parameters: the closure is a temporary
    // that dies at the end of this statement, while the coroutine goes on and would be left with
    // dangling captures.
    auto run = [](ExitProgramService& s, bool& done) -> QCoro::Task<> {
        co_await s.exit();
        done = true;
    }(*exit, finished);
    // A QCoro task runs at once up to its first suspension, so both steps have been called before
    // any event is processed.
    EXPECT_EQ(server.runs, 1);
    EXPECT_EQ(background.runs, 1) << "the steps run side by side";
    // The end of a future reaches its awaiting coroutine through the event loop, hence the
    // processEvents after it.
    background.finish();
    QCoreApplication::processEvents();
    // One millisecond short of the 2000 ms bound; the later advance of 1 ms reaches it exactly.
    timers.advance(1999ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(finished) << "the stuck step still has time";
    EXPECT_EQ(exits, 0);

    timers.advance(1ms);
    EXPECT_TRUE(test::waitUntil([&] { return finished; }));
    EXPECT_EQ(exits, 1);
    // Only the stuck step is listed: the one finished in time leaves no entry.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, "stop-server");
    EXPECT_NE(failures[0].second.find("TimeoutException"), std::string::npos);
}

TEST_F(Exit, ASecondExitWhileOneRunsReturnsAtOnce) {
    ManualStep server{"stop-server"};
    auto exit = service({server.step()});
    auto first = exit->exit();
    test::waitFor(exit->exit());   // returns without waiting for the first
    EXPECT_EQ(server.runs, 1);
    server.finish();
    test::waitFor(std::move(first));
    EXPECT_EQ(exits, 1);
}

TEST_F(Exit, AFailedStepDoesNotStopTheExitAndAFailedExitCanBeTriedAgain) {
    // The co_return is never reached, but it makes the lambda a coroutine, so the exception is
    // stored in the task and surfaces when that is awaited, not when the step is called.
    auto exit = service({{"stop-server", []() -> QCoro::Task<> { throw std::runtime_error("socket already gone"); co_return; }}});
    exitFails = true;
    EXPECT_THROW(test::waitFor(exit->exit()), std::runtime_error);
    EXPECT_FALSE(exit->exiting()) << "back to idle";
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].second, "socket already gone");
    exitFails = false;
    test::waitFor(exit->exit());
    // One for the attempt that threw and one for the retry.
    EXPECT_EQ(exits, 2);
}

TEST(ExitFallback, WithoutAHostTheProcessEndsAtOnceOtherwiseAfterTheHostClosed) {
    test::ManualTimers timers;
    HostBridge bridge;
    std::vector<int> ended;
    const auto end = [&](int code) { ended.push_back(code); };
    // This runs before a handler is set, and end is called with code 0 without the timers being
    // advanced.
    test::waitFor(platform::exitProgramWithFallback(bridge, timers.factory(), end));
    EXPECT_EQ(ended, std::vector<int>{0}) << "no handler for the window channel";

    ended.clear();
    int closes = 0;
    bridge.setMethodCallHandler(QString::fromLatin1(HostBridge::windowChannel), [&](const QString& method, const QVariant&) {
        ++closes;
        return method == u"close" ? HostBridge::Reply::Success : HostBridge::Reply::NotImplemented;
    });
    // The exit flow ends once the host was asked; what waits for the host is the owner's timer.
    QObject owner;
    test::waitFor(platform::exitProgramWithFallback(bridge, timers.factory(), end, &owner));
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(ended.empty()) << "the host closes its window meanwhile";
    EXPECT_EQ(timers.pending(), 1);
    timers.advance(1999ms);
    EXPECT_TRUE(ended.empty());
    timers.advance(1ms);
    EXPECT_EQ(ended, std::vector<int>{0});
}

// The host's close ends the event loop before the 2 s are up: the timer goes with its owner, and
// nothing of the exit flow is left behind to fire.
TEST(ExitFallback, TheWaitForTheHostGoesWithItsOwner) {
    test::ManualTimers timers;
    HostBridge bridge;
    bridge.setMethodCallHandler(QString::fromLatin1(HostBridge::windowChannel),
                                [](const QString&, const QVariant&) { return HostBridge::Reply::Success; });
    std::vector<int> ended;
    auto owner = std::make_unique<QObject>();
    test::waitFor(platform::exitProgramWithFallback(bridge, timers.factory(), [&](int code) { ended.push_back(code); },
                                                    owner.get()));
    ASSERT_EQ(timers.pending(), 1);
    // Deleting the owner stands in for the event loop's end; advancing well past 2000 ms
    // afterwards proves that end is not called late.
    owner.reset();
    EXPECT_EQ(timers.pending(), 0) << "the timer went with its owner";
    timers.advance(5000ms);
    EXPECT_TRUE(ended.empty());
}

namespace {

// A screen with a text field and a button, under the guard, with a host that counts "hide".
struct Keyboard : ::testing::Test {
    // The order of the fields matters, as they are destroyed in reverse: the harness with its QML
    // screen goes before the guard that the screen refers to, and the guard before the bridge and
    // timers it was built with.
    test::ManualTimers timers;
    HostBridge bridge;
    int hides = 0;
    std::unique_ptr<platform::WindowsKeyboardGuard> guard;
    test::QmlHarness harness{QSize(400, 300)};
    QTemporaryDir dir;

    void SetUp() override {
        // Counts every call on the keyboard channel, whatever its method name.
        bridge.setMethodCallHandler(QString::fromLatin1(HostBridge::keyboardChannel), [this](const QString&, const QVariant&) {
            ++hides;
            return HostBridge::Reply::Success;
        });
        guard = std::make_unique<platform::WindowsKeyboardGuard>(bridge, timers.factory());
        QFile file(dir.filePath(QStringLiteral("Screen.qml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nimport Glimmerpad\n"
                   "WindowsKeyboardAnchor { required property WindowsKeyboardGuard keyboardGuard; guard: keyboardGuard\n"
                   "  width: 400; height: 300\n"
                   "  TextInput { objectName: 'first'; x: 10; y: 10; width: 200; height: 30; text: 'a' }\n"
                   "  TextInput { objectName: 'second'; x: 10; y: 60; width: 200; height: 30; text: 'b' }\n"
                   "  Rectangle { objectName: 'button'; x: 10; y: 150; width: 100; height: 40; color: 'grey'\n"
                   "    MouseArea { anchors.fill: parent } }\n"
                   "}\n");
        file.close();
        // keyboardGuard is a required property, so it has to be handed over as the screen is
        // created; setting it afterwards would be too late.
        ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(file.fileName()),
                                    {{QStringLiteral("keyboardGuard"), QVariant::fromValue<QObject*>(guard.get())}}));
        harness.view().requestActivate();
        // An item has active focus only in an active window, so without this wait the focus checks
        // could fail.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&harness.view()));
        guard->start();
    }
    QQuickItem* item(const char* name) { return harness.findItem(QString::fromLatin1(name)); }
};

} // namespace

TEST_F(Keyboard, ATapOutsideTheFieldUnfocusesItAndHidesTheKeyboardFourTimes) {
    harness.click(item("first"));
    ASSERT_TRUE(test::waitUntil([&] { return item("first")->hasActiveFocus(); }));
    // Longer than the 350 ms over which hides are sent, so one wrongly scheduled by the tap would
    // show here.
    timers.advance(1000ms);
    EXPECT_EQ(hides, 0) << "a tap on a text field sends nothing";

    harness.click(item("button"));
    EXPECT_FALSE(item("first")->hasActiveFocus()) << "the tap takes the focus from the field";
    // The times are steps, not totals: hides are due at 0, 100, 200 and 350 ms after the tap, and
    // the last row, at 2350 ms, shows that no fifth one follows.
    for (const auto& [at, expected] : std::vector<std::pair<std::chrono::milliseconds, int>>{
             {0ms, 1}, {100ms, 2}, {100ms, 3}, {150ms, 4}, {2000ms, 4}}) {
        timers.advance(at);
        EXPECT_EQ(hides, expected) << "after another " << at.count() << " ms";
    }
}

TEST_F(Keyboard, FocusMovingBetweenFieldsSendsNothingAndLeavingLandsOnTheAnchor) {
    harness.click(item("first"));
    ASSERT_TRUE(test::waitUntil([&] { return item("first")->hasActiveFocus(); }));
    harness.click(item("second"));
    ASSERT_TRUE(test::waitUntil([&] { return item("second")->hasActiveFocus(); }));
    timers.advance(1000ms);
    EXPECT_EQ(hides, 0);

    // The field loses the focus without a tap (its dialog closed, say).
    item("second")->setFocus(false);
    ASSERT_TRUE(test::waitUntil([&] { return item("keyboardFocusAnchor")->hasActiveFocus(); }))
        << "the focus lands on the anchor";
    // Unlike a tap outside, a plain loss of focus sends nothing at first: the count is still 0 at
    // 349 ms and becomes 1 at 350 ms.
    timers.advance(349ms);
    EXPECT_EQ(hides, 0);
    timers.advance(1ms);
    EXPECT_EQ(hides, 1) << "350 ms after the last focus change";
}
