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

QCoro::Task<> neverEnds() {
    QTimer timer;
    timer.start(60s);
    co_await timer;
}

} // namespace

// The waiting helper is what every asynchronous test stands on: it must return values,
// pass a coroutine's exception on (where QCoro's own waitFor hangs) and give up in time.
TEST(TestSupport, WaitForReturnsRethrowsAndTimesOut) {
    EXPECT_EQ(glimmerpad::test::waitFor(answerLater()), 42);
    EXPECT_THROW(glimmerpad::test::waitFor(failLater()), std::runtime_error);
    EXPECT_THROW(glimmerpad::test::waitFor(neverEnds(), 100), glimmerpad::test::WaitTimeout);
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
