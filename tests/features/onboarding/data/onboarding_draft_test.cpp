// The wizard's draft as it is kept on the device between starts, and the one-line store address the
// store information step joins from its parts and reads back.

#include "core/device/device_preferences.h"
#include "features/onboarding/data/onboarding_draft.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace glimmerpad::onboarding {
namespace {

using booking::DayHours;

// Checks reading against a table first and then joins the full addresses again, so the two
// directions are tied to each other and not only to fixed text.
TEST(OnboardingAddress, JoinsThePartsAndReadsThemBack) {
    struct Case {
        const char* text;
        ParsedAddress parts;
    };
    // The last part gives state and ZIP, the one before it the city, the first the street, and
    // whatever lies between becomes the unit, commas included. With just two parts the city wins:
    // "12 Oak Ave, IL 62704" leaves the street empty. A lowercase "il" is not taken as a state,
    // though the ZIP beside it is kept.
    const Case cases[] = {
        {"12 Oak Ave, Unit 5, Springfield, IL 62704", {"12 Oak Ave", "Unit 5", "Springfield", "IL", "62704"}},
        {"12 Oak Ave, Springfield, IL 62704", {"12 Oak Ave", "", "Springfield", "IL", "62704"}},
        {"12 Oak Ave, Suite 1, Floor 2, Springfield, IL 62704",
         {"12 Oak Ave", "Suite 1, Floor 2", "Springfield", "IL", "62704"}},
        {"12 Oak Ave", {"12 Oak Ave", "", "", std::nullopt, ""}},
        {" , ,  ", {}},
        {"", {}},
        {"12 Oak Ave, Springfield, IL", {"12 Oak Ave", "", "Springfield", "IL", ""}},
        {"12 Oak Ave, Springfield, il 62704", {"12 Oak Ave", "", "Springfield", std::nullopt, "62704"}},
        {"12 Oak Ave, IL 62704", {"", "", "12 Oak Ave", "IL", "62704"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParsedAddress::fromJoined(c.text), c.parts);
    }
    // Full addresses, with and without a suite, come back as they were joined.
    for (const ParsedAddress& parts : {cases[0].parts, cases[1].parts, cases[2].parts}) {
        // Only the first three rows go both ways.
        SCOPED_TRACE(parts.joined());
        EXPECT_EQ(ParsedAddress::fromJoined(parts.joined()), parts);
    }
    EXPECT_EQ(cases[0].parts.joined(), "12 Oak Ave, Unit 5, Springfield, IL 62704");
    // Each part is trimmed and empty ones add no comma. Without a state the ZIP stands alone in
    // the last part.
    EXPECT_EQ((ParsedAddress{" 12 Oak Ave ", "", "", std::nullopt, " 62704 "}).joined(), "12 Oak Ave, 62704");
    EXPECT_EQ(ParsedAddress{}.joined(), "");
}

TEST(OnboardingDraft, DefaultHoursAndOpenDays) {
    const WeeklyHours hours = defaultStoreHours();
    ASSERT_EQ(hours.size(), 6u);
    // Days are keyed from 1, and a closed day has no entry at all, as the check for day 7 shows.
    for (int day = 1; day <= 6; ++day)
        EXPECT_EQ(hours.at(day), (DayHours{540, 1080})) << day;
    EXPECT_FALSE(hours.count(7)) << "Sunday is closed";
    EXPECT_TRUE(hasAtLeastOneOpenDay(hours));
    EXPECT_FALSE(hasAtLeastOneOpenDay({}));
    // An entry alone does not make a day open. Where opening and closing are equal, as in 600 to
    // 600, the day counts as closed.
    EXPECT_FALSE(hasAtLeastOneOpenDay({{1, {600, 600}}, {3, {0, 0}}}));
}

// The store reads the clock through the lambda at each call, so a test moves time by changing now.
// The preferences and the clock are declared before the store because it uses both.
struct DraftRig {
    device::InMemoryDevicePreferences prefs;
    std::int64_t now = 1'767'000'000'000;
    OnboardingDraftStore store{prefs, [this] { return now; }};
};

// The assign flag and the operating mode differ from the defaults that load fills in, so a field
// lost on the way would show in the comparison.
OnboardingDraft filledDraft() {
    OnboardingDraft d;
    d.storeName = "Glow";
    d.storePhone = "(212) 555-0100";
    d.storeStreet = "12 Oak Ave";
    d.storeCity = "Springfield";
    d.storeState = "IL";
    d.storeZip = "62704";
    d.storeAddress = "12 Oak Ave, Springfield, IL 62704";
    d.hours = {{1, {600, 1020}}, {7, {660, 900}}};
    d.ownerName = "Mia Chen";
    d.ownerPin = "4821";
    d.ownerEmail = "mia@glow.test";
    d.autoAssignStaff = true;
    d.operatingMode = "walkInQueue";
    return d;
}

TEST(OnboardingDraftStore, KeptForExactlyADayAndNeverWithThePin) {
    DraftRig r;
    const OnboardingDraft draft = filledDraft();
    r.store.save(draft);
    // Reads the raw text behind the store's back, because load alone could not show whether the
    // PIN had been written.
    const std::string stored = *r.prefs.get(OnboardingDraftStore::kKey);
    EXPECT_EQ(stored.find("4821"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("ownerPin"), std::string::npos);

    OnboardingDraft expected = draft;
    expected.ownerPin.clear();
    // The age now equals the limit, which still passes.
    r.now += OnboardingDraftStore::kKeptMs;
    EXPECT_EQ(r.store.load(), expected) << "exactly 24 hours old is still fresh";
    // One more millisecond is enough only because the load above did not renew the save time.
    r.now += 1;
    EXPECT_EQ(r.store.load(), std::nullopt) << "1 ms older is dropped";
    EXPECT_FALSE(r.prefs.get(OnboardingDraftStore::kKey)) << "and removed";

    r.store.save(draft);
    // The record is now 60,000 ms ahead of the clock, so its age is negative, as after the
    // device's clock was set back.
    r.now -= 60'000;
    EXPECT_EQ(r.store.load(), expected) << "a save time in the future counts as fresh";
    r.store.clear();
    EXPECT_EQ(r.store.load(), std::nullopt);
}

TEST(OnboardingDraftStore, AnUnreadableRecordIsDroppedAndDefaultsFillWhatIsMissing) {
    DraftRig r;
    // In turn: no JSON, no object, no save time, no hours, a day key that is not a number, a time
    // given as text, and a name that is not text. One bad field drops the whole record.
    const std::string unreadable[] = {
        "not json", "[]", R"({"hours":{}})", R"({"savedAt":1767000000000})",
        R"({"savedAt":1767000000000,"hours":{"mon":{"open":1,"close":2}}})",
        R"({"savedAt":1767000000000,"hours":{"1":{"open":"9","close":2}}})",
        R"({"savedAt":1767000000000,"hours":{},"storeName":7})",
    };
    for (const std::string& text : unreadable) {
        SCOPED_TRACE(text);
        // Written anew for each case, since load removes what it refuses. The save time, where
        // present, equals the rig's clock, so age is never the reason.
        r.prefs.set(OnboardingDraftStore::kKey, text);
        EXPECT_EQ(r.store.load(), std::nullopt);
        EXPECT_FALSE(r.prefs.get(OnboardingDraftStore::kKey));
    }
    // A null name is treated like a missing one, unlike the number above, which makes the record
    // unreadable.
    r.prefs.set(OnboardingDraftStore::kKey,
                R"({"savedAt":1767000000000,"hours":{"2":{"open":540,"close":600}},"storeName":null,"ownerPin":"1234"})");
    const auto loaded = r.store.load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->storeName, "");
    EXPECT_EQ(loaded->storeState, std::nullopt);
    EXPECT_EQ(loaded->ownerPin, "") << "a PIN in the record is never taken";
    // The record names neither the mode nor the assign flag, so both come from the defaults.
    EXPECT_EQ(loaded->operatingMode, "appointmentOnly");
    EXPECT_FALSE(loaded->autoAssignStaff);
    EXPECT_EQ(loaded->hours, (WeeklyHours{{2, {540, 600}}}));
}

} // namespace
} // namespace glimmerpad::onboarding
