// The booking form as staff use it: what Confirm sends and when, the staff it assigns, the line
// timing, the guests of a party, and the messages that stop a booking.

#include "booking_form_fixture.h"
#include "core/network/http/api_error.h"
#include "features/customers/presentation/customer_packages.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::booking;
using test::BookingFormRig;
using test::bookingCustomer;
using test::bookingLine;
using test::bookingService;
using test::bookingStaff;

namespace {

// A failure that says nothing about whether the booking was stored. The form has to treat it
// differently from a refusal.
std::exception_ptr timedOut() {
    return std::make_exception_ptr(network::ApiError(network::ApiErrorKind::receiveTimeout, {}, std::nullopt, "timed out"));
}

// A definite refusal: Lee has the named person from 10:00 to 11:00 on 29 December, the slot a
// default one-hour booking from the rig would take.
std::exception_ptr busyWith(QString staffName) {
    appointment::ConflictInfo c;
    c.customerName = QStringLiteral("Lee");
    c.staffName = staffName;
    c.scheduledAt = QDateTime(QDate(2026, 12, 29), QTime(10, 0));
    c.endAt = QDateTime(QDate(2026, 12, 29), QTime(11, 0));
    return std::make_exception_ptr(appointment::AppointmentConflictException({c}));
}

std::vector<std::int64_t> staffIdsOf(const appointment::NewAppointment& b) {
    std::vector<std::int64_t> out;
    for (const auto& s : b.services)
        out.push_back(s.staffId);
    return out;
}

// Between the tap and the post the form waits for the leave read, and a second tap in that gap
// must not start another booking. The gate holds the read so that the gap is certain to be there.
TEST(BookingFormConfirm, TwoTapsWhileTheLeaveReadRunsMakeOnePost) {
    BookingFormRig rig;
    test::Gate gate;
    rig.leaveGate = &gate;
    // An empty set of leave data: the read succeeds and nobody is off.
    rig.leave = appointment::StaffLeaveInputs{};
    auto vm = rig.form();
    vm->insertLine(bookingLine(bookingService(10, "Gel Manicure", 1), 0, bookingStaff(1, "Ana")));
    rig.picked = bookingCustomer(7, "Chloe");
    test::waitFor(vm->pickCustomerRun());

    // confirm() returns without waiting for the outcome, as a tap does. Most tests use
    // confirmRun(), which can be waited for.
    vm->confirm();
    // One waiter shows that the first tap has got as far as the leave read, which is the moment
    // the second tap is meant for.
    ASSERT_TRUE(test::waitUntil([&] { return gate.waiting() == 1; }));
    EXPECT_FALSE(vm->submitting()) << "the spinner waits for the creation";
    vm->confirm();
    gate.open();
    ASSERT_TRUE(test::waitUntil([&] { return !vm->isOpen(); }));
    // The form closes on the first success, so remaining events are run before counting, to give a
    // stray second post the chance to appear.
    test::drainEvents();
    EXPECT_EQ(rig.posts.size(), 1u);
    EXPECT_EQ(gate.waiting(), 0) << "the second tap read nothing";
}

// After a time-out the booking may or may not exist. The same body must go again under its old
// key, and a changed one needs a new key, or it could be taken for a repeat of the first.
TEST(BookingFormConfirm, AnUnknownOutcomeKeepsItsKeyForTheSameBodyOnly) {
    BookingFormRig rig;
    // Attempts 1 and 2 time out and the third is booked, so one test sees both a kept key and a
    // changed one.
    rig.refuse = [](const appointment::NewAppointment&, int attempt) { return attempt <= 2 ? timedOut() : nullptr; };
    auto vm = rig.form();
    vm->insertLine(bookingLine(bookingService(10, "Gel Manicure", 1)));
    rig.picked = bookingCustomer(7, "Chloe");
    test::waitFor(vm->pickCustomerRun());

    test::waitFor(vm->confirmRun());
    EXPECT_TRUE(vm->isOpen());
    EXPECT_FALSE(vm->submitting());
    EXPECT_EQ(rig.toastTexts().back(), "Couldn't create the ticket. Please try again.");
    test::waitFor(vm->confirmRun());
    // The note is part of the booking, so this edit alone makes the third attempt a different
    // body.
    vm->setNote(QStringLiteral("window seat"));
    test::waitFor(vm->confirmRun());
    // Three confirms gave three posts. The line has no staff of its own, so this also shows that a
    // time-out doesn't make the form try the next candidate.
    ASSERT_EQ(rig.posts.size(), 3u);
    ASSERT_TRUE(rig.posts[0].idempotencyKey && rig.posts[1].idempotencyKey && rig.posts[2].idempotencyKey);
    EXPECT_EQ(*rig.posts[0].idempotencyKey, *rig.posts[1].idempotencyKey) << "the same booking goes again under its key";
    EXPECT_NE(*rig.posts[1].idempotencyKey, *rig.posts[2].idempotencyKey) << "a changed form is a new booking";
    EXPECT_FALSE(vm->isOpen());
}

// A conflict is a definite no: nothing was stored. The next attempt is therefore a new booking and
// gets a new key, even though the form has not changed in between.
TEST(BookingFormConfirm, ARefusedBookingGetsAFreshKeyNextTime) {
    BookingFormRig rig;
    // Only the first attempt is refused, so the second can go through with the same contents.
    rig.refuse = [](const appointment::NewAppointment&, int attempt) { return attempt == 1 ? busyWith("Ana") : nullptr; };
    auto vm = rig.form();
    vm->insertLine(bookingLine(bookingService(10, "Gel Manicure", 1), 0, bookingStaff(1, "Ana")));
    rig.picked = bookingCustomer(7, "Chloe");
    test::waitFor(vm->pickCustomerRun());
    test::waitFor(vm->confirmRun());
    ASSERT_EQ(rig.posts.size(), 1u) << "a line with its own staff is tried once";
    // A conflict over staff the user chose opens the conflict panel, where its title and rows are
    // built from the refusal's data.
    EXPECT_TRUE(vm->conflict().value("visible").toBool());
    EXPECT_EQ(vm->conflict().value("title").toString(), "Ana is already booked at this time");
    EXPECT_EQ(vm->conflict().value("rows").toStringList(), QStringList{"Lee · 10:00–11:00"});
    test::waitFor(vm->confirmRun());
    ASSERT_EQ(rig.posts.size(), 2u);
    EXPECT_NE(*rig.posts[0].idempotencyKey, *rig.posts[1].idempotencyKey);
}

// With no staff on the line the form tries the candidates one by one. Each conflict moves it to
// the next person until one booking is accepted.
TEST(BookingFormAutoAssign, ConflictsWithTheFirstTwoCandidatesBookTheThird) {
    BookingFormRig rig;
    // The answer depends on who is in the post, not on the attempt number, so the test would also
    // notice a candidate tried twice.
    rig.refuse = [](const appointment::NewAppointment& b, int) {
        const std::int64_t id = b.services.front().staffId;
        return id == 1 ? busyWith("Ana") : id == 2 ? busyWith("Bo") : nullptr;
    };
    auto vm = rig.form();
    vm->insertLine(bookingLine(bookingService(10, "Gel Manicure", 1)));
    rig.picked = bookingCustomer(7, "Chloe");
    test::waitFor(vm->pickCustomerRun());
    test::waitFor(vm->confirmRun());
    ASSERT_EQ(rig.posts.size(), 3u);
    EXPECT_EQ(staffIdsOf(rig.posts[0]), std::vector<std::int64_t>{1});
    EXPECT_EQ(staffIdsOf(rig.posts[1]), std::vector<std::int64_t>{2});
    EXPECT_EQ(staffIdsOf(rig.posts[2]), std::vector<std::int64_t>{3});
    // An ordinary booking: the third person was free, so nothing had to be forced.
    EXPECT_FALSE(rig.posts[2].ignoreStaffConflict);
    EXPECT_FALSE(vm->isOpen());
}

// When all candidates conflict the form has to ask before it double-books anyone. Both answers run
// from the same start, so the two outcomes differ by the answer alone.
TEST(BookingFormAutoAssign, EveryoneBusyAsksAndOnlyCreateAnywaySendsTheForcedBooking) {
    for (const bool createAnyway : {true, false}) {
        SCOPED_TRACE(createAnyway ? "Create Anyway" : "Go Back");
        BookingFormRig rig;
        rig.answerYes = createAnyway;
        // Accepts a post just when it is marked to ignore conflicts, so the form can't close
        // without forcing.
        rig.refuse = [](const appointment::NewAppointment& b, int) {
            if (b.ignoreStaffConflict)
                return std::exception_ptr();
            const std::int64_t id = b.services.front().staffId;
            return busyWith(id == 1 ? "Ana" : id == 2 ? "Bo" : "Cy");
        };
        auto vm = rig.form();
        vm->insertLine(bookingLine(bookingService(10, "Gel Manicure", 1)));
        rig.picked = bookingCustomer(7, "Chloe");
        test::waitFor(vm->pickCustomerRun());
        test::waitFor(vm->confirmRun());
        EXPECT_EQ(rig.questions, std::vector<QString>{"Everyone's Fully Booked"});
        if (createAnyway) {
            // Three refused tries, one for each candidate, and then the forced one.
            ASSERT_EQ(rig.posts.size(), 4u);
            EXPECT_TRUE(rig.posts[3].ignoreStaffConflict);
            EXPECT_EQ(staffIdsOf(rig.posts[3]), std::vector<std::int64_t>{1}) << "the first candidate";
            EXPECT_FALSE(vm->isOpen());
        } else {
            // The same three tries and nothing after them. The form stays open and usable for
            // another choice.
            EXPECT_EQ(rig.posts.size(), 3u);
            EXPECT_TRUE(vm->isOpen());
            EXPECT_FALSE(vm->submitting());
        }
    }
}

TEST(BookingFormAutoAssign, NobodyForTheCategorySendsNothing) {
    BookingFormRig rig;
    // The roster keeps its three people but none is on shift, so there is no candidate to try and
    // the form must stop before posting.
    rig.onShift = {};
    auto vm = rig.form();
    vm->insertLine(bookingLine(bookingService(10, "Gel Manicure", 1)));
    rig.picked = bookingCustomer(7, "Chloe");
    test::waitFor(vm->pickCustomerRun());
    test::waitFor(vm->confirmRun());
    EXPECT_TRUE(rig.posts.empty());
    EXPECT_EQ(rig.toastTexts().back(),
              "No technician is available for Gel Manicure. Check skills, shifts and time off, or pick a technician yourself.");
}

TEST(BookingFormTiming, MovingTheOnlyLineMovesTheStartAndALengthChangeMakesTimingExplicit) {
    BookingFormRig rig;
    auto vm = rig.form();
    vm->insertLine(bookingLine(bookingService(10, "Gel Manicure", 1)));
    // Sets an offset of 30 minutes and leaves the length alone. With a single line the form moves
    // its own start from 10:00 to 10:30 instead of keeping an offset.
    vm->applyLineTiming(0, LineTiming{30, std::nullopt});
    EXPECT_EQ(vm->time(), QTime(10, 30));
    EXPECT_FALSE(vm->explicitTiming());
    // Changes the length from the service's 60 minutes to 90. Automatic timing can't express that,
    // so the form now keeps timing on the line.
    vm->applyLineTiming(0, LineTiming{0, 90});
    EXPECT_TRUE(vm->explicitTiming());
    EXPECT_EQ(vm->time(), QTime(10, 30));
    // The summary must use the changed length: 90 minutes reads as 1 hr 30 min, where the
    // service's own 60 would not.
    EXPECT_EQ(vm->summaryText(), "1 Customer • 1 Services • 1 hr 30 min");
}

TEST(BookingFormTiming, RemovingTheFirstOfThreeTimedLinesClosesTheGap) {
    BookingFormRig rig;
    auto vm = rig.form();
    // Three half-hour lines start at 0, 30 and 60 minutes while the timing is automatic.
    for (int i = 0; i < 3; ++i)
        vm->insertLine(bookingLine(bookingService(10 + i, QStringLiteral("S%1").arg(i), 1, 30), 0, bookingStaff(1 + i, "X")));
    // Moving the last line to 90 leaves a pause after the second, so the offsets become explicit:
    // 0, 30 and 90.
    vm->applyLineTiming(2, LineTiming{90, std::nullopt});
    ASSERT_TRUE(vm->explicitTiming());
    // Removing the first line leaves 30 and 90. Both move forward by 30 to give 0 and 60, so the
    // pause between them is kept.
    vm->removeService(0);
    // The checks below read the stored timing through its optional, so it must still be set.
    ASSERT_TRUE(vm->explicitTiming());
    EXPECT_EQ(vm->lines()[0]->timing->startOffsetMin, 0);
    EXPECT_EQ(vm->lines()[1]->timing->startOffsetMin, 60);
    EXPECT_EQ(vm->time(), QTime(10, 0)) << "the booking's own start stays";
}

TEST(BookingFormTiming, TogetherAndInTurnAreOfferedForWhatTheyWouldChange) {
    BookingFormRig rig;
    auto vm = rig.form();
    // Different staff for the two lines, which is what makes doing them together possible. At
    // first they run in turn, Cut from 0 and Color from 30.
    vm->insertLine(bookingLine(bookingService(10, "Cut", 1, 30), 0, bookingStaff(1, "Ana")));
    vm->insertLine(bookingLine(bookingService(11, "Color", 1, 60), 0, bookingStaff(2, "Bo")));
    EXPECT_TRUE(vm->showTogether());
    EXPECT_FALSE(vm->showInTurn());
    vm->applyTogether();
    // Color moves from 30 to 0. From here putting them together would change nothing, and putting
    // them in turn would.
    EXPECT_EQ(vm->effectiveTiming(1).startOffsetMin, 0);
    EXPECT_FALSE(vm->showTogether());
    EXPECT_TRUE(vm->showInTurn());
    vm->applyInTurn();
    EXPECT_FALSE(vm->explicitTiming()) << "in turn again is automatic timing";

    auto same = rig.form();
    same->insertLine(bookingLine(bookingService(10, "Cut", 1, 30), 0, bookingStaff(1, "Ana")));
    same->insertLine(bookingLine(bookingService(11, "Color", 1, 60), 0, bookingStaff(1, "Ana")));
    EXPECT_FALSE(same->showTogether()) << "one staff member's lines follow each other anyway";
}

// Guests are known by number, so removing one from the middle shifts all who follow. Lines,
// selection, typed names and the sent body must shift alike, or a service would end up with the
// wrong person.
TEST(BookingFormGuests, RemovingAGuestRenumbersGuestsAndLinesAndTheBodyStaysContiguous) {
    BookingFormRig rig;
    auto vm = rig.form();
    for (int i = 0; i < 4; ++i)
        vm->addGuest();
    // One line for each of the five people, the booker being 0. Service ids 10 to 14 show
    // afterwards whose line is whose.
    for (std::int64_t g = 0; g < 5; ++g)
        vm->insertLine(bookingLine(bookingService(10 + g, QStringLiteral("S%1").arg(g), 1), g,
                                   bookingStaff(1 + g, QStringLiteral("Staff %1").arg(g))));
    vm->setGuestName(3, QStringLiteral("Dee"));
    vm->selectGuest(3);
    // Index 2 is the person shown as Guest 3, because the displayed numbers start at 1 with the
    // booker. Former guests 3 and 4 become 2 and 3.
    vm->removeGuest(2);
    ASSERT_EQ(vm->guests().size(), 3u);
    EXPECT_EQ(vm->activeGuest(), 2) << "the selected person keeps the selection under the new number";
    std::vector<std::pair<std::int64_t, std::int64_t>> linesByGuest;
    for (const auto& l : vm->lines())
        linesByGuest.emplace_back(l->guestIndex, l->service.id);
    // Service 12 has gone with its guest, while 13 and 14 stay with their people under the new
    // numbers.
    EXPECT_EQ(linesByGuest, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 10}, {1, 11}, {2, 13}, {3, 14}}));
    EXPECT_EQ(rig.toastTexts().back(), "Removed Guest 3 · 4 guests left · guest numbers updated");
    EXPECT_EQ(vm->guestTabs().at(2).toMap().value("name").toString(), "Dee");

    // The booker must be a real customer before a party can be confirmed, hence the pick here.
    rig.picked = bookingCustomer(7, "Chloe");
    test::waitFor(vm->pickCustomerRun());
    rig.refuse = nullptr;
    // Just one of the five staff is on shift now, and the booking still goes out in one post:
    // lines that already have staff don't go through the search for candidates.
    rig.onShift = {1};
    test::waitFor(vm->confirmRun());
    ASSERT_EQ(rig.posts.size(), 1u);
    std::vector<std::int64_t> guestIndexes;
    for (const auto& g : rig.posts[0].guests)
        guestIndexes.push_back(g.guestIndex);
    // The body lists companions only, so it starts at 1, and the removal has left no hole in the
    // numbers.
    EXPECT_EQ(guestIndexes, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(rig.posts[0].typedGuests.at(2).name, "Dee");
}

