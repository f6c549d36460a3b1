// The store info page over a primary played by the test: what its editors offer and decide, what a
// save sends (and when it asks first), how a refused save ends, and how the page looks.

#include "core/utils/detach.h"
#include "features/appointment/data/appointment_repository.h"
#include "features/settings/presentation/menu_desk.h"
#include "support/screen_rig.h"
#include "features/settings/data/settings_fixture.h"
#include "features/settings/data/store_info.h"
#include "features/settings/presentation/store_info_editors.h"
#include "features/settings/presentation/store_info_view_model.h"
#include "features/settings/data/store_media_repository.h"
#include "features/settings/data/settings_providers.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/file_dialogs.h"
#include "qml_warnings.h"
#include "shared/ui/kit_dialogs.h"
#include "support/qml_harness.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using booking::DayHours;
using booking::StoreHoliday;
using settings::Json;
using settings::StoreInfoViewModel;

// Appointments as the window read answers them; a held read answers only once released (a read
// left unanswered would keep its waiting frames to the end of the program).
struct SiAppointments final : settings::AppointmentWindowSource {
    // Handed out for whatever window is asked, since list() ignores its two dates; a test can
    // therefore check that the page itself drops bookings on other days.
    std::vector<appointment::AppointmentDto> answer;
    bool hold = false;
    // Counts reads as they start, held ones included, so a test can prove that a save made no
    // look-up by comparing the number before and after.
    int reads = 0;
    // Suspended reads in the order they arrived. The handles are not owned here; release() resumes
    // them and each frame then runs on to its own end.
    std::vector<std::coroutine_handle<>> held;
    struct Held {
        SiAppointments* source;
        // Returning false makes the coroutine suspend, so await_suspend() is sure to run and store
        // its handle for release().
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) const { source->held.push_back(h); }
        void await_resume() const noexcept {}
    };
    QCoro::Task<std::vector<appointment::AppointmentDto>> list(QDateTime, QDateTime) override {
        ++reads;
        if (hold) {
            Held wait{this};
            co_await wait;
        }
        // Copied after any wait, so a held read answers with what the field contains at release,
        // and the same answer can serve later reads too.
        std::vector<appointment::AppointmentDto> copy = answer;
        co_return copy;
    }
    // Lets held reads finish and makes later ones answer at once. The flag is cleared first, so
    // that a read started by a resumed coroutine does not suspend again.
    void release() {
        hold = false;
        std::vector<std::coroutine_handle<>> waiting;
        // The list is emptied by the swap before anything resumes, because a resumed coroutine may
        // run arbitrary code, and changing the vector during the loop would break the iteration.
        waiting.swap(held);
        for (std::coroutine_handle<> h : waiting)
            h.resume();
    }
};

// Builds a scheduled booking. The guests are counted on top of the customer: with guests = 2 the
// conflict dialog shows "3 guests".
appointment::AppointmentDto siBooked(QDateTime start, const char* name, int guests = 0) {
    appointment::AppointmentDto a;
    a.scheduledAt = std::move(start);
    a.status = QStringLiteral("scheduled");
    a.customerName = QString::fromUtf8(name);
    a.guests.resize(guests);
    return a;
}

// With the clock fixed here, the fixture's February 14 holiday is past and its March 20 one is
// upcoming, whatever day the tests run.
const QDateTime kSiNow(QDate(2026, 3, 10), QTime(10, 0)); // a Tuesday

// One page with the store, primary, window and toast it needs. A test first changes
// rig.primary->row or the appointments where it needs other data, then calls open(), which loads
// from them. Members are destroyed in reverse order, so their order here matters.
struct StorePage {
    SettingsRig rig;
    // The view model gets a raw pointer to this, so it is declared before vm and outlives it.
    std::unique_ptr<settings::SettingsProviders> settingsWatch;
    std::unique_ptr<StoreInfoViewModel> vm; // goes after the screen that shows it
    QmlHarness harness{QSize(1100, 2000)};
    // Set by open() once the harness has a root item. The dialogs read it through a callback when
    // they need it, so kit can be built here while it is still null.
    QPointer<QQuickItem> overlay;
    KitDialogs kit{[this] { return overlay.data(); }};
    std::vector<obs::ObsEventDraft> events;
    std::shared_ptr<SiAppointments> appointments = std::make_shared<SiAppointments>();
    std::shared_ptr<settings::StoreInfoRepository> repo;

