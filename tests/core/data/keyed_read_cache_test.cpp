#include "core/data/keyed_read_cache.h"
#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <vector>

using namespace glimmerpad;

// A read of a kept key answers a copy: the value stays kept for the screens that show it.
TEST(KeyedReadCache, ReadingAKeptValueLeavesItKept) {
    data::KeyedReadCache<std::vector<int>> cache(
        QStringLiteral("numbers"), [](QString) { return test::ready(std::vector<int>{1, 2, 3}); }, nullptr, {});
    const auto watch = cache.watch(QStringLiteral("k"));
    ASSERT_TRUE(test::waitUntil([&] { return cache.value(QStringLiteral("k")).has_value(); }));
    EXPECT_EQ(test::waitFor(cache.read(QStringLiteral("k"))).size(), 3u);
    EXPECT_EQ(test::waitFor(cache.read(QStringLiteral("k"))).size(), 3u);
    EXPECT_EQ(cache.value(QStringLiteral("k"))->size(), 3u);
    // Two readers of one read under way both get the whole value.
    cache.refresh(QStringLiteral("k"));
    auto first = cache.read(QStringLiteral("k"));
    auto second = cache.read(QStringLiteral("k"));
    EXPECT_EQ(test::waitFor(std::move(first)).size(), 3u);
    EXPECT_EQ(test::waitFor(std::move(second)).size(), 3u);
    EXPECT_EQ(cache.value(QStringLiteral("k"))->size(), 3u);
}
