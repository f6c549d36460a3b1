/*
 * Pins the rules for staging a customer's package cards on the services picked for a walk-in. Card
 * capacity is tested by itself; then taps on services and cards run through Staging, whose
 * selection and selected card are changed by both handlers. Each tap therefore starts from the
 * state the previous one left, and the order of the taps is part of each test.
 */
#include "features/check_in/data/checkin_package_staging.h"

#include <gtest/gtest.h>

namespace glimmerpad::checkin {
namespace {

constexpr std::int64_t kHair = 10;
constexpr std::int64_t kNails = 20;

// With neither a service nor categories the card covers any service. Daily and weekly limits stay
// unset unless a test fills them in.
models::CustomerPackageDto card(std::int64_t id, std::optional<int> remaining, std::optional<std::int64_t> service = {},
                                std::vector<std::int64_t> categories = {}) {
    models::CustomerPackageDto p;
    p.id = id;
    p.name = QStringLiteral("Card %1").arg(id);
    p.status = QStringLiteral("active");
    p.remainingSessions = remaining;
    p.serviceId = service;
    p.categoryIds = std::move(categories);
    return p;
}

// Services 1 to 3 share the Hair category and 4 alone is in Nails, so a Hair card covers three of
// them and leaves one uncovered.
struct Staging {
    std::vector<WalkInService> services{{1, "Cut", Money::fromCents(4000), kHair, "Hair", 30},
                                        {2, "Colour", Money::fromCents(9000), kHair, "Hair", 60},
                                        {3, "Trim", Money::fromCents(2000), kHair, "Hair", 20},
                                        {4, "Gel", Money::fromCents(3500), kNails, "Nails", 45}};
    std::map<std::int64_t, QString> categories{{kHair, "Hair"}, {kNails, "Nails"}};
    WalkInSelection selection;
    std::optional<models::CustomerPackageDto> selected;
    PackageStagingContext context() const { return {services, categories}; }
    void tapService(std::int64_t id) { onServiceChipTapped(selection, selected, context(), id); }
    // The returned text is a category name, given when the card works by category and no selected
    // service can take it; otherwise the result is nullopt.
    std::optional<QString> tapCard(const models::CustomerPackageDto& p) {
        return onPackageCardSelected(selection, selected, context(), p);
    }
    // Gives nullopt both for a service that is not picked and for one picked without a package, so
    // tests pair it with picked() to tell them apart.
    std::optional<std::int64_t> packageOf(std::int64_t service) const {
        const auto it = selection.packageByService.find(service);
        return it == selection.packageByService.end() ? std::nullopt : std::optional(it->second);
    }
    bool picked(std::int64_t service) const {
        return std::find(selection.picked.begin(), selection.picked.end(), service) != selection.picked.end();
    }
};

TEST(CheckinPackageStaging, CapacityTakesTheTightestLimitLessWhatIsStaged) {
    struct Case {
        const char* name;
        std::optional<int> remaining, daily, weekly;
        int today, week, staged;
        std::int64_t capacity;
    };
    // Capacity is the smallest of the sessions left, the daily limit less today's uses and the
    // weekly limit less this week's, then less what is staged, and never below 0. In "weekly limit
    // tighter" that is min(9, 4 - 0, 3 - 1) - 0 = 2. An unlimited card starts from 1'073'741'824
    // and still loses its staged uses.
    const Case cases[] = {
        {"unlimited, no limits", std::nullopt, std::nullopt, std::nullopt, 0, 0, 2, 1'073'741'824 - 2},
        {"sessions left", 5, std::nullopt, std::nullopt, 0, 0, 1, 4},
        {"daily limit used up", 5, 2, std::nullopt, 2, 0, 0, 0},
        {"daily limit overdrawn is 0, never negative", 5, 1, std::nullopt, 3, 0, 0, 0},
        {"weekly limit tighter", 9, 4, 3, 0, 1, 0, 2},
        {"staged beyond the room", 1, std::nullopt, std::nullopt, 0, 0, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = card(7, c.remaining);
        p.dailyLimit = c.daily;
        p.weeklyLimit = c.weekly;
        p.redeemedToday = c.today;
        p.redeemedThisWeek = c.week;
        WalkInSelection s;
        // Stagings are held per service, so each one needs its own service id (100, 101) to count
        // as a separate use of card 7.
        for (int i = 0; i < c.staged; ++i)
            selectAndRedeem(s, 100 + i, 7);
        EXPECT_EQ(packageCapacity(p, s), c.capacity);
    }
}

TEST(CheckinPackageStaging, ServiceTapsWithACardSelected) {
    Staging st;
    const auto hair = card(7, 5, std::nullopt, {kHair});
    st.selected = hair;

    st.tapService(1);
    EXPECT_EQ(st.packageOf(1), 7) << "a covered service is selected and staged";
    st.tapService(1);
    EXPECT_TRUE(st.picked(1)) << "tapping a staged service clears its package only";
    EXPECT_EQ(st.packageOf(1), std::nullopt);
    st.tapService(1);
    EXPECT_EQ(st.packageOf(1), 7) << "and a further tap stages it again";

    st.tapService(4);
    EXPECT_TRUE(st.picked(4));
    EXPECT_EQ(st.packageOf(4), std::nullopt) << "a service the card does not cover is selected without a package";

    // A selected service staged on another package moves to the selected card when covered...
    setPackageForService(st.selection, 1, 99);
    st.tapService(1);
    EXPECT_EQ(st.packageOf(1), 7);
    // ...and is deselected, with its staff and package, when the card does not cover it.
    setPackageForService(st.selection, 4, 99);
    // Staff is assigned so that the next tap can show that deselecting a service clears this entry
    // too.
    st.selection.staffByService[4] = 3;
    st.tapService(4);
    EXPECT_FALSE(st.picked(4));
    EXPECT_FALSE(st.selection.staffByService.count(4));
    EXPECT_EQ(st.packageOf(4), std::nullopt);

    // No room left: a plain selection.
    st.selected = card(8, 0, std::nullopt, {kHair});
    // Card 8 covers Hair, so service 2 would qualify; only its 0 remaining sessions keep the
    // package off.
    st.tapService(2);
    EXPECT_TRUE(st.picked(2));
    EXPECT_EQ(st.packageOf(2), std::nullopt);
}

TEST(CheckinPackageStaging, SelectingACardStagesTheSelectedServicesItCanTake) {
    Staging st;
    // No card is selected yet, so these are plain picks, and they fix the selection order as 3, 1,
    // 2.
    for (std::int64_t id : {3, 1, 2})
        st.tapService(id);
    const auto two = card(7, 2, std::nullopt, {kHair});
    // The two sessions go to services 3 and 1 in that order, leaving none for 2.
    EXPECT_EQ(st.tapCard(two), std::nullopt);
    EXPECT_EQ(st.packageOf(3), 7) << "selection order, not catalogue order";
    EXPECT_EQ(st.packageOf(1), 7);
    EXPECT_EQ(st.packageOf(2), std::nullopt) << "the card had room for two";

    // Another card staged by hand on a service, then the first card tapped again: it leaves every
    // service it was on.
    setPackageForService(st.selection, 2, 7);
    // Tapping the selected card deselects it. All three services are on card 7 by now, one more
    // than its two sessions, and every one is released.
    st.tapCard(two);
    EXPECT_FALSE(st.selected.has_value());
    EXPECT_TRUE(st.selection.packageByService.empty());
    EXPECT_EQ(st.selection.picked.size(), 3u) << "the services stay selected";
}

// Each block starts from a fresh Staging with nothing picked, so the card's own shape decides the
// result: one service, one service without room, categories, or any service.
TEST(CheckinPackageStaging, ACardNoSelectedServiceCanTake) {
    {
        Staging st;
        EXPECT_EQ(st.tapCard(card(7, 3, 4)), std::nullopt);
        EXPECT_TRUE(st.picked(4)) << "a single-service card selects its service";
        EXPECT_EQ(st.packageOf(4), 7);
    }
    {
        Staging st;
        EXPECT_EQ(st.tapCard(card(7, 0, 4)), std::nullopt);
        EXPECT_FALSE(st.picked(4)) << "not without room";
    }
    {
        Staging st;
        // Category 99 is not in the known categories and is skipped. Nails (20) then wins over
        // Hair (10) because the card's own order counts, not the id order.
        EXPECT_EQ(st.tapCard(card(7, 3, std::nullopt, {99, kNails, kHair})), QStringLiteral("Nails"))
            << "the first of its categories the screen knows";
        EXPECT_TRUE(st.selection.picked.empty());
    }
    {
        Staging st;
        EXPECT_EQ(st.tapCard(card(7, 3)), std::nullopt) << "an any-service card changes nothing further";
        EXPECT_TRUE(st.selection.picked.empty());
        // The card is still selected, so later service taps can stage it.
        EXPECT_EQ(st.selected->id, 7);
    }
}

} // namespace
} // namespace glimmerpad::checkin
