// The booking form on screen: what staff read in it for one person, a party, a series and a
// walk-in, the service picker at its limit, the line timing dialog, the conflict pill, the
// validation toast and the fully-booked question. With GLIMMERPAD_SHOTS set, each look is saved in
// both themes and every script.

#include "booking_form_fixture.h"
#include "features/appointment/presentation/appt_line_timing_view_model.h"
#include "features/booking/presentation/booking_service_picker_view_model.h"
#include "qml_harness.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::booking;
using test::bookingCustomer;
using test::bookingLine;
using test::bookingService;
using test::bookingStaff;

namespace {

// Each test builds a view model, opens its QML on the overlay, acts through clicks or the model,
// and reads the result back from visible items. The members are destroyed in reverse order, so the
// dialogs, whose callback reads the harness's view, go before the harness. View models built from
// ports() call back into this fixture and must not outlive it.
class BookingModalScreen : public ::testing::Test {
protected:
    void SetUp() override {
        setActiveLanguage(AppLanguage::English);
        ASSERT_TRUE(harness.loadBlank());
        // Built here rather than as a plain member because it takes the view's engine, and only
        // after the blank page has loaded. A failed load stops SetUp at the assert above, so no
        // test body runs with this optional empty.
        dialogs.emplace([this] { return harness.view().contentItem(); }, harness.view().engine());
    }

    // Whether the window shows it now, without waiting for it to come.
    bool shows(const QString& name) {
        // One frame lets the latest change reach the scene. This suits checks that something is
        // absent, where find() would poll until it gave up; call it after find() has seen another
        // item of the same form, or the form may simply not be there yet.
        harness.waitForFrame();
        return test::findVisibleItem(harness.view().contentItem(), name) != nullptr;
    }

    // Polls because dialogs and their items appear some time after the call that causes them. The
    // lambda stores its latest lookup in item, so a timeout leaves null, and callers that go on to
    // use the result should assert on it first.
    QQuickItem* find(const QString& name) {
        QQuickItem* item = nullptr;
        test::waitUntil([&] { return (item = test::findVisibleItem(harness.view().contentItem(), name)) != nullptr; });
        return item;
    }

    BookingFormPorts ports() {
        // Everything but the toast and the question stays as the rig supplies it; those two are
        // replaced so that they really appear on screen.
        BookingFormPorts p = rig.ports();
        // Each message goes both to the rig, where tests read its text, and to the visible toast.
        // The kind passed in is dropped and error is recorded every time, so a test using these
        // ports can check the wording but not the kind.
        p.toast = [this](ToastKind, QString text) {
            rig.toasts.emplace_back(ToastKind::error, text);
            harness.toast().error(text);
        };
        p.ask = [this](QString title, QString text, QString no, QString yes) {
            // The port hands over the "no" label before the "yes" label, while confirmSettings is
            // given yes first. Keep the swap, or the two buttons trade captions.
            return dialogs->confirmSettings(title, text, yes, no, false);
        };
        return p;
    }

    // Opens the form on the overlay; the task ends when it closes.
    QCoro::Task<QVariant> open(BookingFormViewModel* vm) {
        QVariantMap properties;
        properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm));
        const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/booking/presentation/BookingModal.qml"));
        return dialogs->showAt(url, properties);
    }

    test::QmlHarness harness;
    std::optional<KitDialogs> dialogs;
    test::BookingFormRig rig;
};

// Only the first line has a staff member, which is why "Unassigned" must appear for the second.
// The total adds both prices in cents: 4500 + 2000 = 6500, shown as $65.00.
TEST_F(BookingModalScreen, OnePersonShowsTheLineItsTimesAndTheTotal) {
    BookingFormPresets presets;
    presets.initialDate = QDate(2026, 12, 29);
    presets.initialTime = QTime(15, 0);
    BookingFormViewModel vm(ports(), presets);
    rig.picked = bookingCustomer(7, QStringLiteral("Chloe Tran"));
    test::waitFor(vm.pickCustomerRun());
    vm.insertLine(bookingLine(bookingService(10, "Gel Manicure", 1, 60, 4500), 0, bookingStaff(1, "Ana")));
    vm.insertLine(bookingLine(bookingService(11, "Paraffin Treatment", 1, 30, 2000)));
    vm.setActiveLine(0);
    auto shown = open(&vm);
    ASSERT_TRUE(find("bookingConfirm"));
    const QString text = test::visibleText(harness.view().contentItem());
    EXPECT_TRUE(text.contains("New Appointment"));
    EXPECT_TRUE(text.contains("Tue, Dec 29, 2026"));
    EXPECT_TRUE(text.contains("3:00 PM"));
    EXPECT_TRUE(text.contains("$65.00"));
    EXPECT_TRUE(text.contains("Unassigned"));
    harness.shotEveryScript("booking_one_person");
    // The QML holds a raw pointer to the local view model, so the form is closed and its task
    // awaited before the model goes out of scope. The other form tests end the same way.
    vm.close();
    test::waitFor(std::move(shown));
}

