// The store's deposit rule as the appointment settings page edits it: what the fields show after a
// load, the checks before a save, where the primary's refusals land, and the peak window helpers.

#include "features/settings/presentation/deposit_settings_draft.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using booking::BookingDepositSettings;
using booking::DepositPeakWindow;
using settings::DepositSettingsDraft;
using settings::PeakWindowIssue;

namespace {

// A stored rule with the given mode and value; the scopes, the minimum and the peak windows keep
// their defaults. The value is in cents for "fixed" and in whole percent for "percent".
BookingDepositSettings rule(std::optional<std::string> mode, std::optional<std::int64_t> value, bool enabled = true) {
    BookingDepositSettings s;
    s.bookingDepositEnabled = enabled;
    s.bookingDepositMode = std::move(mode);
    s.bookingDepositValue = value;
    return s;
}

std::map<std::string, std::string> errorsOf(const DepositSettingsDraft& d) { return d.errors(); }

} // namespace

TEST(DepositSettingsDraft, LoadShowsTheStoredAmountAsTyped) {
    struct Case {
        std::optional<std::string> mode;
        std::optional<std::int64_t> value;
        std::optional<std::int64_t> minimum;
        QString amountText;
        QString minimumText;
    };
    // A fixed 1250 shows as 12.50, while a percentage of 25 shows as it is. Without a mode the
    // value has no unit, so 30 stays "30". The minimum is in cents under either mode: 5000 gives
    // 50.00 and 1 gives 0.01.
    const Case cases[] = {
        {"fixed", 1250, std::nullopt, "12.50", ""},
        {"percent", 25, 5000, "25", "50.00"},
        {std::nullopt, 30, 1, "30", "0.01"},
        {"fixed", std::nullopt, std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amountText.toStdString());
        BookingDepositSettings s = rule(c.mode, c.value);
        s.bookingDepositMinTotalCents = c.minimum;
        DepositSettingsDraft d;
        d.load(s);
        EXPECT_EQ(d.valueText(), c.amountText);
        EXPECT_EQ(d.minTotalText(), c.minimumText);
        EXPECT_EQ(d.minTotalOn(), c.minimum.has_value());
        // With a mode set, loading and reading back must give the same rule, or opening the page
        // would already count as a change.
        if (c.mode) {
            EXPECT_FALSE(d.isDirty());
            EXPECT_EQ(d.toSettings(), s);
        }
    }
}

// The draft keeps one text per mode. Switching shows the other mode's text, which is empty until
// something is typed there, so a 10 meant as percent never turns into an amount of money.
TEST(DepositSettingsDraft, KeepsWhatWasTypedUnderEachMode) {
    DepositSettingsDraft d;
    d.setMode("percent");
    d.setValueText("10");
    d.setMode("fixed");
    EXPECT_EQ(d.valueText(), "");
    d.setValueText("5.50");
    d.setMode("percent");
    EXPECT_EQ(d.valueText(), "10");
    d.setMode("fixed");
    EXPECT_EQ(d.valueText(), "5.50");
    // The value is read from the text of the current mode: 5.50 under "fixed" is 550 cents.
    EXPECT_EQ(d.value(), 550);
}

