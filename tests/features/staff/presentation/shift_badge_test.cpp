// The top bar's shift badge: the cash-session pill, the staff badge and their popovers, against a
// primary in process with a signed-in staff member.

#include "app/theme/theme_controller.h"
#include "core/network/client/action_token_interceptor.h"
#include "core/network/client/api_client.h"
#include "core/network/client/client_state.h"
#include "core/staff/staff_fixture.h"
#include "features/staff/data/cash_session_port.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/data/time_clock_repository.h"
#include "features/staff/presentation/shift_badge_view_model.h"
#include "features/staff/presentation/staff_screen_services.h"
#include "features/staff/presentation/staff_session_model.h"
#include "qml_harness.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"
#include "temp_dir.h"
#include "wait.h"

#include <QFile>
#include <QPointer>
#include <QTest>
#include <QQuickWindow>
#include <QSignalSpy>

using namespace glimmerpad;
using staff::ShiftBadgeViewModel;
using nlohmann::json;

namespace {

// The cash session as a later feature will answer it: open, closed, none, or a failed read.
struct ShiftBadgeCashSession : staff::CashSessionPort {
    // An empty value is a successful answer meaning no session exists; a failed read is signalled
    // through fail instead, and the pill treats the two differently.
    std::optional<bool> open;
    bool fail = false;
    QCoro::Task<std::optional<bool>> currentSessionOpen() override {
        // The co_return below makes this a coroutine, so the throw is held in the task and
        // surfaces where the task is awaited, not at the call itself.
        if (fail)
            throw std::runtime_error("offline");
        co_return open;
    }
};

// Mia signs in on a second device at 9:00 on Tuesday 2025-03-04; the badge reads at 10:30.
struct ShiftBadgeDevice {
    test::StaffStore store;
    // Two clocks drive the fixture. The store and the session run on signInAt, so a clock-in is
    // stamped 9:00, while the badge and the schedule cache read now, which a test may move on its
    // own.
    QDateTime signInAt = QDateTime(QDate(2025, 3, 4), QTime(9, 0), Qt::LocalTime);
    QDateTime now = QDateTime(QDate(2025, 3, 4), QTime(10, 30), Qt::LocalTime);
    network::SessionSafety safety;
    network::AuthorizationRecovery recovery;
    // mia and manager are written by the primary callback handed to the rig, which also uses store
    // and signInAt. They stand before rig so that they are initialised by then and no later
    // initialiser resets them.
    std::int64_t mia = 0;
    std::string manager;
    // The second device, signed in to the store but to no member: the session signs Mia in.
    test::ScreenRig rig;
    // An alias of the rig's own pointer, not a second owner, so it must be declared after rig.
    std::shared_ptr<network::ApiClient>& client = rig.client;
    std::unique_ptr<staff::StaffSessionService> session;
    std::unique_ptr<staff::StaffScheduleCache> cache;
    std::shared_ptr<ShiftBadgeCashSession> cash = std::make_shared<ShiftBadgeCashSession>();

    // Called from the initialiser list while rig does not exist yet, so the callback may touch
    // just the members declared above it. It captures this, which ties the options to the device's
    // lifetime.
    test::ScreenRigOptions rigOptions(bool shiftMode) {
        test::ScreenRigOptions o;
        o.domainsFromReplies = false;
        o.primary = [this, shiftMode] {
            mia = store.addStaff("Mia Lopez", "2468", "Manager");
            store.addStaff("Grace", "3141", "Manager");
            // The token comes from the second manager, so schedules and time off can be set
            // without signing in the member under test. It is fetched before shift mode is
            // written.
            manager = store.tokenFor("3141");
            // An UPDATE changes nothing in a table without rows, so the settings are requested
            // through the API before the mode is written.
            store.call("GET", "/api/store-settings");
            store.db->execute("UPDATE store_settings SET auth_shift_mode = ?", {std::int64_t(shiftMode ? 1 : 0)});
            store.setLocalNow(signInAt);
            test::ScreenRigPrimary link{store.pipeline, store.fx.cert.fingerprint, {}};
            // This header identifies the device alone. The member's token is added per request by
            // the interceptor that the constructor installs.
            link.headers.set("Authorization", "Bearer " + store.lanTokens.at(test::kSecondDevice));
            return link;
        };
        return o;
    }

