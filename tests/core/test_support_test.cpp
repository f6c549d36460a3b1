#include "core/network/server_fixture.h"
#include "manual_timers.h"
#include "wait.h"

#include <QCoro/QCoroTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

QCoro::Task<int> answerLater() {
    QTimer timer;
    timer.start(20ms);
    co_await timer;
    co_return 42;
}

QCoro::Task<int> failLater() {
    QTimer timer;
    timer.start(20ms);
    co_await timer;
    throw std::runtime_error("refused");
}

// Waits for a timer the test owns, so the test can end the wait it gave up on.
QCoro::Task<> waitSupportUntilFired(QTimer* timer, bool* ended) {
    co_await *timer;
    *ended = true;
}

} // namespace

// The waiting helper is what every asynchronous test stands on: it must return values,
// pass a coroutine's exception on (where QCoro's own waitFor hangs) and give up in time.
TEST(TestSupport, WaitForReturnsRethrowsAndTimesOut) {
    EXPECT_EQ(glimmerpad::test::waitFor(answerLater()), 42);
    EXPECT_THROW(glimmerpad::test::waitFor(failLater()), std::runtime_error);
    QTimer late;
    late.setSingleShot(true);
    late.start(60s);
    bool ended = false;
    EXPECT_THROW(glimmerpad::test::waitFor(waitSupportUntilFired(&late, &ended), 100), glimmerpad::test::WaitTimeout);
    EXPECT_FALSE(ended);
    // The coroutine given up on still runs; let it end so nothing outlives the test.
    late.start(0);
    EXPECT_TRUE(glimmerpad::test::waitUntil([&] { return ended; }));
}

// The wait sleeps between events; a condition that another thread changes, without posting any
// event, must still be seen, and a wait with nothing to wake it must still give up.
TEST(TestSupport, WaitUntilSeesOtherThreadsAndGivesUpInTime) {
    std::atomic<bool> flag{false};
    std::thread other([&] {
        std::this_thread::sleep_for(20ms);
        flag = true;
    });
    EXPECT_TRUE(glimmerpad::test::waitUntil([&] { return flag.load(); }));
    other.join();
    EXPECT_FALSE(glimmerpad::test::waitUntil([] { return false; }, 50));
}

// Manual timers stand in for the event loop's in every test of a debounce or a periodic worker:
// they must fire in the order shots fall due, and never after a stop.
TEST(TestSupport, ManualTimersFireWhatFallsDueInOrderAndNothingAfterStop) {
    glimmerpad::test::ManualTimers timers;
    std::vector<std::string> fired;
    auto late = timers.make();
    auto early = timers.make();
    auto repeating = timers.make();
    late->start(300ms, [&] { fired.push_back("late"); });
    early->start(100ms, [&] { fired.push_back("early"); });
    repeating->start(150ms, [&] {
        fired.push_back("tick");
        late->stop();   // a fire may stop another timer before that one falls due
    }, true);
    EXPECT_EQ(timers.pending(), 3);

    timers.advance(99ms);
    EXPECT_TRUE(fired.empty());
    timers.advance(401ms);
    EXPECT_EQ(fired, (std::vector<std::string>{"early", "tick", "tick", "tick"}));
    EXPECT_EQ(timers.now(), 500ms);
    EXPECT_EQ(timers.pending(), 1) << "only the repeating timer is left";

    // A timer destroyed by its own fire is gone; fireNext moves time to the next shot.
    repeating->start(10ms, [&] { repeating.reset(); });
    EXPECT_TRUE(timers.fireNext());
    EXPECT_FALSE(repeating);
    EXPECT_EQ(timers.now(), 510ms);
    EXPECT_FALSE(timers.fireNext());
    EXPECT_EQ(timers.starts(), (std::vector<std::chrono::milliseconds>{300ms, 100ms, 150ms, 10ms}));
}

// The fixtures' cached keys: one device named twice is one device, two devices are two. A cache
// that handed every device the same key would let tests of pinning and signatures pass blind.
TEST(TestSupport, DeviceKeysAreSharedByNameAndDistinctBetweenDevices) {
    glimmerpad::test::DeviceIdentity first{"dev-a"}, again{"dev-a"}, other{"dev-b"};
    EXPECT_EQ(first.publicKey(), again.publicKey());
    EXPECT_NE(first.publicKey(), other.publicKey());
    EXPECT_EQ(first.cert().fingerprint, again.cert().fingerprint);
    EXPECT_NE(first.cert().fingerprint, other.cert().fingerprint);
    EXPECT_TRUE(glimmerpad::network::DeviceKeypair::verifyBase64("hello", again.keypair.signBase64("hello"),
                                                                 first.publicKey()));
}
