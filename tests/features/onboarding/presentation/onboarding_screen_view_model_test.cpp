// The wizard's pages over its draft: a draft kept from an earlier run comes back for a day, the
// copy on the device follows the edits three seconds later and never holds the PIN, a step that is
// not valid never advances, and the PIN reaches the draft only once typed twice alike.

#include "core/device/device_preferences.h"
#include "features/onboarding/data/onboarding_controller.h"
#include "features/onboarding/data/onboarding_draft.h"
#include "features/onboarding/presentation/onboarding_screen_view_model.h"
#include "manual_timers.h"
#include "shared/l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::onboarding;
using namespace std::chrono_literals;

namespace {

// Drives the onboarding wizard's view model as its pages would, and checks what the user sees,
// what lands in the controller's draft and what is stored in the preferences. Time comes from two
// separate sources: the draft store reads the fixture's clock to judge a record's age, while the
// waits after an edit or a PIN entry run on manual timers. Advancing the timers does not move the
// clock. Each test builds its own fixture, so no draft or stored copy carries over to the next.
constexpr std::int64_t kNow = 1'767'000'000'000;

// The store's clock captures this and the view model is given a pointer to the controller, so a
// Pages must not be copied or moved. The view model is declared last and so destroyed first, while
// the controller and timers it was given still exist.
struct Pages {
    device::InMemoryDevicePreferences prefs;
    std::int64_t now = kNow;
    test::ManualTimers timers;
    OnboardingController controller{OnboardingController::Services{}};
    // The lambda reads now at each call. Members are initialised in order of declaration, so prefs
    // has to stand above this one.
    std::shared_ptr<OnboardingDraftStore> drafts = std::make_shared<OnboardingDraftStore>(prefs, [this] { return now; });
    std::unique_ptr<OnboardingScreenViewModel> vm;

    Pages() {
        // The tests compare English texts, and the active language outlives a test, so it is set
        // before the view model exists.
        setActiveLanguage(AppLanguage::English);
        OnboardingScreenViewModel::Deps d;
        d.controller = &controller;
        d.drafts = drafts;
        d.timers = timers.factory();
        vm = std::make_unique<OnboardingScreenViewModel>(std::move(d));
    }
    // A missing record and an empty one both read as an empty text, which is how the tests see
    // that nothing was written yet.
    std::string kept() { return prefs.get(OnboardingDraftStore::kKey).value_or(""); }
    void typePin(const char* pin) {
        for (const char* c = pin; *c; ++c)
            vm->pinDigit(QString(QChar::fromLatin1(*c)));
        // A full entry is judged only after it settles. One call is thus one complete entry, and
        // setting a PIN takes two calls.
        timers.advance(OnboardingScreenViewModel::kPinSettle);
    }
};

OnboardingDraft named(const std::string& name) {
    OnboardingDraft d;
    d.storeName = name;
    return d;
}

} // namespace

TEST(OnboardingWizardDraft, AKeptDraftComesBackForExactlyADay) {
    struct Case {
        std::int64_t age;
        bool restored;
    };
    // The limit is inclusive: a record aged exactly kKeptMs is restored, one a millisecond older
    // is not.
    for (const Case c : {Case{OnboardingDraftStore::kKeptMs, true}, Case{OnboardingDraftStore::kKeptMs + 1, false}}) {
        Pages p;
        // The clock stays at kNow and the record is stamped c.age earlier, so the store sees
        // precisely that age.
        p.prefs.set(OnboardingDraftStore::kKey, OnboardingDraftStore::recordText(named("Glow Beauty"), kNow - c.age));
        p.vm->restoreDraft();
        EXPECT_EQ(p.vm->storeName(), c.restored ? QStringLiteral("Glow Beauty") : QString()) << c.age;
    }

    // A draft the wizard already holds stays; the kept one is ignored.
    Pages p;
    // Stamped now, so its age is zero and it would be restored if the wizard held nothing. Age
    // therefore can't be why it is ignored below.
    p.prefs.set(OnboardingDraftStore::kKey, OnboardingDraftStore::recordText(named("Glow Beauty"), kNow));
    p.vm->choose(QStringLiteral("signUp"));
    p.vm->editStore(QStringLiteral("name"), QStringLiteral("Other"));
    p.vm->restoreDraft();
    EXPECT_EQ(p.vm->storeName(), QStringLiteral("Other"));
}