    // Members declared further down, such as dialogs and shown, are already built when this body
    // runs, so their callbacks can be set here.
    explicit ShiftBadgeDevice(bool shiftMode) : rig(rigOptions(shiftMode)) {
        staff::StaffSessionService::Deps d;
        // The capture copies the shared pointer out of the reference, so the repository holds a
        // client of its own to use.
        d.repository = std::make_shared<staff::StaffAuthRepository>([c = client] { return c; });
        d.safety = &safety;
        d.clock = [this] { return signInAt; };
        session = std::make_unique<staff::StaffSessionService>(std::move(d));
        // The device's requests carry the signed-in member's token, as the program's client does.
        client->addInterceptor(std::make_shared<network::ActionTokenInterceptor>(*session, safety, recovery,
                                                                                 network::resendThrough(client)));
        staff::StaffScheduleCache::Deps cd;
        cd.client = [c = client] { return c; };
        // The clock is read at the time of the call, so moving now in a test takes effect without
        // rebuilding the cache.
        cd.clock = [this] { return now; };
        cache = std::make_unique<staff::StaffScheduleCache>(std::move(cd));
        // Dialogs are appended as they open, which keeps the topmost last; closing removes the
        // matching entry, so an empty list means that nothing is open.
        dialogs.onOpened = [this](QObject* dialog, boot::DialogLayer) { shown.emplace_back(dialog); };
        dialogs.onClosed = [this](QObject* dialog) { std::erase(shown, QPointer<QObject>(dialog)); };
    }
    // Disposing in the destructor body lets the session finish while the store, the rig and the
    // client still exist, since members are destroyed after it.
    ~ShiftBadgeDevice() { session->dispose(); }

    // The dialog host over the shown screen, and what is open on it, topmost last.
    QPointer<QQuickItem> overlay;
    std::vector<QPointer<QObject>> shown;
    // The overlay is looked up when the host asks for it, so it may be null until a screen is
    // loaded and may change from screen to screen. Declared last, the host is destroyed first,
    // while shown can still take its callbacks.
    KitDialogs dialogs{[this] { return overlay.data(); }};

