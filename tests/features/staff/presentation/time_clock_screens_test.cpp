// The time clock manager, its entry form and the clock PIN dialog, against a primary in process.

#include "core/data/changed_domains_interceptor.h"
#include "app/theme/theme_controller.h"
#include "core/network/client/api_client.h"
#include "core/observability/obs_event.h"
#include "core/staff/staff_fixture.h"
#include "features/staff/data/time_clock_repository.h"
#include "features/staff/presentation/clock_pin_dialog_view_model.h"
#include "features/staff/presentation/clock_roster_view_model.h"
#include "core/data/domain_bus.h"
#include "features/staff/presentation/time_clock_entry_form_view_model.h"
#include "features/staff/presentation/time_clock_manage_view_model.h"
#include "qml_harness.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"
#include "wait.h"

#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>

#include <functional>

using namespace glimmerpad;
using staff::TimeClockManageViewModel;

namespace {

// Drives the time clock view-models and their QML screens against a store and request pipeline
// held in the same process. A write goes from a view-model through its client to the store, and
// the screens learn of it from the domain bus and read again. The fixture owns the store, the rig
// with its clock and filed events, and one toast; tests take services() from it and judge results
// by the toast, the events and the queries. Loads and writes run on the event loop, so a test
// settles them before it reads. The active language is global state, so tests that switch it put
// English back.
struct TimeClockScreenStore {
    // Declared ahead of rig, whose initialiser lambda writes to the store and both ids. Members
    // are constructed in declaration order, so with rig first the lambda could reach an
    // unconstructed store, and the zeros could then overwrite the ids.
    test::StaffStore store;
    std::int64_t lena = 0;
    std::int64_t omar = 0;
    // Signed in as the owner at the second device.
    test::ScreenRig rig{{.primary = [this] {
        store.addStaff("Mia", "2468", "Owner");
        lena = store.addStaff("Lena", "1357", "Stylist");
        omar = store.addStaff("Omar", "8642", "Stylist");
        // The false makes this one inactive, which is why the manager test lists three staff
        // although four are added here.
        store.addStaff("Former", "9753", "Stylist", false);
        test::ScreenRigPrimary link{store.pipeline, store.fx.cert.fingerprint, {}};
        // The bearer token belongs to the device and the action token to the person. tokenFor()
        // takes a PIN, here Mia's; the stylist client further down keeps this device and changes
        // only the person.
        link.headers.set("Authorization", "Bearer " + store.lanTokens.at(test::kSecondDevice));
        link.headers.set("X-Action-Token", store.tokenFor("2468"));
        return link;
    }}};
    // These four are references into rig, not copies, so a test that reads events sees whatever
    // has been filed up to that moment.
    std::shared_ptr<network::ApiClient>& client = rig.client;
    data::DomainBus& bus = rig.bus;
    AppLocalizations& catalogue = rig.catalogue;
    std::vector<obs::ObsEventDraft>& events = rig.events;  // what the screens filed
    // The kit objects of the screens' engine: toasts are decided only while a host can draw them.
    AppToast toast{nullptr};
    TimeClockScreenStore() {
        toast.attachHost();
        // The screens and the primary each have a clock. Both start at 18:00 on Mar 15, so the
        // default range and the check for future times agree. A test that moves only the store's
        // clock changes only what the primary records.
        rig.clock = at(15, 18, 0);
        store.setLocalNow(rig.clock);
    }
    // The month is fixed at March 2025, so at(15, 18, 0) is Mar 15, 6:00 PM local time.
    static QDateTime at(int day, int h, int m) { return QDateTime(QDate(2025, 3, day), QTime(h, m), Qt::LocalTime); }
    // Every screen's services over this primary, as the container hands them out: real timers.
    ScreenServices services(std::shared_ptr<network::ApiClient> over = {}) {
        ScreenServices s = rig.services();
        // A client passed in replaces the owner's for this one set of services, and the lambda's
        // copy of the pointer keeps it alive as long as the services are. With null, the rig's own
        // client stays.
        if (over)
            s.client = [over] { return over; };
        s.timers = {};
        // A raw pointer into the fixture: a view-model built from these services has to be
        // destroyed before the fixture, so declare it afterwards.
        s.toast = &toast;
        return s;
    }
};

// A visible item anywhere in the window, the dialogs on the overlay included.
QQuickItem* timeClockVisibleItem(test::QmlHarness& harness, const char* name) {
    // Depth-first search that calls itself, which needs a named std::function. The first match in
    // child order wins, so of two items with one name the earlier is returned.
    std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* item) -> QQuickItem* {
        // A hidden item ends the search of its whole subtree, so a button that exists inside a
        // closed dialog is not found.
        if (!item->isVisible())
            return nullptr;
        if (item->objectName() == QLatin1String(name))
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = walk(child))
                return found;
        return nullptr;
    };
    return walk(harness.view().contentItem());
}