TEST(OnboardingWizardDraft, TheCopyFollowsThreeSecondsAfterTheLastEditAndNeverHoldsThePin) {
    Pages p;
    p.vm->choose(QStringLiteral("signUp"));
    p.vm->editStore(QStringLiteral("name"), QStringLiteral("Glow"));
    p.timers.advance(2999ms);
    EXPECT_EQ(p.kept(), "") << "not before three seconds";
    p.vm->editStore(QStringLiteral("name"), QStringLiteral("Glow Beauty"));
    // By now 5998 ms have passed since the first edit but 2999 since the second, so a wait counted
    // from the first would already have written.
    p.timers.advance(2999ms);
    EXPECT_EQ(p.kept(), "") << "each edit starts the wait again";
    p.timers.advance(1ms);
    // The quotes are part of the search, so the whole stored value has to match and not just a
    // piece of a longer one.
    EXPECT_NE(p.kept().find("\"Glow Beauty\""), std::string::npos);

    // Clearing the name again leaves the copy as it was.
    const std::string before = p.kept();
    p.vm->editStore(QStringLiteral("name"), QString());
    // Well past the three seconds, so an unchanged copy means that nothing was written, not that a
    // write is still waiting.
    p.timers.advance(5s);
    EXPECT_EQ(p.kept(), before);

    p.vm->editStore(QStringLiteral("name"), QStringLiteral("Glow Beauty"));
    // The owner's name has to be valid before the two PIN entries, or the PIN would not be
    // accepted.
    p.vm->editOwner(QStringLiteral("name"), QStringLiteral("Mia Chen"));
    p.typePin("4821");
    p.typePin("4821");
    // The search for the digits proves something only if the draft really holds a PIN, hence the
    // assertion before it.
    ASSERT_TRUE(p.vm->pinSet());
    p.timers.advance(5s);
    EXPECT_NE(p.kept().find("Mia Chen"), std::string::npos);
    // The digits 4821 do not occur in kNow either, so a time stored with the record can't cause a
    // false match.
    EXPECT_EQ(p.kept().find("4821"), std::string::npos);
}

TEST(OnboardingWizardPages, NextShowsTheFaultsOfAnIncompletePageAndMovesOnOnceItIsValid) {
    Pages p;
    p.vm->next();
    EXPECT_EQ(p.vm->page(), 0) << "the welcome page moves on only by its choice";
    p.vm->choose(QStringLiteral("signIn"));
    EXPECT_EQ(p.vm->page(), 0) << "a wizard without the account sign-in keeps its welcome page";
    p.vm->choose(QStringLiteral("signUp"));
    ASSERT_EQ(p.vm->page(), 1);
    EXPECT_TRUE(p.vm->storeErrors().isEmpty()) << "no fault before the user leaves a field or presses Next";

    // Pressing Next on an incomplete page is what brings its faults into view; the page itself
    // stays.
    p.vm->next();
    EXPECT_EQ(p.vm->page(), 1);
    const QVariantMap errors = p.vm->storeErrors();
    EXPECT_EQ(errors.value(QStringLiteral("name")).toString(), QStringLiteral("Please enter your store name"));
    EXPECT_EQ(errors.value(QStringLiteral("state")).toString(), QStringLiteral("Please select a state"));
    EXPECT_FALSE(errors.contains(QStringLiteral("suite"))) << "the suite is optional";
    EXPECT_FALSE(errors.contains(QStringLiteral("hours"))) << "the default hours open six days";

    // The edit returns the text as the field should show it. Of the twelve digits typed the first
    // ten are kept, so the final 99 is dropped.
    EXPECT_EQ(p.vm->editStore(QStringLiteral("phone"), QStringLiteral("212555010099")), QStringLiteral("(212) 555-0100"));
    p.vm->editStore(QStringLiteral("name"), QStringLiteral("Glow Beauty"));
    p.vm->editStore(QStringLiteral("street"), QStringLiteral("12 Oak Ave"));
    p.vm->editStore(QStringLiteral("city"), QStringLiteral("Springfield"));
    p.vm->editStore(QStringLiteral("zip"), QStringLiteral("62704"));
    p.vm->chooseState(QStringLiteral("IL"));
    EXPECT_EQ(p.vm->storeStateLabel(), QStringLiteral("Illinois"));
    // The controller's draft also carries the joined address, rebuilt from the parts. The empty
    // suite leaves no stray comma between street and city.
    EXPECT_EQ(p.controller.draft().storeAddress, "12 Oak Ave, Springfield, IL 62704");
    // The other fields are valid by now, so the missing open day alone holds the page back.
    p.vm->setHours({});
    p.vm->next();
    EXPECT_EQ(p.vm->page(), 1) << "no open day";
    EXPECT_FALSE(p.vm->storeErrors().value(QStringLiteral("hours")).toString().isEmpty());
    // One open day is enough to make the hours valid.
    p.vm->setHours({{QStringLiteral("1"), QVariantMap{{QStringLiteral("open"), 540}, {QStringLiteral("close"), 1080}}}});
    p.vm->next();
    ASSERT_EQ(p.vm->page(), 2);

    // A valid name without a PIN does not advance: the panel asks for one.
    p.vm->editOwner(QStringLiteral("name"), QStringLiteral("Mia Chen"));
    p.vm->next();
    EXPECT_EQ(p.vm->page(), 2);
    EXPECT_EQ(p.vm->pinError(), QStringLiteral("Please set a 4-digit PIN"));
    p.typePin("1234");
    p.typePin("1234");
    p.vm->next();
    EXPECT_EQ(p.vm->page(), 3);
    p.vm->back();
    EXPECT_EQ(p.vm->page(), 2);
}