// One customer may appear once on a booking. The check has to look at the booker and the
// companions, yet leave out the person being changed.
TEST(BookingFormGuests, ACompanionCannotTakeTheBookersCustomer) {
    BookingFormRig rig;
    auto vm = rig.form();
    rig.picked = bookingCustomer(7, "Chloe");
    test::waitFor(vm->pickCustomerRun());
    vm->addGuest();
    // Person 1 is the first companion, who sits at position 0 of guests(), as the booker is not in
    // that list.
    test::waitFor(vm->pickGuestCustomerRun(1));
    EXPECT_EQ(rig.toastTexts().back(), "That customer is already on this booking.");
    EXPECT_FALSE(vm->guests()[0].customer);
    rig.picked = bookingCustomer(8, "Dana");
    test::waitFor(vm->pickGuestCustomerRun(1));
    ASSERT_TRUE(vm->guests()[0].customer);
    // The picker still answers Dana, who is already on the booking as this very companion, so
    // picking her again is allowed.
    test::waitFor(vm->pickGuestCustomerRun(1));
    EXPECT_EQ(vm->guests()[0].customer->id, 8) << "the same customer again for the same companion";
}

// Problems found in one confirm are shown in a single toast, joined by line breaks, and the order
// of the lines is part of what is checked.
TEST(BookingFormValidation, MessagesComeInTheirOrder) {
    struct Case {
        const char* name;
        std::function<void(BookingFormViewModel&, BookingFormRig&)> setUp;
        FormMode mode;
        // The expected lines of the last toast, top to bottom.
        std::vector<QString> messages;
    };
    const Case cases[] = {
        {"an empty walk-in", [](auto&, auto&) {}, FormMode::walkin, {"Add at least one service before confirming"}},
        {"no customer and no service", [](auto&, auto&) {}, FormMode::appointment,
         {"Add at least one service before confirming", "Select a customer before booking an appointment"}},
        {"a party without booker or guest services",
         [](BookingFormViewModel& vm, BookingFormRig&) {
             // Two companions are added and the one line belongs to the booker, which gives a
             // missing booker customer and two guests without a service.
             vm.addGuest();
             vm.addGuest();
             vm.insertLine(bookingLine(bookingService(10, "Cut", 1), 0));
         },
         FormMode::appointment,
         {"Guest 1 needs a customer. The booker must be a real customer.",
          "2 guests have no service yet. Add one for each before confirming."}},
        {"a series with an unassigned line",
         [](BookingFormViewModel& vm, BookingFormRig& rig) {
             rig.picked = bookingCustomer(7, "Chloe");
             test::waitFor(vm.pickCustomerRun());
             // A plain appointment would have this line assigned on confirming. The repeat set
             // next turns the missing staff into an error.
             vm.insertLine(bookingLine(bookingService(10, "Cut", 1), 0));
             vm.setRecurring(true);
         },
         FormMode::appointment, {"Assign staff to every service before confirming"}},
        {"nine services for one person",
         [](BookingFormViewModel& vm, BookingFormRig& rig) {
             rig.picked = bookingCustomer(7, "Chloe");
             test::waitFor(vm.pickCustomerRun());
             // Nine lines for the booker are one more than the limit of eight.
             for (int i = 0; i < 9; ++i)
                 vm.insertLine(bookingLine(bookingService(10 + i, "S", 1), 0, bookingStaff(1, "Ana")));
         },
         FormMode::appointment, {"Up to 8 services per guest"}},
        {"a guest with a phone and no name",
         [](BookingFormViewModel& vm, BookingFormRig& rig) {
             rig.picked = bookingCustomer(7, "Chloe");
             test::waitFor(vm.pickCustomerRun());
             vm.addGuest();
             // A typed phone alone isn't enough to make a guest, so the name is asked for.
             vm.setGuestPhone(1, QStringLiteral("555-0101"));
             // Both lines name Ana, and lines of different people start together. That is why the
             // double booking is reported too, ahead of the missing name.
             vm.insertLine(bookingLine(bookingService(10, "Cut", 1), 0, bookingStaff(1, "Ana")));
             vm.insertLine(bookingLine(bookingService(11, "Cut", 1), 1, bookingStaff(1, "Ana")));
         },
         FormMode::appointment,
         {"Ana is booked twice at the same time", "Guest 2: Enter a name to go with this phone number"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BookingFormRig rig;
        BookingFormPresets presets;
        presets.mode = c.mode;
        // The rig fills in tomorrow at 10:00 for appointments, so no case fails for want of a
        // time.
        auto vm = rig.form(presets);
        c.setUp(*vm, rig);
        test::waitFor(vm->confirmRun());
        ASSERT_FALSE(rig.toasts.empty());
        QStringList expected;
        for (const auto& m : c.messages)
            expected << m;
        EXPECT_EQ(rig.toasts.back().second, expected.join('\n'));
        // Whatever the problem, nothing may be sent: no appointment, no series and no ticket.
        EXPECT_TRUE(rig.posts.empty() && rig.series.empty() && rig.tickets.empty());
    }
}

// Covers two rules about prices on a walk-in: an open-priced service needs an amount to be added
// at all, and a line paid from a package costs nothing on the ticket.
TEST(BookingFormWalkIn, APackageLineGoesAtNothingAndADismissedKeypadDropsItsLine) {
    BookingFormRig rig;
    BookingFormPresets presets;
    presets.mode = FormMode::walkin;
    auto vm = rig.form(presets);
    // One keypad answer, and it is empty, as when the keypad is closed without an amount.
    rig.amounts = {std::nullopt};
    rig.add(*vm, {bookingService(20, "Nail Art", 1, 30, 0, "open")});
    EXPECT_TRUE(vm->lines().empty());
    EXPECT_EQ(rig.toastTexts().back(), "Nail Art was not added — no amount was entered.");

    // The line has a price of $45.00, a custom price of $12.00 and a package, so the test can tell
    // which of the three wins.
    auto line = bookingLine(bookingService(10, "Gel Manicure", 1));
    line->customerPackageId = 44;
    line->customPrice = Money::fromCents(1200);
    vm->insertLine(line);
    test::waitFor(vm->confirmRun());
    ASSERT_EQ(rig.tickets.size(), 1u);
    EXPECT_FALSE(rig.tickets[0].customerId) << "a guest ticket";
    ASSERT_EQ(rig.tickets[0].services.size(), 1u);
    // The package wins: the price goes as zero and the custom price is left out, so neither $45.00
    // nor $12.00 is charged on top of the session.
    EXPECT_EQ(rig.tickets[0].services[0].price, Money());
    EXPECT_FALSE(rig.tickets[0].services[0].customPrice);
    EXPECT_EQ(rig.tickets[0].services[0].customerPackageId, 44);
}

// Arming a card spreads its sessions over the matching lines in order, and the same tap undoes it.
// The number of lines exceeds the sessions so that the limit can be seen.
TEST(BookingFormPackages, AnArmedCardPaysForAsManyLinesAsItHasSessionsAndATapAgainFreesThem) {
    BookingFormRig rig;
    customers::CustomerPackageDto card;
    card.id = 44;
    card.name = QStringLiteral("Mani x5");
    card.status = QStringLiteral("active");
    // Two sessions against three lines in category 1, so one line has to be paid for.
    card.remainingSessions = 2;
    card.categoryIds = {1};
    rig.cards = std::vector<customers::CustomerPackageDto>{card};
    auto vm = rig.form();
    rig.picked = bookingCustomer(7, "Chloe");
    test::waitFor(vm->pickCustomerRun());
    for (int i = 0; i < 3; ++i)
        vm->insertLine(bookingLine(bookingService(10 + i, "Mani", 1), 0, bookingStaff(1, "Ana")));
    // Picking the customer sets off the package read, and the chips appear after it has come back.
    test::drainEvents();
    // Reads the chip afresh at each call, because a tap changes its state and a copy taken earlier
    // would go stale.
    const auto chip = [&] { return vm->packagePanel()->chips().value(0).toMap(); };
    ASSERT_EQ(vm->packagePanel()->chips().size(), 1);
    EXPECT_TRUE(chip().value("enabled").toBool());
    vm->packagePanel()->tap(44);
    test::drainEvents();
    EXPECT_TRUE(chip().value("selected").toBool()) << "the armed card is marked";
    EXPECT_TRUE(chip().value("enabled").toBool()) << "its sessions are all taken, yet it can be tapped to free them";
    std::vector<bool> paid;
    for (const auto& l : vm->lines())
        paid.push_back(l->customerPackageId == 44);
    EXPECT_EQ(paid, (std::vector<bool>{true, true, false}));
    // Two of the three $45.00 lines are covered by the card, so one is left to pay.
    EXPECT_EQ(vm->totalText(), "$45.00");
    vm->packagePanel()->tap(44);
    for (const auto& l : vm->lines())
        EXPECT_FALSE(l->customerPackageId);
}

// The risk read may fail and must not get in the way: no warning is shown then, nor for a low
// level.
TEST(BookingFormPeople, TheBookersRiskShowsOnlyOnceReadAndAboveLow) {
    struct Case {
        const char* name;
        std::optional<network::RiskLevel> level;
        bool shown;
    };
    const Case cases[] = {{"a failed read", std::nullopt, false},
                          {"low", network::RiskLevel::low, false},
                          {"medium", network::RiskLevel::medium, true},
                          {"high", network::RiskLevel::high, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BookingFormRig rig;
        // Without a level the rig's risk stays unset, and its port answers with a failure.
        if (c.level)
            rig.risk = network::CustomerRisk{2, 1, *c.level};
        auto vm = rig.form();
        rig.picked = bookingCustomer(7, "Chloe");
        test::waitFor(vm->pickCustomerRun());
        // The risk is read in the background after the customer is picked, so its answer has to be
        // let in before looking.
        test::drainEvents();
        const QVariantMap risk = vm->risk();
        EXPECT_EQ(risk.value("visible").toBool(), c.shown);
        if (c.shown) {
            EXPECT_EQ(risk.value("noShows").toInt(), 2);
            EXPECT_EQ(risk.value("high").toBool(), c.level == network::RiskLevel::high);
        }
    }
}

// Checks the start against the clock and against the hours of the service. The cases sit close to
// the edges, where a changed comparison would show.
TEST(BookingFormSchedule, TheSlotCheckRefusesAPastStartAndAServiceOutsideItsHours) {
    struct Case {
        const char* name;
        QTime start;
        // Each row is a weekday with a start and an end in minutes from midnight: {2, 540, 720} is
        // Tuesday from 9:00 to 12:00. The start belongs to the window and the end doesn't. No rows
        // means no restriction.
        std::vector<ServiceAvailabilityRow> rows;
        std::optional<QString> refusal; // none: booked
    };
    // The booking is on Tuesday 29 December 2026; the rig's clock is 09:00 on the day before, moved
    // to the booking's day for the past checks.
    const Case cases[] = {
        {"4 minutes ago passes", QTime(8, 56), {}, std::nullopt},
        {"6 minutes ago is past", QTime(8, 54), {}, QStringLiteral("Appointment time cannot be in the past")},
        {"inside its window", QTime(9, 0), {{2, 540, 720}}, std::nullopt},
        {"the window's end is outside", QTime(12, 0), {{2, 540, 720}},
         QStringLiteral("Gel Manicure is only bookable Tuesday 9:00 AM–12:00 PM. Pick a time inside that.")},
        {"another weekday only", QTime(10, 0), {{3, 540, 720}}, QStringLiteral("Gel Manicure isn't bookable on Tuesday.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BookingFormRig rig;
        // Moves the clock to the booking's own day. A start of 8:56 is then 4 minutes ago and
        // still allowed, while 8:54 is 6 minutes ago and refused.
        rig.now = QDateTime(QDate(2026, 12, 29), QTime(9, 0));
        BookingFormPresets presets;
        presets.initialDate = QDate(2026, 12, 29);
        presets.initialTime = c.start;
        BookingFormPorts ports = rig.ports();
        // The rig has no service hours of its own, so the port is added for this test and the form
        // is built directly from the changed ports.
        ports.serviceHours = [rows = c.rows](std::int64_t) { return test::ready(rows); };
        BookingFormViewModel vm(std::move(ports), presets);
        rig.picked = bookingCustomer(7, "Chloe");
        test::waitFor(vm.pickCustomerRun());
        // The staff is set, so no search for a candidate can stop the booking and the slot check
        // alone decides.
        vm.insertLine(bookingLine(bookingService(10, "Gel Manicure", 1), 0, bookingStaff(1, "Ana")));
        test::waitFor(vm.confirmRun());
        if (c.refusal) {
            EXPECT_TRUE(rig.posts.empty());
            ASSERT_FALSE(rig.toasts.empty());
            EXPECT_EQ(rig.toasts.back().second, *c.refusal);
        } else {
            EXPECT_EQ(rig.posts.size(), 1u);
        }
    }
}

// Choosing Unassigned is an answer too: it takes the staff off the line and closes the conflict
// panel. The missing mark goes away when a real person is chosen.
TEST(BookingFormStaff, UnassignedClearsTheStaffAndThePillButNotTheMissingMark) {
    BookingFormRig rig;
    rig.refuse = [](const appointment::NewAppointment&, int) { return busyWith("Ana"); };
    // The outer optional is set and the inner one is empty, which is the choice of Unassigned. A
    // number inside means that staff member.
    std::optional<std::optional<std::int64_t>> answer = std::optional<std::int64_t>();
    StaffPickRequest asked;
    BookingFormPorts ports = rig.ports();
    // The answer is captured by reference, so the value assigned further down is what the second
    // pick returns. The request is kept to check what the form asked.
    ports.pickStaff = [&answer, &asked](StaffPickRequest r) {
        asked = r;
        return test::ready(answer);
    };
    BookingFormPresets presets;
    presets.initialDate = QDate(2026, 12, 29);
    presets.initialTime = QTime(10, 0);
    BookingFormViewModel form(std::move(ports), presets);
    rig.picked = bookingCustomer(7, "Chloe");
    test::waitFor(form.pickCustomerRun());
    form.insertLine(bookingLine(bookingService(10, "Gel Manicure", 7), 0, bookingStaff(1, "Ana")));
    // Each creation is refused, so this confirm exists to bring up the conflict panel that the
    // pick must then close.
    test::waitFor(form.confirmRun());
    ASSERT_TRUE(form.conflict().value("visible").toBool());
    form.lines()[0]->staffMissing = true; // as a series' validation leaves it

    test::waitFor(form.pickStaffRun(0));
    // The picker must be told the service's category, the present staff member and the start of
    // the line, as its list depends on them.
    EXPECT_EQ(asked.categoryId, 7);
    EXPECT_EQ(asked.currentStaffId, 1);
    EXPECT_EQ(asked.at, QDateTime(QDate(2026, 12, 29), QTime(10, 0)));
    EXPECT_FALSE(form.lines()[0]->staff);
    EXPECT_TRUE(form.lines()[0]->staffMissing) << "choosing Unassigned keeps the mark";
    EXPECT_FALSE(form.conflict().value("visible").toBool());

    answer = std::optional<std::int64_t>(2);
    test::waitFor(form.pickStaffRun(0));
    ASSERT_TRUE(form.lines()[0]->staff);
    // The picker returned the number 2, and the form found the name that goes with it among the
    // active staff.
    EXPECT_EQ(form.lines()[0]->staff->name, "Bo");
    EXPECT_FALSE(form.lines()[0]->staffMissing);
}

// A form opened from a staff member's column gives the first services to that person, unless they
// are off, not set up for the service or no longer on the list. Each of those leaves the line
// unassigned, and all but the last say so.
TEST(BookingFormLines, TheFirstServicesGoToTheStaffMemberTheFormWasOpenedForWhenFreeAndSetUp) {
    struct Case {
        const char* name;
        std::int64_t openedFor;
        bool providesServices;
        // An empty list of categories means set up for all of them, as the first case shows.
        std::vector<std::int64_t> categories;
        bool onLeave;
        std::vector<std::int64_t> expected; // staff per line, 0 = unassigned
        const char* toast;                  // none when null
    };
    const Case cases[] = {
        {"set up for every category", 3, true, {}, false, {3, 3}, nullptr},
        {"on time off then", 3, true, {}, true, {0, 0}, "Cy is on time off at this time, so the service was left unassigned"},
        {"takes no services", 3, false, {}, false, {0, 0}, "Cy isn't set up for: Gel Manicure, Pedicure. Left unassigned."},
        {"set up for one category", 3, true, {7}, false, {3, 0}, "Cy isn't set up for: Pedicure. Left unassigned."},
        {"no longer active", 9, true, {}, false, {0, 0}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BookingFormRig rig;
        // Position 2 of the roster is Cy, whose id is 3. The last case opens the form for id 9,
        // whom the roster doesn't have.
        rig.roster[2].providesServices = c.providesServices;
        rig.roster[2].serviceCategoryIds = c.categories;
        BookingFormPorts ports = rig.ports();
        // The leave shown here is the state at the booking's time, and it replaces the rig's ports
        // for this test alone.
        ports.onDutyAt = [&c](QDateTime) {
            staff::OnDutyStaffIds duty;
            if (c.onLeave)
                duty.onLeaveNow = {3};
            return test::ready(duty);
        };
        BookingFormPresets presets;
        presets.initialDate = QDate(2026, 12, 29);
        presets.initialTime = QTime(10, 0);
        presets.initialStaffId = c.openedFor;
        BookingFormViewModel form(std::move(ports), presets);
        // Both services come from a single pick, so both count as the first ones and may go to the
        // opened-for member.
        rig.picks.push_back({bookingService(10, "Gel Manicure", 7), bookingService(11, "Pedicure", 8)});
        test::waitFor(form.addServiceRun());
        std::vector<std::int64_t> staffIds;
        // Real staff ids in the rig start at 1, so 0 is free to stand for unassigned.
        for (const auto& l : form.lines())
            staffIds.push_back(l->staff ? l->staff->id : 0);
        EXPECT_EQ(staffIds, c.expected);
        if (c.toast)
            EXPECT_EQ(rig.toastTexts(), std::vector<QString>{QString::fromUtf8(c.toast)});
        else
            EXPECT_TRUE(rig.toasts.empty());
    }
}

// The services can be picked before the staff list has arrived. The form must then hold them back
// until it knows the member, instead of adding them without one.
TEST(BookingFormLines, AStaffReadThatAnswersLateStillPutsTheMemberOnTheFirstServicesOnly) {
    BookingFormRig rig;
    test::Gate staffRead;
    BookingFormPorts ports = rig.ports();
    ports.activeStaff = [&rig, &staffRead]() -> QCoro::Task<std::vector<staff::StaffDto>> {
        // The inner coroutine takes the gate and the roster as parameters, which live in its frame
        // for as long as it waits. Captures would belong to the temporary lambda, which is gone
        // once the call returns.
        return [](test::Gate* gate, std::vector<staff::StaffDto> roster) -> QCoro::Task<std::vector<staff::StaffDto>> {
            co_await gate->wait();
            co_return roster;
        }(&staffRead, rig.roster);
    };
    BookingFormPresets presets;
    presets.initialDate = QDate(2026, 12, 29);
    presets.initialTime = QTime(10, 0);
    presets.initialStaffId = 3;
    BookingFormViewModel form(std::move(ports), presets);
    rig.picks.push_back({bookingService(10, "Gel Manicure", 7)});
    // Started but not waited for: it runs until the gate stops it, so the test can look at the
    // form in the middle of adding.
    QCoro::Task<> adding = form.addServiceRun();
    ASSERT_EQ(staffRead.waiting(), 1) << "the picked service waits for the staff list";
    // No row yet, not even an unassigned one that would have to be corrected later.
    EXPECT_TRUE(form.rows().isEmpty());
    staffRead.open();
    test::waitFor(std::move(adding));
    ASSERT_EQ(form.rows().size(), 1);
    EXPECT_EQ(form.rows()[0].toMap().value("staffName").toString(), "Cy");

    // The gate is open by now, so nothing delays this pick. The member has already been used for
    // the first services and isn't applied again.
    rig.add(form, {bookingService(11, "Pedicure", 8)});
    ASSERT_EQ(form.rows().size(), 2);
    EXPECT_EQ(form.rows()[1].toMap().value("staffName").toString(), "Unassigned") << "later services are not pre-assigned";
}

// A series has to be checked on each of its dates. These are 29 December, then 5, 12 and 19
// January, and the leave touches only the third.
TEST(BookingFormLeave, LeaveOnlyOnTheThirdDateOfAWeeklySeriesStopsItWithThatDateFirst) {
    BookingFormRig rig;
    appointment::StaffLeaveInputs leave;
    utils::TimeOffWindow off;
    // The window runs from midnight to midnight, so it covers the whole of 12 January and none of
    // the other dates.
    off.startAt = QDateTime(QDate(2027, 1, 12), QTime(0, 0));
    off.endAt = QDateTime(QDate(2027, 1, 13), QTime(0, 0));
    off.effect = QStringLiteral("unavailable");
    // Time off is filed under the staff id, here Ana's.
    leave.timeOffsByStaff[1] = {off};
    rig.leave = leave;
    auto vm = rig.form();
    rig.picked = bookingCustomer(7, "Chloe");
    test::waitFor(vm->pickCustomerRun());
    vm->insertLine(bookingLine(bookingService(10, "Gel Manicure", 1), 0, bookingStaff(1, "Ana")));
    vm->setRecurring(true);
    test::waitFor(vm->confirmRun());
    // One bad date stops the whole series, so not even the three free dates are sent.
    EXPECT_TRUE(rig.series.empty());
    ASSERT_FALSE(rig.toasts.empty());
    EXPECT_TRUE(rig.toasts.back().second.startsWith("Jan 12: Ana is on leave")) << rig.toasts.back().second.toStdString();

    // Turning the repeat off leaves 29 December alone, a day Ana works, so the same form now
    // books.
    vm->setRecurring(false);
    test::waitFor(vm->confirmRun());
    EXPECT_EQ(rig.posts.size(), 1u) << "without the repeat only the booking's own date counts";
}

} // namespace
