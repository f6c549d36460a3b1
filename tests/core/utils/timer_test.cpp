#include "core/utils/timer.h"

#include "wait.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace glimmerpad;
using namespace std::chrono_literals;

// The event loop's timer, as every worker uses it outside the tests. A shot that must not fire is
// checked against a later one that must: once the later has fired, the earlier would have too.
TEST(EventLoopTimer, FiresOnceRepeatsRestartsAndStopsEvenFromInsideItsOwnFire) {
    std::vector<std::string> fired;
    auto once = utils::makeEventLoopTimer();
    auto sentinel = utils::makeEventLoopTimer();

    once->start(1ms, [&] { fired.push_back("once"); });
    EXPECT_TRUE(once->isActive());
    ASSERT_TRUE(test::waitUntil([&] { return !fired.empty(); }));
    EXPECT_FALSE(once->isActive()) << "a single shot is spent";

    // Starting again replaces the pending shot; a stopped one never fires.
    fired.clear();
    once->start(1ms, [&] { fired.push_back("replaced"); });
    once->start(2ms, [&] { fired.push_back("replacement"); });
    auto stopped = utils::makeEventLoopTimer();
    stopped->start(1ms, [&] { fired.push_back("stopped"); });
    stopped->stop();
    EXPECT_FALSE(stopped->isActive());
    sentinel->start(20ms, [&] { fired.push_back("sentinel"); });
    ASSERT_TRUE(test::waitUntil([&] { return fired.size() >= 2; }));
    EXPECT_EQ(fired, (std::vector<std::string>{"replacement", "sentinel"}));

    // A repeating timer goes on until its own fire stops it, or destroys it.
    int ticks = 0;
    auto repeating = utils::makeEventLoopTimer();
    repeating->start(
        1ms,
        [&] {
            if (++ticks == 3)
                repeating->stop();
        },
        true);
    ASSERT_TRUE(test::waitUntil([&] { return ticks == 3; }));
    fired.clear();
    sentinel->start(20ms, [&] { fired.push_back("sentinel"); });
    ASSERT_TRUE(test::waitUntil([&] { return !fired.empty(); }));
    EXPECT_EQ(ticks, 3) << "nothing fires after stop";

    int destroyedAt = 0;
    repeating->start(
        1ms,
        [&] {
            ++destroyedAt;
            repeating.reset();
        },
        true);
    ASSERT_TRUE(test::waitUntil([&] { return !repeating; }));
    fired.clear();
    sentinel->start(20ms, [&] { fired.push_back("sentinel"); });
    ASSERT_TRUE(test::waitUntil([&] { return !fired.empty(); }));
    EXPECT_EQ(destroyedAt, 1);
}
