/*
 * Checks how a store's weekly hours and dated holidays are read from JSON text, combined into an
 * answer for a given date, and extended with batches of closed days. A holiday on a date goes
 * before the weekday's hours. Several readers exist side by side: strict ones that refuse bad text
 * as a whole, and lenient ones that keep what they can. Minutes count from midnight, weekdays run
 * from 1 for Monday to 7 for Sunday, and a closing minute is no longer open.
 */
#include "core/booking/store_hours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glimmerpad::booking {
namespace {

using models::Json;

// Writes each holiday as its date plus "closed" or its minutes, such as "2025-12-31 540-900".
// Names are left out, so a test that cares about a name must check it separately. The order of the
// list is kept.
std::vector<std::string> holidayDates(const std::vector<StoreHoliday>& list) {
    std::vector<std::string> out;
    for (const auto& h : list)
        out.push_back(h.date + (h.closed ? " closed" : " " + std::to_string(h.open) + "-" + std::to_string(h.close)));
    return out;
}

TEST(StoreHolidayKeys, DateKeys) {
    struct Case {
        const char* text;
        bool valid;
    };
    // A key needs exactly four, two and two ASCII digits with hyphens and must be a real calendar
    // day. Blanks are not trimmed, full-width digits are refused, and 29 February passes for 2024
    // but not for 2025.
    const Case cases[] = {
        {"2024-02-29", true},  {"2025-02-29", false}, {"2025-13-01", false}, {"2025-04-31", false},
        {"2025-1-05", false},  {" 2025-01-05", false}, {"2025-01-05 ", false}, {"2025-00-10", false},
        {"2025-01-00", false}, {"2025/01/05", false}, {"２０２５-01-05", false}, {"2025-12-31", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The explicit string_view selects the text form of the call. The JSON form is tried below
        // with a number.
        EXPECT_EQ(StoreHoliday::parseDateKey(std::string_view(c.text)).has_value(), c.valid);
    }
    EXPECT_EQ(StoreHoliday::parseDateKey(std::string_view("2024-02-29")), QDate(2024, 2, 29));
    EXPECT_FALSE(StoreHoliday::parseDateKey(Json(20250105))) << "only a text is a key";
    // The year is padded to four digits, which keeps keys at the same width.
    EXPECT_EQ(StoreHoliday::dateKeyOf(QDate(987, 3, 5)), "0987-03-05");
    // A UTC time of 23:59 would fall on the next day in zones further east. The key takes the date
    // as it stands and converts nothing.
    EXPECT_EQ(StoreHoliday::dateKeyOf(QDateTime(QDate(2025, 12, 1), QTime(23, 59), Qt::UTC)), "2025-12-01")
        << "the calendar fields as they are";

    const QDate first(2025, 6, 1);
    // A holiday is not past during any part of its own day. It becomes past at 00:00 of the next
    // one.
    EXPECT_FALSE(StoreHoliday::isPast("2025-06-01", QDateTime(first, QTime(0, 0), Qt::LocalTime)));
    EXPECT_FALSE(StoreHoliday::isPast("2025-06-01", QDateTime(first, QTime(23, 59), Qt::LocalTime)));
    EXPECT_TRUE(StoreHoliday::isPast("2025-06-01", QDateTime(first.addDays(1), QTime(0, 0), Qt::LocalTime)));
}

TEST(StoreHolidayReaders, OneEntry) {
    struct Case {
        const char* name;
        const char* entry;
        const char* reads; // "" refused
    };
    // A closed entry needs only a valid date and the exact word "closed", and its minutes are not
    // looked at. An open entry needs two whole numbers with 0 <= open < close <= 1440. Here 540.0
    // is accepted as whole, unlike in the weekly hours further down.
    const Case cases[] = {
        {"closed with a number for a name", R"({"date":"2025-12-25","name":7,"status":"closed"})", "2025-12-25 closed"},
        {"closed ignores minutes", R"({"date":"2025-12-25","status":"closed","open":"x"})", "2025-12-25 closed"},
        {"Closed with a capital", R"({"date":"2025-12-25","name":"","status":"Closed"})", ""},
        {"no status", R"({"date":"2025-12-25","name":""})", ""},
        {"open 540.0", R"({"date":"2025-12-31","status":"open","open":540.0,"close":900})", "2025-12-31 540-900"},
        {"open 540.5", R"({"date":"2025-12-31","status":"open","open":540.5,"close":900})", ""},
        {"open as text", R"({"date":"2025-12-31","status":"open","open":"540","close":900})", ""},
        {"both 0", R"({"date":"2025-12-31","status":"open","open":0,"close":0})", ""},
        {"close 1441", R"({"date":"2025-12-31","status":"open","open":0,"close":1441})", ""},
        {"whole day", R"({"date":"2025-12-31","status":"open","open":0,"close":1440})", "2025-12-31 0-1440"},
        {"open after close", R"({"date":"2025-12-31","status":"open","open":900,"close":600})", ""},
        {"no close", R"({"date":"2025-12-31","status":"open","open":600})", ""},
        {"a date that is no date", R"({"date":"2025-02-29","status":"closed"})", ""},
        {"not an object", R"("2025-12-25")", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A bad entry gives an empty optional, not an exception, so a list reader can skip it and
        // go on.
        const auto h = StoreHoliday::tryFromJson(Json::parse(c.entry));
        EXPECT_EQ(h ? holidayDates({*h}).front() : std::string(), c.reads);
    }
    // A name that is not text is replaced by an empty one and does not cost the entry.
    EXPECT_EQ(StoreHoliday::tryFromJson(Json::parse(R"({"date":"2025-12-25","name":7,"status":"closed"})"))->name, "");
}

TEST(StoreHolidayReaders, Lists) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> lenient;
        // One bad entry makes the strict reader return nothing at all, while the lenient one keeps
        // the good entries around it. A repeated date is not an error for either: the first entry
        // wins.
        std::optional<std::vector<std::string>> strict; // none: no result
    };
    // An empty list is a valid result, "no holidays", and differs from std::nullopt, which means
    // the text could not be read.
    const std::vector<std::string> none;
    // Blank text and "[]" both read as no holidays, but "{}" is refused by the strict reader
    // because the top level must be an array. Reading does not sort: 31 December stays before 25
    // December when the text has it so.
    const Case cases[] = {
        {"empty text", "", none, none},
        {"blanks", "  \n\t", none, none},
        {"empty array", "[]", none, none},
        {"empty object", "{}", none, std::nullopt},
        {"no JSON", "closed on Monday", none, std::nullopt},
        {"a text, then a valid entry", R"(["x",{"date":"2025-12-25","name":"","status":"closed"}])",
         {"2025-12-25 closed"}, std::nullopt},
        {"the first of a date wins",
         R"([{"date":"2025-12-25","name":"","status":"closed"},{"date":"2025-12-25","name":"","status":"open","open":600,"close":900}])",
         {"2025-12-25 closed"}, std::vector<std::string>{"2025-12-25 closed"}},
        {"the text's order is kept",
         R"([{"date":"2025-12-31","status":"closed"},{"date":"2025-12-25","status":"closed"}])",
         {"2025-12-31 closed", "2025-12-25 closed"}, std::vector<std::string>{"2025-12-31 closed", "2025-12-25 closed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(holidayDates(StoreHoliday::parseList(c.text)), c.lenient);
        const auto strict = StoreHoliday::parseListStrict(std::string(c.text));
        // Stops the test if only one side has a list, because both optionals are dereferenced
        // next.
        ASSERT_EQ(strict.has_value(), c.strict.has_value());
        if (strict) {
            EXPECT_EQ(holidayDates(*strict), *c.strict);
        }
    }
    EXPECT_EQ(StoreHoliday::parseListStrict(std::nullopt), std::vector<StoreHoliday>{}) << "no text is no holidays";
}

TEST(StoreHolidayReaders, EncodeSortsAndWritesNothingForNone) {
    EXPECT_EQ(StoreHoliday::encodeList({}), "");
    // Given latest first, so the sorted text below shows that the encoder orders by date.
    const std::vector<StoreHoliday> list{StoreHoliday::openOn("2025-12-31", "", 600, 900),
                                         StoreHoliday::closedOn("2025-12-25", "Christmas")};
    const std::string text = StoreHoliday::encodeList(list);
    // The exact text is pinned, including key order. A closed entry carries no open or close, and
    // an empty name is still written.
    EXPECT_EQ(text, R"([{"date":"2025-12-25","name":"Christmas","status":"closed"},)"
                    R"({"date":"2025-12-31","name":"","status":"open","open":600,"close":900}])");
    EXPECT_EQ(list.front().date, "2025-12-31") << "the list given is left as it was";
    // Reading back restores the same holidays, but in date order: list[1] comes first.
    EXPECT_EQ(StoreHoliday::parseListStrict(text), (std::vector<StoreHoliday>{list[1], list[0]}));
}

// Monday 2025-03-17 and Tuesday 09:00-17:00, Wednesday 09:00-09:00, nothing else.
constexpr const char* kWeek =
    R"({"1":{"open":540,"close":1020},"2":{"open":540,"close":1020},"3":{"open":540,"close":540}})";
// 18 March is a Tuesday with normal hours, closed here. 23 March is a Sunday without hours and
// appears twice: the open entry, 10:00 to 14:00, comes first and wins over the closed one.
constexpr const char* kHolidays =
    R"([{"date":"2025-03-18","name":"","status":"closed"},)"
    R"({"date":"2025-03-23","name":"","status":"open","open":600,"close":840},)"
    R"({"date":"2025-03-23","name":"","status":"closed"}])";

TEST(StoreHours, ResolvesADate) {
    const auto hours = StoreHours::parse(kWeek, kHolidays);
    const auto never = StoreHours::parse("", "");
    const auto emptyWeek = StoreHours::parse("{}", "");
    // A week passed as an empty map counts as never set, so it behaves like the empty text and not
    // like "{}".
    const auto plain = StoreHours(std::map<int, DayHours>{});
    // The holiday limits its own date only. All other dates stay unrestricted because no week is
    // set.
    const auto closedHoliday = StoreHours({}, {StoreHoliday::closedOn("2025-03-20")});
    struct Case {
        const char* name;
        // A reference, so the StoreHours objects above must stay alive as long as the table.
        const StoreHours& hours;
        QDate date;
        // No window can mean closed or unrestricted. The minutes in openAt and closedAt tell the
        // two apart.
        std::optional<DayHours> window;
        std::vector<int> openAt, closedAt;
        int openMinutes;
    };
    const Case cases[] = {
        {"Monday", hours, QDate(2025, 3, 17), DayHours{540, 1020}, {540, 1019}, {539, 1020}, 480},
        {"a closed holiday on an open weekday", hours, QDate(2025, 3, 18), std::nullopt, {}, {0, 540, 600, 1439}, 0},
        {"open equals close", hours, QDate(2025, 3, 19), std::nullopt, {}, {540}, 0},
        {"a weekday without hours", hours, QDate(2025, 3, 20), std::nullopt, {}, {600}, 0},
        {"an open holiday on a closed Sunday; the first of its date", hours, QDate(2025, 3, 23), DayHours{600, 840},
         {600, 839}, {599, 840}, 240},
        {"hours never set", never, QDate(2025, 3, 20), std::nullopt, {0, 720, 1439}, {}, 720},
        {"the plain constructor with no week", plain, QDate(2025, 3, 20), std::nullopt, {0, 1439}, {}, 720},
        {"\"{}\" is set, every day closed", emptyWeek, QDate(2025, 3, 20), std::nullopt, {0, 1439}, {}, 0},
        {"no week but a closed holiday", closedHoliday, QDate(2025, 3, 20), std::nullopt, {}, {0, 720}, 0},
        {"no week, the day after that holiday", closedHoliday, QDate(2025, 3, 21), std::nullopt, {0}, {}, 720},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.hours.forDate(c.date), c.window);
        for (int m : c.openAt)
            EXPECT_TRUE(c.hours.isOpenAt(c.date, m)) << m;
        for (int m : c.closedAt)
            EXPECT_FALSE(c.hours.isOpenAt(c.date, m)) << m;
        EXPECT_EQ(c.hours.openMinutesOn(c.date), c.openMinutes);
    }
    EXPECT_TRUE(closedHoliday.constrains(QDate(2025, 3, 20)));
    // The question is asked per date: the same object limits 20 March and leaves 21 March alone.
    EXPECT_FALSE(closedHoliday.constrains(QDate(2025, 3, 21)));
    EXPECT_EQ(hours.holidayOn(QDate(2025, 3, 18)), StoreHoliday::closedOn("2025-03-18"));
    EXPECT_FALSE(hours.holidayOn(QDate(2025, 3, 17)));
}

TEST(StoreHours, SuggestedWindowAndClosedWeekdays) {
    const auto hours = StoreHours::parse(kWeek, kHolidays);
    EXPECT_EQ(hours.suggestedOpenWindow(QDate(2025, 3, 17)), (DayHours{540, 1020}));
    EXPECT_EQ(hours.suggestedOpenWindow(QDate(2025, 3, 18)), (DayHours{540, 1020})) << "holidays are not asked";
    // Equal opening and closing minutes make no usable window, so the default of 540 to 1020 is
    // suggested.
    EXPECT_EQ(hours.suggestedOpenWindow(QDate(2025, 3, 19)), (DayHours{540, 1020})) << "09:00-09:00";
    // Monday's 600 to 900 is not borrowed for Tuesday. A weekday without hours gets the default.
    EXPECT_EQ(StoreHours({{1, {600, 900}}}).suggestedOpenWindow(QDate(2025, 3, 18)), (DayHours{540, 1020}))
        << "none that day";
    EXPECT_FALSE(hours.isWeekdayClosed(1));
    // Wednesday is closed because it opens and closes at 540, Sunday because it has no entry. The
    // open holiday on Sunday 23 March does not count, as this looks at the weekly pattern only.
    EXPECT_TRUE(hours.isWeekdayClosed(3));
    EXPECT_TRUE(hours.isWeekdayClosed(7));
    EXPECT_EQ(DayHours({540, 1080}).toJson().dump(), R"({"open":540,"close":1080})");
}

TEST(StoreHours, WeeklyHoursReadStrictlyOrAsStored) {
    EXPECT_EQ(StoreHours::readWeekly(R"({"6":{"open":600,"close":960},"1":{"open":540,"close":1080}})"),
              (std::map<int, DayHours>{{1, {540, 1080}}, {6, {600, 960}}}));
    // Weekday 9 and minutes outside the day come through unchanged, so a caller of readWeekly has
    // to check ranges itself.
    EXPECT_EQ(StoreHours::readWeekly(R"({"9":{"open":-5,"close":2000}})"), (std::map<int, DayHours>{{9, {-5, 2000}}}))
        << "no range check when reading";
    // Keys must be numbers, and each day must be an object with two integers. 540.0 is refused
    // here although a holiday accepts it.
    const char* refused[] = {
        "not json",
        "[]",
        R"({"Mon":{"open":540,"close":1080}})",
        R"({"1":[540,1080]})",
        R"({"1":{"open":540}})",
        R"({"1":{"open":null,"close":1080}})",
        R"({"1":{"open":540.5,"close":1080}})",
        R"({"1":{"open":540.0,"close":1080}})",
        R"({"1":{"open":"540","close":1080}})",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_THROW(StoreHours::parse(text, ""), models::JsonDecodeError);
        // What the primary has stored it still reads: the entry is left out, or the hours count as never set.
        const auto stored = StoreHours::parseStored(text, kHolidays);
        // Minute 300 is 05:00, outside every opening time in these texts. It counts as open, so
        // nothing of the refused week is applied as a limit.
        EXPECT_TRUE(stored.isOpenAt(QDate(2025, 3, 17), 300));
        EXPECT_FALSE(stored.isOpenAt(QDate(2025, 3, 18), 600)) << "its holidays still close the store";
    }
    const auto mixed = StoreHours::parseStored(R"({"1":{"open":540,"close":1080},"2":{"open":"x"},"8":{"open":0,"close":60}})", "");
    // Only weekday 1 survives: weekday 2 has text for its opening, and weekday 8 does not exist.
    // The stored reader drops such a weekday, whereas readWeekly keeps it. One good entry is
    // enough for the hours to count as configured.
    EXPECT_EQ(mixed.weekly(), (std::map<int, DayHours>{{1, {540, 1080}}}));
    EXPECT_FALSE(mixed.unconfigured());
    EXPECT_EQ(StoreHours::parseStored("garbage", "").openMinutesOn(QDate(2025, 3, 17)), 720);
}

TEST(HolidayBatch, MergesClosedDays) {
    const std::vector<StoreHoliday> existing{StoreHoliday::openOn("2025-12-24", "Eve", 600, 900),
                                             StoreHoliday::closedOn("2025-12-31", "NYE")};
    // 26 and 20 December are new, which makes two created. 24 December is already listed and the
    // second 26 December repeats the first, so both are reported as skipped, in input order. 30
    // February is no date and appears in neither result. The open hours on the 24th are kept and
    // not overwritten, and the merged list comes sorted by date.
    const auto merged = mergeClosedDates(existing, {"2025-12-26", "2025-02-30", "2025-12-24", "2025-12-26", "2025-12-20"});
    EXPECT_EQ(merged.created, 2);
    EXPECT_EQ(merged.skipped, (std::vector<std::string>{"2025-12-24", "2025-12-26"}));
    EXPECT_EQ(holidayDates(merged.holidays),
              (std::vector<std::string>{"2025-12-20 closed", "2025-12-24 600-900", "2025-12-26 closed", "2025-12-31 closed"}));

    struct Case {
        const char* name;
        const char* start;
        const char* end;
        // Without a value the check for past days is left out, so a range starting in May passes.
        std::optional<QDateTime> today;
        std::optional<HolidayBatchError> error;
        // Counts new days only: 30 December to 2 January is four days, but the 31st already
        // exists, which leaves three.
        int created;
    };
    // Late in the evening on purpose: 1 June is still allowed at 23:00, since only the day is
    // compared.
    const QDateTime june1(QDate(2025, 6, 1), QTime(23, 0), Qt::LocalTime);
    // Both ends count: 1 January to 31 March is 31 + 28 + 31 = 90 days, the longest range allowed.
    // A range that is both past and too long reports pastDate, so that check comes before the
    // length.
    const Case cases[] = {
        {"one day", "2025-06-01", "2025-06-01", june1, std::nullopt, 1},
        {"90 days", "2025-01-01", "2025-03-31", std::nullopt, std::nullopt, 90},
        {"91 days", "2025-01-01", "2025-04-01", std::nullopt, HolidayBatchError::rangeTooLarge, 0},
        {"end first", "2025-03-02", "2025-03-01", std::nullopt, HolidayBatchError::invalidRange, 0},
        {"no date", "2025-02-30", "2025-03-01", std::nullopt, HolidayBatchError::invalidRange, 0},
        {"past and too long", "2025-01-01", "2025-12-31", june1, HolidayBatchError::pastDate, 0},
        {"past without today", "2025-05-30", "2025-06-02", std::nullopt, std::nullopt, 4},
        {"across a year", "2025-12-30", "2026-01-02", june1, std::nullopt, 3}, // the 31st is listed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = mergeClosedRange(existing, c.start, c.end, c.today);
        if (c.error) {
            // The outcome holds either an error or a merged list. Its type is asserted first
            // because std::get throws when the other one is held.
            ASSERT_TRUE(std::holds_alternative<HolidayBatchError>(outcome));
            EXPECT_EQ(std::get<HolidayBatchError>(outcome), *c.error);
        } else {
            ASSERT_TRUE(std::holds_alternative<HolidayBatchMerged>(outcome));
            EXPECT_EQ(std::get<HolidayBatchMerged>(outcome).created, c.created);
        }
    }
    // Compared by content with STREQ, since comparing two C strings with EXPECT_EQ would compare
    // their addresses.
    EXPECT_STREQ(holidayBatchErrorCode(HolidayBatchError::rangeTooLarge), "range_too_large");
    EXPECT_STREQ(holidayBatchErrorCode(HolidayBatchError::pastDate), "past_date");
    EXPECT_STREQ(holidayBatchErrorCode(HolidayBatchError::invalidRange), "invalid_range");
}

} // namespace
} // namespace glimmerpad::booking