    // The expected texts in these tests are English, so the language is set before anything is
    // shown. It is shared by the whole program, which is why the destructor sets it again.
    StorePage() {
        setActiveLanguage(AppLanguage::English);
        harness.toast().attachHost();
        // The store is fetched through a callback at the time of use, because the repository is
        // made here, before open() has called rig.load().
        repo = std::make_shared<settings::StoreInfoRepository>(rig.client, [this] { return rig.store.get(); },
                                                                [](std::string) -> QCoro::Task<> { co_return; });
        // Hours are minutes from midnight: 540 is 9:00 AM and 1080 is 6:00 PM. Days 1 to 5 share
        // one window, so the page starts unmixed, and the two holidays give one past and one
        // upcoming entry.
        rig.primary->row = Json::parse(R"({"storeName":"Lumen Nails","storePhone":"555-123-4567",
            "storeEmail":"hello@lumen.test","storeAddress":"12 Elm St","timezone":"America/New_York",
            "storeHoursJson":"{\"1\":{\"open\":540,\"close\":1080},\"2\":{\"open\":540,\"close\":1080},\"3\":{\"open\":540,\"close\":1080},\"4\":{\"open\":540,\"close\":1080},\"5\":{\"open\":540,\"close\":1080}}",
            "holidaysJson":"[{\"date\":\"2026-02-14\",\"name\":\"Inventory\",\"status\":\"closed\"},{\"date\":\"2026-03-20\",\"name\":\"Spring party\",\"status\":\"open\",\"open\":600,\"close\":900}]"})");
    }
    ~StorePage() { setActiveLanguage(AppLanguage::English); }
    // Loads the settings, builds the view model and loads the page. With a screen, the QML starts
    // the load and this waits for its outcome; without one, a blank window is enough and loadNow()
    // is awaited directly. A failed ASSERT here leaves this function but does not stop the calling
    // test.
    void open(bool withScreen = false) {
        rig.load();
        StoreInfoViewModel::Deps d;
        d.services.dialogs = &kit;
        d.services.toast = &harness.toast();
        d.services.clock = [] { return kSiNow; };
        // Timers come from the rig, so a time limit passes when a test calls advance() and not by
        // real waiting.
        d.services.timers = rig.timers.factory();
        d.services.report = [this](obs::ObsEventDraft e) { events.push_back(std::move(e)); };
        d.repository = [this] { return repo; };
        d.appointments = appointments;
        // A fixed answer keeps the auto-detect check independent of the zone of the machine
        // running it.
        d.detectTimezone = [] { return QStringLiteral("Asia/Hong_Kong"); };
        // Made after rig.load(), since it takes the store by reference.
        settingsWatch = std::make_unique<settings::SettingsProviders>(*rig.store, rig.timers.factory());
        d.settings = settingsWatch.get();
        vm = std::make_unique<StoreInfoViewModel>(std::move(d));
        if (withScreen) {
            ASSERT_TRUE(harness.load(QStringLiteral("features/settings/presentation/StoreInfoScreen.qml"),
                                     {{"vm", QVariant::fromValue(vm.get())}, {"pageRouter", QVariant::fromValue<QObject*>(nullptr)}}));
            overlay = harness.root();
            // A load error also ends the wait, so that a test can open a page that is meant to
            // fail and then look at its error view.
            ASSERT_TRUE(waitUntil([this] { return vm->loaded() || !vm->loadError().isEmpty(); }));
        } else {
            ASSERT_TRUE(harness.loadBlank());
            overlay = harness.root();
            waitFor(vm->loadNow());
        }
    }
    // Lists requests other than GET as "METHOD path body", starting at an index. A test notes
    // requests.size() before an action and passes it here, which leaves out earlier traffic.
    std::vector<std::string> writes(std::size_t from = 0) const {
        std::vector<std::string> out;
        for (std::size_t i = from; i < rig.primary->requests.size(); ++i) {
            const auto& r = rig.primary->requests[i];
            if (r.method != "GET")
                out.push_back(r.method + " " + r.path + " " + (r.body ? r.body->dump() : ""));
        }
        return out;
    }
    // Searches from the window's content item and not from the page root, so buttons inside
    // dialogs are found as well. The result is null while the item is absent or hidden, which lets
    // waits use it for both appearing and disappearing.
    QQuickItem* shown(const char* name) {
        return findVisibleItem(harness.view().contentItem(), QString::fromLatin1(name));
    }
    // Reads the text of dialogs alone. Qt Quick places popups under an overlay item next to the
    // page, and it is recognised by its class name. Empty when no such item exists.
    QString overlayText() {
        for (QQuickItem* child : harness.view().contentItem()->childItems())
            if (QByteArray(child->metaObject()->className()).startsWith("QQuickOverlay"))
                return visibleText(child);
        return {};
    }
    // Starts a save and waits until it has ended or asks.
    void startSave(bool& done) {
        // Cleared here so one flag can serve several saves in a row. The call returns as soon as
        // the save suspends; the caller then polls the flag or looks for the dialog.
        done = false;
        // The pointers are parameters and not captures: parameters are copied into the coroutine
        // frame, while captures would die with the lambda object when this function returns. Both
        // targets must outlive the save.
        auto run = [](StoreInfoViewModel* vm, bool* done) -> QCoro::Task<> {
            co_await vm->saveNow();
            *done = true;
        };
        // Detached because a save that asks cannot end until the test clicks a button, which it
        // could not do while blocked in waitFor().
        utils::detach(run(vm.get(), &done), {});
    }
};

TEST(StoreInfoEditors, TimeListsPresetsAndSharedWindow) {
    // The list runs from 300 (5:00 AM) to 1410 (11:30 PM) in half hours: (1410 - 300) / 30 + 1 =
    // 38 entries. 540 is already one of them, so nothing is added.
    const std::vector<int> plain = settings::storeHoursTimeEntries(540);
    EXPECT_EQ(plain.size(), 38u);
    EXPECT_EQ(plain.front(), 300);
    EXPECT_EQ(plain.back(), 1410);
    // 435 is off the half-hour grid. It is inserted in sorted place, so that a stored time outside
    // the grid can still be shown as the current choice.
    const std::vector<int> odd = settings::storeHoursTimeEntries(435);
    const auto at = std::find(odd.begin(), odd.end(), 435);
    ASSERT_NE(at, odd.end());
    EXPECT_EQ(*(at - 1), 420) << "07:15 sits between 7:00 and 7:30 AM";
    EXPECT_EQ(*(at + 1), 450);
    // Midnight, 4:30 AM and 11:45 PM: two lie before the first entry, one after the last.
    for (int never : {0, 270, 1425})
        EXPECT_EQ(std::count(plain.begin(), plain.end(), never), 0) << never;

    // The two days differ in opening time alone, 9:00 against 10:00 AM, and that is enough to
    // count as mixed.
    settings::WeeklyHours week{{1, {540, 1080}}, {2, {600, 1080}}};
    EXPECT_TRUE(settings::hasMixedHours(week));
    EXPECT_FALSE(settings::hasMixedHours({{1, {600, 1080}}})) << "one open day is never mixed";
    EXPECT_FALSE(settings::hasMixedHours({{1, {600, 1080}}, {2, {700, 700}}})) << "open equal to close is closed";
    // Day 3 opens and closes at 600, which means closed, so it keeps its values while day 1 takes
    // the new closing time of 1200 (8:00 PM).
    const settings::WeeklyHours shared = settings::applySharedWindow({{1, {540, 1080}}, {3, {600, 600}}}, {540, 1200});
    EXPECT_EQ(shared, (settings::WeeklyHours{{1, {540, 1200}}, {3, {600, 600}}})) << "only open days take the window";
    // Toggling a day that has no entry opens it with the window passed in.
    EXPECT_EQ(settings::toggleWeekday({}, 3, {540, 1080}), (settings::WeeklyHours{{3, {540, 1080}}}));
    // With no open day to copy from, the window falls back to 9:00 AM to 6:00 PM.
    EXPECT_EQ(settings::firstOpenWindow({}), (DayHours{540, 1080}));
}