// Guest indexes count from 0 with the booker first, but messages count from 1: the empty guest at
// index 2 is "Guest 3". No customer is picked, so the booker fails too, and Ana has a line for
// both index 0 and index 1 at the same time. Mia has a name and a service, so no message is about
// her.
TEST_F(BookingModalScreen, APartyMarksItsTabsAndAStaffMemberBookedTwice) {
    BookingFormPresets presets;
    presets.initialDate = QDate(2026, 12, 29);
    presets.initialTime = QTime(15, 0);
    BookingFormViewModel vm(ports(), presets);
    vm.addGuest();
    vm.addGuest();
    vm.setGuestName(1, QStringLiteral("Mia"));
    vm.insertLine(bookingLine(bookingService(10, "Gel Manicure", 1), 0, bookingStaff(1, "Ana")));
    vm.insertLine(bookingLine(bookingService(11, "Pedicure", 1), 1, bookingStaff(1, "Ana")));
    // Starts away from the booker, so that finding guest 0 active after the failed confirm proves
    // the form moved the selection itself.
    vm.selectGuest(1);
    auto shown = open(&vm);
    ASSERT_TRUE(find("guestTab-2"));
    harness.click(find("bookingConfirm"));
    ASSERT_TRUE(test::waitUntil([&] { return !rig.toasts.empty(); }));
    EXPECT_EQ(rig.toasts.back().second, "Guest 1 needs a customer. The booker must be a real customer.\n"
                                         "Guest 3: This guest has no service yet\nAna is booked twice at the same time");
    ASSERT_TRUE(find("guestOverlapWarning"));
    EXPECT_EQ(vm.activeGuest(), 0) << "the first guest with a problem is selected";
    ASSERT_TRUE(find("guestTabError"));
    harness.shotEveryScript("booking_party_validation");
    vm.close();
    test::waitFor(std::move(shown));
}

TEST_F(BookingModalScreen, ASeriesShowsItsRuleAndCount) {
    BookingFormPresets presets;
    presets.initialDate = QDate(2026, 12, 29);
    presets.initialTime = QTime(10, 0);
    BookingFormViewModel vm(ports(), presets);
    vm.insertLine(bookingLine(bookingService(10, "Gel Manicure", 1), 0, bookingStaff(1, "Ana")));
    vm.setRecurring(true);
    vm.setRecurrence(3);
    // One step down from the starting count, so the 3 in the summary reflects the stepper rather
    // than an untouched default.
    vm.stepOccurrences(-1);
    auto shown = open(&vm);
    QQuickItem* summary = find("recurrenceSummary");
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->property("text").toString(), "Every month, 3 times (including this appointment)");
    EXPECT_FALSE(shows("resourcesLink")) << "no resources while repeating";
    harness.shotEveryScript("booking_series");
    vm.close();
    test::waitFor(std::move(shown));
}

// The presets carry no date or time. The walk-in choice is found first, which proves the form is
// up before the absence checks that follow.
TEST_F(BookingModalScreen, AWalkInHasNoDateNoTabsAndTheWalkInGuestChoice) {
    BookingFormPresets presets;
    presets.mode = FormMode::walkin;
    BookingFormViewModel vm(ports(), presets);
    vm.insertLine(bookingLine(bookingService(10, "Gel Manicure", 1)));
    auto shown = open(&vm);
    ASSERT_TRUE(find("walkInGuestChoice"));
    EXPECT_FALSE(shows("bookingDateTile"));
    EXPECT_FALSE(shows("guestTab-0"));
    EXPECT_FALSE(shows("editLineTiming"));
    EXPECT_TRUE(test::visibleText(harness.view().contentItem()).contains("Walk-In"));
    harness.shotEveryScript("booking_walk_in");
    vm.close();
    test::waitFor(std::move(shown));
}

