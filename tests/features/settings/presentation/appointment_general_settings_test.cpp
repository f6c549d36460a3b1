// The appointment settings page over the demonstration store's primary in this process, signed in
// as a manager (the settings right, not the appointment module's): what a save writes, in which
// order, what stops it, the PIN elevation it keeps for one save, and the deposit staff picker.

#include "features/settings/data/settings_repository.h"
#include "features/settings/data/store_settings_store.h"
#include "features/settings/presentation/appointment_general_settings_view_model.h"
#include "shared/ui/app_toast.h"
#include "support/screen_rig.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <set>

namespace glimmerpad::test {
namespace {

using settings::AppointmentGeneralSettingsViewModel;
using settings::Json;

// In front of the primary: every request as the manager, or inside the elevation it names; the
// PATCHes of the store settings counted, and answered by the test when it wants to.
struct ApptManagerLink : network::HttpTransport {
    // Filled in when the rig builds its transport. send() follows this pointer, so no request may
    // be forwarded before that.
    std::shared_ptr<network::HttpTransport> primary;
    std::string managerToken;
    std::string deviceToken;   // what the client sends unless a request names its own
    std::vector<network::ApiRequest> sent;
    // From this PATCH of the store settings on (1 is the first), the main device cannot be reached.
    std::optional<int> unreachableFrom;
    // Asked after the counting and the unreachable check; nullopt passes the request on to the
    // primary.
    std::function<std::optional<network::ApiReply>(const network::ApiRequest&)> answer;
    // Includes the PATCHes that are made to fail. setStored puts it back to 0, so that a test
    // counts only the page's own.
    int settingsPatches = 0;

    // Picks the token first and records the request after that, so sent shows what the primary
    // would receive. Failed and canned requests are recorded as well, which makes patchedKeys a
    // list of attempts rather than of successes.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& r) override {
        network::ApiRequest request = r;
        // A token named by the request wins, since that is the elevation. Otherwise only the
        // device's own token is swapped for the manager's, and another header value is left alone.
        if (request.actionScopeToken)
            request.headers.set("X-Action-Token", *request.actionScopeToken);
        else if (request.headers.value("X-Action-Token") == deviceToken)
            request.headers.set("X-Action-Token", managerToken);
        sent.push_back(request);
        if (request.method == "PATCH" && request.path == "/api/store-settings") {
            ++settingsPatches;
            // Fails this PATCH and each later one until the test resets the value, like a device
            // that stays away.
            if (unreachableFrom && settingsPatches >= *unreachableFrom)
                throw network::ApiError(network::ApiErrorKind::connectionError, request, std::nullopt, "unreachable");
        }
        if (answer)
            if (auto reply = answer(request))
                co_return *reply;
        co_return co_await primary->send(request);
    }

    // The key of each store settings PATCH, in order (the deposit rule as "deposit").
    std::vector<std::string> patchedKeys() const {
        std::vector<std::string> keys;
        // Plain settings are sent one key to a request, so a body with several keys can only be
        // the deposit rule.
        for (const auto& r : sent)
            if (r.method == "PATCH" && r.path == "/api/store-settings")
                keys.push_back(r.body->size() == 1 ? r.body->begin().key() : std::string("deposit"));
        return keys;
    }
};

// The token is taken by value, so it lives in the coroutine's frame for as long as the grant is
// being made.
QCoro::Task<std::optional<staff::PrivilegeGrant>> grantOf(std::string token) {
    co_return staff::PrivilegeGrant(nullptr, token);
}

// The order of members matters. link exists before rig, whose transport hook writes the primary
// into it, and vm comes after toast, repo and store, so it is destroyed before the things it uses.
struct ApptGeneralPage {
    std::shared_ptr<ApptManagerLink> link = std::make_shared<ApptManagerLink>();
    ScreenRig rig{ScreenRigOptions{[this](std::shared_ptr<network::InProcessTransport> t) {
        link->primary = t;
        return std::static_pointer_cast<network::HttpTransport>(link);
    }}};
    AppToast toast{nullptr};
    std::shared_ptr<settings::SettingsRepository> repo;
    std::unique_ptr<settings::StoreSettingsStore> store;
    std::unique_ptr<AppointmentGeneralSettingsViewModel> vm;
    // Read at the moment of each permission check, so a test decides by filling it whether the
    // page needs the PIN. Empty by default.
    std::set<Permission> held;
    int elevations = 0;
    std::vector<std::string> grantsEnded;
    std::string ownerToken;