// A dialog counts as showing when the named button is visible, so pass a button that no other
// visible part of the window has.
bool timeClockDialogShowing(test::QmlHarness& harness, const char* button) {
    return timeClockVisibleItem(harness, button) != nullptr;
}

void clickAnywhere(test::QmlHarness& harness, const char* name) {
    QQuickItem* item = timeClockVisibleItem(harness, name);
    // ASSERT_NE leaves only this helper. The calling test records the failure but runs on, so a
    // missing item can cause further failures after it.
    ASSERT_NE(item, nullptr) << name;
    harness.click(item);
}

// Runs the event loop until neither query is loading, for at most 5000 ms. A failed load counts as
// settled, and so does one that has not begun, so call this after whatever starts the load.
bool timeClockSettle(TimeClockManageViewModel& vm) {
    return test::detail::runEventsUntil(
        [&] { return !vm.staffQuery()->loading() && !vm.entriesQuery()->loading(); }, 5000);
}

// A write, then the records it made the screen read again.
bool timeClockWrite(TimeClockManageViewModel& vm, QCoro::Task<bool> write) {
    // The write's own answer is kept before the reload is awaited, so a refused write returns
    // false even when the queries then settle normally.
    const bool ok = test::waitFor(std::move(write));
    timeClockSettle(vm);
    return ok;
}