TEST(OnboardingWizardPages, ThePinIsKeptOnlyWhenTypedTwiceAlikeUnderAValidName) {
    Pages p;
    p.vm->choose(QStringLiteral("signUp"));
    EXPECT_EQ(p.vm->pinTitle(), QStringLiteral("Enter a 4-digit PIN"));
    p.typePin("4821");
    EXPECT_EQ(p.vm->pinTitle(), QStringLiteral("Confirm PIN"));
    EXPECT_EQ(p.vm->pinFilled(), 0);

    // A fifth digit, a backspace or C while the entry settles change nothing.
    p.vm->pinDigit(QStringLiteral("4"));
    // The first entry was 4821, and this second one becomes 4820, so the two differ in the last
    // digit.
    p.vm->pinDigit(QStringLiteral("8"));
    p.vm->pinDigit(QStringLiteral("2"));
    p.vm->pinDigit(QStringLiteral("0"));
    p.vm->pinDigit(QStringLiteral("9"));
    p.vm->pinBackspace();
    p.vm->pinClear();
    EXPECT_EQ(p.vm->pinFilled(), 4);
    // Settling compares the two entries. A mismatch discards both, so the user starts again from
    // the first entry and not from the confirmation.
    p.timers.advance(OnboardingScreenViewModel::kPinSettle);
    EXPECT_EQ(p.vm->pinError(), QStringLiteral("PINs do not match. Please try again"));
    EXPECT_EQ(p.vm->pinTitle(), QStringLiteral("Enter a 4-digit PIN"));
    p.vm->pinDigit(QStringLiteral("4"));
    EXPECT_EQ(p.vm->pinError(), QString()) << "the next digit clears the message";
    // Without this the leftover 4 would count towards the next entry, which would then fill up as
    // 4482 and never match the confirmation.
    p.vm->pinClear();

    // The same PIN twice with no name: the name's fault shows and the entry starts over.
    p.typePin("4821");
    p.typePin("4821");
    EXPECT_FALSE(p.vm->pinSet());
    EXPECT_EQ(p.vm->ownerErrors().value(QStringLiteral("name")).toString(), QStringLiteral("Please enter your name"));
    // The PINs did match, so the fault is reported at the name and the PIN panel shows no message
    // of its own.
    EXPECT_EQ(p.vm->pinError(), QString());
    EXPECT_EQ(p.vm->pinTitle(), QStringLiteral("Enter a 4-digit PIN"));

    p.vm->editOwner(QStringLiteral("name"), QStringLiteral("Mia Chen"));
    p.typePin("4821");
    p.typePin("4821");
    EXPECT_TRUE(p.vm->pinSet());
    EXPECT_EQ(p.controller.draft().ownerPin, "4821");
    EXPECT_EQ(p.vm->pinTitle(), QStringLiteral("PIN set"));
}

TEST(OnboardingWizardPages, AModeSetsBothSwitchesAndTheSelectionFollowsTheSwitches) {
    Pages p;
    EXPECT_EQ(p.vm->selectedMode(), QStringLiteral("appointmentOnly"));
    p.vm->applyMode(QStringLiteral("walkInQueue"));
    EXPECT_TRUE(p.vm->autoAssignStaff());
    EXPECT_TRUE(p.vm->autoStartService());
    // The switches now read (true, false) for assign and start, which is the pair of another card.
    p.vm->toggleAutoStart();
    EXPECT_EQ(p.vm->selectedMode(), QStringLiteral("directSeatPrep"));
    EXPECT_EQ(p.controller.draft().operatingMode, "walkInQueue") << "a switch leaves the mode as chosen";
    // From (true, false) this gives (false, false), and the next toggle gives (false, true).
    p.vm->toggleAutoAssign();
    p.vm->toggleAutoStart();
    EXPECT_EQ(p.vm->selectedMode(), QString()) << "(false, true) matches no card";
}

TEST(OnboardingWizardPages, ADraftHoldingOnlyTheJoinedAddressOpensWithItsParts) {
    Pages p;
    OnboardingDraft d;
    // The street and city are left empty, so the parts are taken from the joined address. That
    // replaces this suite too: the field shows Unit 5.
    d.storeSuite = "ignored";
    d.storeAddress = "12 Oak Ave, Unit 5, Springfield, IL 62704";
    p.controller.replace(d);
    // The draft has to be in the controller before this choice, which opens the store page with
    // the parts filled in.
    p.vm->choose(QStringLiteral("signUp"));
    EXPECT_EQ(p.vm->storeStreet(), QStringLiteral("12 Oak Ave"));
    EXPECT_EQ(p.vm->storeSuite(), QStringLiteral("Unit 5"));
    EXPECT_EQ(p.vm->storeCity(), QStringLiteral("Springfield"));
    EXPECT_EQ(p.vm->storeState(), QStringLiteral("IL"));
    EXPECT_EQ(p.vm->storeZip(), QStringLiteral("62704"));
}
