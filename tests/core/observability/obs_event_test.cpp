/*
 * Checks the helpers that keep events few and identifiable: a window that lets a repeated key
 * through once per period, fresh random ids, and the removal of taps that a later user action
 * already explains. Time comes from a clock the test moves by hand, so the 60-second limits are
 * checked to the millisecond without waiting.
 */
#include "core/observability/obs_event.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace glimmerpad::obs;
using nlohmann::ordered_json;

namespace {
// Counts in milliseconds. fn() captures this, so the clock must outlive the windows that use it
// and must not be moved; the tests declare it first.
struct DedupClock {
    std::int64_t now = 1'000'000;
    ObsClock fn() { return [this] { return now; }; }
};
} // namespace

// Key "a" passes at 0 s, is refused at 10 s and 55 s, and passes again at 61 s, since only the
// first pass started the window.
TEST(DedupWindow, WindowCountsFromLastAllowedAndReportsRefusals) {
    DedupClock clock;
    DedupWindow window(std::chrono::seconds(60), clock.fn());
    EXPECT_TRUE(window.allow("a"));
    clock.now += 10'000;
    EXPECT_FALSE(window.allow("a"));
    clock.now += 45'000;
    EXPECT_FALSE(window.allow("a")) << "refusals do not extend the window";
    EXPECT_TRUE(window.allow("b")) << "keys are independent";
    clock.now += 6'000;   // 61 s after the first
    EXPECT_TRUE(window.allow("a"));
    // The two refusals are still reported after "a" has passed again, so they can be told with the
    // next event let through.
    EXPECT_EQ(window.takeSuppressed("a"), 2);
    EXPECT_EQ(window.takeSuppressed("a"), 0) << "taking clears the count";
    EXPECT_EQ(window.takeSuppressed("never"), 0);
}

TEST(DedupWindow, FullOfYoungKeysIsEmptiedForANewKeyButOldKeysAloneAreEvicted) {
    DedupClock clock;
    DedupWindow window(std::chrono::seconds(60), clock.fn());
    // 2048 keys fill the window. The clock stands still meanwhile, so none of them is old enough
    // to evict.
    for (int i = 0; i < 2048; ++i)
        ASSERT_TRUE(window.allow("k" + std::to_string(i)));
    EXPECT_FALSE(window.allow("k1"));
    // No old key can make room, so the whole table is cleared and only "new" remains.
    EXPECT_TRUE(window.allow("new"));
    EXPECT_EQ(window.size(), 1u);
    EXPECT_TRUE(window.allow("k1")) << "the emptied key passes again";
    EXPECT_EQ(window.takeSuppressed("k1"), 0) << "counts of evicted keys go with them";

    DedupWindow aging(std::chrono::seconds(60), clock.fn());
    for (int i = 0; i < 2000; ++i)
        aging.allow("old" + std::to_string(i));
    // Now 2000 keys are exactly 60 s old, which already counts as old. With 48 young ones the
    // window is full again; the next key drops the 2000 and leaves 48 + 1 = 49.
    clock.now += 60'000;
    for (int i = 0; i < 48; ++i)
        aging.allow("young" + std::to_string(i));
    EXPECT_TRUE(aging.allow("another"));
    EXPECT_EQ(aging.size(), 49u) << "only the keys a window old were dropped";
    EXPECT_FALSE(aging.allow("young0"));
}

TEST(NewUuid, IsLowerCaseVersionFourAndFresh) {
    // The fixed 4 marks the version, and the group after it starts with 8, 9, a or b, the variant
    // of standard UUIDs.
    const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const auto id = newUuid();
        EXPECT_TRUE(std::regex_match(id, form)) << id;
        seen.insert(id);
    }
    // The set drops duplicates, so 50 entries mean that no two ids were equal.
    EXPECT_EQ(seen.size(), 50u);
}

// A tap, select or toggle goes when a user_action follows within 3000 ms: 1000 to 4000 is still
// inside, 1000 to 4001 is not. A nav in between breaks the link, an input does not, and a tap
// after the action stays.
TEST(DedupTapsForEvent, UserActionSentenceReplacesTheTapsItExplains) {
    auto crumb = [](const char* kind, std::int64_t t) { return ordered_json{{"t", t}, {"kind", kind}}; };
    // Flattens the list to text such as "tap@1000 ", with a space after each entry, which is why
    // the expected strings end in one.
    auto kinds = [](const std::vector<ordered_json>& v) {
        std::string s;
        for (const auto& c : v)
            s += c["kind"].get<std::string>() + "@" + std::to_string(c["t"].get<std::int64_t>()) + " ";
        return s;
    };
    struct Case { const char* name; std::vector<ordered_json> in; std::string out; };
    const Case cases[] = {
        {"within 3 s", {crumb("tap", 1000), crumb("user_action", 3500)}, "user_action@3500 "},
        {"exactly 3 s", {crumb("select", 1000), crumb("user_action", 4000)}, "user_action@4000 "},
        {"too late", {crumb("tap", 1000), crumb("user_action", 4001)}, "tap@1000 user_action@4001 "},
        {"nav between", {crumb("tap", 1000), crumb("nav", 2000), crumb("user_action", 3500)},
         "tap@1000 nav@2000 user_action@3500 "},
        {"input is transparent", {crumb("toggle", 1000), crumb("input", 1500), crumb("user_action", 2000)},
         "input@1500 user_action@2000 "},
        {"tap last stays", {crumb("user_action", 1000), crumb("tap", 1200)}, "user_action@1000 tap@1200 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kinds(dedupTapsForEvent(c.in)), c.out);
    }
}