    // With shift mode on, a successful login also opens a time clock for the member.
    void signIn() { EXPECT_TRUE(test::waitFor(session->login("2468"))); }
    // The staff screens' services over this primary, as the staff module publishes them.
    staff::StaffScreenServices services() {
        // The struct carries raw pointers and lambdas bound to this device, so a view model made
        // from it must be destroyed before the device. The tests declare the device first for that
        // reason.
        staff::StaffScreenServices s;
        s.screen.client = [c = client] { return c; };
        s.screen.clock = [this] { return now; };
        s.session = session.get();
        s.scheduleCache = cache.get();
        // The copy shares one object with the fixture, so changing cash->open or cash->fail
        // reaches view models that already exist.
        s.cashSession = [c = cash] { return c; };
        s.screen.localizations = &rig.catalogue;
        s.screen.dialogs = &dialogs;
        return s;
    }
    // Sends the shifts as the whole body of one PUT. A failed ASSERT leaves this helper but not
    // the calling test, which goes on with its next line.
    void schedule(const json& shifts) {
        const auto r = store.call("PUT", "/api/staff/" + std::to_string(mia) + "/schedule", shifts.dump(), manager);
        ASSERT_EQ(r.status, 200) << r.body;
    }
    void timeOff(const char* from, const char* to, const char* type) {
        const auto r = store.call("POST", "/api/staff/" + std::to_string(mia) + "/time-off",
                                  json{{"startAt", from}, {"endAt", to}, {"type", type}}.dump(), manager);
        ASSERT_EQ(r.status, 200) << r.body;
    }
    // Counts open clocks of the whole store, not just the member's, so an expected 1 also rules
    // out a second person being clocked in.
    std::int64_t openClocks() { return store.count("SELECT COUNT(*) FROM time_clocks WHERE clocked_out_at IS NULL"); }
};

// A 1280 × 800 top of the screen with the badge at the right end, as the top bar places it.
struct ShiftBadgeScreen {
    // Declared before harness so that the folder with the loaded QML file outlives the engine
    // using it.
    test::TempDir dir;
    test::QmlHarness harness;
    ShiftBadgeDevice* device = nullptr;
    // Must succeed before popoverOpen or toggle is used, because device is null until then. The
    // view model is passed as a bare pointer and has to outlive the screen.
    bool load(ShiftBadgeViewModel& vm, ShiftBadgeDevice& d) {
        const QString path = dir.path() + "/ShiftBadgeFrame.qml";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(R"(import QtQuick
import Glimmerpad
Rectangle {
    required property ShiftBadgeViewModel vm
    color: Theme.pageBackground
    ShiftBadge { objectName: "badgeUnderTest"; anchors.right: parent.right; anchors.rightMargin: 24; y: 12; vm: parent.vm }
}
)");
        // Closing flushes the text to disk; the engine opens the file by its URL and could
        // otherwise find it incomplete.
        file.close();
        const bool ok = harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(&vm)}});
        device = &d;
        // Gives the device's dialog host the surface of this screen. A device reused with another
        // screen gets the new root here.
        d.overlay = harness.root();
        return ok;
    }
    // Pending events run first so that the text reflects finished updates. The visible pieces come
    // joined by line breaks, so an expected string with \n in it also checks order and adjacency.
    QString text() {
        QCoreApplication::processEvents();
        return test::visibleText(harness.view().contentItem());
    }
    // Whether a popover of that name is open on the dialog host.
    bool popoverOpen(const char* name) {
        // A dialog may be destroyed while still listed, hence the null check. An object without an
        // "opened" property yields an invalid value, which counts as closed.
        for (const auto& p : device->shown)
            if (p && p->objectName() == QLatin1String(name) && p->property("opened").toBool())
                return true;
        return false;
    }
    // A control of the screen or of what is open above it.
    QQuickItem* item(const char* name) {
        // Popovers live outside the loaded root, so a name not found there is searched from the
        // window's content item. The result can still be null.
        QQuickItem* found = harness.findItem(name);
        return found ? found : test::findVisibleItem(harness.view().contentItem(), QString::fromLatin1(name));
    }
    void tap(const char* name) {
        QQuickItem* item = this->item(name);
        ASSERT_NE(item, nullptr) << name;
        harness.click(item);
    }
    // A tap on the anchor, then the popover open (or closed) as it should be.
    bool toggle(const char* anchor, const char* popover, bool open) {
        // The tap is the same for both directions: open states the expected outcome and does not
        // choose the action. The wait covers opening and closing that finish later.
        tap(anchor);
        return test::waitUntil([&] { return popoverOpen(popover) == open; });
    }
    bool showsText(const QString& part) {
        return test::waitUntil([&] { return text().contains(part); });
    }
};

TEST(ShiftBadge, SignedOutTakesNoSpaceAndShowsNothing) {
    ShiftBadgeDevice d(false);
    // The view model is built while nobody is signed in, so the later part proves that it follows
    // the session without being recreated.
    ShiftBadgeViewModel vm(d.services());
    ShiftBadgeScreen s;
    ASSERT_TRUE(s.load(vm, d));
    EXPECT_EQ(s.harness.findItem("badgeUnderTest")->implicitWidth(), 0);
    EXPECT_EQ(s.harness.findItem("shiftStatusPill"), nullptr);
    EXPECT_EQ(s.text(), "");

    d.signIn();
    ASSERT_TRUE(test::waitUntil([&] { return s.harness.findItem("shiftStatusPill") != nullptr; }));
    EXPECT_GT(s.harness.findItem("badgeUnderTest")->implicitWidth(), 0);
    EXPECT_TRUE(s.showsText("Mia Lopez"));
}