TEST(StoreInfoEditors, HolidayChecksKeepAHolidayOnItsOwnPastDate) {
    const StoreHoliday lastMonth = StoreHoliday::closedOn("2026-02-14", "Inventory");
    // One draft and its expected outcome. The hours matter only in the row that is not closed all
    // day.
    struct Case {
        const char* name;
        std::optional<QDate> date;
        // Date key of the holiday being edited, or nothing when one is being added. It is what
        // lets an existing past holiday keep its date.
        std::optional<std::string> edited;
        bool closed;
        int open, close;
        const char* error; // empty: saved
    };
    // "Today" is March 10 at 10:00: March 9 is refused, while March 10 passes even though the day
    // has begun. Moving the February 14 holiday to February 15 is refused too, and that message
    // names the date it may keep.
    const Case cases[] = {
        {"no date", std::nullopt, std::nullopt, true, 0, 0, "Pick a date"},
        {"taken", QDate(2026, 3, 20), std::nullopt, true, 0, 0, "There is already a holiday on this date"},
        {"own past date", QDate(2026, 2, 14), std::string("2026-02-14"), true, 0, 0, ""},
        {"another past date", QDate(2026, 2, 15), std::string("2026-02-14"), true, 0, 0,
         "This date has already passed. Pick today or a later date, or keep this holiday on Sat, Feb 14, 2026."},
        {"past when adding", QDate(2026, 3, 9), std::nullopt, true, 0, 0, "This date has already passed. Pick today or a later date."},
        {"today", QDate(2026, 3, 10), std::nullopt, true, 0, 0, ""},
        {"open without hours", QDate(2026, 3, 11), std::nullopt, false, 600, 600, "Closing time must be after opening time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings::HolidayDraft draft;
        draft.date = c.date;
        draft.name = QStringLiteral("  ");
        draft.closed = c.closed;
        draft.open = c.open;
        draft.close = c.close;
        // The third argument holds the dates already in use, here just March 20, which is what
        // refuses the "taken" row.
        const settings::HolidayCheck check = settings::checkHolidayDraft(draft, c.edited, {"2026-03-20"}, kSiNow);
        EXPECT_EQ(check.error, QString::fromUtf8(c.error));
        // A holiday comes back exactly when the error is empty, so a caller can rely on either
        // one.
        EXPECT_EQ(check.holiday.has_value(), *c.error == '\0');
        if (check.holiday) {
            EXPECT_EQ(check.holiday->name, "") << "a name of blanks is none";
        }
    }
    EXPECT_EQ(settings::holidayLabel(lastMonth), "Sat, Feb 14, 2026 · Inventory");
    // 600 and 900 minutes are 10:00 AM and 3:00 PM. The nameless holiday shows that the summary
    // does not need a name.
    EXPECT_EQ(settings::holidaySummary(StoreHoliday::openOn("2026-03-20", "", 600, 900)), "Open 10:00 AM – 3:00 PM");
}

TEST(StoreInfoEditors, DayListsAndConflictLines) {
    // Thirty-one days from May 1: five are written out and the other 26 become "+26 more", which
    // keeps a long batch readable in an error text.
    std::vector<std::string> keys;
    for (int i = 0; i < 31; ++i)
        keys.push_back(StoreHoliday::dateKeyOf(QDate(2026, 5, 1).addDays(i)));
    const QString list = settings::holidayDayList(keys);
    EXPECT_TRUE(list.startsWith("Fri, May 1, 2026, Sat, May 2, 2026")) << list.toStdString();
    EXPECT_TRUE(list.endsWith("Tue, May 5, 2026 +26 more")) << list.toStdString();

    std::vector<settings::HolidayAppointment> conflicts;
    // The count here is the whole party, so 3 prints as "3 guests", while the parties of 1 below
    // print no count at all.
    conflicts.push_back({QDateTime(QDate(2026, 3, 20), QTime(14, 30)), QStringLiteral("Mia Chen"), 3});
    // Nine more make ten conflicts. Eight get a line and two go into "+2 more", but the message
    // still counts all ten.
    for (int i = 0; i < 9; ++i)
        conflicts.push_back({QDateTime(QDate(2026, 3, 20), QTime(9 + i, 0)), QStringLiteral("Guest %1").arg(i), 1});
    const settings::ConflictText text = settings::holidayConflictText(conflicts);
    EXPECT_TRUE(text.message.startsWith("10 appointments are booked on a day you are marking closed."));
    ASSERT_EQ(text.lines.size(), 8);
    // The 2:30 PM booking stays ahead of the 9:00 AM one: lines follow the order of the input and
    // are not sorted by time.
    EXPECT_EQ(text.lines[0], "Fri, Mar 20 · 2:30 PM · Mia Chen · 3 guests");
    EXPECT_EQ(text.lines[1], "Fri, Mar 20 · 9:00 AM · Guest 0");
    EXPECT_EQ(text.more, "+2 more");
    EXPECT_TRUE(settings::holidayConflictText({conflicts[1]}).message.startsWith("1 appointment is booked"));
}

TEST(StoreInfo, TheEditorsWorkOnTheWorkingCopy) {
    StorePage page;
    // Set before open(), since the load reads the row. Days 1 and 2 open at different times, which
    // is what selects the per-day rows.
    page.rig.primary->row["storeHoursJson"] = R"({"1":{"open":540,"close":1080},"2":{"open":600,"close":1080}})";
    page.open();
    StoreInfoViewModel& vm = *page.vm;
    EXPECT_TRUE(vm.perDay()) << "mixed hours open the per-day rows";
    EXPECT_EQ(vm.hoursSummary(), "Set different hours per day");
    EXPECT_EQ(vm.dayRows().size(), 2);
    // A preset replaces the mixed two-day week with five days on one shared window, so the per-day
    // rows close.
    vm.applyPreset(2);
    EXPECT_FALSE(vm.perDay());
    EXPECT_EQ(vm.presetIndex(), 2);
    EXPECT_EQ(vm.hours().size(), 5u);
    EXPECT_EQ(vm.hoursSummary(), "9:00 AM – 6:00 PM");
    // Day 3 is open after the preset, so the toggle removes it. The shared window set next reaches
    // the four remaining days and does not bring day 3 back.
    vm.toggleDay(3);
    vm.setShared(540, 1200);
    EXPECT_EQ(vm.hours(), (settings::WeeklyHours{{1, {540, 1200}}, {2, {540, 1200}}, {4, {540, 1200}}, {5, {540, 1200}}}));

    // Holidays: the past one waits behind its toggle; a batch of days already listed adds nothing.
    EXPECT_EQ(vm.upcomingHolidays().size(), 1);
    EXPECT_EQ(vm.pastHolidays().size(), 1);
    // Puts the whole of May into the list first, so that the batch for the same 31 days consists
    // of duplicates and nothing else.
    std::vector<StoreHoliday> many = vm.holidays();
    for (int i = 0; i < 31; ++i)
        many.push_back(StoreHoliday::closedOn(StoreHoliday::dateKeyOf(QDate(2026, 5, 1).addDays(i))));
    vm.setHolidays(many);
    // Both ends count as part of the batch: May 1 to 31 is 31 days, five named in the error and 26
    // summed up.
    vm.chooseBatchDates(QDate(2026, 5, 1), QDate(2026, 5, 31));
    vm.submitBatch();
    EXPECT_TRUE(vm.batchEndError().startsWith("All of these days are already in the Holidays list: Fri, May 1, 2026"));
    EXPECT_TRUE(vm.batchEndError().endsWith("+26 more. Nothing was added."));
    EXPECT_EQ(vm.batchStartLabel(), "Fri, May 1, 2026") << "the dates stay to be corrected";
    // Three days not yet listed, June 1 to 3. After success the dates are cleared, unlike after
    // the refusal above.
    vm.chooseBatchDates(QDate(2026, 6, 1), QDate(2026, 6, 3));
    vm.submitBatch();
    EXPECT_EQ(vm.holidays().size(), many.size() + 3);
    EXPECT_EQ(vm.batchStartLabel(), "");
    EXPECT_EQ(page.harness.toast().message(), "Added 3 day(s) to the Holidays list. Tap the save icon at the top to apply.");
    EXPECT_TRUE(page.writes().empty()) << "nothing is stored before Save";
}

TEST(StoreInfo, SavesSendOnlyWhatChangedAndRefuseBadZones) {
    StorePage page;
    page.open();
    // Taken after open(), because loading the page sends requests of its own.
    const std::size_t before = page.rig.primary->requests.size();
    waitFor(page.vm->saveNow());
    EXPECT_TRUE(page.writes(before).empty()) << "a save without edits sends nothing";
    EXPECT_EQ(page.harness.toast().message(), "Settings saved");

    struct Case {
        const char* zone;
        const char* toast;
        // The zone expected in the PATCH, after trimming: " UTC " is stored as "UTC". The empty
        // string is a valid value that clears the zone, which is why refusal needs null.
        const char* stored; // null: refused
    };
    // The rows run in order on one page, so each is compared with the zone saved before it.
    // Neighbouring rows need different zones, or the save would find no change and send no PATCH.
    const Case cases[] = {
        {"EST", "Enter a valid timezone (e.g. America/New_York), or use Auto-detect.", nullptr},
        {" UTC ", "Settings saved", "UTC"},
        {"Europe/London", "Settings saved", "Europe/London"},
        {"", "Settings saved", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        page.vm->setField("timezone", QString::fromUtf8(c.zone));
        // Too short to be valid. With two bad fields the toast tells which check ran first: the
        // zone message for "EST", the phone message once the zone is good.
        page.vm->setField("phone", QStringLiteral("123")); // checked only after the zone
        const std::size_t from = page.rig.primary->requests.size();
        waitFor(page.vm->saveNow());
        if (!c.stored) {
            EXPECT_EQ(page.harness.toast().message(), QString::fromUtf8(c.toast));
            EXPECT_TRUE(page.writes(from).empty());
            continue;
        }
        EXPECT_EQ(page.harness.toast().message(), "Please enter a valid phone number");
        // Back to the loaded number, so the phone is unchanged and stays out of the PATCH.
        page.vm->setField("phone", QStringLiteral("555-123-4567"));
        waitFor(page.vm->saveNow());
        EXPECT_EQ(page.harness.toast().message(), QString::fromUtf8(c.toast));
        // The range covers both saves of this row. One entry therefore proves two things: the save
        // refused for the phone sent nothing, and the accepted one sent the zone alone.
        EXPECT_EQ(page.writes(from), (std::vector<std::string>{"PATCH /api/store-settings {\"timezone\":\"" +
                                                               std::string(c.stored) + "\"}"}));
    }
    page.vm->autoDetectTimezone();
    EXPECT_EQ(page.vm->fields()["timezone"], "Asia/Hong_Kong");
}

TEST(StoreInfo, ClosingADayWithABookingAsksAndOnlySaveAnywayWrites) {
    StorePage page;
    // Both bookings are returned by the look-up, but March 21 is not being closed, so the dialog
    // must leave it out.
    page.appointments->answer = {siBooked(QDateTime(QDate(2026, 3, 20), QTime(14, 30)), "Mia Chen", 2),
                                 siBooked(QDateTime(QDate(2026, 3, 21), QTime(9, 0)), "Not that day")};
    // The question is a real dialog with buttons to click, so this test needs the screen.
    page.open(true);
    // The open holiday on the 20th becomes closed.
    std::vector<StoreHoliday> edited = page.vm->holidays();
    for (auto& h : edited)
        if (h.date == "2026-03-20")
            h = StoreHoliday::closedOn(h.date, h.name);
    // March 20 was a holiday with opening hours and now becomes closed. It is this change that
    // makes the save look for appointments.
    page.vm->setHolidays(edited);
    const std::size_t from = page.rig.primary->requests.size();
    bool done = false;
    page.startSave(done);
    ASSERT_TRUE(waitUntil([&] { return page.shown("holiday-conflict-back") != nullptr; }));
    EXPECT_TRUE(page.overlayText().contains("1 appointment is booked on a day you are marking closed."));
    EXPECT_TRUE(page.overlayText().contains("Fri, Mar 20 · 2:30 PM · Mia Chen · 3 guests"));
    EXPECT_FALSE(page.overlayText().contains("Not that day"));
    page.harness.shotEveryLook(QStringLiteral("store-info-conflict-dialog"));
    // Going back ends the save as well: done turns true, but nothing has been sent.
    page.harness.click(page.shown("holiday-conflict-back"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(page.writes(from).empty()) << "going back writes nothing";
    EXPECT_FALSE(page.vm->saving());
    EXPECT_EQ(page.vm->holidays(), edited) << "the edits stay";

    // The first dialog must be gone before the next save, or the wait below could find the old
    // dialog's button and click that.
    ASSERT_TRUE(waitUntil([&] { return page.shown("holiday-conflict-back") == nullptr; }));
    page.startSave(done);
    ASSERT_TRUE(waitUntil([&] { return page.shown("holiday-conflict-save") != nullptr; }));
    page.harness.click(page.shown("holiday-conflict-save"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    const std::vector<std::string> writes = page.writes(from);
    // The index still dates from before the first save, so the single write is the confirmed one.
    ASSERT_EQ(writes.size(), 1u);
    // Parses the stored text back through the booking rules, which checks what the day means to a
    // reader of the hours and not just the JSON that was written.
    const booking::StoreHours hours = booking::StoreHours::parseStored(page.rig.primary->row["storeHoursJson"].get<std::string>(),
                                                                       page.rig.primary->row["holidaysJson"].get<std::string>());
    EXPECT_FALSE(hours.forDate(QDate(2026, 3, 20)).has_value()) << "the day reads closed";
    EXPECT_EQ(page.harness.toast().message(), "Settings saved");

    // Saved once, the day is no longer newly closed: the next save does not ask.
    const int reads = page.appointments->reads;
    page.startSave(done);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // An unchanged count shows that the look-up itself was skipped, which is stronger than seeing
    // no dialog.
    EXPECT_EQ(page.appointments->reads, reads);
}

TEST(StoreInfo, ALateLookUpSavesUnaskedAndARefusedSaveKeepsTheEditsAndFilesOneCrash) {
    StorePage page;
    // The look-up will not answer until release(), so the save has to depend on its own time
    // limit.
    page.appointments->hold = true;
    page.open();
    EXPECT_FALSE(page.vm->unsaved()) << "as read";
    std::vector<StoreHoliday> edited = page.vm->holidays();
    // A newly closed day is needed here; without one the save would not consult the appointments
    // and there would be nothing to wait for.
    edited.push_back(StoreHoliday::closedOn("2026-04-01", "Staff day"));
    page.vm->setHolidays(edited);
    EXPECT_TRUE(page.vm->unsaved());
    bool done = false;
    page.startSave(done);
    // Lets the detached save run up to the held look-up before time is moved, so that its timer
    // has started.
    drainEvents();
    EXPECT_FALSE(done) << "waiting for the look-up";
    // The limit is 5000 ms, tested from both sides: at 4999 the save still waits, and one more
    // millisecond lets it go on without an answer.
    page.rig.timers.advance(std::chrono::milliseconds(4999));
    drainEvents();
    EXPECT_FALSE(done);
    page.rig.timers.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_NE(page.rig.primary->row["holidaysJson"].get<std::string>().find("2026-04-01"), std::string::npos);
    EXPECT_FALSE(page.vm->unsaved()) << "saved";

    page.vm->setField("name", QStringLiteral("Lumen Nails & Spa"));
    // Fails the write alone; reads still succeed, so the refusal comes from the PATCH and not from
    // loading.
    page.rig.primary->failing = [](const network::ApiRequest& r) { return r.method == "PATCH"; };
    // The serial tells whether a new toast was shown. Comparing message texts would miss a repeat
    // of the same text.
    const int toasts = page.harness.toast().serial();
    const std::size_t eventsBefore = page.events.size();
    waitFor(page.vm->saveNow());
    EXPECT_FALSE(page.vm->saving());
    EXPECT_EQ(page.vm->fields()["name"], "Lumen Nails & Spa");
    EXPECT_EQ(page.harness.toast().serial(), toasts) << "no toast";
    // Exactly one more event: the failure is reported, and reported once.
    ASSERT_EQ(page.events.size(), eventsBefore + 1);
    EXPECT_EQ(page.events.back().type, "crash");
    EXPECT_TRUE(page.vm->unsaved()) << "a refused save keeps the changes";
    page.rig.primary->failing = {};
    // No field is set again before this save. The kept edit is what it sends, so the failed
    // attempt must not have marked the name as saved.
    waitFor(page.vm->saveNow());
    EXPECT_EQ(page.rig.primary->row["storeName"], "Lumen Nails & Spa") << "the next save sends the same change";
    EXPECT_FALSE(page.vm->unsaved());
    // Resumes the frame left suspended since the first save, so it can finish. Its answer arrives
    // when nobody waits for it and must do no harm.
    page.appointments->release(); // the late answer, long after the save went on without it
    drainEvents();
}

// The logo's "Choose" opens the image picker on a machine set up with its dialog, and where the
// dialog cannot load it says so and the page goes on, instead of the program ending.
TEST(StoreInfoScreen, TheLogoPickerOpensOrSaysWhyItCannot) {
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "set up" : "without the dialog's modules");
        // Created only in the turn that expects the refusal. It is declared before the page, so it
        // is still watching while the page is torn down.
        std::optional<ExpectQmlWarning> refusal;
        if (!installed) {
            // A module name that does not exist makes the dialog fail to load, as on a machine
            // where it is not installed.
            ui::setFileDialogModulesForTesting({QStringLiteral("Glimmerpad.NoSuchDialogModule")});
            refusal.emplace(QStringLiteral("the file dialogs cannot load"));
        }
        StorePage page;
        page.open(true);
        QQuickItem* choose = page.shown("mediaChoose-logo");
        ASSERT_NE(choose, nullptr);
        page.harness.click(choose);
        QObject* picker = nullptr;
        if (installed) {
            ASSERT_TRUE(waitUntil([&] {
                picker = page.harness.find(QStringLiteral("storeImagePicker"));
                return picker && picker->property("visible").toBool();
            })) << "the picker opens";
            // Closes the picker as a cancel would. It is known here only as a QObject, so the
            // method is called by name.
            QMetaObject::invokeMethod(picker, "reject");
            // The picker must be gone altogether and not merely hidden, and a cancel is no error,
            // so no toast follows.
            EXPECT_TRUE(waitUntil([&] { return page.harness.find(QStringLiteral("storeImagePicker")) == nullptr; }));
            EXPECT_FALSE(page.harness.toast().showing());
        } else {
            EXPECT_EQ(page.harness.toast().message(), ui::fileDialogUnavailableText());
            EXPECT_EQ(page.harness.toast().kind(), AppToast::Kind::Error);
            EXPECT_TRUE(waitUntil([&] { return page.harness.find(QStringLiteral("storeImagePicker")) == nullptr; }))
                << "no dialog is left open";
            // The first toast is removed at once, so that the wait after the second click can be
            // met only by a new one.
            page.harness.toast().dismissImmediate();
            page.harness.click(page.shown("mediaChoose-logo"));
            EXPECT_TRUE(waitUntil([&] { return page.harness.toast().showing(); })) << "asked again, refused again";
            EXPECT_TRUE(page.vm->loaded()) << "the page goes on";
        }
        // The module list is not part of the page and would carry over into the next turn and
        // later tests, so it is put back to its default.
        ui::setFileDialogModulesForTesting({});
    }
}

TEST(StoreInfoScreen, APageThatCannotLoadShowsTheErrorWithRetry) {
    StorePage page;
    // Refuses the settings read by its path. open() still returns, because a load error ends its
    // wait.
    page.rig.primary->failing = [](const network::ApiRequest& r) { return r.path == "/api/settings"; };
    page.open(true);
    QQuickItem* root = page.harness.root();
    ASSERT_TRUE(waitUntil([&] { return visibleText(root).contains("Load failed: "); }));
    EXPECT_FALSE(page.vm->loaded());
    ASSERT_NE(page.shown("storeInfoRetry"), nullptr);
    // The refusal has to be lifted before the click, since Retry loads again straight away.
    page.rig.primary->failing = {};
    page.harness.click(page.shown("storeInfoRetry"));
    ASSERT_TRUE(waitUntil([&] { return page.vm->loaded(); }));
    // The view model is loaded before the view has necessarily caught up, so the form gets a wait
    // of its own.
    EXPECT_TRUE(waitUntil([&] { return page.shown("storeNameField") != nullptr; })) << "the form shows";
    EXPECT_EQ(page.shown("storeInfoRetry"), nullptr);
}

TEST(StoreInfo, UnreadableWeeklyHoursOpenEmptyAndTheNextSaveWritesThem) {
    StorePage page;
    // Text that is not JSON. The load must still succeed, with empty hours and a flag, so one bad
    // column does not block the page.
    page.rig.primary->row["storeHoursJson"] = "not hours";
    page.open();
    ASSERT_TRUE(page.vm->loaded());
    EXPECT_TRUE(page.vm->hoursUnreadable());
    EXPECT_TRUE(page.vm->hours().empty());
    // Nothing was edited, and normally such a save sends nothing. Unreadable hours are the
    // exception: they are replaced by an empty week, "{}", which also clears the flag.
    waitFor(page.vm->saveNow());
    EXPECT_EQ(page.rig.primary->row["storeHoursJson"], "{}");
    EXPECT_FALSE(page.vm->hoursUnreadable());
}

TEST(StoreInfoScreen, ShowsEveryPartAndTheHolidayDialog) {
    StorePage page;
    // Different opening times, so the page starts with per-day rows; the preset applied further
    // down switches it to the shared row.
    page.rig.primary->row["storeHoursJson"] = R"({"1":{"open":540,"close":1080},"2":{"open":600,"close":1080}})";
    page.open(true);
    QQuickItem* root = page.harness.root();
    ASSERT_TRUE(waitUntil([&] { return visibleText(root).contains("Store Information"); }));
    EXPECT_NE(page.shown("dayHoursRow2"), nullptr) << "mixed hours show per-day rows";
    EXPECT_EQ(page.shown("sharedHoursRow"), nullptr);
    EXPECT_TRUE(visibleText(root).contains("Past holidays (1)"));
    EXPECT_FALSE(visibleText(root).contains("Inventory")) << "past holidays wait behind the toggle";
    page.harness.shotEveryScript(QStringLiteral("store-info-per-day"));
    page.harness.click(page.shown("holidays-past-toggle"));
    // Gives the open days one window, so a single page shows both layouts in turn.
    page.vm->applyPreset(1);
    ASSERT_TRUE(waitUntil([&] { return visibleText(root).contains("Sat, Feb 14, 2026 · Inventory"); }));
    EXPECT_NE(page.shown("sharedHoursRow"), nullptr);
    page.harness.shotEveryScript(QStringLiteral("store-info-shared"));

    // Removing asks first and changes only the working list; dismissing it changes nothing.
    page.harness.click(page.shown("holiday-remove-2026-03-20"));
    ASSERT_TRUE(waitUntil([&] { return page.shown("settingsConfirmCancel") != nullptr; }));
    EXPECT_TRUE(page.overlayText().contains("Delete this holiday?"));
    EXPECT_TRUE(page.overlayText().contains(
        "Fri, Mar 20, 2026 · Spring party will be removed from the Holidays list. Tap Delete, then the save icon at the top to apply."));
    page.harness.shotEveryLook(QStringLiteral("store-info-remove-holiday"));
    page.harness.click(page.shown("settingsConfirmCancel"));
    // Waits for the confirm dialog to close, so that it cannot take the clicks meant for the page.
    ASSERT_TRUE(waitUntil([&] { return page.shown("settingsConfirmCancel") == nullptr; }));
    EXPECT_EQ(page.vm->holidays().size(), 2u);

    // The cover tile follows the appointment module's setting without a reload.
    ASSERT_NE(page.shown("coverTile"), nullptr);
    // Changed at the primary, as another device would do it; the refresh then brings it into the
    // store. The page is not loaded again, so the tile has to react to the store.
    page.rig.primary->changeElsewhere("appointmentModuleEnabled", false);
    waitFor(page.rig.store->refresh(true));
    ASSERT_TRUE(waitUntil([&] { return page.shown("coverTile") == nullptr; }));

    page.harness.click(page.shown("holiday-row-2026-03-20"));
    ASSERT_TRUE(waitUntil([&] { return page.shown("holiday-save") != nullptr; }));
    EXPECT_TRUE(page.overlayText().contains("Edit holiday"));
    EXPECT_TRUE(page.overlayText().contains("Fri, Mar 20, 2026"));
    page.harness.shotEveryScript(QStringLiteral("store-info-holiday-dialog"));
    // Turns the open holiday into a closed one. The dialog's own save changes the working list,
    // not the stored row.
    page.harness.click(page.shown("holidayClosedChip"));
    page.harness.click(page.shown("holiday-save"));
    ASSERT_TRUE(waitUntil([&] { return page.shown("holiday-save") == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return visibleText(root).contains("Closed all day"); }));
    // Index 1, behind the past holiday: the edit replaced the entry in place and kept its name.
    EXPECT_EQ(page.vm->holidays()[1], StoreHoliday::closedOn("2026-03-20", "Spring party"));
}

} // namespace
} // namespace glimmerpad::test

namespace glimmerpad::test {
namespace {

TEST(StoreInfoMedia, AnUploadShowsItsOutcomeAndKeepsTheLogoCopy) {
    StorePage page;
    QTemporaryDir dir;
    // Needed although a second view model is built below: it loads the rig and gives the window
    // its content.
    page.open();
    auto media = std::make_shared<settings::StoreMediaRepository>(
        page.rig.client, [&page](obs::ObsEventDraft e) { page.events.push_back(std::move(e)); });
    // The page made in open() has no media repository: a new one over the same primary.
    StoreInfoViewModel::Deps d;
    // No dialogs and no appointments are given, because nothing in this test closes a day and so
    // no save has to ask.
    d.services.toast = &page.harness.toast();
    d.services.clock = [] { return kSiNow; };
    d.services.report = [&page](obs::ObsEventDraft e) { page.events.push_back(std::move(e)); };
    d.repository = [&page] { return page.repo; };
    d.media = [media] { return media; };
    d.dataDirectory = dir.path();
    StoreInfoViewModel vm(std::move(d));
    waitFor(vm.loadNow());

    const QString junk = dir.filePath("notes.txt");
    // Creates an empty file; the temporary closes it at the end of the statement. It exists but
    // holds no image, so the failure is about its format.
    QFile(junk).open(QIODevice::WriteOnly);
    waitFor(vm.uploadImageNow("logo", junk));
    EXPECT_EQ(vm.media()["logoError"], "Couldn't upload — try again when you're online");
    ASSERT_EQ(page.events.size(), 1u);
    EXPECT_EQ(page.events[0].type, "error");
    // The user sees a general message, while the reported event names the cause and is a warning,
    // not a crash.
    EXPECT_EQ(page.events[0].severity, obs::ObsSeverity::warning);
    EXPECT_EQ(page.events[0].message, "store media tile: upload failed (ImageFormatError)");

    // Neither square nor 512 wide, so the size of the local copy below proves that the picture was
    // really converted.
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkMagenta);
    const QString photo = dir.filePath("photo.png");
    ASSERT_TRUE(picture.save(photo));
    // Captured by reference in the override, so changing it later switches the reply without
    // installing a new one.
    int status = 409;
    // Answers the media path alone; returning nothing passes other requests on to the played
    // primary, which still handles the save.
    page.rig.primary->override = [&status](const network::ApiRequest& r) -> std::optional<network::ApiReply> {
        if (!r.path.starts_with("/api/store-settings/media"))
            return std::nullopt;
        if (status == 409)
            return network::ApiReply{409, {}, R"({"error":"not_onboarded"})", {}};
        return network::ApiReply{200, {}, R"({"url":"https://cdn.example.test/logo.png"})", {}};
    };
    // A 409 with "not_onboarded" gets its own advice, unlike other failures, and leaves the logo
    // as it was.
    waitFor(vm.uploadImageNow("logo", photo));
    EXPECT_EQ(vm.media()["logoError"], "Connect to the cloud first to upload images");
    EXPECT_EQ(vm.logoUrl(), "");
    status = 200;
    // The same photo given as a file URL, the form a file dialog returns, where the calls above
    // passed plain paths.
    waitFor(vm.uploadImageNow("logo", QUrl::fromLocalFile(photo).toString()));
    EXPECT_EQ(vm.media()["logoError"], "");
    EXPECT_EQ(vm.logoUrl(), "https://cdn.example.test/logo.png");
    EXPECT_EQ(vm.logoPath(), dir.filePath("store_logo.png"));
    // The URL shows as soon as the upload succeeds, but the path of the local copy is an ordinary
    // edit that Save has to send.
    EXPECT_TRUE(vm.unsaved()) << "the logo path waits for Save";
    EXPECT_EQ(QImage(dir.filePath("store_logo.png")).size(), QSize(512, 512));
    // The upload is the last request at this point, so it must be checked before the save below
    // adds another.
    const network::ApiRequest& sent = page.rig.primary->requests.back();
    EXPECT_EQ(sent.headers.value("content-type"), "image/png");

    const std::size_t before = page.rig.primary->requests.size();
    waitFor(vm.saveNow());
    ASSERT_EQ(page.writes(before).size(), 1u) << "the logo path waits for Save";
    EXPECT_EQ(page.rig.primary->app["store_logo_path"], dir.filePath("store_logo.png").toStdString());

    // Clears the logo's URL without deleting the local file.
    waitFor(vm.removeImageNow("logo"));
    EXPECT_EQ(vm.logoUrl(), "");
    EXPECT_TRUE(QFile::exists(dir.filePath("store_logo.png"))) << "the copy stays on the device";
}

} // namespace
} // namespace glimmerpad::test

namespace glimmerpad::test {
namespace {

// The page over the demonstration store's own primary: closing tomorrow, which has a booked
// appointment, asks; "Save anyway" stores the holiday and the store's hours read the day as closed.
TEST(StoreInfoOverTheDemoStore, SaveAnywayClosesABookedDay) {
    // Here the requests reach a real database behind the demonstration store, so the test covers
    // the path from the dialog to the stored columns.
    ScreenRig rig;
    signInAsMenuManager(rig);
    QmlHarness harness{QSize(900, 700)};
    ASSERT_TRUE(harness.loadBlank());
    QPointer<QQuickItem> overlay = harness.root();
    KitDialogs kit{[&overlay] { return overlay.data(); }};

    // Store and repository need each other. The repository's callback refers to this variable,
    // which is still null when the repository is made and is filled further down, before anything
    // is loaded.
    std::unique_ptr<settings::StoreSettingsStore> store;
    const auto repo = std::make_shared<settings::SettingsRepository>(rig.client, [&store] { return store.get(); });
    settings::StoreSettingsStore::Deps deps;
    deps.repository = [repo] { return repo; };
    deps.timers = rig.timers.factory();
    store = std::make_unique<settings::StoreSettingsStore>(std::move(deps));
    store->build();
    // build() starts a load that ends later, and the page should not be opened over a store that
    // is still loading.
    ASSERT_TRUE(waitUntil([&] { return store->status() != settings::StoreSettingsStore::Status::loading; }));

    const QDate tomorrow = rig.clock.date().addDays(1);
    // Times are stored as Unix seconds, so they are turned into local dates before comparing; in
    // UTC a late booking could fall on another day. Without a booking tomorrow no question would
    // appear, so this is checked first.
    const std::int64_t booked = rig.count(
        "SELECT COUNT(*) FROM appointments WHERE status = 'scheduled' AND date(scheduled_at, 'unixepoch', 'localtime') = ?",
        {StoreHoliday::dateKeyOf(tomorrow)});
    ASSERT_GT(booked, 0) << "the demonstration store books every day of the coming week";

    auto appointments = std::make_shared<appointment::AppointmentRepository>([&rig] { return rig.client; });
    // Takes the repository by reference, so that one is declared first and outlives both this
    // window and the view model using it.
    auto window = std::make_shared<settings::RepositoryAppointmentWindow>(*appointments);
    StoreInfoViewModel::Deps d = {};
    d.services = rig.services();
    d.services.dialogs = &kit;
    d.repository = [&rig, &store] {
        // The repository asks for the store through a callback here as well, so it uses the store
        // that exists at the time of the call.
        return std::make_shared<settings::StoreInfoRepository>(rig.client, [&store] { return store.get(); },
                                                                [](std::string) -> QCoro::Task<> { co_return; });
    };
    d.appointments = window;
    StoreInfoViewModel vm(std::move(d));
    waitFor(vm.loadNow());
    ASSERT_TRUE(vm.loaded());
    std::vector<StoreHoliday> edited = vm.holidays();
    edited.push_back(StoreHoliday::closedOn(StoreHoliday::dateKeyOf(tomorrow), "Burst pipe"));
    vm.setHolidays(edited);

    bool done = false;
    // Run detached, with pointers passed as parameters, because the save stays suspended until the
    // button below is clicked.
    auto run = [](StoreInfoViewModel* vm, bool* done) -> QCoro::Task<> {
        co_await vm->saveNow();
        *done = true;
    };
    utils::detach(run(&vm, &done), {});
    const auto shown = [&harness](const char* name) {
        return findVisibleItem(harness.view().contentItem(), QString::fromLatin1(name));
    };
    ASSERT_TRUE(waitUntil([&] { return shown("holiday-conflict-save") != nullptr; }));
    harness.click(shown("holiday-conflict-save"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // Joins both columns with a newline to read them in one query. The split gives two parts as
    // long as neither JSON text contains a raw newline, which the size check confirms.
    const auto text = rig.demo().db->selectValue("SELECT store_hours_json || char(10) || holidays_json FROM store_settings WHERE id = 1");
    const QStringList parts = QString::fromStdString(std::get<std::string>(*text)).split(u'\n');
    ASSERT_EQ(parts.size(), 2);
    EXPECT_TRUE(parts[1].contains(QStringLiteral("Burst pipe"))) << parts[1].toStdString();
    // The weekly hours are needed as well as the holiday: parsed together, they show that the
    // holiday wins over the normal hours of that weekday.
    const booking::StoreHours hours = booking::StoreHours::parseStored(parts[0].toStdString(), parts[1].toStdString());
    EXPECT_FALSE(hours.forDate(tomorrow).has_value()) << "the day reads closed";
}

} // namespace
} // namespace glimmerpad::test