// Takes one record through its whole life: refused create, create, reopening, refused correction,
// range change, delete. Events pile up in the fixture, so the expected counts of 1 and 2 are
// totals since the start of the test.
TEST(TimeClockManage, ListsRecordsOfTheChosenStaffAndRange_WritesReportInTheUsersWords) {
    TimeClockScreenStore t;
    TimeClockManageViewModel vm(t.services());
    vm.load();
    ASSERT_TRUE(timeClockSettle(vm));
    EXPECT_EQ(vm.staff().size(), 3) << "deactivated staff are not listed";
    EXPECT_EQ(vm.selectedStaffName(), "Mia") << "the first staff member until one is picked";
    // The default range ends on the clock's own day and spans fourteen days with both ends
    // counted: Mar 2 to Mar 15.
    EXPECT_EQ(vm.rangeFrom(), QDate(2025, 3, 2));
    EXPECT_EQ(vm.rangeTo(), QDate(2025, 3, 15));
    EXPECT_EQ(vm.rangeLabel(), "Mar 2 – Mar 15");
    EXPECT_TRUE(vm.entries().isEmpty());

    vm.select(t.lena);
    timeClockSettle(vm);
    // The key joins the staff id and both dates, so it changes when either the person or the range
    // does.
    EXPECT_EQ(vm.paneKey(), QString::number(t.lena) + "|2025-03-02|2025-03-15");

    // One hour past the fixture's 18:00. The default QDateTime is invalid, which is how these
    // calls say that there is no clock-out.
    EXPECT_FALSE(timeClockWrite(vm, vm.add(TimeClockScreenStore::at(15, 19, 0), QDateTime())));
    EXPECT_EQ(t.toast.message(), "Clock times can't be in the future.");
    EXPECT_TRUE(vm.entries().isEmpty()) << "a refused write leaves the list";
    ASSERT_EQ(t.events.size(), 1u);
    EXPECT_EQ(t.events[0].severity, obs::ObsSeverity::warning);
    EXPECT_EQ(t.events[0].context["reason"], "time_clock_create");
    // A refused create has no record to name, so its event carries the staff id; the refused
    // update further down carries the entry id instead.
    EXPECT_EQ(t.events[0].context["staffId"], t.lena);

    // The shift crosses midnight: 70 minutes before it and 20 after make 90, shown as 1h 30m, and
    // the line gives a date for each end.
    EXPECT_TRUE(timeClockWrite(vm, vm.add(TimeClockScreenStore::at(14, 22, 50), TimeClockScreenStore::at(15, 0, 20))));
    EXPECT_EQ(t.toast.message(), "Saved");
    // ASSERT stops the test on an empty list, because reading entries()[0] from it would be out of
    // range.
    ASSERT_EQ(vm.entries().size(), 1) << "the write's announcement read the list again";
    QVariantMap card = vm.entries()[0].toMap();
    EXPECT_EQ(card["line"].toString(), "Mar 14, 10:50 PM  →  Mar 15, 12:20 AM");
    EXPECT_EQ(card["worked"].toString(), "1h 30m (full shift)");
    EXPECT_TRUE(card["edited"].toBool()) << "entered by hand";

    // Read once and used to the end: an update changes the record in place, so the same id serves
    // the refused correction and the delete.
    const qint64 id = card["id"].toLongLong();
    timeClockWrite(vm, vm.update(id, TimeClockScreenStore::at(14, 22, 50), QDateTime()));
    card = vm.entries()[0].toMap();
    EXPECT_TRUE(card["line"].toString().endsWith("Still clocked in")) << "a correction without a clock-out reopens it";

    // The clock-out is 50 minutes before the clock-in. The call goes straight to the view-model,
    // past the entry form, which makes the same check before it submits.
    EXPECT_FALSE(timeClockWrite(vm, vm.update(id, TimeClockScreenStore::at(14, 22, 50), TimeClockScreenStore::at(14, 22, 0))));
    EXPECT_EQ(t.toast.message(), "Clock-out must be after clock-in.");
    ASSERT_EQ(t.events.size(), 2u) << "the writes that went through filed nothing";
    EXPECT_EQ(t.events[1].context["reason"], "time_clock_update");
    EXPECT_EQ(t.events[1].context["entryId"], id);

    // The record starts on Mar 14, outside Mar 1 to 10, so the list has to empty. Going back to
    // the first range shows that it was only out of view.
    vm.setRange(QDate(2025, 3, 1), QDate(2025, 3, 10));
    timeClockSettle(vm);
    EXPECT_TRUE(vm.entries().isEmpty()) << "the new range's list, nothing of the previous one";
    vm.setRange(QDate(2025, 3, 2), QDate(2025, 3, 15));
    timeClockSettle(vm);
    ASSERT_EQ(vm.entries().size(), 1);

    EXPECT_TRUE(timeClockWrite(vm, vm.remove(id)));
    EXPECT_EQ(t.toast.message(), "Entry deleted");
    EXPECT_TRUE(vm.entries().isEmpty());

    // A read the primary refuses reads to staff in their words, never as the route's code: a stylist
    // may not read the time clock records.
    network::Headers stylist;
    stylist.set("Authorization", "Bearer " + t.store.lanTokens.at(test::kSecondDevice));
    stylist.set("X-Action-Token", t.store.tokenFor("1357"));
    // This client uses the same pipeline and certificate fingerprint as the owner's. Only the
    // headers differ, so the refusal turns on who is asking.
    TimeClockManageViewModel refused(t.services(std::make_shared<network::ApiClient>(
        std::make_shared<network::InProcessTransport>(t.store.pipeline, t.store.fx.cert.fingerprint), stylist)));
    refused.load();
    timeClockSettle(refused);
    // Either read may be the refused one. If the staff list did load, the entries query is taken,
    // and the next line makes sure that the chosen query really failed.
    Query* failed = refused.staffQuery()->failed() ? refused.staffQuery() : refused.entriesQuery();
    ASSERT_TRUE(failed->failed());
    EXPECT_EQ(failed->errorText(), "You don't have permission to do this. Ask a manager.");
    // Nothing is loaded again between the two checks: errorText() finds its words when it is read,
    // so one stored failure follows the active language.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(failed->errorText(), QString::fromUtf8("您沒有執行此操作的權限，請洽詢經理。"));
    setActiveLanguage(AppLanguage::English);
}