    ApptGeneralPage() {
        setActiveLanguage(AppLanguage::English);
        toast.attachHost();
        link->deviceToken = rig.demo().staffToken;
        link->managerToken = rig.demo().fx.tokens.mint({Permission::accessSettings}, true, 2, std::chrono::hours(12)).token;
        // Carries the two rights the manager lacks. elevate hands it out as the result of the PIN,
        // and setStored uses it to prepare data.
        ownerToken = rig.demo()
                         .fx.tokens.mint({Permission::accessSettings, Permission::manageAppointmentModule, Permission::manageStaff},
                                         true, 1, std::chrono::hours(12))
                         .token;
        // The repository and the store need each other, so each reaches the other through a
        // getter. The store is null until it is created below, so the repository must not be asked
        // for it before then.
        repo = std::make_shared<settings::SettingsRepository>(rig.client, [this] { return store.get(); });
        settings::StoreSettingsStore::Deps deps;
        deps.repository = [this] { return repo; };
        deps.timers = rig.timers.factory();
        store = std::make_unique<settings::StoreSettingsStore>(std::move(deps));
        store->build();
        // Ends on an error as well as on data; only the loading state is waited out.
        EXPECT_TRUE(waitUntil([this] { return store->status() != settings::StoreSettingsStore::Status::loading; }));
    }
    void open() {
        // Each open() builds a new view model over the same store and primary, so a second call
        // shows what was saved and not what was typed.
        AppointmentGeneralSettingsViewModel::Deps d;
        d.services = rig.services();
        d.services.toast = &toast;
        d.repository = [this] { return repo; };
        d.holds = [this](Permission p) { return held.count(p) > 0; };
        // Stands in for the PIN prompt: counts the call and grants at once, whichever permission
        // is asked for.
        d.elevate = [this](Permission, QString) {
            ++elevations;
            return grantOf(ownerToken);
        };
        // The callback keeps its own copy of the services, since d is moved into the view model.
        const ScreenServices services = rig.services();
        d.activeStaff = [services] { return staff::fetchActiveStaff(services.requireClient()); };
        d.uses24Hour = [] { return true; };
        vm = std::make_unique<AppointmentGeneralSettingsViewModel>(std::move(d));
        test::waitFor(vm->loadNow());
        ASSERT_TRUE(vm->loaded());
    }
    Json stored() { return test::waitFor(repo->storeSettings(true)); }
    // Writes with the owner's token and then clears the link's record, so that patchedKeys starts
    // with the page's own requests.
    void setStored(const char* key, Json value) {
        Json body = Json::object();
        body[key] = std::move(value);
        test::waitFor(repo->patchStoreMany(std::move(body), ownerToken));
        link->sent.clear();
        link->settingsPatches = 0;
    }
};

TEST(AppointmentGeneralSettings, TheDaysFieldTakesOneTo365) {
    struct Case {
        QString typed;
        std::optional<int> saved;   // none: refused
    };
    // Both sides of the upper limit, zero, an empty field, and leading zeros, which read as the
    // plain number 7.
    const Case cases[] = {{"365", 365}, {"366", {}}, {"0", {}}, {"", {}}, {"007", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // A new page for each case, so that no error, toast or stored value carries over to the
        // next.
        ApptGeneralPage page;
        page.open();
        page.vm->setDaysText(c.typed);
        test::waitFor(page.vm->saveNow());
        if (c.saved) {
            EXPECT_EQ(page.vm->daysError(), "");
            EXPECT_EQ(page.stored()["apptMaxAdvanceDays"], *c.saved);
            EXPECT_EQ(page.toast.message(), "Settings saved");
        } else {
            EXPECT_EQ(page.vm->daysError(), "Enter a number between 1 and 365.");
            // The days are the last key a save writes, so an empty list shows that they are
            // checked before the first write goes out.
            EXPECT_TRUE(page.link->patchedKeys().empty());
        }
    }
}

TEST(AppointmentGeneralSettings, AStoredIntervalOutsideTheChipsSavesAs30) {
    ApptGeneralPage page;
    page.setStored("apptSlotIntervalMinutes", 45);
    page.open();
    // 45 is not among the choices, so the page shows 30, and saving without touching anything
    // replaces the stored 45.
    EXPECT_EQ(page.vm->slotInterval(), 30);
    // A save writes all eight plain settings whether they changed or not, each in its own PATCH
    // and in the order listed below.
    test::waitFor(page.vm->saveNow());
    EXPECT_EQ(page.stored()["apptSlotIntervalMinutes"], 30);
    // Unchanged deposit rules write no deposit key.
    EXPECT_EQ(page.link->patchedKeys(),
              (std::vector<std::string>{"apptSlotIntervalMinutes", "apptTimeFormat24h", "bookingAutoConfirm",
                                        "hideStaffSelection", "onlineGroupBookingEnabled", "onlineBookingEnabled",
                                        "appointmentModuleEnabled", "apptMaxAdvanceDays"}));
}

TEST(AppointmentGeneralSettings, TheModuleOffTurnsOnlineBookingOffAndAsksThePinOnceForTheSave) {
    ApptGeneralPage page;
    page.open();
    // Set before the module goes off, to show that a setting hidden by it keeps its value.
    page.vm->setHideStaff(true);
    // The first switch asks for the PIN and the page keeps that grant, so three switches in a row
    // cost one prompt.
    test::waitFor(page.vm->toggleModuleNow(false));
    EXPECT_FALSE(page.vm->onlineBooking());
    test::waitFor(page.vm->toggleModuleNow(true));
    EXPECT_FALSE(page.vm->onlineBooking()) << "switching it back on leaves online booking off";
    test::waitFor(page.vm->toggleModuleNow(false));
    EXPECT_EQ(page.elevations, 1);
    test::waitFor(page.vm->saveNow());
    ASSERT_EQ(page.toast.message(), "Settings saved");
    const Json s = page.stored();
    EXPECT_EQ(s["appointmentModuleEnabled"], false);
    EXPECT_EQ(s["onlineBookingEnabled"], false);
    EXPECT_EQ(s["hideStaffSelection"], true) << "a hidden setting is written as it stood";
    EXPECT_EQ(page.link->patchedKeys().size(), 8u);
    // The elevation ended with the save: the next change of the module asks again.
    test::waitFor(page.vm->toggleModuleNow(true));
    EXPECT_EQ(page.elevations, 2);
}

TEST(AppointmentGeneralSettings, ADepositRefusalWritesNothingElse) {
    ApptGeneralPage page;
    // Refuses the deposit PATCH alone, recognised by its bookingDepositEnabled member; the eight
    // single-key PATCHes would pass.
    page.link->answer = [](const network::ApiRequest& r) -> std::optional<network::ApiReply> {
        if (r.method == "PATCH" && r.body && r.body->contains("bookingDepositEnabled"))
            return network::ApiReply{400, {}, R"({"error":"deposit_scope_selected_empty","field":"bookingDepositStaffScope"})", {}};
        return std::nullopt;
    };
    // With the module right held from the start, the deposit can be edited here without a call to
    // ensureDepositAllowed.
    page.held = {Permission::manageAppointmentModule};
    page.open();
    page.vm->deposit()->setEnabled(true);
    page.vm->deposit()->setMode("percent");
    page.vm->deposit()->setValueText("20");
    test::waitFor(page.vm->saveNow());
    // The deposit is written first, so its refusal stops the save before one of the plain settings
    // has gone out.
    EXPECT_EQ(page.link->patchedKeys(), std::vector<std::string>{"deposit"});
    EXPECT_EQ(page.toast.message(), "Check the deposit settings.");
    EXPECT_TRUE(page.toast.closable());
    // The field named in the reply becomes the key and the error code its value, which ties the
    // message to one input.
    EXPECT_EQ(page.vm->deposit()->errors(),
              (std::map<std::string, std::string>{{"bookingDepositStaffScope", "deposit_scope_selected_empty"}}));
    EXPECT_EQ(page.stored()["bookingDepositEnabled"], false);
}

TEST(AppointmentGeneralSettings, AMainDeviceLostAfterTheThirdWriteKeepsThreeAndSaysSo) {
    ApptGeneralPage page;
    page.open();
    page.vm->setSlotInterval(15);
    page.vm->setTimeFormat24h(true);
    page.vm->setAutoConfirm(false);
    page.vm->setHideStaff(true);
    // Counted in write order: interval, time format and auto confirm go through, and
    // hideStaffSelection is the fourth.
    page.link->unreachableFrom = 4;
    test::waitFor(page.vm->saveNow());
    EXPECT_EQ(page.toast.message(),
              "Couldn't reach the main device, so some settings may not have been saved. Check them and try again.");
    EXPECT_TRUE(page.toast.closable()) << "a failed save stays until closed or 10 s are up";
    page.link->unreachableFrom.reset();
    const Json s = page.stored();
    EXPECT_EQ(s["apptSlotIntervalMinutes"], 15);
    EXPECT_EQ(s["apptTimeFormat24h"], true);
    EXPECT_EQ(s["bookingAutoConfirm"], false);
    // The page had this switched on, but its write was the one that failed, so the primary still
    // has the old value.
    EXPECT_EQ(s["hideStaffSelection"], false);
    EXPECT_FALSE(page.vm->saving());
}

TEST(AppointmentGeneralSettings, DepositsAt20PercentOnFridayEveningsAreSavedAndReadBack) {
    ApptGeneralPage page;
    page.open();
    ASSERT_FALSE(page.vm->depositEditable());
    // Refers into the current view model and is dead once open() replaces it, which is why the
    // read-back below fetches the draft again.
    settings::DepositSettingsDraft& d = *page.vm->deposit();
    // The manager lacks the module right here, so the deposit is locked until this call has gone
    // through the PIN.
    ASSERT_TRUE(test::waitFor(page.vm->ensureDepositAllowed()));
    EXPECT_TRUE(page.vm->depositEditable());
    d.setEnabled(true);
    d.setMode("percent");
    d.setValueText("20");
    d.setPeakOn(true);
    // Weekday 5 from minute 1020 to 1260: 17 × 60 = 1020 and 21 × 60 = 1260, which the summary
    // shows as Fri 17:00–21:00.
    d.setWindows({{5, 1020, 1260}});
    EXPECT_EQ(page.vm->summary(), "Deposit: 20% of each service · Fri 17:00–21:00 · selected services only");
    test::waitFor(page.vm->saveNow());
    ASSERT_EQ(page.toast.message(), "Settings saved");
    EXPECT_EQ(page.link->patchedKeys().front(), "deposit");
    EXPECT_FALSE(page.vm->depositEditable()) << "the elevation ended with the save";

    page.open();
    const settings::DepositSettingsDraft& read = *page.vm->deposit();
    EXPECT_TRUE(read.enabled());
    EXPECT_EQ(read.valueText(), "20");
    EXPECT_EQ(read.windows(), (std::vector<booking::DepositPeakWindow>{{5, 1020, 1260}}));
    // A rule that has just been read is its own baseline, so a save straight after it would write
    // no deposit.
    EXPECT_FALSE(read.isDirty());
}

// The demonstration staff marked for a deposit as the primary holds them, by name.
std::map<std::string, bool> depositMarks(ApptGeneralPage& page) {
    std::map<std::string, bool> out;
    // Fetched anew on each call and not through the view model. Two people with the same name
    // would share one entry.
    for (const auto& s : test::waitFor(staff::fetchActiveStaff(page.rig.client)))
        out[s.name.toStdString()] = s.bookingDepositRequired;
    return out;
}

TEST(DepositStaffPicker, WritesMarksBeforeUnmarksAndAfterAFailureShowsWhatWasSaved) {
    for (const bool failSecond : {false, true}) {
        SCOPED_TRACE(failSecond);
        ApptGeneralPage page;
        page.open();
        const auto staff = test::waitFor(staff::fetchActiveStaff(page.rig.client));
        ASSERT_GE(staff.size(), 3u);
        // a and b start without a mark and c is given one below, so a single confirm has two marks
        // to set and one to remove.
        const staff::StaffDto a = staff[0], b = staff[1], c = staff[2];
        {
            // Marks c with the owner's token before the picker is opened, so that the picker loads
            // c already ticked.
            staff::StaffRepository owner(page.rig.client);
            staff::StaffChanges mark;
            mark.bookingDepositRequired = true;
            mark.actionToken = QString::fromStdString(page.ownerToken);
            test::waitFor(owner.update(c.id, mark));
        }
        // Forgets the request just made, so that the staff writes collected later are the picker's
        // own.
        page.link->sent.clear();
        test::waitFor(page.vm->chooseStaffNow());
        // The rows arrive after the picker has opened; toggling has to wait for them.
        ASSERT_TRUE(waitUntil([&] { return page.vm->pickerState() == "rows"; }));
        EXPECT_FALSE(page.vm->pickerChanged());
        // Toggled as c, b, a, the reverse of the expected writes, so the order of the clicks can't
        // be what decides.
        page.vm->togglePickerRow(c.id);
        page.vm->togglePickerRow(b.id);
        page.vm->togglePickerRow(a.id);
        ASSERT_TRUE(page.vm->pickerChanged());
        // Captured by reference in the answer below, so no staff write may go out after this
        // iteration ends. The second staff PATCH, the one for b, gets the 500.
        int staffWrites = 0;
        if (failSecond)
            page.link->answer = [&](const network::ApiRequest& r) -> std::optional<network::ApiReply> {
                if (r.method == "PATCH" && r.path.starts_with("/api/staff/") && ++staffWrites == 2)
                    return network::ApiReply{500, {}, R"({"error":"internal"})", {}};
                return std::nullopt;
            };
        test::waitFor(page.vm->confirmPickerNow());
        std::vector<std::pair<std::string, bool>> writes;
        // The link records refused requests too, so in the failing run b's write is in this list
        // although it was not stored.
        for (const auto& r : page.link->sent)
            if (r.method == "PATCH" && r.path.starts_with("/api/staff/"))
                writes.emplace_back(r.path, r.body->at("bookingDepositRequired").get<bool>());
        const std::string path = "/api/staff/";
        // Marks go out before the unmark, so a run that stops early has not yet taken a mark from
        // anyone.
        const std::vector<std::pair<std::string, bool>> all = {
            {path + std::to_string(a.id), true}, {path + std::to_string(b.id), true}, {path + std::to_string(c.id), false}};
        if (!failSecond) {
            EXPECT_EQ(writes, all);
            EXPECT_FALSE(page.vm->pickerOpen());
            EXPECT_EQ(page.vm->pickerMessage(), "");
            // The names on the page follow the picker's result at once: c is gone, a and b are in.
            EXPECT_EQ(page.vm->staffNames(), QStringList({a.name, b.name}));
            continue;
        }
        // The first failure ends the run, so the unmark for c is not sent.
        EXPECT_EQ(writes, (std::vector<std::pair<std::string, bool>>{all[0], all[1]}));
        EXPECT_TRUE(page.vm->pickerOpen());
        // The count is of writes that succeeded before the failure, here the one for a.
        EXPECT_EQ(page.vm->pickerMessage(),
                  "Couldn't save. Check the connection to the main device and try again.\n"
                  "1 change was saved before this; the rest were not. The ticks now show what is saved. Check them and "
                  "confirm again.");
        // After a failure the picker loads the staff again, and the ticks can be compared only
        // once those rows are there.
        ASSERT_TRUE(waitUntil([&] { return page.vm->pickerState() == "rows"; }));
        std::map<qint64, bool> ticked;
        for (const QVariant& row : page.vm->pickerRows())
            ticked[row.toMap()["id"].toLongLong()] = row.toMap()["ticked"].toBool();
        EXPECT_TRUE(ticked[a.id]) << "the first write went through";
        // b was ticked by the user, but its write was refused, so the reload clears the tick; c
        // keeps its tick because its unmark was not tried.
        EXPECT_FALSE(ticked[b.id]);
        EXPECT_TRUE(ticked[c.id]);
        // The reloaded ticks are the new baseline, so nothing is pending until a row is toggled
        // again.
        EXPECT_FALSE(page.vm->pickerChanged());
        // Checked on the primary as well, since the picker's rows alone would not prove that the
        // first write was stored.
        EXPECT_TRUE(depositMarks(page)[a.name.toStdString()]);
    }
}

} // namespace
} // namespace glimmerpad::test