TEST(ShiftBadge, PillFollowsTheCashSessionAndKeepsItsLastAnswer) {
    ShiftBadgeDevice d(false);
    d.signIn();
    struct Step {
        const char* name;
        std::optional<bool> open;
        bool fail;
        const char* label;
    };
    ShiftBadgeViewModel vm(d.services());
    // Set before the screen loads, so that no read can succeed before the check of the unknown
    // state.
    d.cash->fail = true;
    ShiftBadgeScreen s;
    ASSERT_TRUE(s.load(vm, d));
    auto label = [&] { return s.harness.findItem("shiftStatusPillText")->property("text").toString(); };
    // Each read ends (ready or failed) before the next step: the pill shows what it came to.
    auto read = [&] {
        // The spy exists before the refresh, because a read may settle at once; the size check
        // then avoids waiting for a signal already sent.
        QSignalSpy ended(vm.cashSessionQuery(), &Query::settled);
        vm.refreshSession();
        return ended.size() > 0 || ended.wait(5000);
    };
    ASSERT_TRUE(read());
    EXPECT_EQ(label(), "—") << "a first read that fails leaves nothing known";
    // The order matters, as one device runs through the steps. The second step throws and must
    // keep the first step's label, while the fourth succeeds with an empty value and therefore
    // must read "Off".
    const Step steps[] = {
        {"open", true, false, "On shift"},
        {"a failed re-read keeps it", std::nullopt, true, "On shift"},
        {"closed", false, false, "Off"},
        {"no session at all", std::nullopt, false, "Off"},
        {"opened again", true, false, "On shift"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        d.cash->open = step.open;
        d.cash->fail = step.fail;
        ASSERT_TRUE(read());
        EXPECT_EQ(label(), step.label);
    }
    setActiveLanguage(AppLanguage::TraditionalChinese);
    // Read without waiting and without a new refresh: the label is reworded from the answer
    // already held.
    EXPECT_EQ(label(), "本班營業");
    // The language is set through a free function and outlasts this test's objects, so it is put
    // back for the tests that follow.
    setActiveLanguage(AppLanguage::English);

    // Without any cash-session service nothing is ever read, so nothing is known.
    staff::StaffScreenServices none = d.services();
    // The factory exists but yields a null port. Refreshing must then leave the query Idle rather
    // than turn it into a failure.
    none.cashSession = [] { return std::shared_ptr<staff::CashSessionPort>(); };
    ShiftBadgeViewModel bare(none);
    bare.refreshSession();
    EXPECT_EQ(bare.cashSessionQuery()->status(), Query::Status::Idle);
    EXPECT_EQ(bare.pillText(), "—");
}

TEST(ShiftBadge, PillTapTogglesTheSessionPopoverAndColoursTheDot) {
    ShiftBadgeDevice d(true);
    d.signIn();
    ASSERT_EQ(d.openClocks(), 1) << "shift mode clocks in at sign-in";
    ShiftBadgeViewModel vm(d.services());
    d.cash->open = true;
    ShiftBadgeScreen s;
    ASSERT_TRUE(s.load(vm, d));
    auto dotColor = [&] { return s.harness.findItem("shiftStatusPillDot")->property("color").value<QColor>(); };
    ASSERT_TRUE(test::waitUntil([&] { return vm.pillState() == ShiftBadgeViewModel::PillState::Open; }));
    // "closed" refers to the popover, not to the cash session, which is open here. This is the
    // colour the dot must return to after the second tap.
    const QColor closedDot = dotColor();
    EXPECT_EQ(closedDot, s.harness.theme().onShift()) << "the on-shift green while the session is open";

    ASSERT_TRUE(s.toggle("shiftStatusPill", "sessionClockPopover", true));
    EXPECT_NE(dotColor(), closedDot) << "the primary colour while open";
    EXPECT_TRUE(s.showsText("Time Clock"));
    // The number is the row's first child, so putting another item ahead of it in the QML would
    // break this lookup.
    QQuickItem* count = s.item("sessionClockOpenClocks")->childItems()[0];
    // Polled because the number of open clocks arrives from the primary after the popover has
    // opened.
    EXPECT_TRUE(test::waitUntil([&] { return count->property("text").toString() == "1"; }));
    s.harness.shot("shift_badge_session_popover_light_en");

    ASSERT_TRUE(s.toggle("shiftStatusPill", "sessionClockPopover", false)) << "the second tap closes it";
    EXPECT_EQ(dotColor(), closedDot);

    // The "Time Clock" row closes the popover and opens who is clocked in, read from the primary.
    ASSERT_TRUE(s.toggle("shiftStatusPill", "sessionClockPopover", true));
    s.tap("sessionClockTimeClock");
    EXPECT_TRUE(test::waitUntil([&] { return !s.popoverOpen("sessionClockPopover"); }));
    ASSERT_TRUE(s.showsText("On shift (1)")) << s.text().toStdString();
    EXPECT_TRUE(s.text().contains("Mia Lopez"));
    EXPECT_GE(s.item("clockRosterToggle")->width(), 200) << "the card has its own width";
    s.harness.shot("shift_badge_clock_roster_light_en");

    // "Clock In / Out" closes the roster and asks for a PIN; the toggle ends in its feedback toast.
    s.tap("clockRosterToggle");
    // The roster has to be gone by the time the PIN dialog is open, which the next check asserts
    // without waiting.
    ASSERT_TRUE(test::waitUntil([&] { return s.popoverOpen("clockPinDialog"); }));
    EXPECT_FALSE(s.popoverOpen("clockRosterModal"));
    // No confirm key follows: the fourth digit submits the PIN. The member was clocked in, so the
    // toggle clocks out and openClocks falls from 1 to 0.
    for (const char* key : {"numpadKey_2", "numpadKey_4", "numpadKey_6", "numpadKey_8"})
        s.tap(key);
    ASSERT_TRUE(s.showsText("Clocked Out")) << s.text().toStdString();
    EXPECT_FALSE(s.popoverOpen("clockPinDialog"));
    EXPECT_EQ(d.openClocks(), 0);
    s.tap("clockFeedbackTitle");
    EXPECT_TRUE(test::waitUntil([&] { return d.shown.empty(); })) << "a tapped toast leaves, and nothing stays open";
    EXPECT_FALSE(s.text().contains("Clocked Out"));
}

TEST(ShiftBadge, ShiftPopoverShowsTodaysShiftsLeaveAndClockIn_EndShiftSignsOutAndClocksOut) {
    ShiftBadgeDevice d(true);
    // Weekday 2 is Tuesday, and minutes count from midnight: 840 to 1080 is 2 PM to 6 PM, 540 to
    // 780 is 9 AM to 1 PM. The later shift is sent first, yet the popover must list them by start
    // time.
    d.schedule(json::array({json{{"weekday", 2}, {"startMinute", 840}, {"endMinute", 1080}},
                            json{{"weekday", 2}, {"startMinute", 540}, {"endMinute", 780}}}));
    // Extra hours count as leave in the popover, whatever their effect.
    d.timeOff("2025-03-04T10:00:00", "2025-03-04T11:00:00", "Extra Hours");
    d.signIn();
    ShiftBadgeViewModel vm(d.services());
    ShiftBadgeScreen s;
    ASSERT_TRUE(s.load(vm, d));
    EXPECT_EQ(s.harness.findItem("userInfoBadgeInitials")->property("text").toString(), "ML");

    ASSERT_TRUE(s.toggle("userInfoBadge", "shiftPopover", true));
    EXPECT_TRUE(s.showsText("Mia Lopez\nManager")) << s.text().toStdString();
    // The line breaks pin the whole block: heading, shifts, leave, clock-in time and button must
    // follow one another with nothing between. The clock-in shows 9:00, the store's time, not the
    // badge's 10:30.
    EXPECT_TRUE(s.showsText("Today\n9:00 AM – 1:00 PM, 2:00 PM – 6:00 PM\nOn leave\nClocked in at 9:00 AM\nEnd Shift"))
        << s.text().toStdString();
    s.harness.shot("shift_badge_shift_popover_light_en");

    s.tap("shiftPopoverEnd");
    // Closing, signing out, clocking out and removing the badge may finish at different moments,
    // so each is awaited separately.
    EXPECT_TRUE(test::waitUntil([&] { return !s.popoverOpen("shiftPopover"); }));
    EXPECT_TRUE(test::waitUntil([&] { return !d.session->signedIn(); }));
    EXPECT_TRUE(test::waitUntil([&] { return d.openClocks() == 0; })) << "ending the shift clocks out";
    EXPECT_TRUE(test::waitUntil([&] { return s.harness.findItem("userInfoBadge") == nullptr; }))
        << "signing out removes the badges";
}

TEST(ShiftBadge, WithoutShiftModeOnlyTheNameAndEndSession) {
    ShiftBadgeDevice d(false);
    // A shift is stored for today on purpose: "Today" is then missing because shift mode is off,
    // not for want of data.
    d.schedule(json::array({json{{"weekday", 2}, {"startMinute", 540}, {"endMinute", 780}}}));
    d.signIn();
    ShiftBadgeViewModel vm(d.services());
    ShiftBadgeScreen s;
    ASSERT_TRUE(s.load(vm, d));
    ASSERT_TRUE(s.toggle("userInfoBadge", "shiftPopover", true));
    const QString text = s.text();
    EXPECT_TRUE(text.contains("Mia Lopez\nManager\nEnd Session")) << text.toStdString();
    EXPECT_FALSE(text.contains("Today"));
    EXPECT_FALSE(text.contains("Time Clock"));

    // Signing out elsewhere takes the badge and its open popover away.
    test::waitFor(d.session->logout());
    EXPECT_TRUE(test::waitUntil([&] { return !s.popoverOpen("shiftPopover") && s.text().isEmpty(); }))
        << s.text().toStdString();
}

TEST(ShiftBadge, ATimeOffEndingNowShowsNoLeave_ReopeningShowsWhatIsKept) {
    ShiftBadgeDevice d(true);
    // The leave ends at 10:30, exactly the badge's time. The end is exclusive: at 10:30 the member
    // is no longer on leave, at 10:29 still is.
    d.timeOff("2025-03-04T09:30:00", "2025-03-04T10:30:00", "Vacation");
    d.signIn();
    ShiftBadgeViewModel vm(d.services());
    ShiftBadgeScreen s;
    ASSERT_TRUE(s.load(vm, d));
    QSignalSpy dayReads(vm.shiftDayQuery(), &Query::settled);
    ASSERT_TRUE(s.toggle("userInfoBadge", "shiftPopover", true));
    // The read must have ended before the absence of "On leave" means anything; an unfinished read
    // would show no leave either.
    ASSERT_TRUE(dayReads.size() > 0 || dayReads.wait(5000));
    EXPECT_TRUE(s.showsText("No shift today")) << s.text().toStdString();
    EXPECT_FALSE(s.text().contains("On leave")) << "it ends exactly now";

    // The row is deleted behind the cache's back and the clock moved to 10:29, inside the leave.
    // The primary no longer knows of it, so the text can come just from the list kept earlier.
    d.store.db->execute("DELETE FROM staff_time_off");
    d.now = d.now.addSecs(-60);
    ASSERT_TRUE(s.toggle("userInfoBadge", "shiftPopover", false));
    ASSERT_TRUE(s.toggle("userInfoBadge", "shiftPopover", true));
    // Uses text() rather than the polling showsText, since the kept list has to be there on
    // reopening and not after another read.
    EXPECT_TRUE(s.text().contains("On leave")) << "the kept list shows at once when it opens again";
}

TEST(ShiftBadge, ShotsInLightAndDarkInEnglishAndChinese) {
    ShiftBadgeDevice d(true);
    d.schedule(json::array({json{{"weekday", 2}, {"startMinute", 540}, {"endMinute", 1080}}}));
    // The leave from 10:00 to 12:00 spans the badge's 10:30, so its line is part of the pictures.
    d.timeOff("2025-03-04T10:00:00", "2025-03-04T12:00:00", "Vacation");
    d.signIn();
    d.cash->open = true;
    for (const bool dark : {false, true}) {
        for (const auto language : {AppLanguage::English, AppLanguage::TraditionalChinese}) {
            setActiveLanguage(language);
            // Built anew for each of the four combinations, after the language is set, while the
            // device and its open clock are shared by them.
            ShiftBadgeViewModel vm(d.services());
            ShiftBadgeScreen s;
            s.harness.theme().setDark(dark);
            ASSERT_TRUE(s.load(vm, d));
            const bool en = language == AppLanguage::English;
            QQuickItem* pill = s.harness.findItem("shiftStatusPillText");
            EXPECT_TRUE(test::waitUntil([&] { return pill->property("text").toString() == (en ? "On shift" : "本班營業"); }));
            ASSERT_TRUE(s.toggle("userInfoBadge", "shiftPopover", true));
            EXPECT_TRUE(s.showsText(en ? "End Shift" : "結束班次")) << s.text().toStdString();
            EXPECT_TRUE(s.showsText(en ? "On leave" : "休假中")) << s.text().toStdString();
            const QString name = QString("shift_badge_%1_%2").arg(dark ? "dark" : "light", en ? "en" : "zh");
            s.harness.shot(name);
            // The first popover is closed before the pill is tapped, so the second picture holds
            // the session popover alone.
            ASSERT_TRUE(s.toggle("userInfoBadge", "shiftPopover", false));
            ASSERT_TRUE(s.toggle("shiftStatusPill", "sessionClockPopover", true));
            // Waits for the count from the primary, so the picture is not taken before the number
            // arrives.
            EXPECT_TRUE(test::waitUntil([&] { return vm.openClocks() == 1; }));
            s.harness.shot(name + "_session");
        }
    }
    setActiveLanguage(AppLanguage::English);
}

} // namespace