// A clock record written on the manager reaches the roster of the top bar through the data domain,
// on the same device and without anyone asking; a write the primary refused tells nobody.
TEST(TimeClockDomains, AnEditOnOneScreenReloadsAnotherScreensQuery_ARefusedOneReloadsNothing) {
    TimeClockScreenStore t;
    // Both view-models take their services from one fixture and so share its bus, which carries
    // the manager's write to the roster.
    TimeClockManageViewModel manager(t.services());
    staff::ClockRosterViewModel roster(t.services());
    manager.load();
    ASSERT_TRUE(timeClockSettle(manager));
    manager.select(t.lena);
    timeClockSettle(manager);
    // The spy is attached before reload() so that the first settled signal cannot be missed. It
    // counts through the whole test, so the second load is awaited as size() > 1.
    QSignalSpy rosterLoads(roster.clocksQuery(), &Query::settled);
    roster.reload();
    // The count is looked at first because QSignalSpy::wait() notices only signals that arrive
    // after it is called. A load that had already settled would otherwise run into the timeout.
    ASSERT_TRUE(rosterLoads.size() > 0 || rosterLoads.wait(5000));
    EXPECT_EQ(roster.heading(), "On shift (0)");

    // An open record: Lena is clocked in from 9:00.
    ASSERT_TRUE(test::waitFor(manager.add(TimeClockScreenStore::at(15, 9, 0), QDateTime())));
    ASSERT_TRUE(rosterLoads.size() > 1 || rosterLoads.wait(5000)) << "the roster read again by itself";
    EXPECT_EQ(roster.heading(), "On shift (1)");
    EXPECT_EQ(roster.rows()[0].toMap()["name"].toString(), "Lena");
    // Lets the manager's own reload finish, so that nothing from the accepted write is still under
    // way when the counts for the refused one are taken.
    timeClockSettle(manager);

    const int loadsBefore = rosterLoads.size();
    // A count of settled loads alone would miss a reload that has started but not ended, so
    // changed and loading() are checked as well.
    QSignalSpy rosterChanges(roster.clocksQuery(), &Query::changed);
    EXPECT_FALSE(test::waitFor(manager.add(TimeClockScreenStore::at(15, 21, 0), QDateTime()))) << "in the future";
    EXPECT_EQ(rosterChanges.size(), 0) << "a refused write announces nothing";
    EXPECT_FALSE(roster.clocksQuery()->loading());
    EXPECT_EQ(rosterLoads.size(), loadsBefore);
}

TEST(TimeClockManage, NoActiveStaffShowsTheHint) {
    test::StaffStore store;
    // The owner's device, signed in at the second device.
    test::ScreenRig rig{{.primary = [&store] {
        store.addStaff("Mia", "2468", "Owner");
        test::ScreenRigPrimary link{store.pipeline, store.fx.cert.fingerprint, {}};
        link.headers.set("Authorization", "Bearer " + store.lanTokens.at(test::kSecondDevice));
        link.headers.set("X-Action-Token", store.tokenFor("2468"));
        return link;
    }}};
    // The owner has to exist before an action token can be had for her, so she is made inactive
    // afterwards, straight in the database. The view-model is built later still, and its first
    // read already finds nobody active.
    store.db->execute("UPDATE staff SET is_active = 0");
    ScreenServices services = rig.services();
    services.timers = {};
    TimeClockManageViewModel vm(services);
    // Declared after vm, so the screen is destroyed first, while the view-model it is bound to
    // still exists.
    test::QmlHarness harness;
    ASSERT_TRUE(
        harness.load("features/staff/presentation/TimeClockManageScreen.qml", {{"vm", QVariant::fromValue(&vm)}}));
    timeClockSettle(vm);
    QCoreApplication::processEvents();
    EXPECT_TRUE(harness.findItem("timeClockNoStaff")->isVisible());
    EXPECT_FALSE(harness.findItem("timeClockEntriesPane")->isVisible());
}