TEST_F(BookingModalScreen, TheConflictPillNamesTheStaffAndTheFullyBookedQuestionOffersToBookAnyway) {
    rig.onShift = {1};
    rig.refuse = [](const appointment::NewAppointment& b, int) -> std::exception_ptr {
        if (b.ignoreStaffConflict)
            return nullptr;
        appointment::ConflictInfo c;
        c.customerName = QStringLiteral("Lee");
        c.staffName = QStringLiteral("Ana");
        c.scheduledAt = QDateTime(QDate(2026, 12, 29), QTime(10, 0));
        c.endAt = QDateTime(QDate(2026, 12, 29), QTime(11, 0));
        return std::make_exception_ptr(appointment::AppointmentConflictException({c}));
    };
    BookingFormPresets presets;
    presets.initialDate = QDate(2026, 12, 29);
    presets.initialTime = QTime(10, 0);
    BookingFormViewModel vm(ports(), presets);
    rig.picked = bookingCustomer(7, QStringLiteral("Chloe Tran"));
    test::waitFor(vm.pickCustomerRun());
    // The line has no staff member. With the only person on shift refused, the form asks its
    // question; the next test names Ana on the line and gets the pill instead.
    vm.insertLine(bookingLine(bookingService(10, "Gel Manicure", 1)));
    auto shown = open(&vm);
    harness.click(find("bookingConfirm"));
    QQuickItem* question = find("settingsConfirmTitle");
    ASSERT_TRUE(question);
    EXPECT_EQ(question->property("text").toString(), "Everyone's Fully Booked");
    // The confirm run is still going here, waiting for an answer, so submitting() and
    // confirmRunning() are separate states.
    EXPECT_FALSE(vm.submitting()) << "the spinner stops while the question is open";
    harness.shotEveryScript("booking_fully_booked");
    // Counted after the first attempt and before the answer, so the check below does not depend on
    // how many requests led up to the question.
    const std::size_t sent = rig.posts.size();
    harness.click(find("settingsConfirmCancel"));
    // Waits for the whole run to end, not just for the question to vanish; otherwise a request
    // sent late would escape the count.
    ASSERT_TRUE(test::waitUntil([&] { return !vm.confirmRunning(); }));
    EXPECT_EQ(rig.posts.size(), sent) << "Go Back sends nothing";
    EXPECT_TRUE(vm.isOpen());
    vm.close();
    test::waitFor(std::move(shown));
}