TEST(DepositSettingsDraft, ValidateFilesEachFieldsError) {
    struct Case {
        const char* name;
        bool enabled;
        std::optional<std::string> mode;
        QString amount;
        std::optional<QString> minimum;       // none: the minimum rule is off
        std::optional<std::vector<DepositPeakWindow>> peak;   // none: the peak rule is off
        std::map<std::string, std::string> errors;
    };
    // Weekdays count from Monday as 1 and times are minutes from midnight, so this is Monday from
    // 9:00 to 17:00.
    const std::vector<DepositPeakWindow> monday{{1, 540, 1020}};
    // Text that cannot be read is refused even while deposits are off, but an empty amount is
    // refused only when they are on. The bounds are tested from both sides: 100 percent passes and
    // 150 does not, and a minimum of one cent passes where zero does not. A peak rule that is on
    // needs at least one window, and a window starting at 550 is not on a step.
    const Case cases[] = {
        {"unreadable amount while off", false, "fixed", "abc", {}, {}, {{"bookingDepositValue", "deposit_value_out_of_range"}}},
        {"empty amount while off", false, "fixed", "", {}, {}, {}},
        {"percent above 100", true, "percent", "150", {}, {}, {{"bookingDepositValue", "deposit_value_out_of_range"}}},
        {"percent 100", true, "percent", "100", {}, {}, {}},
        {"on without a mode", true, std::nullopt, "", {}, {}, {{"bookingDepositMode", "deposit_mode_required"}}},
        {"on without an amount", true, "fixed", "", {}, {}, {{"bookingDepositValue", "deposit_value_out_of_range"}}},
        {"minimum of zero", true, "fixed", "10", "0", {}, {{"bookingDepositMinTotalCents", "deposit_min_total_invalid"}}},
        {"minimum of a cent", true, "fixed", "10", "0.01", {}, {}},
        {"minimum unreadable", true, "fixed", "10", "x", {}, {{"bookingDepositMinTotalCents", "deposit_min_total_invalid"}}},
        {"peak rule without a window", true, "fixed", "10", {}, std::vector<DepositPeakWindow>{},
         {{"bookingDepositPeakWindows", "deposit_peak_empty"}}},
        {"peak window off the steps", true, "fixed", "10", {}, std::vector<DepositPeakWindow>{{1, 550, 600}},
         {{"bookingDepositPeakWindows", "deposit_peak_window_invalid"}}},
        {"peak window", true, "fixed", "10", {}, monday, {}},
        // The device's own error and the rules' one for another field stand side by side.
        {"two fields", true, std::nullopt, "abc", {}, {},
         {{"bookingDepositValue", "deposit_value_out_of_range"}, {"bookingDepositMode", "deposit_mode_required"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DepositSettingsDraft d;
        d.setEnabled(c.enabled);
        // The mode comes before the amount because the text is filed under the mode current at
        // that moment.
        d.setMode(c.mode);
        d.setValueText(c.amount);
        // A case without a minimum leaves the switch off, which differs from one that is on with
        // an unreadable text; the peak rule below works the same way.
        if (c.minimum) {
            d.setMinTotalOn(true);
            d.setMinTotalText(*c.minimum);
        }
        if (c.peak) {
            d.setPeakOn(true);
            d.setWindows(*c.peak);
        }
        // validate() returns true exactly when it leaves no errors, so the result and the map are
        // checked against the same expectation.
        EXPECT_EQ(d.validate(), c.errors.empty());
        EXPECT_EQ(errorsOf(d), c.errors);
        // Errors found while deposits are off show the fields anyway.
        EXPECT_EQ(d.open(), c.enabled || !c.errors.empty());
    }
}

TEST(DepositSettingsDraft, TheEmptySelectionRuleNeedsTheCounts) {
    DepositSettingsDraft d;
    d.setEnabled(true);
    d.setMode("percent");
    d.setValueText("20");
    d.setStaffScope("selected");
    d.setServicesScope("selected");
    // The first count is for services and the second for staff: 3 and 0 put the error on the staff
    // scope, 0 and 2 on the services scope. Each call replaces the errors of the one before.
    EXPECT_FALSE(d.validate(3, 0));
    EXPECT_EQ(errorsOf(d), (std::map<std::string, std::string>{{"bookingDepositStaffScope", "deposit_scope_selected_empty"}}));
    EXPECT_FALSE(d.validate(0, 2));
    EXPECT_EQ(errorsOf(d), (std::map<std::string, std::string>{{"bookingDepositServicesScope", "deposit_scope_selected_empty"}}));
    // Without counts the draft cannot tell whether a selection is empty, so that check is skipped
    // and "selected" passes.
    EXPECT_TRUE(d.validate());
    // An unknown scope needs no counts to be refused.
    d.setStaffScope("some");
    EXPECT_FALSE(d.validate());
    EXPECT_EQ(errorsOf(d), (std::map<std::string, std::string>{{"bookingDepositStaffScope", "deposit_scope_invalid"}}));
}

TEST(DepositSettingsDraft, TheServersRefusalLandsOnItsFieldOrTheSection) {
    struct Case {
        booking::DepositConfigError error;
        std::map<std::string, std::string> errors;
    };
    // An error goes to its field for the first two codes. The other two are shown for the section
    // as a whole, under "_section", although they name a field.
    const Case cases[] = {
        {{"deposit_scope_selected_empty", "bookingDepositServicesScope"},
         {{"bookingDepositServicesScope", "deposit_scope_selected_empty"}}},
        {{"deposit_value_out_of_range", "bookingDepositValue"}, {{"bookingDepositValue", "deposit_value_out_of_range"}}},
        {{"deposit_scope_invalid", "bookingDepositStaffScope"}, {{"_section", "deposit_scope_invalid"}}},
        {{"deposit_type_invalid", "bookingDepositEnabled"}, {{"_section", "deposit_type_invalid"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.text());
        DepositSettingsDraft d;
        // Deposits are off here, which would normally keep the fields closed. The refusal has to
        // reveal them, or its message would be out of sight.
        d.load(rule("percent", 25, false));
        d.applyServerError(c.error);
        EXPECT_EQ(errorsOf(d), c.errors);
        EXPECT_TRUE(d.revealed());
        d.setValueText("26");
        // Loading again drops the typed 26, the error and the revealed state together, so a reload
        // starts clean.
        d.load(rule("percent", 25, false));
        EXPECT_FALSE(d.revealed());
        EXPECT_TRUE(errorsOf(d).empty());
    }
}

TEST(DepositSettingsDraft, TypingClearsOnlyItsOwnFieldsError) {
    DepositSettingsDraft d;
    d.setEnabled(true);
    d.setMode("fixed");
    d.setMinTotalOn(true);
    // This text and the amount below are both unreadable, so the one validate() call files two
    // independent errors.
    d.setMinTotalText("x");
    d.setValueText("abc");
    ASSERT_FALSE(d.validate());
    ASSERT_EQ(errorsOf(d).size(), 2u);
    d.setValueText("abc");   // no change of the text
    EXPECT_EQ(errorsOf(d).size(), 2u);
    // Typing removes the error of its own field without running the checks again, so the minimum's
    // error stays until that field is edited or validate() is called.
    d.setValueText("12");
    EXPECT_EQ(errorsOf(d), (std::map<std::string, std::string>{{"bookingDepositMinTotalCents", "deposit_min_total_invalid"}}));
    d.setNewCustomersOnly(true);   // any switch clears them all
    EXPECT_TRUE(errorsOf(d).empty());
}

TEST(DepositSettingsDraft, IsDirtyFollowsWhatASaveWouldWrite) {
    // Friday from 17:00 to 21:00, with deposits off: the window is stored and compared all the
    // same.
    BookingDepositSettings friday = rule("percent", 20, false);
    friday.peakWindows = {{5, 1020, 1260}};
    struct Case {
        const char* name;
        BookingDepositSettings saved;
        std::function<void(DepositSettingsDraft&)> change;
        bool dirty;
        bool saveable = true;   // the checks let it be saved
    };
    // Dirty compares the settings a save would write, not the texts or the switches. Typing 12.5
    // over a stored 12.50 gives 1250 cents again and is no change, and neither is a switch turned
    // on and back. A rule switched on with nothing in it is dirty but cannot be saved. Switching
    // the peak rule off is a change when a window is stored, because the save would drop it.
    const Case cases[] = {
        {"peak rule on and off again", rule("percent", 20), [](auto& d) { d.setPeakOn(true); d.setPeakOn(false); }, false},
        {"peak rule on with no window", rule("percent", 20), [](auto& d) { d.setPeakOn(true); }, true, false},
        {"minimum on with nothing typed", rule("percent", 20), [](auto& d) { d.setMinTotalOn(true); }, true, false},
        {"same amount typed again", rule("fixed", 1250), [](auto& d) { d.setValueText("12.5"); }, false},
        {"peak rule off with a window stored", friday, [](auto& d) { d.setPeakOn(false); }, true},
        {"window moved", friday, [](auto& d) { d.setWindowEnd(0, 0, 0); }, true},
        {"mode switched and back", friday, [](auto& d) { d.setMode("fixed"); d.setMode("percent"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DepositSettingsDraft d;
        d.load(c.saved);
        c.change(d);
        EXPECT_EQ(d.isDirty(), c.dirty);
        EXPECT_EQ(d.validate(), c.saveable);
        if (c.saveable) {
            // Makes the current content the one to compare with, without another load.
            d.markSaved();
            EXPECT_FALSE(d.isDirty());
        }
    }
}

TEST(DepositSettingsDraft, AnUnreadableStoredWindowTextStaysUntilThePeakRuleIsSetAgain) {
    BookingDepositSettings s = rule("percent", 20);
    s.rawPeakWindows = "not json";
    DepositSettingsDraft d;
    d.load(s);
    EXPECT_TRUE(d.peakUnreadable());
    // The field is left out of the JSON altogether, so saving other changes does not overwrite a
    // stored text the draft could not read.
    EXPECT_FALSE(d.toSettings().toJson().contains("bookingDepositPeakWindows"));
    d.setPeakOn(true);
    // The list is empty at this point, so the new window is the default one, Monday from 540 to
    // 1020, and the field is written again.
    d.addWindow();
    EXPECT_EQ(d.toSettings().toJson()["bookingDepositPeakWindows"],
              R"([{"weekday":1,"startMinute":540,"endMinute":1020}])");
}

TEST(PeakWindowIssues, NamesTheFirstProblemOfEachWindow) {
    using I = std::optional<PeakWindowIssue>;
    struct Case {
        const char* name;
        std::vector<DepositPeakWindow> windows;
        std::vector<I> issues;
    };
    // A window gets at most one issue. Of two equal windows the second is the duplicate and the
    // first stays clean. An end that is not after the start is named before a time off the steps,
    // as 1030 to 545 shows. Windows that merely overlap are accepted, and 1440 is a valid end.
    const Case cases[] = {
        {"twice the same", {{1, 540, 1020}, {1, 540, 1020}}, {I(), PeakWindowIssue::duplicate}},
        {"off the steps", {{1, 550, 600}}, {PeakWindowIssue::notOnStep}},
        {"end before start", {{1, 1020, 540}}, {PeakWindowIssue::endNotAfterStart}},
        {"end before start off the steps", {{1, 1030, 545}}, {PeakWindowIssue::endNotAfterStart}},
        {"empty window", {{1, 540, 540}}, {PeakWindowIssue::endNotAfterStart}},
        {"overlapping", {{1, 540, 720}, {1, 660, 840}}, {I(), I()}},
        {"same hours another day", {{1, 540, 720}, {2, 540, 720}}, {I(), I()}},
        {"to the end of the day", {{7, 1260, 1440}}, {I()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result has one entry per window in the same order, with an empty one where nothing
        // is wrong, so an issue can be shown on its row.
        EXPECT_EQ(settings::peakWindowIssues(c.windows), c.issues);
    }
}

TEST(NextPeakWindow, ProposesTheLastHoursOnTheNextFreeDay) {
    using W = DepositPeakWindow;
    struct Case {
        const char* name;
        std::vector<W> windows;
        std::optional<W> next;
    };
    std::vector<W> everyDay;
    // The days are out of order on purpose: the proposal goes by the last row of the list, here
    // Saturday, and not by the latest weekday.
    for (int day : {3, 1, 2, 7, 5, 4, 6})
        everyDay.push_back(W{day, 540, 1020});
    std::vector<W> everyDayButLastChanged = everyDay;
    // Saturday now starts at 600, so no other row has the proposed hours. A day is taken only by a
    // window with the same hours, so Sunday is free although it is listed with 540.
    everyDayButLastChanged.back().startMinute = 600;
    // The proposal takes the last row's hours and starts at the day after it, going from 7 back to
    // 1. After {2, 1} with equal hours, day 2 is taken and the answer is 3. When all seven days
    // have those hours there is nothing to propose.
    const Case cases[] = {
        {"empty", {}, W{1, 540, 1020}},
        {"after Sunday comes Monday", {{7, 600, 720}}, W{1, 600, 720}},
        {"the last row's hours", {{1, 540, 1020}, {2, 600, 720}}, W{3, 600, 720}},
        {"a taken day is skipped", {{2, 600, 720}, {1, 600, 720}}, W{3, 600, 720}},
        {"every day listed", everyDay, std::nullopt},
        {"the last row changed", everyDayButLastChanged, W{7, 600, 1020}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settings::nextPeakWindow(c.windows), c.next);
    }
}

TEST(PeakWindowTimes, MidnightEndsTheDay) {
    EXPECT_EQ(settings::minuteToTimeOfDay(1020), (settings::TimeOfDay{17, 0}));
    // 1440 and 0 both read as 0:00, so the time alone does not tell which end of the day is meant.
    EXPECT_EQ(settings::minuteToTimeOfDay(1440), (settings::TimeOfDay{0, 0}));
    EXPECT_EQ(settings::minuteToTimeOfDay(0), (settings::TimeOfDay{0, 0}));
    DepositSettingsDraft d;
    d.setPeakOn(true);
    d.addWindow();
    // The arguments are the window's index, the hour and the minute. Midnight as an end is stored
    // as 1440 and as a start it is 0, so the same 0:00 in both fields makes a window of the whole
    // day instead of an empty one.
    d.setWindowEnd(0, 0, 0);
    d.setWindowStart(0, 0, 0);
    EXPECT_EQ(d.windows(), (std::vector<DepositPeakWindow>{{1, 0, 1440}}));
}