TEST(TimeClockManageScreen, ShotsInLightAndDarkInEnglishAndChinese) {
    TimeClockScreenStore t;
    // Both records are seeded through the repository, with no view-model involved: a closed one
    // from 9:00 to 17:05, which is 8h 5m, and an open one. Here a missing clock-out is nullopt,
    // where the view-model takes an invalid QDateTime.
    test::waitFor(staff::TimeClockRepository(t.client).createEntry(t.lena, TimeClockScreenStore::at(14, 9, 0),
                                                                   TimeClockScreenStore::at(14, 17, 5)));
    test::waitFor(
        staff::TimeClockRepository(t.client).createEntry(t.lena, TimeClockScreenStore::at(15, 9, 30), std::nullopt));
    // All four passes share one store, so a pass that added or deleted a record would change the
    // lists of those after it. Each pass cancels its dialogs and leaves the form unsubmitted.
    for (const bool dark : {false, true}) {
        for (const auto language : {AppLanguage::English, AppLanguage::SimplifiedChinese}) {
            setActiveLanguage(language);
            // The kit's dialogs open on the screen's window; the screen goes before its view-model.
            QPointer<QQuickItem> overlay;
            // The lambda looks the item up when it is called, since the root exists only after
            // load(). QPointer becomes null once the item is destroyed, so a late call gets null
            // and not a dangling pointer.
            KitDialogs kit([&overlay] { return overlay.data(); });
            ScreenServices services = t.services();
            services.dialogs = &kit;
            TimeClockManageViewModel vm(services);
            test::QmlHarness harness;
            harness.theme().setDark(dark);
            ASSERT_TRUE(harness.load("features/staff/presentation/TimeClockManageScreen.qml",
                                     {{"vm", QVariant::fromValue(&vm)}}));
            overlay = harness.root();
            timeClockSettle(vm);
            // Mia is selected by default and has no records; the seeded ones are Lena's.
            vm.select(t.lena);
            timeClockSettle(vm);
            QCoreApplication::processEvents();
            const QString text = test::visibleText(harness.root());
            EXPECT_TRUE(text.contains("Mar 14, 9:00 AM  →  Mar 14, 5:05 PM")) << text.toStdString();
            EXPECT_TRUE(
                text.contains(language == AppLanguage::English ? "8h 5m (full shift)" : "8 时 5 分（完整班次）"));
            // Gives names such as time_clock_manage_dark_zh; the shots of the dialogs and the form
            // add their own endings, so no shot replaces another.
            const QString name = QString("time_clock_manage_%1_%2")
                                     .arg(dark ? "dark" : "light", language == AppLanguage::English ? "en" : "zh");
            harness.shot(name);
            // The range picker and the delete confirmation are the kit's dialogs.
            harness.click(harness.findItem("timeClockRangeButton"));
            ASSERT_TRUE(test::waitUntil([&] { return timeClockDialogShowing(harness, "dateRangeCancel"); }));
            harness.shot(name + "_range");
            clickAnywhere(harness, "dateRangeCancel");
            // The dialog has to be gone before the next click, which could otherwise land on it
            // and not on the screen beneath.
            ASSERT_TRUE(test::waitUntil([&] { return !timeClockDialogShowing(harness, "dateRangeCancel"); }));
            // Either record will do, because the confirmation is cancelled. The delete button's
            // object name ends in the record's id.
            const qint64 first = vm.entries()[0].toMap()["id"].toLongLong();
            harness.click(harness.findItem("timeClockDelete_" + QString::number(first)));
            ASSERT_TRUE(test::waitUntil([&] { return timeClockDialogShowing(harness, "settingsConfirmCancel"); }));
            harness.shot(name + "_delete");
            clickAnywhere(harness, "settingsConfirmCancel");
            ASSERT_TRUE(test::waitUntil([&] { return !timeClockDialogShowing(harness, "settingsConfirmCancel"); }));
            EXPECT_EQ(vm.entries().size(), 2) << "cancelled: nothing deleted";

            harness.click(harness.findItem("timeClockAddEntry"));
            QCoreApplication::processEvents();
            EXPECT_TRUE(harness.findItem("timeClockEntryForm")->isVisible());
            harness.click(harness.findItem("timeClockFormOut"));
            QCoreApplication::processEvents();
            EXPECT_TRUE(harness.findItem("timeClockFormPicker")->isVisible());
            harness.shot(name + "_form");
        }
    }
    setActiveLanguage(AppLanguage::English);
}