TEST_F(BookingModalScreen, TheConflictPillListsWhoTheStaffMemberIsBookedWith) {
    rig.refuse = [](const appointment::NewAppointment&, int) -> std::exception_ptr {
        appointment::ConflictInfo c;
        c.customerName = QStringLiteral("Lee");
        c.staffName = QStringLiteral("Ana");
        c.scheduledAt = QDateTime(QDate(2026, 12, 29), QTime(10, 0));
        c.endAt = QDateTime(QDate(2026, 12, 29), QTime(11, 0));
        return std::make_exception_ptr(appointment::AppointmentConflictException({c}));
    };
    BookingFormPresets presets;
    presets.initialDate = QDate(2026, 12, 29);
    presets.initialTime = QTime(10, 0);
    BookingFormViewModel vm(ports(), presets);
    rig.picked = bookingCustomer(7, QStringLiteral("Chloe Tran"));
    test::waitFor(vm.pickCustomerRun());
    vm.insertLine(bookingLine(bookingService(10, "Gel Manicure", 1), 0, bookingStaff(1, "Ana")));
    auto shown = open(&vm);
    harness.click(find("bookingConfirm"));
    QQuickItem* title = find("conflictPillTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), "Ana is already booked at this time");
    EXPECT_TRUE(test::visibleText(find("conflictPill")).contains("Lee · 10:00–11:00"));
    harness.shotEveryScript("booking_conflict_pill");
    vm.close();
    test::waitFor(std::move(shown));
}

TEST_F(BookingModalScreen, TheServicePickerAtItsLimitDimsTheOtherRows) {
    // The limit allows one more pick, and its message serves twice: as the text of the refusal and
    // as the label once nothing remains.
    BookingServicePickerViewModel vm(ServicePickLimit{1, QStringLiteral("Group booking: up to 3 services per guest")});
    vm.setServices({bookingService(10, "Gel Manicure", 1), bookingService(11, "Pedicure", 1), bookingService(12, "Facial", 2)});
    QString refused;
    QObject::connect(&vm, &BookingServicePickerViewModel::refused, [&refused](const QString& m) { refused = m; });
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(&vm));
    auto shown = dialogs->showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/booking/presentation/BookingServicePicker.qml")), properties);
    ASSERT_TRUE(find("pickerRow-10"));
    QQuickItem* remaining = find("addServicePickerRemaining");
    ASSERT_TRUE(remaining);
    EXPECT_EQ(remaining->property("text").toString(), "1 more service can be added for this guest");
    harness.click(find("pickerRow-10"));
    // The first click used up the allowance, so this one is refused: the signal fires, the row is
    // dimmed, and only service 10 is left in chosen() at the end.
    harness.click(find("pickerRow-11"));
    EXPECT_EQ(refused, "Group booking: up to 3 services per guest");
    EXPECT_EQ(remaining->property("text").toString(), "Group booking: up to 3 services per guest");
    EXPECT_LT(find("pickerRow-11")->opacity(), 1.0);
    harness.shotEveryScript("booking_service_picker_full");
    harness.click(find("addServicePickerConfirmButton"));
    EXPECT_TRUE(test::waitFor(std::move(shown)).toBool());
    ASSERT_EQ(vm.chosen().size(), 1u);
    EXPECT_EQ(vm.chosen()[0].id, 10);
}

// The start moves from 0 to 15 minutes after 10:00, and the length from the base 60 to 65, since
// no length was set at first. The range shown also includes the 15 extra minutes: 10:15 + 65 + 15
// = 11:35. The saved timing leaves them out and holds just 15 and 65.
TEST_F(BookingModalScreen, TheLineTimingDialogStepsAndSaves) {
    appointment::LineTimingDialogSetup setup;
    setup.serviceName = QStringLiteral("Gel Manicure");
    setup.baseMinutes = 60;
    setup.extraTimeMinutes = 15;
    setup.initialTiming = LineTiming{0, std::nullopt};
    setup.orderStart = QDateTime(QDate(2026, 12, 29), QTime(10, 0));
    appointment::ApptLineTimingViewModel vm(std::move(setup));
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(&vm));
    auto shown = dialogs->showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/appointment/presentation/ApptLineTimingDialog.qml")),
                                 properties);
    ASSERT_TRUE(find("start+15"));
    harness.click(find("start+15"));
    harness.click(find("length+5"));
    EXPECT_EQ(find("lineTimingRange")->property("text").toString(), "10:15 AM – 11:35 AM");
    harness.shotEveryScript("booking_line_timing_dialog");
    harness.click(find("lineTimingSave"));
    const auto timing = appointment::ApptLineTimingViewModel::timingOfAnswer(test::waitFor(std::move(shown)));
    ASSERT_TRUE(timing);
    EXPECT_EQ(*timing, (LineTiming{15, 65}));
}

} // namespace

