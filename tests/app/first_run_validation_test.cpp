/*
 * Drives the per-field error display with timers moved by the test, and checks error and weekday
 * texts in three languages. Each form test sends blur, edit, submit or dispose events to a
 * FormRig, moves its clock, then reads which fields show an error and how often a redraw was asked
 * for. The language test changes the shared active language, so it goes back to English before its
 * last checks.
 */
#include "manual_timers.h"
#include "shared/l10n/app_localizations.h"
#include "shared/l10n/weekday_labels.h"
#include "shared/ui/field_validation.h"
#include "shared/ui/onboarding_error_message.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace std::chrono_literals;
using utils::OnboardingError;

namespace {

enum class Field { name, phone };

struct FormRig {
    // Must stay above validation: members are built in order, and validation takes its timer
    // factory from here.
    test::ManualTimers timers;
    int redraws = 0;
    FieldValidation<Field> validation{[this] { ++redraws; }, timers.factory()};
};

} // namespace

TEST(FieldValidation, AnErrorComesBackHalfASecondAfterTheLastKeystroke) {
    FormRig form;
    form.validation.blur(Field::name);
    EXPECT_TRUE(form.validation.shown(Field::name));
    EXPECT_EQ(form.redraws, 1);
    form.validation.blur(Field::name);
    EXPECT_EQ(form.redraws, 1) << "leaving a field already shown redraws nothing";

    // The flag says whether the field still holds text: true starts the wait, false cancels it.
    form.validation.edited(Field::name, true);
    EXPECT_FALSE(form.validation.shown(Field::name)) << "typing hides the error";
    EXPECT_EQ(form.redraws, 2);
    form.timers.advance(300ms);
    form.validation.edited(Field::name, true);
    // This is 799 ms after the first keystroke but only 499 ms after the second, so a wait that
    // was not restarted would already have shown the error.
    form.timers.advance(499ms);
    EXPECT_FALSE(form.validation.shown(Field::name)) << "each keystroke starts the wait again";
    form.timers.advance(1ms);
    EXPECT_TRUE(form.validation.shown(Field::name));
    // One redraw each for the blur, the hiding and the return; the second keystroke had nothing to
    // hide.
    EXPECT_EQ(form.redraws, 3);
    EXPECT_EQ(form.timers.pending(), 0);
}

TEST(FieldValidation, AnEmptiedFieldStaysQuietUntilItIsLeftOrTheFormIsSubmitted) {
    FormRig form;
    form.validation.edited(Field::phone, true);
    form.validation.edited(Field::phone, false);
    form.timers.advance(2s);
    EXPECT_FALSE(form.validation.shown(Field::phone)) << "emptying cancels the pending re-display";
    EXPECT_EQ(form.redraws, 0);
    form.validation.blur(Field::phone);
    EXPECT_TRUE(form.validation.shown(Field::phone));

    // A submit shows every field at once, cancels what is pending and always redraws.
    FormRig submitted;
    submitted.validation.edited(Field::name, true);
    submitted.validation.showAll({Field::name, Field::phone});
    EXPECT_TRUE(submitted.validation.shown(Field::name));
    EXPECT_TRUE(submitted.validation.shown(Field::phone));
    EXPECT_EQ(submitted.redraws, 1);
    EXPECT_EQ(submitted.timers.pending(), 0);
    submitted.validation.showAll({Field::name});
    EXPECT_EQ(submitted.redraws, 2) << "a submit redraws even when nothing new is shown";

    // A form that goes away gets no late redraw.
    FormRig gone;
    gone.validation.edited(Field::name, true);
    gone.validation.dispose();
    gone.timers.advance(1s);
    EXPECT_EQ(gone.redraws, 0);
}

TEST(FieldValidation, FaultsAndWeekdaysReadInEachLanguage) {
    struct Case {
        AppLanguage language;
        const char* hours;
        const char* ip;
        const char* sunday;
    };
    const Case cases[] = {
        {AppLanguage::English, "Open at least one day, or choose Set up later.",
         "Please enter a valid IP address, like 192.168.1.100", "Sun"},
        {AppLanguage::TraditionalChinese, "請至少設定一天營業，或選擇「之後再設定」。",
         "請輸入有效的 IP 位址，例如 192.168.1.100", "週日"},
        {AppLanguage::SimplifiedChinese, "请至少设置一天营业，或选择「之后再设置」。",
         "请输入有效的 IP 位址，例如 192.168.1.100", "周日"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.language));
        setActiveLanguage(c.language);
        EXPECT_EQ(onboardingErrorMessage(OnboardingError::hoursRequired), QString::fromUtf8(c.hours));
        EXPECT_EQ(onboardingErrorMessage(OnboardingError::ipInvalid), QString::fromUtf8(c.ip));
        // Day 1 is Monday, while 0, 7 and the out-of-range 8 all read as Sunday, so 8 does not
        // wrap round to Monday.
        for (int weekday : {0, 7, 8})
            EXPECT_EQ(weekdayShortLabel(weekday), QString::fromUtf8(c.sunday));
    }
    setActiveLanguage(AppLanguage::English);
    EXPECT_EQ(weekdayShortLabel(1), "Mon");
    EXPECT_EQ(onboardingErrorMessage(OnboardingError::storeNameLength), QString::fromUtf8("Store name must be 2–60 characters."));
}