TEST(TimeClockEntryForm, RefusesAClockOutAtOrBeforeTheClockIn) {
    setActiveLanguage(AppLanguage::English);
    AppToast toast(nullptr);
    toast.attachHost();
    // Only a toast is supplied. The form checks the times itself and hands them on through a
    // signal, so no client or primary is needed.
    ScreenServices services;
    services.toast = &toast;
    staff::TimeClockEntryFormViewModel form(services);
    form.startNew(QDateTime(QDate(2025, 3, 5), QTime(14, 7, 40)));
    // The form does not take the given moment as it is: 14:07:40 falls back to 14:00 with the
    // seconds dropped. That is why a clock-out of 14:00 below equals the clock-in.
    EXPECT_EQ(form.inAt(), QDateTime(QDate(2025, 3, 5), QTime(14, 0)));
    EXPECT_FALSE(form.hasOut());
    EXPECT_EQ(form.inText(), "Mar 5 · 2:00 PM");
    EXPECT_EQ(form.outText(), "Still clocked in");

    QSignalSpy submitted(&form, &staff::TimeClockEntryFormViewModel::submitted);
    // Three clock-outs are tried against 14:00: the same minute and 13:30 are refused and emit
    // nothing, while 14:01 passes, so the clock-out must be strictly later.
    form.setOut(QDate(2025, 3, 5), 14, 0);
    EXPECT_FALSE(form.submit()) << "equal to the clock-in";
    EXPECT_EQ(toast.message(), "Clock-out must be after clock-in.");
    form.setOut(QDate(2025, 3, 5), 13, 30);
    EXPECT_FALSE(form.submit());
    EXPECT_EQ(submitted.size(), 0);
    form.setOut(QDate(2025, 3, 5), 14, 1);
    EXPECT_TRUE(form.submit()) << "one minute later";
    ASSERT_EQ(submitted.size(), 1);
    // The signal's second argument is the clock-out; an invalid value there means a record left
    // open.
    EXPECT_EQ(submitted[0][1].toDateTime(), QDateTime(QDate(2025, 3, 5), QTime(14, 1)));

    form.startEdit(QDateTime(QDate(2025, 3, 5), QTime(9, 0)), QDateTime(QDate(2025, 3, 5), QTime(17, 0)));
    EXPECT_TRUE(form.editing());
    form.clearOut();
    EXPECT_TRUE(form.submit());
    EXPECT_FALSE(submitted.last()[1].toDateTime().isValid()) << "a cleared clock-out sends an open record";
}

// The picker under the fields: the hour turns on the 12-hour dial and keeps its half of the day,
// minutes move by five, the day stays between 1 January 2024 and today.
TEST(TimeClockEntryForm, ThePickerChangesOneTimeWithinItsBounds) {
    ScreenServices services;
    services.clock = [] { return QDateTime(QDate(2025, 3, 5), QTime(18, 0)); };
    staff::TimeClockEntryFormViewModel form(services);
    form.startEdit(QDateTime(QDate(2025, 3, 5), QTime(11, 55)), QDateTime());
    form.editOut();
    EXPECT_EQ(form.pickerTarget(), "out");
    EXPECT_EQ(form.pickerTimeText(), "11:55") << "an open record's clock-out starts from its clock-in";
    // 11 turns to 12 on the dial while the half stays AM, so 11:55 AM becomes 12:55 AM, which is
    // 00:55 on the same day and not 12:55.
    form.hourUp();
    EXPECT_EQ(form.outAt().toDateTime(), QDateTime(QDate(2025, 3, 5), QTime(0, 55))) << "12 AM: the half stays";
    // The half turns 00:55 into 12:55 PM. Five more minutes wrap 55 to 00 without carrying into
    // the hour, so the result is 12:00 and not 13:00.
    form.toggleHalf();
    form.minutesUp();
    EXPECT_EQ(form.outAt().toDateTime(), QDateTime(QDate(2025, 3, 5), QTime(12, 0)));
    EXPECT_EQ(form.pickerTimeText() + " " + form.pickerHalfText(), "12:00 PM");
    // Both steps wrap the other way: 12 PM goes down to 11 PM, and minutes go from 00 to 55
    // without borrowing an hour, giving 23:55. That is later than the clock's 18:00, so the picker
    // bounds the day and not the time.
    form.hourDown();
    form.minutesDown();
    EXPECT_EQ(form.outAt().toDateTime(), QDateTime(QDate(2025, 3, 5), QTime(23, 55)));
    form.dayLater();
    EXPECT_EQ(form.pickerDay(), QDate(2025, 3, 5)) << "not beyond today";
    // This puts the clock-out on the day before the clock-in. The picker lets that stand, since
    // the order of the two is checked in submit().
    form.dayEarlier();
    EXPECT_EQ(form.pickerDayText(), "Mar 4, 2025");
    EXPECT_EQ(form.inAt(), QDateTime(QDate(2025, 3, 5), QTime(11, 55))) << "only the picked time changes";

    form.startEdit(QDateTime(QDate(2024, 1, 1), QTime(9, 0)), QDateTime());
    form.editIn();
    form.dayEarlier();
    EXPECT_EQ(form.inAt(), QDateTime(QDate(2024, 1, 1), QTime(9, 0))) << "not before the first day";
    // The picker was open on the clock-in, yet clearing the clock-out closes it too.
    form.clearOut();
    EXPECT_EQ(form.pickerTarget(), "");
}