TEST_F(BookingModalScreen, ANewOrChosenGuestsTabAndTheRepeatOptionsAreBroughtIntoView) {
    BookingFormPresets presets;
    presets.initialDate = QDate(2026, 12, 29);
    presets.initialTime = QTime(10, 0);
    BookingFormViewModel party(ports(), presets);
    // guests() leaves out the booker: eight additions here and one click below make 9, while the
    // tabs run from guestTab-0 to guestTab-9.
    for (int g = 0; g < 8; ++g)
        party.addGuest();
    party.selectGuest(0);
    auto shown = open(&party);
    QQuickItem* strip = find("guestTabScroller");
    // A QPointer turns null if the item is destroyed, so the later assert can tell whether the
    // column survived the change of guest.
    QPointer<QQuickItem> left = find("bookingLeftColumn");
    ASSERT_TRUE(strip && left);
    // Compares left and right edges only, in the strip's own coordinates, so scrolling is taken
    // into account. Half a pixel of slack absorbs rounding.
    const auto wholly = [](QQuickItem* item, QQuickItem* view) {
        const QRectF r = item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height()));
        return r.left() >= -0.5 && r.right() <= view->width() + 0.5;
    };
    harness.click(find("addGuest"));
    ASSERT_TRUE(test::waitUntil([&] { return party.guests().size() == 9u; }));
    ASSERT_TRUE(test::waitUntil([&] {
        // Looked up afresh on each poll, as the tab may not exist yet. A contentX above zero shows
        // the strip really scrolled, rather than having had room for every tab.
        QQuickItem* tab = test::findVisibleItem(strip, "guestTab-9");
        return tab && wholly(tab, strip) && strip->property("contentX").toDouble() > 0;
    })) << "the new guest's tab is scrolled into the strip";

    // Scrolled down to the booker's details, the form's check picks another guest (as a validation does).
    left->setProperty("contentY", 120.0);
    party.selectGuest(2);
    ASSERT_TRUE(left);
    EXPECT_TRUE(test::waitUntil([&] { return left->property("contentY").toDouble() == 0.0; }))
        << "choosing a guest brings the left column back to its top";
    EXPECT_TRUE(test::waitUntil([&] {
        QQuickItem* tab = test::findVisibleItem(strip, "guestTab-2");
        return tab && std::abs(tab->mapToItem(strip, QPointF(0, 0)).x()) < 1.0;
    })) << "the chosen guest's tab leads the strip";
    party.close();
    test::waitFor(std::move(shown));

    struct Case {
        const char* name;
        int windowHeight;
        bool scrolls;
    };
    // Opposite cases: the short window must scroll to reveal the stepper, and the tall one must
    // stay put, so scrolling every time would fail as surely as never scrolling.
    const Case cases[] = {{"the stepper below the column's end", 600, true}, {"the stepper already in view", 1600, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness.view().resize(1280, c.windowHeight);
        // A fresh model for each height, so the first case's switch setting does not carry over,
        // and the form opens at the size just set.
        BookingFormViewModel one(ports(), presets);
        one.insertLine(bookingLine(bookingService(10, "Gel Manicure", 1), 0, bookingStaff(1, "Ana")));
        auto opened = open(&one);
        QQuickItem* column = find("bookingLeftColumn");
        ASSERT_TRUE(column);
        harness.waitForFrame();
        // Scrolled just far enough to reach the switch, as staff would.
        QQuickItem* toggle = find("recurringSwitch");
        auto* content = column->property("contentItem").value<QQuickItem*>();
        ASSERT_TRUE(toggle && content);
        // Measured against the content item, not the column, so the value does not change with the
        // current scroll position.
        const double bottom = toggle->mapRectToItem(content, QRectF(0, 0, toggle->width(), toggle->height())).bottom();
        // The smallest scroll that shows the switch with 8 pixels to spare. For example, a bottom
        // edge at 700 in a column 500 high gives 208, while a column 1300 high gives a negative
        // number, raised to 0.
        const double reach = std::max(0.0, bottom + 8 - column->height());
        column->setProperty("contentY", reach);
        harness.waitForFrame();
        harness.click(toggle);
        QQuickItem* row = find("recurrenceCountRow");
        ASSERT_TRUE(row);
        // Measured against the column itself, so it turns true only once the row's top and bottom
        // both lie inside the visible part.
        const auto inView = [&] {
            const QRectF r = row->mapRectToItem(column, QRectF(0, 0, row->width(), row->height()));
            return r.top() >= -0.5 && r.bottom() <= column->height() + 0.5;
        };
        EXPECT_TRUE(test::waitUntil(inView)) << "the count stepper is in view";
        harness.waitForFrame();
        // Any position past reach must come from the form, since the test itself scrolled no
        // further. The extra frame above gives an unwanted scroll in the tall window a chance to
        // show.
        EXPECT_EQ(column->property("contentY").toDouble() > reach + 0.5, c.scrolls);
        one.close();
        test::waitFor(std::move(opened));
    }
    harness.view().resize(1280, 800);
}
