/*
 * Checks how a turn sheet's sort settings survive storage as text. The parser must turn malformed
 * text into a usable value, judging mode, order and rotation separately. The encoder must write
 * compact JSON that the parser reads back to an equal value with an equal hash. A copy helper then
 * derives new settings from existing ones, leaving the source untouched.
 */
#include "core/models/turn_sheet_settings.h"

#include <gtest/gtest.h>

namespace glimmerpad::models {
namespace {

TEST(TurnSheetSettings, ParsingToleratesAnythingStored) {
    const TurnSheetSettings standard;
    struct Case {
        const char* text;
        TurnSheetSettings expected;
    };
    // A mode that is unknown or not a string becomes manual without losing the order. Lists are
    // taken whole or not at all: [3.0,1] gives an empty order, not {1}. A string inside the
    // rotation's list or an unpadded date drops the rotation, while the outer {3, 1} stays.
    const Case cases[] = {
        {"", standard},
        {"not json", standard},
        {"[1,2]", standard},
        {R"({"mode":"shuffle","order":[4]})", {TurnSortMode::manual, {4}, std::nullopt}},
        {R"({"mode":"load","order":["3"]})", {TurnSortMode::load, {}, std::nullopt}},
        {R"({"mode":"load","order":[3.0,1]})", {TurnSortMode::load, {}, std::nullopt}},
        {R"({"mode":7,"order":[2,9]})", {TurnSortMode::manual, {2, 9}, std::nullopt}},
        {R"({"mode":"rotate","order":[3,1],"rotation":{"date":"2026-3-5","order":[1,3]}})",
         {TurnSortMode::rotate, {3, 1}, std::nullopt}},
        {R"({"mode":"rotate","order":[3,1],"rotation":{"date":"2026-03-05","order":[1,"3"]}})",
         {TurnSortMode::rotate, {3, 1}, std::nullopt}},
        {R"({"mode":"rotate","order":[],"rotation":{"date":"2026-03-05","order":[1,3]}})",
         {TurnSortMode::rotate, {}, TurnRotation{QDate(2026, 3, 5), {1, 3}}}},
        // Month and day roll over as the calendar does.
        {R"({"mode":"rotate","order":[],"rotation":{"date":"2026-02-30","order":[2]}})",
         {TurnSortMode::rotate, {}, TurnRotation{QDate(2026, 3, 2), {2}}}},
        {R"({"mode":"rotate","order":[],"rotation":{"date":"2026-13-01","order":[2]}})",
         {TurnSortMode::rotate, {}, TurnRotation{QDate(2027, 1, 1), {2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TurnSheetSettings::parse(c.text), c.expected);
    }
}

TEST(TurnSheetSettings, EncodingIsCompactAndReadsBackEqual) {
    EXPECT_EQ(TurnSheetSettings().encode(), "");
    // An empty order is still written, while a missing rotation leaves its key out.
    EXPECT_EQ((TurnSheetSettings{TurnSortMode::load, {}, std::nullopt}.encode()), R"({"mode":"load","order":[]})");
    const TurnSheetSettings rotating{TurnSortMode::rotate, {4, 2, 7}, TurnRotation{QDate(2026, 3, 5), {2, 7, 4}}};
    EXPECT_EQ(rotating.encode(), R"({"mode":"rotate","order":[4,2,7],"rotation":{"date":"2026-03-05","order":[2,7,4]}})");
    EXPECT_EQ(TurnSheetSettings::parse(rotating.encode()), rotating);
    EXPECT_EQ(qHash(TurnSheetSettings::parse(rotating.encode())), qHash(rotating));
    // {4,2,7} and {4,7,2} hold the same ids, so the hash has to depend on their sequence.
    EXPECT_NE(qHash(rotating), qHash(rotating.copyWith(std::nullopt, std::vector<std::int64_t>{4, 7, 2}, std::nullopt)));
}

TEST(TurnSheetSettings, CopyWithSetsButNeverRemovesARotation) {
    const TurnSheetSettings rotating{TurnSortMode::rotate, {1}, TurnRotation{QDate(2026, 3, 5), {1}}};
    // Passing nullopt keeps a field, so it cannot clear one: the rotation of March 5 outlives the
    // switch to manual.
    const TurnSheetSettings manual = rotating.copyWith(TurnSortMode::manual, std::nullopt, std::nullopt);
    EXPECT_EQ(manual.mode, TurnSortMode::manual);
    EXPECT_EQ(manual.order, std::vector<std::int64_t>{1});
    ASSERT_TRUE(manual.rotation);
    const TurnSheetSettings rolled = manual.copyWith(std::nullopt, std::nullopt, TurnRotation{QDate(2026, 3, 6), {1}});
    EXPECT_EQ(rolled.rotation->date, QDate(2026, 3, 6));
}

} // namespace
} // namespace glimmerpad::models