TEST(ClockPinDialog, FourDigitsToggleAndEveryFailureShakesWithItsLine) {
    TimeClockScreenStore t;
    // Only the primary's clock moves, while the rig's stays at 18:00. The 9:05 in the message
    // below is therefore the primary's time.
    t.store.setLocalNow(TimeClockScreenStore::at(15, 9, 5));
    // Kept in a variable so that the test can later make this transport fail and then work again
    // under the same view-model.
    auto transport = std::make_shared<network::InProcessTransport>(t.store.pipeline, t.store.fx.cert.fingerprint);
    network::Headers headers;
    // Only the device is signed in; there is no action token, because the PIN itself says who is
    // clocking.
    headers.set("Authorization", "Bearer " + t.store.lanTokens.at(test::kSecondDevice));
    staff::ClockPinDialogViewModel vm(t.services(std::make_shared<network::ApiClient>(transport, headers)));
    QSignalSpy finished(&vm, &staff::ClockPinDialogViewModel::finished);
    QSignalSpy rejected(&vm, &staff::ClockPinDialogViewModel::rejected);
    auto settle = [&] { test::detail::runEventsUntil([&] { return !vm.busy(); }, 5000); };

    for (const char* d : {"1", "3", "5"})
        vm.digit(d);
    vm.backspace();
    vm.digit("5");
    EXPECT_EQ(vm.filledCount(), 3);
    // The fourth digit sends the PIN by itself. The backspace above took off the 5 and it was
    // typed again, so what goes out is 1357.
    vm.digit("7");
    settle();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0][1].toString(), "Clocked In");
    EXPECT_EQ(finished[0][2].toString(), "Lena clocked in at 9:05 AM");

    for (const char* d : {"0", "0", "0", "0"})
        vm.digit(d);
    settle();
    EXPECT_EQ(rejected.size(), 1);
    EXPECT_EQ(vm.errorText(), "PIN not recognised. Please try again.");
    // A refusal empties the dots, so the next digit starts a new PIN.
    EXPECT_EQ(vm.filledCount(), 0);

    // While this hook returns an error kind, requests fail with it and the primary records
    // nothing; the last toggle relies on that.
    transport->inject = [](const network::ApiRequest&) {
        return std::optional(network::ApiErrorKind::connectionError);
    };
    for (const char* d : {"1", "3", "5", "7"})
        vm.digit(d);
    settle();
    EXPECT_EQ(vm.errorText(), "Can't reach the main device. Check the connection and try again.");
    // The refused PIN and the unreachable primary are each a warning; the PINs stay out of them.
    ASSERT_EQ(t.events.size(), 2u);
    for (const auto& e : t.events) {
        EXPECT_EQ(e.severity, obs::ObsSeverity::warning);
        // rfind() with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(e.message.rfind("ClockPinDialog._submit failed: ", 0), 0u) << e.message;
        EXPECT_TRUE(e.context.contains("kind"));
        EXPECT_TRUE(e.error);
        EXPECT_EQ(e.message.find("0000"), std::string::npos);
        EXPECT_EQ(e.message.find("1357"), std::string::npos);
    }

    transport->inject = {};
    // From 9:05 to 17:50 is 8h 45m. The toggle is a clock-out because neither failed attempt
    // changed Lena's open record.
    t.store.setLocalNow(TimeClockScreenStore::at(15, 17, 50));
    for (const char* d : {"1", "3", "5", "7"})
        vm.digit(d);
    settle();
    ASSERT_EQ(finished.size(), 2);
    EXPECT_EQ(finished[1][1].toString(), "Clocked Out");
    EXPECT_EQ(finished[1][2].toString(), "Lena clocked out · 8h 45m");
    EXPECT_EQ(t.events.size(), 2u) << "a toggle that went through files nothing";
}

