// The line timing dialog: its steps and their bounds, the notice at the booking's start, a picked
// start before it, and what "Save" answers.

#include "features/appointment/presentation/appt_line_timing_view_model.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::appointment;

namespace {

// Drives the line timing view model from one fixture: a 45 minute service on a booking that starts
// at 23:30, with the line's start counted in minutes from that booking start. Each test builds a
// model from a setup, steps or picks a time, then reads back the start, the length, the problem
// text, whether saving is allowed and the answer. The language is set to English in the fixture
// because the tests compare whole English sentences.
LineTimingDialogSetup setup(std::int64_t start, std::optional<std::int64_t> length = std::nullopt, std::int64_t extra = 0) {
    setActiveLanguage(AppLanguage::English);
    LineTimingDialogSetup s;
    s.serviceName = QStringLiteral("Gel Manicure");
    s.baseMinutes = 45;
    s.extraTimeMinutes = extra;
    s.initialTiming = booking::LineTiming{start, length};
    s.orderStart = QDateTime(QDate(2026, 12, 29), QTime(23, 30));
    return s;
}

TEST(ApptLineTimingDialog, StepsStopAtTheirBoundsAndTheStartNoticeDoesNotBlockSaving) {
    struct Case {
        const char* name;
        std::int64_t start;
        std::optional<std::int64_t> length;
        bool startStep;
        int delta;
        std::int64_t expectStart;
        std::int64_t expectLength;
        bool notice;
    };
    // Start steps are held within 0 to 1439 and length steps within 5 to 480. From 3, a step of -5
    // would give -2, so the start becomes 0 and the notice shows; from 10 it gives 5 and no
    // notice.
    const Case cases[] = {
        {"at 0 a -5 step stays at 0", 0, std::nullopt, true, -5, 0, 45, true},
        {"from 3 by -5 gives 0", 3, std::nullopt, true, -5, 0, 45, true},
        {"from 10 by -5 gives 5", 10, std::nullopt, true, -5, 5, 45, false},
        {"at 1439 a +15 stays", 1439, std::nullopt, true, 15, 1439, 45, false},
        {"length 5 by -15 stays at 5", 0, 5, false, -15, 0, 5, false},
        {"length 480 by +5 stays at 480", 0, 480, false, 5, 0, 480, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ApptLineTimingViewModel vm(setup(c.start, c.length));
        if (c.startStep)
            vm.stepStart(c.delta);
        else
            vm.stepLength(c.delta);
        EXPECT_EQ(vm.start(), c.expectStart);
        EXPECT_EQ(vm.length(), c.expectLength);
        EXPECT_EQ(vm.problemText().startsWith("A service can't start before the appointment (11:30 PM)"), c.notice);
        EXPECT_TRUE(vm.canSave());
    }
}

TEST(ApptLineTimingDialog, APickedStartBeforeTheBookingBlocksSavingWithoutAskingTheCaller) {
    // The line starts at offset 30, midnight. Picking 23:00 must give -30, half an hour before the
    // 23:30 booking, and not 1410, the same clock time a day later.
    LineTimingDialogSetup s = setup(30);
    int asked = 0;
    s.problemFor = [&asked](const booking::LineTiming&) -> std::optional<QString> {
        ++asked;
        return std::nullopt;
    };
    s.pickTime = [](QTime) -> QCoro::Task<std::optional<QTime>> { co_return QTime(23, 0); };
    ApptLineTimingViewModel vm(std::move(s));
    // Drops whatever calls were made while the model was built, so the count covers the pick
    // alone.
    asked = 0;
    test::waitFor(vm.pickStartRun());
    EXPECT_EQ(vm.start(), -30);
    EXPECT_FALSE(vm.canSave());
    EXPECT_EQ(asked, 0);
    vm.stepLength(5);
    EXPECT_FALSE(vm.canSave()) << "a length step leaves the start where it is";
}

TEST(ApptLineTimingDialog, TheCallersProblemBlocksSavingAndTheRangeWrapsPastMidnight) {
    // 45 minutes of service plus 15 extra make the range 60 minutes, from 23:30 to 00:30 the next
    // day.
    LineTimingDialogSetup s = setup(0, std::nullopt, 15);
    s.problemFor = [](const booking::LineTiming& t) -> std::optional<QString> {
        // Only offset 15 is refused, so the step to 15 blocks saving and the next one, to 20,
        // frees it again.
        if (t.startOffsetMin == 15)
            return QStringLiteral("Amy cannot do two services at the same time");
        return std::nullopt;
    };
    ApptLineTimingViewModel vm(std::move(s));
    EXPECT_EQ(vm.rangeText(), "11:30 PM – 12:30 AM");
    EXPECT_EQ(vm.extraText(), "+ 15 min processing / extra time");
    vm.stepStart(15);
    EXPECT_EQ(vm.problemText(), "Amy cannot do two services at the same time");
    EXPECT_FALSE(vm.canSave());
    vm.stepStart(5);
    EXPECT_TRUE(vm.canSave());
}

TEST(ApptLineTimingDialog, SavingAnswersNothingForNoChangeAndDropsAnOverrideEqualToTheServicesLength) {
    ApptLineTimingViewModel same(setup(0));
    same.stepLength(5);
    same.stepLength(-5);
    EXPECT_FALSE(same.saved());
    EXPECT_FALSE(ApptLineTimingViewModel::timingOfAnswer(same.saveAnswer()));

    ApptLineTimingViewModel longer(setup(0));
    longer.stepLength(15);
    const auto answer = ApptLineTimingViewModel::timingOfAnswer(longer.saveAnswer());
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, (booking::LineTiming{0, 60}));

    // The stored override is 60 and the step brings it to 45, the service's own length. That is
    // still a change, so there is an answer, but its length is empty.
    ApptLineTimingViewModel back(setup(0, 60));
    back.stepLength(-15);
    ASSERT_TRUE(back.saved());
    EXPECT_EQ(*back.saved(), (booking::LineTiming{0, std::nullopt}));
}

} // namespace
