// The booking form's pure rules: the picker's filter, a booking's length in words, a package card's
// sessions, and the staff a line without one is given.

#include "features/booking/data/booking_form_rules.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::booking;

namespace {

// Builds a service with just the fields these rules read; the length defaults to 45 minutes where
// a test doesn't care about it.
models::ServiceDto service(std::int64_t id, QString name, std::int64_t category, std::int64_t minutes = 45) {
    models::ServiceDto s;
    s.id = id;
    s.name = std::move(name);
    s.categoryId = category;
    s.estimatedMinutes = minutes;
    return s;
}

// The expected numbers are positions in the services list, not ids: "GEL removal" has id 3 but is
// shown as 2. The search drops outer blanks and ignores case, so "  gel " finds positions 0 and 2
// although the chosen tab, category 1, holds just the first of them.
TEST(BookingFormRules, ASearchLooksThroughEveryCategoryAndAnEmptyOneFollowsTheTab) {
    const std::vector<models::ServiceDto> services{service(1, "Gel Manicure", 1), service(2, "Pedicure", 1),
                                                   service(3, "GEL removal", 2), service(4, "Facial", 2)};
    struct Case {
        const char* name;
        std::optional<std::int64_t> category;
        QString query;
        std::vector<int> shown;
    };
    const Case cases[] = {
        {"search ignores the tab", 1, "  gel ", {0, 2}},
        {"all, no search", std::nullopt, "", {0, 1, 2, 3}},
        {"a tab, no search", 2, "", {2, 3}},
        {"nothing matches", std::nullopt, "wax", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filterServicesForPicker(services, c.category, c.query), c.shown);
    }
}

// The wording changes with the form: whole hours give "2 Hour" with no minutes part, while 90
// splits into 1 hour and 30 minutes with the short units.
TEST(BookingFormRules, LengthsReadInMinutesHoursOrBoth) {
    EXPECT_EQ(formatBookingDuration(45, AppLanguage::English), "45 Min");
    EXPECT_EQ(formatBookingDuration(90, AppLanguage::English), "1 hr 30 min");
    EXPECT_EQ(formatBookingDuration(120, AppLanguage::English), "2 Hour");
    EXPECT_EQ(formatBookingDuration(90, AppLanguage::TraditionalChinese), "1 小時 30 分鐘");
}

TEST(BookingFormRules, APartyLastsAsLongAsItsLongestPersonAndOnePersonEndToEnd) {
    const models::ServiceDto a = service(1, "A", 1, 60);
    const models::ServiceDto b = service(2, "B", 1, 30);
    // The last number of each entry tells the people apart. Both services belong to person 0 here,
    // so they run one after the other: 60 + 30 = 90.
    EXPECT_EQ(bookingOrderMinutes({{&a, 1, 0}, {&b, 2, 0}}, std::nullopt), 90);
    // Two people are served side by side, so the longer one decides: max(60, 30) = 60.
    EXPECT_EQ(bookingOrderMinutes({{&a, 1, 0}, {&b, 2, 1}}, std::nullopt), 60);
    // Explicit timings replace the end-to-end rule. The first entry keeps its service's 60 minutes
    // and ends at 60, the second starts at 90 and takes 20 instead of 30, so the latest end is
    // 110.
    EXPECT_EQ(bookingOrderMinutes({{&a, 1, 0}, {&b, 2, 0}}, std::vector<LineTiming>{{0, std::nullopt}, {90, 20}}), 110);
}

TEST(BookingFormRules, ACardsCapacityIsItsTightestLimitLessTheLinesOnIt) {
    customers::CustomerPackageDto card;
    card.remainingSessions = 2;
    EXPECT_EQ(packageCapacity(card, 0), 2);
    EXPECT_EQ(packageCapacity(card, 2), 0);
    // Two sessions are still left on the card, but the daily limit of 1 is already met, and the
    // smaller of the two allowances wins.
    card.dailyLimit = 1;
    card.redeemedToday = 1;
    EXPECT_EQ(packageCapacity(card, 0), 0) << "used up for today";
    card = {};
    // A card without limits counts as 2^30 sessions instead of a special value, so the lines on it
    // can be subtracted as usual.
    EXPECT_EQ(packageCapacity(card, 5), (std::int64_t(1) << 30) - 5) << "no limit";
}

// Candidates and offsets are keyed by the position of the line; own staff, windows and results are
// lists in that same order. Lines are settled from first to last, and a member already given an
// overlapping window is passed over if another candidate is free.
TEST(BookingFormRules, LinesWithoutStaffTakeTheFirstCandidateWhoIsFreeThen) {
    struct Case {
        const char* name;
        std::map<int, std::vector<std::int64_t>> candidates;
        std::vector<std::optional<std::int64_t>> own;
        std::map<int, int> offsets;
        std::vector<TimeWindow> windows;
        std::vector<std::int64_t> expected;
    };
    const Case cases[] = {
        {"one qualified member takes both lines of a party of two", {{0, {7}}, {1, {7}}}, {std::nullopt, std::nullopt},
         {{0, 0}, {1, 0}}, {{0, 60}, {0, 60}}, {7, 7}},
        {"two members take one line each", {{0, {7, 8}}, {1, {7, 8}}}, {std::nullopt, std::nullopt}, {{0, 0}, {1, 0}},
         {{0, 60}, {0, 60}}, {7, 8}},
        {"a line with its own staff keeps it and counts", {{1, {7, 8}}}, {7, std::nullopt}, {{1, 0}}, {{0, 60}, {30, 90}},
         {7, 8}},
        {"windows that only touch do not clash", {{0, {7}}, {1, {7, 8}}}, {std::nullopt, std::nullopt}, {{0, 0}, {1, 0}},
         {{0, 60}, {60, 90}}, {7, 7}},
        {"the offset skips candidates already refused", {{0, {7, 8, 9}}}, {std::nullopt}, {{0, 2}}, {{0, 60}}, {9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveAutoAssignAvoidingOverlap(c.candidates, c.own, c.offsets, c.windows), c.expected);
    }
}

TEST(BookingFormRules, CandidatesAreTheStaffOnShiftWhoTakeTheCategoryInRosterOrder) {
    staff::StaffPickerSource source;
    const auto member = [](std::int64_t id, QString name, std::vector<std::int64_t> categories, bool provides = true) {
        staff::StaffDto s;
        s.id = id;
        s.name = std::move(name);
        s.serviceCategoryIds = std::move(categories);
        s.providesServices = provides;
        return s;
    };
    // For category 5, Ana qualifies because an empty category list means no restriction, and Bo
    // because his names it. Cy has another category and Di provides no services.
    source.active = {member(1, "Ana", {}), member(2, "Bo", {5}), member(3, "Cy", {9}), member(4, "Di", {}, false),
                     member(5, "Ed", {})};
    source.all = source.active;
    source.onDuty.inShiftNow = {1, 2, 3, 4, 5};
    // Ed is listed as on shift as well; being on leave outweighs that and drops him.
    source.onDuty.onLeaveNow = {5};
    std::vector<QString> names;
    for (const auto& s : autoAssignCandidates(5, source))
        names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<QString>{"Ana", "Bo"}));
}

} // namespace