TEST(ClockRoster, ListsWhoIsClockedInWithTheirTimes) {
    TimeClockScreenStore t;
    auto repo = std::make_shared<staff::TimeClockRepository>(t.client);
    ScreenServices services = t.services();
    services.bus = nullptr;  // read only when asked
    // The time worked so far is counted up to this clock: from 9:05 to 10:50 is 1h 45m. The start
    // itself comes from the store's clock, set below.
    services.clock = [] { return TimeClockScreenStore::at(15, 10, 50); };
    staff::ClockRosterViewModel roster(services);
    QSignalSpy loaded(roster.clocksQuery(), &Query::settled);
    roster.reload();
    ASSERT_TRUE(loaded.size() > 0 || loaded.wait(5000));
    EXPECT_EQ(roster.heading(), "On shift (0)");
    EXPECT_TRUE(roster.rows().isEmpty());

    t.store.setLocalNow(TimeClockScreenStore::at(15, 9, 5));
    test::waitFor(repo->clockToggleByPin("1357"));
    // isSelf is true for the row whose staff id matches this one.
    roster.setCurrentStaffId(t.lena);
    roster.reload();
    ASSERT_TRUE(loaded.size() > 1 || loaded.wait(5000));
    EXPECT_EQ(roster.heading(), "On shift (1)");
    ASSERT_EQ(roster.rows().size(), 1);
    const QVariantMap row = roster.rows()[0].toMap();
    EXPECT_EQ(row["name"].toString(), "Lena");
    EXPECT_EQ(row["detail"].toString(), "9:05 AM · 1h 45m");
    EXPECT_TRUE(row["isSelf"].toBool());
    test::QmlHarness harness(QSize(1280, 800));
    ASSERT_TRUE(harness.load("features/staff/presentation/ClockRoster.qml", {{"vm", QVariant::fromValue(&roster)}}));
    harness.shotEveryLook("clock_roster");
    // There is no reload here either: the heading is worded when read, so it follows the language
    // at once.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(roster.heading(), "當班中（1）");
    setActiveLanguage(AppLanguage::English);
}

TEST(ClockPinDialogScreen, ShotsAndTheFeedbackToast) {
    for (const bool dark : {false, true}) {
        for (const auto language : {AppLanguage::English, AppLanguage::TraditionalChinese}) {
            setActiveLanguage(language);
            // Empty services are enough because only two digits are typed; a fourth would send the
            // PIN and need a client.
            staff::ClockPinDialogViewModel vm{ScreenServices{}};
            test::QmlHarness harness(QSize(1280, 800));
            harness.theme().setDark(dark);
            ASSERT_TRUE(
                harness.load("features/staff/presentation/ClockPinCard.qml", {{"vm", QVariant::fromValue(&vm)}}));
            harness.click(harness.findItem("numpadKey_4"));
            harness.click(harness.findItem("numpadKey_2"));
            EXPECT_EQ(vm.filledCount(), 2);
            const QString suffix =
                QString("%1_%2").arg(dark ? "dark" : "light", language == AppLanguage::English ? "en" : "zh");
            harness.shot("clock_pin_dialog_" + suffix);

            test::QmlHarness toastHarness(QSize(1280, 300));
            toastHarness.theme().setDark(dark);
            // The card is translucent: it is shot over the page it floats on.
            toastHarness.view().setColor(toastHarness.theme().pageBackground());
            ASSERT_TRUE(toastHarness.load("features/staff/presentation/ClockFeedbackToast.qml",
                                          {{"clockIn", false},
                                           {"title", language == AppLanguage::English ? "Clocked Out" : "已打卡下班"},
                                           {"message", language == AppLanguage::English ? "Lena clocked out · 8h 45m"
                                                                                        : "Lena 已下班 · 8h 45m"}}));
            // Waits up to 2000 ms for the toast's progress to reach 1 before the shot. The result
            // is not checked, so after a timeout the shot shows whatever has been drawn by then.
            test::detail::runEventsUntil([&] { return toastHarness.root()->property("progress").toDouble() >= 1; },
                                         2000);
            toastHarness.shot("clock_feedback_toast_" + suffix);
        }
    }
    setActiveLanguage(AppLanguage::English);
}

} // namespace
