// The staff hub, the staff list and the staff form over the demonstration store, signed in as its
// Admin: adding and editing through the form, the form's checks and the primary's refusals, reorder
// mode's saves, and the hub's figures and its time clock tile.

#include "features/settings/data/catalogue_dtos.h"
#include "app/theme/theme_controller.h"
#include "features/settings/data/settings_repository.h"
#include "features/settings/data/store_settings_store.h"
#include "features/settings/presentation/attendance_signin_screen_view_model.h"
#include "features/settings/presentation/permissions_screen_view_model.h"
#include "features/settings/presentation/schedule_matrix_view_model.h"
#include "features/settings/presentation/shift_editor_view_model.h"
#include "features/settings/presentation/staff_admin_services.h"
#include "features/settings/presentation/staff_form_view_model.h"
#include "features/settings/presentation/staff_hub_view_model.h"
#include "features/settings/presentation/staff_screen_view_model.h"
#include "features/settings/presentation/staff_time_off_form_view_model.h"
#include "features/settings/presentation/staff_time_off_pane_view_model.h"
#include "features/settings/presentation/time_off_types_screen_view_model.h"
#include "features/staff/data/role_repository.h"
#include "features/staff/data/staff_schedule_repository.h"
#include "features/staff/data/staff_auth_repository.h"
#include "features/staff/data/staff_repository.h"
#include "held_transport.h"
#include "qml_harness.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QPointer>
#include <QQuickItem>

#include "scoped_time_zone.h"
#include "core/models/json_read.h"
#include "core/models/reply_date_time.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using settings::StaffFormScreenViewModel;
using settings::StaffScreenViewModel;

namespace {

// Searches depth first and returns the first item with that object name, in child order. A hidden
// item ends its branch at once, so its children are not looked at, and a null result means either
// that no such item exists or that it is hidden. The tests read it both ways: EXPECT_FALSE on the
// result is how they show that a button or a dialog is gone.
QQuickItem* staffVisibleItem(QQuickItem* item, const QString& name) {
    if (!item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = staffVisibleItem(child, name))
            return found;
    return nullptr;
}

// In front of the primary: counts sign-in requests, and refuses the order saves while told to.
class StaffDeskTransport : public network::HttpTransport {
public:
    // Takes the transport it stands in front of. While no flag is set and no deactivation reply is
    // given, requests pass through unchanged apart from the sign-in count.
    explicit StaffDeskTransport(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}
    int authRequests = 0;
    bool refuseOrder = false;
    // Refuses with a 400 a store settings request whose body carries authIdleTimeoutMinutes. A
    // request to the same path with another setting still reaches the primary, which lets a test
    // fail the second of two writes.
    bool refuseIdle = false;
    // Answers a deactivation with this body instead of the primary.
    std::optional<std::string> deactivationReply;
    // Checks the canned answers before forwarding, so a request answered here never reaches the
    // primary and the database keeps its state. Sign-in requests are counted and then forwarded
    // like the rest.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // The rfind from position 0 compares with zero is a prefix test: it matches a DELETE to a
        // path beginning with /api/staff/, whatever the id behind it.
        if (deactivationReply && request.method == "DELETE" && request.path.rfind("/api/staff/", 0) == 0) {
            network::ApiReply answered;
            answered.status = 200;
            answered.body = *deactivationReply;
            co_return answered;
        }
        if (request.path == "/api/staff/auth")
            ++authRequests;
        if (refuseIdle && request.path == "/api/store-settings" && request.body &&
            request.body->contains("authIdleTimeoutMinutes")) {
            network::ApiReply refused;
            refused.status = 400;
            refused.body = R"({"error":"invalid"})";
            co_return refused;
        }
        if (refuseOrder && request.path == "/api/staff/order") {
            network::ApiReply refused;
            refused.status = 500;
            refused.body = R"({"error":"internal"})";
            co_return refused;
        }
        // The shared pointer is copied into the coroutine's frame before it suspends. The
        // transport behind it then stays alive until the reply arrives, even if this object has
        // gone by then.
        const auto inner = inner_;
        co_return co_await inner->send(request);
    }
    void close() override { inner_->close(); }

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

// The staff screens on a window of their own over the demonstration store, as its Admin (PIN 2468).
struct StaffDesk {
    test::ScreenRig rig;
    // Both pointers are filled by the wrap callback in the constructor. A request runs from the
    // client through held, then desk, then the in-process primary, so a request that held is
    // keeping back has not yet been counted or refused by desk.
    std::shared_ptr<StaffDeskTransport> desk;
    std::shared_ptr<test::HeldTransport> held;
    AppToast toast{nullptr};
    // Set to the root of the screen after each load. Being a QPointer it turns null when that root
    // is deleted, and the dialogs below read it through a lambda at the moment they need it,
    // because no root exists while this struct is being built.
    QPointer<QQuickItem> overlay;
    KitDialogs kit{[this] { return overlay.data(); }};
    // What the screens are told about the manageStaff permission. It changes the screens' view
    // alone: the client goes on sending the Admin's action token, so the primary's own check is
    // not affected by this flag.
    bool holdsManageStaff = true;
    // What a PIN elevation answers: none refuses it.
    std::optional<staff::PrivilegeGrant> elevation;
    // Counts the requests for a PIN, refused ones included, so a test can tell that a screen did
    // not ask a second time.
    int elevations = 0;
    // Read through a lambda whenever a view-model asks, so a test may change it after the services
    // have been handed out.
    QString commissionMode = QStringLiteral("staff_rate");
    bool appointments = true;
    std::unique_ptr<StaffScreenViewModel> vm;
    // The view-models of another screen shown: they outlive the window.
    std::unique_ptr<QObject> shown;
    std::unique_ptr<settings::StaffTimeOffPaneViewModel> pane;
    // Declared last and therefore destroyed first: the window and its QML are gone before the
    // view-models, the dialogs and the client they are bound to.
    test::QmlHarness harness{QSize(1180, 820)};

    // Signs in as the Admin on the rig's first client, then replaces that client by one that
    // carries the Admin's action token and runs through the two test transports. The sign-in
    // happens before those transports exist, so it does not appear in authRequests, which starts
    // at zero for the test.
    StaffDesk() {
        staff::StaffAuthRepository auth([c = rig.client] { return c; });
        const auto admin = test::waitFor(auth.findByPin("2468"));
        EXPECT_TRUE(admin && admin->staff.isOwnerRole);
        test::ScreenRigPrimary link{rig.demo().pipeline, rig.demo().fx.cert.fingerprint, {}};
        link.headers.set("Content-Type", "application/json");
        link.headers.set("Authorization", "Bearer " + rig.demo().lanToken);
        link.headers.set("X-Action-Token", admin->actionToken.toStdString());
        test::ScreenRigOptions options;
        // Runs while connect builds the client and puts the two layers around the in-process
        // transport. The order matters: held is outermost, so holding a request delays it before
        // desk can count it or answer it.
        options.wrap = [this](std::shared_ptr<network::InProcessTransport> inner) {
            desk = std::make_shared<StaffDeskTransport>(std::move(inner));
            held = std::make_shared<test::HeldTransport>(desk);
            return std::static_pointer_cast<network::HttpTransport>(held);
        };
        rig.client = test::ScreenRig::connect(link, options);
        // Added after connect because connect returns a new client; an interceptor on the earlier
        // one would see none of the tests' traffic. It is given the rig's own bus.
        rig.client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&rig.bus));
        toast.attachHost();
    }
    // Builds a fresh set of services over this desk. The callbacks capture this and read its
    // fields when they are called, so changing holdsManageStaff, elevation, commissionMode or
    // appointments later reaches view-models that already exist. The desk must therefore outlive
    // the view-models made from it.
    settings::StaffAdminServices services() {
        settings::StaffAdminServices s;
        s.screen = rig.services();
        s.screen.dialogs = &kit;
        s.screen.toast = &toast;
        // The timer factory is left empty here. A test that has to control time puts the rig's own
        // timers in its copy of the services, as the look-up test with the three second limit
        // does.
        s.screen.timers = {};
        s.holds = [this](Permission p) { return p == Permission::manageStaff && holdsManageStaff; };
        s.elevate = [this](Permission, QString) {
            ++elevations;
            // The coroutine is a lambda without captures that takes the grant as a parameter.
            // Parameters are copied into the coroutine's frame, while captures would live in the
            // temporary lambda object, which is destroyed at the end of this statement.
            return [](std::optional<staff::PrivilegeGrant> g) -> QCoro::Task<std::optional<staff::PrivilegeGrant>> {
                co_return g;
            }(elevation);
        };
        s.commissionMode = [this]() -> std::optional<QString> { return commissionMode; };
        s.appointmentsEnabled = [this] { return appointments; };
        s.depositRule = [] { return std::optional<settings::StaffDepositRule>(settings::StaffDepositRule{}); };
        return s;
    }
    // Shows the staff list and returns once it has finished loading, whether with rows or without.
    // The ASSERT macros leave this method alone and not the test that called it, so a test that
    // depends on rows still checks listState itself. The final processEvents lets QML build the
    // cards before they are looked up.
    void open() {
        vm = std::make_unique<StaffScreenViewModel>(services());
        ASSERT_TRUE(harness.load("features/settings/presentation/StaffScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
        overlay = harness.root();
        ASSERT_TRUE(test::waitUntil([&] { return vm->listState() != "loading"; }));
        QCoreApplication::processEvents();
    }
    // Another staff screen on the window, over its view-model.
    template <class VM> VM& show(const char* file, std::unique_ptr<VM> screenVm, QVariantMap more = {}) {
        // The reference is taken before the move, because shown keeps the object as a plain
        // QObject and the caller needs its own type back. It stays valid until the desk is
        // destroyed or shown is given another view-model.
        VM& ref = *screenVm;
        shown = std::move(screenVm);
        // Inserted last, so it replaces a "vm" entry the caller may have put in the map. The
        // remaining entries reach the QML screen as they were given.
        more.insert("vm", QVariant::fromValue(&ref));
        EXPECT_TRUE(harness.load(QString("features/settings/presentation/") + file, more));
        overlay = harness.root();
        QCoreApplication::processEvents();
        return ref;
    }
    // The staff schedule screen: the weekly matrix, and the time-off tab behind it.
    settings::ScheduleMatrixViewModel& showSchedule() {
        // Created before the screen is loaded, since the screen receives it as its timeOff
        // property, and kept in the desk so that tests can also drive the tab directly through
        // d.pane.
        pane = std::make_unique<settings::StaffTimeOffPaneViewModel>(services());
        return show("StaffScheduleScreen.qml", std::make_unique<settings::ScheduleMatrixViewModel>(services()),
                    {{"timeOff", QVariant::fromValue(pane.get())}});
    }
    void confirm() {
        // The dialog is opened by work that may still be running, so the button is waited for
        // before it is clicked. A screen that never asks fails here and not at some later check.
        ASSERT_TRUE(test::waitUntil([&] { return item("settingsConfirmConfirm") != nullptr; }));
        harness.click(item("settingsConfirmConfirm"));
    }
    // The names as the view-model lists them, in its order. Comparing them with storedOrder tells
    // whether the screen and the database agree.
    QStringList names() const {
        QStringList out;
        for (const QVariant& r : vm->rows())
            out << r.toMap()["name"].toString();
        return out;
    }
    // The first row with that name, or an empty map when the name is not listed. Reading a key of
    // the empty map gives an invalid value, and toLongLong then gives 0, so an id must be read
    // while the member is still shown.
    QVariantMap row(const QString& name) const {
        for (const QVariant& r : vm->rows())
            if (r.toMap()["name"] == name)
                return r.toMap();
        return {};
    }
    // Reads the active members' names straight from the database, past the client. selectValue
    // gives one value, so the loop asks for one row at a time with a growing offset: with three
    // members, offsets 0, 1 and 2 give names and offset 3 gives nothing, which ends it. Members
    // with the same display_order are ordered by id.
    QStringList storedOrder() {
        QStringList out;
        for (std::int64_t i = 0;; ++i) {
            const auto v = rig.demo().db->selectValue(
                "SELECT name FROM staff WHERE is_active = 1 ORDER BY display_order, id LIMIT 1 OFFSET ?", {i});
            if (!v || !std::holds_alternative<std::string>(*v))
                break;
            out << QString::fromStdString(std::get<std::string>(*v));
        }
        return out;
    }
    QQuickItem* item(const QString& name) { return staffVisibleItem(harness.view().contentItem(), name); }
    // The form is a child object of the staff list's view-model, so this gives null while no form
    // is open. Call it after open(), because vm is empty before that.
    StaffFormScreenViewModel* form() { return vm->findChild<StaffFormScreenViewModel*>(); }
    // The rig's count helper returns the integer of a one-value query, so it also serves to read
    // an id. The name must match the stored role name exactly.
    qint64 roleId(const char* name) { return rig.count("SELECT id FROM roles WHERE name = ?", {std::string(name)}); }
};

} // namespace

// Sends the same form three times: without a role, with a PIN that is taken, and then correctly.
// The first attempt must leave no row behind, the second must mark the PIN field, and the third
// must store the member, close the form and update the list behind it.
TEST(StaffScreen, TheAdminAddsMiaThroughTheFormAndHerPinSignsHerIn) {
    StaffDesk d;
    d.open();
    ASSERT_EQ(d.vm->listState(), "rows");
    EXPECT_EQ(d.names(), d.storedOrder()) << "the primary's order";
    d.harness.click(d.item("staffAdd"));
    ASSERT_TRUE(test::waitUntil([&] { return d.form() && d.item("staffFormSave"); }));
    // A plain pointer to an object the list's view-model owns. It is used up to the last save;
    // after the form has closed the test goes back to the desk and the list.
    StaffFormScreenViewModel* form = d.form();
    ASSERT_TRUE(test::waitUntil([&] { return form->rolesState() == "ready"; }));
    form->setName("Mia Chen");
    form->setPin("5555");
    d.harness.click(d.item("staffFormSave"));
    // The toast keeps its last message. The first one is recognised by the message no longer being
    // empty, and each later one by the message differing from the one before, which is why every
    // wait below names the previous text.
    ASSERT_TRUE(test::waitUntil([&] { return !d.toast.message().isEmpty(); }));
    EXPECT_EQ(d.toast.message(), "Please choose a role") << "a new member's role is never assumed";
    EXPECT_EQ(d.rig.count("SELECT COUNT(*) FROM staff WHERE name = 'Mia Chen'"), 0);

    form->chooseRole(d.roleId("Stylist"));
    form->setPhone("5551234567");
    // Another member's PIN: refused, and the PIN field says why until it changes.
    form->setPin("1357");
    d.harness.click(d.item("staffFormSave"));
    ASSERT_TRUE(test::waitUntil([&] { return d.toast.message() != "Please choose a role"; }));
    EXPECT_EQ(d.toast.message(), "This PIN is already used by another staff member.");
    EXPECT_TRUE(test::waitUntil([&] {
        return test::visibleText(d.item("staffFormPin")).contains("This PIN is already used by another staff member.");
    })) << test::visibleText(d.item("staffFormPin")).toStdString();
    // Typing another PIN clears the field's error at once, without a save in between. The old
    // toast text remains, so the field is checked by itself.
    form->setPin("5555");
    EXPECT_TRUE(form->pinError().isEmpty());
    EXPECT_FALSE(test::visibleText(d.item("staffFormPin")).contains("already used"));
    d.harness.click(d.item("staffFormSave"));
    ASSERT_TRUE(test::waitUntil([&] { return d.toast.message() != "This PIN is already used by another staff member."; }));
    ASSERT_EQ(d.toast.message(), "Staff saved") << (d.rig.events.empty() ? std::string() : d.rig.events[0].message);
    EXPECT_FALSE(d.item("staffFormSave")) << "the form closed";
    // The test never touches the rates, so the stored values come from the form's defaults: the 40
    // percent shown for a new member is stored as the fraction 0.4, and the hourly rate as 0. For
    // the phone the query asks just that something was stored.
    EXPECT_EQ(d.rig.count("SELECT COUNT(*) FROM staff s JOIN roles r ON r.id = s.role_id "
                          "WHERE s.name = 'Mia Chen' AND r.name = 'Stylist' AND s.phone IS NOT NULL "
                          "AND s.default_commission_rate = 0.4 AND s.hourly_rate = 0"),
              1);
    ASSERT_TRUE(test::waitUntil([&] { return d.names().contains("Mia Chen"); }));
    EXPECT_EQ(d.row("Mia Chen")["roleLabel"], "Stylist");
    EXPECT_EQ(d.row("Mia Chen")["commissionText"], "40% comm");
    EXPECT_TRUE(d.row("Mia Chen")["hasPhone"].toBool());
    // Checked before the sign-in below, which goes through the same counted client and would raise
    // the number.
    EXPECT_EQ(d.desk->authRequests, 0) << "the form signs nobody in";

    staff::StaffAuthRepository auth([c = d.rig.client] { return c; });
    const auto mia = test::waitFor(auth.findByPin("5555"));
    ASSERT_TRUE(mia);
    EXPECT_EQ(mia->staff.name, "Mia Chen");
}

// Runs the form's own checks from a table, with no window and with a save that records its values
// and sends nothing. One desk serves the whole table, so the toast, its message and its serial
// carry over from one case to the next.
TEST(StaffForm, ChecksItsFieldsBeforeAnythingIsSent) {
    StaffDesk d;
    // One attempt at saving. The person, type, percent, flat and PIN are entered as text, as on
    // the form. An empty toast means that the attempt must succeed; otherwise it is the exact
    // message expected.
    struct Case {
        const char* name;
        bool editing;
        QString mode;
        QString type;
        QString person;
        QString percent;
        QString flat;
        QString pin;
        const char* toast;     // empty: saved
        const char* field;     // the commission field's error, if any
    };
    // The table covers both sides of each limit: 100.5 percent is refused and 100 accepted, three
    // digits are refused as a PIN, and an empty PIN is refused for a new member but accepted for
    // an edit. A name of three spaces counts as blank, and when the rate is missing too, one toast
    // names both while the field's error speaks of the rate alone.
    const Case cases[] = {
        {"new without a PIN", false, "staff_rate", "percent", "Ann", "40", "", "", "PIN must be 4 digits", ""},
        {"new with three digits", false, "staff_rate", "percent", "Ann", "40", "", "123", "PIN must be 4 digits", ""},
        {"edit with two digits", true, "staff_rate", "percent", "Ann", "40", "", "12", "New PIN must be 4 digits", ""},
        {"blank name and no rate", false, "staff_rate", "percent", "   ", "", "", "1111", "Please enter name and commission rate",
         "Please enter a commission rate"},
        {"a lone point", false, "staff_rate", "percent", "Ann", ".", "", "1111", "Please enter a commission rate",
         "Please enter a commission rate"},
        {"above 100", false, "staff_rate", "percent", "Ann", "100.5", "", "1111", "Commission must be between 0 and 100%",
         "Commission must be between 0 and 100%"},
        {"flat without an amount", false, "staff_rate", "flat", "Ann", "40", "", "1111", "Please enter a commission rate",
         "Please enter a commission rate"},
        {"100 exactly", false, "staff_rate", "percent", "Ann", "100", "", "1111", "", ""},
        {"flat 12", false, "staff_rate", "flat", "Ann", "40", "12", "1111", "", ""},
        {"service rate ignores the rate", false, "service_rate", "percent", "Ann", "", "", "1111", "", ""},
        {"edit keeps the PIN", true, "staff_rate", "percent", "Ann", "40", "", "", "", ""},
    };
    // The member for the editing cases. The stored rate 0.125 must appear in the form as 12.5, and
    // the role is set here because the loop chooses a role for new members alone.
    staff::StaffDto member;
    member.id = 99;
    member.name = "Ann";
    member.roleId = d.roleId("Stylist");
    member.defaultCommissionRate = 0.125;
    member.hourlyRate = 15.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.commissionMode = c.mode;
        // The message of an earlier case stays in the toast, so its text cannot show that nothing
        // was said this time. The serial can: it must be unchanged after a successful attempt.
        const int toasts = d.toast.serial();
        std::vector<QVariantMap> sent;
        // Stands in for the real save: it records the values and returns a task that is already
        // complete. The size of sent then tells whether the form let the attempt through, and how
        // often.
        StaffFormScreenViewModel::Save save = [&sent](QVariantMap v) {
            sent.push_back(v);
            return []() -> QCoro::Task<> { co_return; }();
        };
        // The last argument loads the categories and answers with an empty list here, which has no
        // part in these checks.
        StaffFormScreenViewModel form(d.services(), c.editing ? std::optional(member) : std::nullopt, save,
                                      [] { return []() -> QCoro::Task<std::vector<settings::CategoryDto>> { co_return {}; }(); });
        if (c.editing) {
            EXPECT_EQ(form.percent(), "12.5");
            EXPECT_EQ(form.hourly(), "15.5");
        } else {
            EXPECT_EQ(form.percent(), "40");
            form.chooseRole(d.roleId("Stylist"));
        }
        // All fields are set in every case, whether or not the commission type uses them. A flat
        // case therefore also carries a percent of 40, and the form has to leave it aside.
        form.setName(c.person);
        form.setCommissionType(c.type);
        form.setPercent(c.percent);
        form.setFlat(c.flat);
        form.setPin(c.pin);
        std::optional<QVariantMap> finished;
        QObject::connect(&form, &StaffFormScreenViewModel::finished, [&](const QVariantMap& v) { finished = v; });
        test::waitFor(form.runSubmit());
        if (QString(c.toast).isEmpty()) {
            EXPECT_EQ(d.toast.serial(), toasts) << "no toast";
        } else {
            EXPECT_EQ(d.toast.message(), QString(c.toast));
        }
        EXPECT_EQ(form.commissionError(), QString(c.field));
        // In this table a toast containing "PIN" is raised by the PIN field, so the expected field
        // error is derived from the toast. In the other cases the field must carry no error.
        EXPECT_EQ(form.pinError(), QString(c.toast).contains("PIN") ? QString(c.toast) : QString()) << "the PIN field marked";
        if (QString(c.toast).isEmpty()) {
            ASSERT_EQ(sent.size(), 1u);
            ASSERT_TRUE(finished);
            const QVariantMap& v = *finished;
            // The form works in percent and hands over a fraction, so 100 becomes 1.0, the highest
            // rate that is accepted.
            if (QString(c.name) == "100 exactly") {
                EXPECT_DOUBLE_EQ(v["defaultCommissionRate"].toDouble(), 1.0);
            }
            // The percent field still holds 40 in this case. With the flat type chosen, the amount
            // 12 is handed over and the percentage rate becomes 0, so the two kinds of commission
            // are not mixed.
            if (QString(c.name) == "flat 12") {
                EXPECT_DOUBLE_EQ(v["commissionFlat"].toDouble(), 12.0);
                EXPECT_DOUBLE_EQ(v["defaultCommissionRate"].toDouble(), 0.0);
            }
            // Under service rates the empty percent field is no error, and the member's own rate
            // is handed over as 0.
            if (QString(c.name) == "service rate ignores the rate") {
                EXPECT_DOUBLE_EQ(v["defaultCommissionRate"].toDouble(), 0.0);
            }
            // An edit with an empty PIN hands over an invalid value and not an empty text, so the
            // save can tell "leave the PIN as it is" from a new one. The hourly rate, which the
            // test does not touch, comes back as it was loaded.
            if (QString(c.name) == "edit keeps the PIN") {
                EXPECT_FALSE(v["pin"].isValid());
                EXPECT_DOUBLE_EQ(v["hourlyRate"].toDouble(), 15.5);
            }
        } else {
            // A failed check must stop before the save is called, must not emit finished, and must
            // leave the form ready for another attempt, which is why saving is checked as well.
            EXPECT_TRUE(sent.empty()) << "nothing is sent";
            EXPECT_FALSE(finished);
            EXPECT_FALSE(form.saving());
        }
    }
}

// Saves a new member with a PIN someone else holds, this time through the real repository, so that
// the refusal comes from the primary. The form must learn of it from that answer and not by trying
// the PIN as a sign-in, and the holder's session must still work afterwards.
TEST(StaffForm, APinAnotherMemberHoldsIsRefusedOnSaveAndTheHolderStaysSignedIn) {
    StaffDesk d;
    staff::StaffAuthRepository auth([c = d.rig.client] { return c; });
    const auto holder = test::waitFor(auth.findByPin("1357"));
    ASSERT_TRUE(holder);
    // The sign-in just above ran through the counted client, so the number is taken here and
    // compared later instead of being expected to be zero.
    const int authBefore = d.desk->authRequests;
    const ScreenServices s = d.rig.services();
    // The inner coroutine receives the services and the values as parameters and so keeps its own
    // copies while it waits for the primary. The outer lambda has returned by then.
    StaffFormScreenViewModel::Save save = [s](QVariantMap v) {
        return [](ScreenServices s, QVariantMap v) -> QCoro::Task<> {
            staff::NewStaffMember m;
            m.name = v["name"].toString();
            m.pin = v["pin"].toString();
            m.roleId = v["roleId"].toLongLong();
            co_await staff::StaffRepository(s.requireClient()).create(m);
        }(s, std::move(v));
    };
    StaffFormScreenViewModel form(d.services(), std::nullopt, save,
                                  [] { return []() -> QCoro::Task<std::vector<settings::CategoryDto>> { co_return {}; }(); });
    bool finished = false;
    QObject::connect(&form, &StaffFormScreenViewModel::finished, [&] { finished = true; });
    form.setName("Zoe");
    form.chooseRole(d.roleId("Stylist"));
    form.setPin("1357");
    test::waitFor(form.runSubmit());
    EXPECT_EQ(d.toast.message(), "This PIN is already used by another staff member.");
    EXPECT_FALSE(finished) << "the form stays open";
    // A refused save ends the attempt: the form is no longer busy and has not emitted finished, so
    // another PIN can be tried.
    EXPECT_FALSE(form.saving());
    EXPECT_EQ(d.desk->authRequests, authBefore) << "no sign-in with the PIN typed";
    EXPECT_TRUE(d.rig.events.empty()) << "a taken PIN is no fault";
    // The holder's session still renews.
    EXPECT_NO_THROW(test::waitFor(auth.renewSession(holder->actionToken)));
}

// Moves rows faster than the primary answers. One order save may be under way at a time; moves
// made meanwhile are gathered, and the latest order is sent when that save ends. Three moves thus
// make two requests, and the database must end with the order shown.
TEST(StaffScreen, DropsFasterThanTheRepliesEndWithTheStoredOrderAsShown) {
    StaffDesk d;
    d.holdsManageStaff = false;
    // An elevation that is granted. Since the role itself does not hold manageStaff here, entering
    // reorder mode has to ask for it, and the count must be one after the toggle.
    d.elevation = staff::PrivilegeGrant(nullptr, std::nullopt);
    d.open();
    ASSERT_TRUE(d.vm->reorderChipShown());
    d.harness.click(d.item("staffReorderToggle"));
    ASSERT_TRUE(test::waitUntil([&] { return d.vm->reorderMode(); }));
    EXPECT_EQ(d.elevations, 1) << "reorder mode asks for a PIN once";
    EXPECT_TRUE(d.vm->holdsReorderGrant());
    EXPECT_TRUE(d.item("staffReorderHint"));
    EXPECT_FALSE(d.item("staffAdd"));
    const QStringList start = d.names();
    // The moves below use indices up to 2, so at least three rows are needed.
    ASSERT_GE(start.size(), 3);

    int orders = 0;
    // Keeps the order saves back and counts them; other requests pass. The count rises when a
    // request reaches this transport, not when it is answered.
    d.held->hold = [&orders](const network::ApiRequest& r) {
        const bool order = r.path == "/api/staff/order";
        orders += order ? 1 : 0;
        return order;
    };
    // Repeats the moves on a plain list as the expected result. Starting from A, B, C: moving 0 to
    // 1 gives B, A, C, then 2 to 0 gives C, B, A, and then 1 to 2 gives C, A, B.
    QStringList shown = start;
    d.vm->moveRow(0, 1);
    shown.move(0, 1);
    EXPECT_EQ(d.names(), shown) << "the row moves at once";
    // Makes sure that the first save is under way before the next two moves. Otherwise the moves
    // could be gathered into a single request and the test would show nothing about waiting.
    ASSERT_TRUE(test::waitUntil([&] { return d.held->waiting() == 1; }));
    d.vm->moveRow(2, 0);
    shown.move(2, 0);
    d.vm->moveRow(1, 2);
    shown.move(1, 2);
    EXPECT_EQ(d.names(), shown);
    EXPECT_EQ(orders, 1) << "one order save in flight";
    // Lets the first save finish. A second request must then arrive by itself, without another
    // move, carrying both moves made in the meantime.
    d.held->release();
    ASSERT_TRUE(test::waitUntil([&] { return d.held->waiting() == 1; }));
    EXPECT_EQ(orders, 2) << "the latest order goes once the first save has ended";
    // The hold is lifted before the release, so an order save sent after this point would pass
    // straight through.
    d.held->hold = {};
    d.held->release();
    ASSERT_TRUE(test::waitUntil([&] { return !d.vm->savingOrder(); }));
    EXPECT_EQ(d.storedOrder(), shown);
    EXPECT_EQ(d.names(), shown);

    d.harness.click(d.item("staffReorderToggle"));
    EXPECT_FALSE(d.vm->reorderMode());
    EXPECT_FALSE(d.vm->holdsReorderGrant()) << "Done ends the grant";
}

// The transport answers the order save with a 500, so the primary never receives it and its order
// stays as it was. The screen, which has already moved the row, must go back to that order, leave
// reorder mode and give up the grant.
TEST(StaffScreen, AFailedOrderSaveLeavesReorderModeEndsTheGrantAndSaysSo) {
    StaffDesk d;
    d.holdsManageStaff = false;
    d.elevation = staff::PrivilegeGrant(nullptr, std::string("elevated"));
    d.open();
    // Taken before anything is moved. The refused save does not change the database, so this list
    // remains the right answer for the final check.
    const QStringList stored = d.storedOrder();
    test::waitFor(d.vm->runToggleReorder());
    ASSERT_TRUE(d.vm->reorderMode());
    d.desk->refuseOrder = true;
    d.vm->moveRow(0, 1);
    ASSERT_TRUE(test::waitUntil([&] { return !d.vm->reorderMode(); }));
    EXPECT_FALSE(d.vm->holdsReorderGrant());
    EXPECT_EQ(d.toast.message(), "Something went wrong. Please try again.");
    ASSERT_TRUE(test::waitUntil([&] { return d.names() == stored; })) << "the stored order is shown again";
    // Exactly one event is expected: a failed order save is filed as a fault, unlike a PIN that is
    // already taken.
    ASSERT_EQ(d.rig.events.size(), 1u);
    EXPECT_EQ(d.rig.events[0].message.rfind("staff: updateOrder failed (", 0), 0u);
    EXPECT_EQ(d.rig.events[0].context["reason"], "updateOrder");
}

TEST(StaffScreen, CardsShowRoleCommissionAndDeactivatedMembersOnRequest) {
    StaffDesk d;
    d.open();
    const QVariantMap admin = d.row("Admin");
    ASSERT_FALSE(admin.isEmpty());
    EXPECT_TRUE(admin["owner"].toBool());
    EXPECT_EQ(admin["roleLabel"], "Owner");
    QCoreApplication::processEvents();
    const QString adminId = QString::number(admin["id"].toLongLong());
    EXPECT_FALSE(d.item("staffDeactivate_" + adminId)->isEnabled()) << "the owner cannot be deactivated";
    EXPECT_EQ(d.item("staffDeactivate_" + adminId)->property("tooltip"), "The Owner account can't be deactivated");

    // One look of a role: its name and the theme go in, the label and the accent colour come out.
    // The upper case MANAGER gets the label Manager and its own accent. Colorist keeps its name
    // and takes an accent that depends on the theme, and an empty role is labelled Staff.
    struct Look { const char* role; bool dark; const char* label; const char* accent; };
    const Look looks[] = {{"MANAGER", false, "Manager", "#7EB8A4"}, {"Colorist", false, "Colorist", "#3A3A3F"},
                          {"Colorist", true, "Colorist", "#9E9488"}, {"", false, "Staff", "#3A3A3F"}};
    for (const Look& l : looks) {
        const settings::StaffRoleLook look = settings::staffRoleLook(l.role, l.dark);
        EXPECT_EQ(look.label, l.label);
        EXPECT_EQ(look.accent, l.accent);
    }

    d.commissionMode = "service_rate";
    d.vm->setShowDeactivated(false);
    EXPECT_EQ(d.row("Admin")["commissionText"], "") << "no commission chip under service rates";

    // A deactivated member leaves the list unless asked for, keeps her place, and only restores.
    const QString name = d.names().at(1);
    // The id is read while the member is still listed, since row() finds nothing once she has left
    // the list. The deactivation then goes through the repository and not through the screen, so
    // the list has to notice it without a click.
    const qint64 id = d.row(name)["id"].toLongLong();
    test::waitFor(staff::StaffRepository(d.rig.client).deactivate(id));
    ASSERT_TRUE(test::waitUntil([&] { return !d.names().contains(name); }));
    d.vm->setShowDeactivated(true);
    // The same index as before: with deactivated members shown she stands in her old place and not
    // at the end.
    EXPECT_EQ(d.names().at(1), name);
    QCoreApplication::processEvents();
    EXPECT_TRUE(d.item("staffDeactivated_" + QString::number(id)));
    EXPECT_FALSE(d.item("staffEdit_" + QString::number(id)));
    // A click on the card of an active member may open the form; on this one it must do nothing.
    // Events are processed afterwards so that a form opened by mistake would have appeared before
    // the check.
    d.harness.click(d.item("staffCard_" + QString::number(id)));
    QCoreApplication::processEvents();
    EXPECT_FALSE(d.form()) << "a deactivated member is not opened in the form";
    d.harness.click(d.item("staffRestore_" + QString::number(id)));
    ASSERT_TRUE(test::waitUntil([&] { return d.toast.message() == "Staff reactivated"; }));
    EXPECT_EQ(d.rig.count("SELECT is_active FROM staff WHERE id = ?", {id}), 1);
}

// Covers the hub's figures from loading to a later change, and the three ways through the time
// clock tile: a refused PIN, an accepted PIN, and a role that needs no PIN.
TEST(StaffHub, FiguresFollowTheListsAndTheTimeClockAsksForAPinWhenNeeded) {
    StaffDesk d;
    d.holdsManageStaff = false;
    const std::int64_t active = d.rig.count("SELECT COUNT(*) FROM staff WHERE is_active = 1");
    const std::int64_t roles = d.rig.count("SELECT COUNT(*) FROM roles");
    // Set before the hub is created. The hub's request for the staff list then waits, and the
    // loading state can be checked without depending on timing.
    d.held->hold = [](const network::ApiRequest& r) { return r.path == "/api/staff"; };
    // The number on shift comes from a callback, which answers 2 here, so that figure does not
    // depend on the store's clock entries.
    settings::StaffHubScreenViewModel hub(d.services(), [] { return []() -> QCoro::Task<int> { co_return 2; }(); });
    EXPECT_EQ(hub.staffFigure(), "—") << "while the list loads";
    EXPECT_EQ(hub.staffBadge(), "");
    d.held->hold = {};
    d.held->release();
    ASSERT_TRUE(test::waitUntil([&] { return hub.staffFigure() != "—" && hub.rolesFigure() != "—" && hub.onShiftFigure() != "—"; }));
    EXPECT_EQ(hub.staffFigure(), QString::number(active));
    EXPECT_EQ(hub.staffBadge(), QString::number(active) + " active");
    EXPECT_EQ(hub.rolesFigure(), QString::number(roles));
    EXPECT_EQ(hub.onShiftFigure(), "2");

    QStringList opened;
    QObject::connect(&hub, &settings::StaffHubScreenViewModel::openRequested, [&](const QString& l) { opened << l; });
    // The desk's elevation is still empty, so the PIN is refused. The request is counted, but no
    // page is opened.
    test::waitFor(hub.runOpenTimeClock());
    EXPECT_EQ(d.elevations, 1);
    EXPECT_TRUE(opened.isEmpty()) << "a refused PIN leaves the hub as it was";
    d.elevation = staff::PrivilegeGrant(nullptr, std::nullopt);
    test::waitFor(hub.runOpenTimeClock());
    EXPECT_EQ(opened, QStringList({"/settings/time-clock"}));
    d.holdsManageStaff = true;
    test::waitFor(hub.runOpenTimeClock());
    // Still two after three taps: the first was refused, the second granted, and the third did not
    // ask because the role now holds the permission. Two pages have been opened, by the second and
    // the third tap.
    EXPECT_EQ(d.elevations, 2) << "no PIN when the role manages staff";
    EXPECT_EQ(opened.size(), 2);

    staff::NewStaffMember m;
    m.name = "Ivy";
    m.pin = "4321";
    m.roleId = d.roleId("Stylist");
    // Created through the repository while the hub is open. The figure must rise by one without
    // the hub being built again.
    test::waitFor(staff::StaffRepository(d.rig.client).create(m));
    ASSERT_TRUE(test::waitUntil([&] { return hub.staffFigure() == QString::number(active + 1); })) << "the hub follows the staff list";
}

// Takes pictures of the hub, the list and the form in four combinations of theme and language. The
// pictures are not compared here; the test fails when a screen does not reach the state to be
// pictured. A new desk for each combination keeps the deactivation from reaching the next one.
TEST(StaffScreen, ShotsInLightAndDarkInEnglishAndChinese) {
    for (const bool dark : {false, true}) {
        for (const auto language : {AppLanguage::English, AppLanguage::TraditionalChinese}) {
            StaffDesk d;
            // The active language is shared by the whole process. It is set before the screens are
            // built and put back to English after the loops, because the other tests compare
            // English texts.
            setActiveLanguage(language);
            d.harness.theme().setDark(dark);
            const QString name = QString("staff_%1_%2").arg(dark ? "dark" : "light", language == AppLanguage::English ? "en" : "zh");
            settings::StaffHubScreenViewModel hub(d.services(), [] { return []() -> QCoro::Task<int> { co_return 3; }(); });
            // A window of its own, so the hub does not take the place of the desk's window. It is
            // declared after the hub's view-model and is therefore destroyed before it.
            test::QmlHarness hubWindow(QSize(1180, 820));
            hubWindow.theme().setDark(dark);
            ASSERT_TRUE(hubWindow.load("features/settings/presentation/StaffHubScreen.qml", {{"vm", QVariant::fromValue(&hub)}}));
            ASSERT_TRUE(test::waitUntil([&] { return hub.staffBadge() != ""; }));
            QCoreApplication::processEvents();
            hubWindow.shot(name + "_hub");
            d.open();
            d.harness.shot(name + "_list");
            // Switched on before the member is deactivated. Her card then stays in the list and
            // can be waited for.
            d.vm->setShowDeactivated(true);
            const qint64 gone = d.row(d.names().at(2))["id"].toLongLong();
            test::waitFor(staff::StaffRepository(d.rig.client).deactivate(gone));
            // Events are processed inside the wait, because the view-model may already hold the
            // new row while QML has not yet built the card for it.
            ASSERT_TRUE(test::waitUntil([&] {
                QCoreApplication::processEvents();
                return d.item("staffDeactivated_" + QString::number(gone)) != nullptr;
            }));
            d.harness.shot(name + "_list_deactivated");
            test::waitFor(d.vm->runToggleReorder());
            QCoreApplication::processEvents();
            d.harness.shot(name + "_list_reorder");
            // Switches reorder mode off again, so the form is opened from the ordinary list.
            test::waitFor(d.vm->runToggleReorder());
            d.harness.click(d.item("staffEdit_" + QString::number(d.row("Admin")["id"].toLongLong())));
            ASSERT_TRUE(test::waitUntil([&] { return d.form() && d.form()->rolesState() == "ready" && d.item("staffFormSave"); }));
            QCoreApplication::processEvents();
            d.harness.shot(name + "_form");
            d.harness.click(d.item("staffFormBack"));
            ASSERT_TRUE(test::waitUntil([&] { return d.item("staffFormSave") == nullptr; }));
        }
    }
    setActiveLanguage(AppLanguage::English);
}

namespace {

// The group with that key, or an empty map when there is none. onIn turns an empty map into an
// empty list, so an unknown key looks like a group with nothing switched on.
QVariantMap groupOf(const settings::PermissionsScreenViewModel& vm, const QString& key) {
    for (const QVariant& g : vm.groups())
        if (g.toMap()["key"] == key)
            return g.toMap();
    return {};
}

// The keys of the switches that are on, in the group's own order. The tests compare whole lists,
// so both the order and unexpected extra keys matter.
QStringList onIn(const QVariantMap& group) {
    QStringList out;
    for (const QVariant& m : group["members"].toList())
        if (m.toMap()["on"].toBool())
            out << m.toMap()["key"].toString();
    return out;
}

// Reads the stored JSON directly from the database, so it shows what was saved and not what the
// screen holds. The role must exist, because the result is used without a check.
std::string storedPermissions(test::ScreenRig& rig, qint64 id) {
    return std::get<std::string>(*rig.demo().db->selectValue("SELECT permissions_json FROM roles WHERE id = ?", {id}));
}

} // namespace

// Goes through the three kinds of role: the owner's, which cannot be saved here, a system role,
// which can be saved but not deleted, and a custom role, which allows both. The switches changed
// afterwards are not saved, so the stored roles stay as they were.
TEST(PermissionsScreen, OwnerSystemAndCustomRolesAndTheGroupsSwitchOneAtATime) {
    StaffDesk d;
    auto& vm = d.show("PermissionsScreen.qml", std::make_unique<settings::PermissionsScreenViewModel>(d.services()));
    ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == "ready"; }));
    ASSERT_TRUE(vm.ownerSelected()) << "the first role is the owner's";
    EXPECT_FALSE(d.item("permissionsSave"));
    EXPECT_TRUE(d.item("permissionsOwnerNotice"));
    EXPECT_TRUE(d.item("permissionsSystemNotice"));
    EXPECT_FALSE(d.item("permissionsDelete"));

    vm.select(d.roleId("Stylist"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(d.item("permissionsSave"));
    EXPECT_TRUE(d.item("permissionsSystemNotice")) << "a system role is not deleted";
    EXPECT_FALSE(d.item("permissionsDelete"));

    const qint64 colorist = d.roleId("Colorist");
    vm.select(colorist);
    QCoreApplication::processEvents();
    EXPECT_TRUE(d.item("permissionsDelete"));
    EXPECT_FALSE(d.item("roleLock_" + QString::number(colorist)));
    EXPECT_EQ(onIn(groupOf(vm, "transactions")), QStringList({"adjustTip"}));
    // Remembered before the other group is switched, to show that the button acts on its own group
    // alone.
    const QStringList appointments = onIn(groupOf(vm, "appointments"));
    // The button is clicked at its place on the window, so a frame is awaited first to have the
    // new role's page laid out.
    d.harness.waitForFrame();
    QQuickItem* selectAll = d.item("permissionsGroup_transactions");
    ASSERT_TRUE(selectAll);
    EXPECT_EQ(selectAll->property("text"), "Select all");
    d.harness.click(selectAll);
    // The group has eight switches, one of which was on at the start. With all eight on, the same
    // button reads Clear and the next click empties the group, including the switch that was on
    // before.
    EXPECT_EQ(onIn(groupOf(vm, "transactions")).size(), 8) << "Select all turns the group on";
    EXPECT_EQ(d.item("permissionsGroup_transactions")->property("text"), "Clear");
    EXPECT_EQ(onIn(groupOf(vm, "appointments")), appointments) << "other groups stay";
    d.harness.click(d.item("permissionsGroup_transactions"));
    EXPECT_TRUE(onIn(groupOf(vm, "transactions")).isEmpty());
    EXPECT_EQ(onIn(groupOf(vm, "appointments")), appointments);

    // Tapping the role shown drops its edits.
    vm.toggle("voidTicket", true);
    vm.select(colorist);
    EXPECT_TRUE(onIn(groupOf(vm, "transactions")) == QStringList({"adjustTip"}));
}

// Follows roles through saving, a refused deletion, a deletion and an addition. The tax exemption
// is the delicate part: a save must keep it for a role that holds it and must not give it to one
// that does not.
TEST(PermissionsScreen, ASaveKeepsTaxExemptAndARoleInUseIsNotDeleted) {
    StaffDesk d;
    staff::RoleRepository roles(d.rig.client);
    PermissionSet held;
    held.insert(Permission::accessAppointments);
    held.insert(Permission::taxExempt);
    // Created before the screen is shown, so the role is already in the list when the screen
    // loads. It holds the exemption from the start, which the screen is not asked to change.
    const std::int64_t id = test::waitFor(roles.create("Family", held));
    auto& vm = d.show("PermissionsScreen.qml", std::make_unique<settings::PermissionsScreenViewModel>(d.services()));
    ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == "ready"; }));
    vm.select(id);
    vm.toggle("voidTicket", true);
    // The spaces around the name are removed before it is stored, as the query for the exact name
    // further down shows.
    vm.setName("  Family & Friends ");
    test::waitFor(vm.runSave());
    EXPECT_EQ(d.toast.message(), "Settings saved");
    const std::string stored = storedPermissions(d.rig, id);
    EXPECT_NE(stored.find("taxExempt"), std::string::npos) << stored;
    EXPECT_NE(stored.find("voidTicket"), std::string::npos) << stored;
    EXPECT_EQ(d.rig.count("SELECT COUNT(*) FROM roles WHERE name = 'Family & Friends'"), 1);

    // A role nobody held: a save does not add the exemption.
    const qint64 colorist = d.roleId("Colorist");
    vm.select(colorist);
    test::waitFor(vm.runSave());
    EXPECT_EQ(storedPermissions(d.rig, colorist).find("taxExempt"), std::string::npos);

    // A member holds the new role: the delete is refused with its reason, and nothing is filed.
    staff::NewStaffMember m;
    m.name = "Kim";
    m.pin = "8080";
    m.roleId = id;
    test::waitFor(staff::StaffRepository(d.rig.client).create(m));
    // The role is selected again because deleteRole takes no id and works on the role being shown,
    // which was the Colorist until now.
    vm.select(id);
    QCoreApplication::processEvents();
    vm.deleteRole();
    d.confirm();
    // The toast still says "Settings saved" from the earlier saves, so the answer to the deletion
    // is recognised by the text changing.
    ASSERT_TRUE(test::waitUntil([&] { return d.toast.message() != "Settings saved"; }));
    EXPECT_EQ(d.toast.message(), "This role is in use — reassign its staff first");
    EXPECT_EQ(d.rig.count("SELECT COUNT(*) FROM roles WHERE id = ?", {qint64(id)}), 1);
    EXPECT_TRUE(d.rig.events.empty());

    // An unheld role goes, and the first role is chosen.
    vm.select(colorist);
    QCoreApplication::processEvents();
    vm.deleteRole();
    d.confirm();
    ASSERT_TRUE(test::waitUntil([&] { return d.rig.count("SELECT COUNT(*) FROM roles WHERE name = 'Colorist'") == 0; }));
    // The deleted role can no longer be shown, so the selection falls back to the first role in
    // the list, which is the owner's.
    ASSERT_TRUE(test::waitUntil([&] { return vm.ownerSelected(); }));

    // A new role holds the calendar alone and is chosen.
    test::waitFor(vm.runAdd("  Trainee "));
    ASSERT_TRUE(test::waitUntil([&] { return vm.name() == "Trainee"; }));
    // The new role starts with one permission, access to the appointments, and the screen is
    // already editing it.
    EXPECT_EQ(vm.edited(), PermissionSet({Permission::accessAppointments}));
}

// Checks that the list of types follows the primary's rules: the first row cannot move up, the
// last cannot move down, and a built-in type cannot be deleted, whereas an added one can.
TEST(TimeOffTypesScreen, MovesAddsAndRefusesAsThePrimaryDoes) {
    StaffDesk d;
    auto& vm = d.show("TimeOffTypesScreen.qml", std::make_unique<settings::TimeOffTypesScreenViewModel>(d.services()));
    ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == "rows"; }));
    auto names = [&] {
        QStringList out;
        for (const QVariant& r : vm.rows())
            out << r.toMap()["name"].toString();
        return out;
    };
    EXPECT_EQ(names(), QStringList({"leave", "sick", "extra"}));
    EXPECT_FALSE(d.item("timeOffTypeUp_leave")->isEnabled());
    EXPECT_FALSE(d.item("timeOffTypeDown_extra")->isEnabled());
    EXPECT_FALSE(d.item("timeOffTypeDelete_sick")->isEnabled());
    EXPECT_EQ(d.item("timeOffTypeDelete_sick")->property("tooltip"), "Built-in type — cannot be deleted");

    // The arguments are a row index and a step. Row 1, sick, moves by -1 and changes places with
    // leave.
    test::waitFor(vm.runMove(1, -1));
    ASSERT_TRUE(test::waitUntil([&] { return names() == QStringList({"sick", "leave", "extra"}); }));

    test::waitFor(vm.runAdd("Training", "#8B5CF6", "available"));
    ASSERT_TRUE(test::waitUntil([&] { return names().size() == 4; }));
    EXPECT_EQ(vm.rows()[3].toMap()["effectText"], "Adds availability (overtime)");
    // Differs from the existing name in upper and lower case alone and must still be refused. The
    // message repeats the name as it was typed.
    test::waitFor(vm.runAdd("TRAINING", "#A8B2C0", "unavailable"));
    EXPECT_EQ(d.toast.message(), "\"TRAINING\" already exists — pick a different name");
    EXPECT_TRUE(d.rig.events.empty()) << "a taken name is no fault";

    d.harness.click(d.item("timeOffTypeDelete_Training"));
    d.confirm();
    // The deleted type was added by this test, so the list is back to the three it started with.
    ASSERT_TRUE(test::waitUntil([&] { return names().size() == 3; }));
}

// Uses a client of its own that carries a stylist's action token. Reading the types must work with
// it, while adding one must be refused and leave no row.
TEST(TimeOffTypesScreen, WithoutATokenThatManagesStaffTheWritesAreRefused) {
    StaffDesk d;
    auto stylist = test::waitFor(staff::StaffAuthRepository([c = d.rig.client] { return c; }).findByPin("8642"));
    ASSERT_TRUE(stylist);
    network::Headers headers;
    headers.set("Authorization", "Bearer " + d.rig.demo().lanToken);
    headers.set("X-Action-Token", stylist->actionToken.toStdString());
    // Built directly on the in-process transport, past the desk's transports, with headers that
    // name the stylist. The desk's usual client would send the Admin's token and the write would
    // be accepted.
    auto client = std::make_shared<network::ApiClient>(
        std::make_shared<network::InProcessTransport>(d.rig.demo().pipeline, d.rig.demo().fx.cert.fingerprint), headers);
    settings::StaffAdminServices s = d.services();
    // The rest of the services stay the desk's own, which is why the refusal can be read from
    // d.toast.
    s.screen.client = [client] { return client; };
    settings::TimeOffTypesScreenViewModel vm(s);
    ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == "rows"; })) << "every device lists the types";
    test::waitFor(vm.runAdd("Study", "#A8B2C0", "unavailable"));
    EXPECT_EQ(d.toast.message(), "Couldn't save. Please try again.");
    EXPECT_EQ(d.rig.count("SELECT COUNT(*) FROM time_off_types WHERE name = 'Study'"), 0);
}

// Covers the two settings of this screen, which are saved as two requests, shift mode first and
// the idle time second. The first save succeeds and ends open clock entries; in the next one the
// second request is refused.
TEST(AttendanceSigninScreen, SavesBothSettingsAndShiftModeOffClosesOpenClocks) {
    StaffDesk d;
    std::unique_ptr<settings::StoreSettingsStore> store;
    // The repository and the store need each other. The repository gets the store through a
    // callback that reads the variable when called, so it can be created first, while the store is
    // still null.
    auto repo = std::make_shared<settings::SettingsRepository>(d.rig.client, [&store] { return store.get(); });
    settings::StoreSettingsStore::Deps deps;
    deps.repository = [repo] { return repo; };
    store = std::make_unique<settings::StoreSettingsStore>(std::move(deps));
    std::vector<std::string> patched;
    // The hold is used as an observer here: it notes the body of each settings PATCH and returns
    // false, so nothing is kept back.
    d.held->hold = [&patched](const network::ApiRequest& r) {
        if (r.method == "PATCH" && r.path == "/api/store-settings" && r.body)
            patched.push_back(r.body->dump());
        return false;
    };
    test::waitFor(repo->setShiftMode(true));
    test::waitFor(repo->setIdleTimeoutMinutes(20));
    const std::int64_t admin = d.rig.count("SELECT id FROM staff WHERE name = 'Admin'");
    nlohmann::ordered_json clockIn = nlohmann::ordered_json::object();
    clockIn["staffId"] = admin;
    test::waitFor(d.rig.client->post("/api/staff/clock-in", clockIn));
    ASSERT_EQ(d.rig.count("SELECT COUNT(*) FROM time_clocks WHERE clocked_out_at IS NULL"), 1);
    // Forgets the two writes made while preparing the store, so that the list holds the screen's
    // own requests.
    patched.clear();

    auto& vm = d.show("AttendanceSigninScreen.qml",
                      std::make_unique<settings::AttendanceSigninScreenViewModel>(d.services(), [repo] { return repo; }));
    ASSERT_TRUE(test::waitUntil([&] { return vm.state() == "ready"; }));
    EXPECT_TRUE(vm.shiftMode());
    EXPECT_EQ(vm.idleMinutes(), 20);
    QCoreApplication::processEvents();
    for (int m : {0, 3, 5, 10, 15, 30})
        EXPECT_FALSE(d.item("attendanceIdle_" + QString::number(m))->property("selected").toBool()) << "20 is not offered";
    vm.setShiftMode(false);
    test::waitFor(vm.runSave());
    // Both settings are sent, including the 20 minutes that nobody changed. Since 20 matches none
    // of the choices, this also shows that the save keeps a value the screen cannot display as
    // selected.
    EXPECT_EQ(patched, std::vector<std::string>({R"({"authShiftMode":false})", R"({"authIdleTimeoutMinutes":20})"}));
    EXPECT_EQ(d.toast.message(), "Settings saved");
    EXPECT_EQ(d.rig.count("SELECT COUNT(*) FROM time_clocks WHERE clocked_out_at IS NULL"), 0) << "open entries closed";

    // A refused second write ends the save with one error.
    d.held->hold = {};
    // The shift mode request still goes through and the one for the idle time is refused. The
    // whole save must count as failed, with a single event filed for it.
    d.desk->refuseIdle = true;
    vm.setIdleMinutes(30);
    test::waitFor(vm.runSave());
    EXPECT_FALSE(vm.saving());
    EXPECT_EQ(d.toast.message(), "Couldn't save. Please try again.");
    ASSERT_EQ(d.rig.events.size(), 1u);
    EXPECT_EQ(d.rig.events[0].context["reason"], "save");
}

namespace {

// Builds one stretch of work. Times are minutes after midnight, so 540 is 9:00 and 1080 is 18:00,
// and weekdays run from 1 for Monday to 7 for Sunday. With a date the row applies to that date and
// is not part of the weekly pattern.
staff::WeeklyShift shiftRow(int weekday, int start, int end, std::optional<QString> date = std::nullopt) {
    staff::WeeklyShift s;
    s.weekday = weekday;
    s.startMinute = start;
    s.endMinute = end;
    s.effectiveDate = date;
    return s;
}

// Writes the rows as one line, for example 1:540-720 for a Monday morning, with @ and the date
// added for a dated row. The parts are sorted as text, so a comparison does not depend on the
// order in which the rows come back.
QString spans(const std::vector<staff::WeeklyShift>& rows) {
    QStringList out;
    for (const auto& r : rows)
        out << QString("%1:%2-%3%4").arg(r.weekday).arg(r.startMinute).arg(r.endMinute).arg(r.effectiveDate ? "@" + *r.effectiveDate : "");
    out.sort();
    return out.join(' ');
}

// One value from the matrix, by member and weekday: the hours by default, or another key such as
// breakText. An unknown member or weekday gives an empty text, which differs from the "off" shown
// for a free day.
QString cellText(const settings::ScheduleMatrixViewModel& vm, qint64 staffId, int weekday, const char* key = "text") {
    for (const QVariant& r : vm.rows())
        if (r.toMap()["id"].toLongLong() == staffId)
            for (const QVariant& c : r.toMap()["cells"].toList())
                if (c.toMap()["weekday"].toInt() == weekday)
                    return c.toMap()[key].toString();
    return {};
}

QString subtitleOf(const settings::ScheduleMatrixViewModel& vm, qint64 staffId) {
    for (const QVariant& r : vm.rows())
        if (r.toMap()["id"].toLongLong() == staffId)
            return r.toMap()["subtitle"].toString();
    return {};
}

} // namespace

// Works on the editor alone, without a window or a store. It covers how a day's rows turn into a
// start, an end and breaks, how they turn back into rows, and which times are refused.
TEST(ShiftEditor, OpensOnTheDayAndChecksItBeforeItCloses) {
    // No rows are given for Wednesday, so the editor opens with its defaults of 9:00 to 18:00 and
    // no break.
    settings::ShiftEditorViewModel empty(3, {}, nullptr);
    EXPECT_EQ(empty.title(), "Add shift");
    EXPECT_FALSE(empty.editing());
    EXPECT_EQ(empty.startText(), "9:00 AM");
    EXPECT_EQ(empty.endText(), "6:00 PM");
    EXPECT_TRUE(empty.breaks().isEmpty());
    empty.toggleDay(3);
    QStringList selected;
    for (const QVariant& d : empty.days())
        if (d.toMap()["selected"].toBool())
            selected << d.toMap()["label"].toString();
    EXPECT_EQ(selected, QStringList({"Wed"})) << "the last day stays chosen";
    empty.addBreak();
    empty.save();
    ASSERT_TRUE(empty.result());
    // The break added by default runs from 720 to 780, noon to one o'clock. It cuts 540-1080 into
    // two stretches, one before it and one after it.
    EXPECT_EQ(spans(empty.result()->segments), "3:540-720 3:780-1080");

    // The rows are given with the afternoon first. The editor must still take the earliest start
    // and the latest end, and read the gap from 720 to 780 as a break.
    settings::ShiftEditorViewModel day(1, {shiftRow(1, 780, 1080), shiftRow(1, 540, 720)}, nullptr);
    EXPECT_EQ(day.title(), "Edit shift");
    EXPECT_EQ(day.startText(), "9:00 AM");
    EXPECT_EQ(day.endText(), "6:00 PM");
    ASSERT_EQ(day.breaks().size(), 1);
    EXPECT_EQ(day.breaks()[0].toMap()["label"], "Break 1");
    EXPECT_EQ(day.breaks()[0].toMap()["startText"], "12:00 PM");

    struct Case { const char* name; int start; int end; std::vector<std::pair<int, int>> breaks; const char* error; };
    // Each case breaks one rule: an end of 0 lies before a start of 600, a break up to 1100 runs
    // past the end at 1080, two breaks cover the same hour, and a break from 540 leaves nothing to
    // work between the opening and the break.
    const Case cases[] = {
        {"end before start", 600, 0, {}, "End time must be after start time"},
        {"break outside", 540, 1080, {{1000, 1100}}, "Break must be within the shift window"},
        {"two default breaks", 540, 1080, {{720, 780}, {720, 780}}, "Breaks cannot overlap"},
        {"break at the opening", 540, 1080, {{540, 600}}, "Break leaves a zero-minute work segment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings::ShiftEditorViewModel vm(2, {}, nullptr);
        vm.setStart(c.start);
        vm.setEnd(c.end);
        // A break has to be added before its times can be set, and the index counts the breaks in
        // the order they were added.
        for (std::size_t i = 0; i < c.breaks.size(); ++i) {
            vm.addBreak();
            vm.setBreak(static_cast<int>(i), c.breaks[i].first, c.breaks[i].second);
        }
        bool closed = false;
        QObject::connect(&vm, &settings::ShiftEditorViewModel::finished, [&] { closed = true; });
        vm.save();
        EXPECT_FALSE(closed);
        EXPECT_EQ(vm.errorText(), c.error);
        // Sets the same start again. Even without a new value the message must go, since setting a
        // time is what clears it.
        vm.setStart(c.start);
        EXPECT_EQ(vm.errorText(), "") << "a change of a time clears the message";
    }

    // Delete closes with the days chosen, whatever the times.
    settings::ShiftEditorViewModel removing(1, {shiftRow(1, 540, 1080)}, nullptr);
    // Adds Friday to Monday, which was chosen at the start. The end of 0 set next would fail a
    // save, but remove does not check the times and hands over both days as cleared.
    removing.toggleDay(5);
    removing.setEnd(0);
    removing.remove();
    ASSERT_TRUE(removing.result());
    EXPECT_TRUE(removing.result()->cleared);
    EXPECT_EQ(removing.result()->applyDays, std::vector<int>({1, 5}));
}

// Follows changes to whole weeks against the primary. A schedule is replaced as a whole by one
// PUT, so the dated rows have to be sent along each time or they would be lost; the checks after
// each step look for them.
TEST(ScheduleMatrix, EditsCopiesAndClearsWeeksAsOneSaveEach) {
    StaffDesk d;
    int puts = 0;
    // Counts the schedule writes and lets them pass. One action on the matrix must make one PUT,
    // however many days it changes.
    d.held->hold = [&puts](const network::ApiRequest& r) {
        puts += r.method == "PUT" && r.path.find("/schedule") != std::string::npos ? 1 : 0;
        return false;
    };
    const qint64 hana = d.rig.count("SELECT id FROM staff WHERE name = 'Hana Okafor'");
    const qint64 ruby = d.rig.count("SELECT id FROM staff WHERE name = 'Ruby Castellanos'");
    const qint64 owen = d.rig.count("SELECT id FROM staff WHERE name = 'Owen Lindqvist'");
    staff::StaffScheduleRepository schedules(d.rig.client);
    test::waitFor(schedules.putSchedule(hana, {shiftRow(1, 540, 720), shiftRow(1, 780, 1080), shiftRow(2, 600, 960),
                                               shiftRow(3, 540, 1020), shiftRow(4, 540, 600, "2031-01-02")}));
    test::waitFor(schedules.putSchedule(owen, {shiftRow(5, 600, 700, "2031-01-03")}));
    // The two writes that prepared the schedules are not counted.
    puts = 0;
    // The copy picker lists every other active member in the store's order.
    auto option = [&](const char* name) {
        // Picker entries are named by their position, so the position is worked out from the
        // stored order with the source member removed. Names after hers therefore move up by one.
        QStringList others = d.storedOrder();
        others.removeAll("Hana Okafor");
        return "settingsPickerOption_" + QString::number(others.indexOf(name));
    };
    auto& vm = d.showSchedule();
    ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == "rows"; }));
    EXPECT_EQ(cellText(vm, hana, 1), "9a–6p");
    EXPECT_EQ(cellText(vm, hana, 1, "breakText"), "1 break");
    EXPECT_EQ(cellText(vm, hana, 4), "off") << "a dated row is no weekly shift";
    // The sum of the weekly rows: Monday 3 and 5 hours, Tuesday 6 and Wednesday 8 make 22. The
    // dated hour on Thursday is not counted.
    EXPECT_EQ(subtitleOf(vm, hana), "Stylist · 22h/wk");

    // Monday's day applied to Monday and Wednesday keeps Tuesday and the dated row.
    settings::ShiftEditResult r;
    r.segments = staff::computeSegments(1, 600, 900, {});
    r.applyDays = {1, 3};
    // Mondays and Wednesdays get the single stretch 600-900. Monday's two old stretches and
    // Wednesday's old one are replaced, not added to, while Tuesday and the dated row are sent
    // back unchanged.
    test::waitFor(vm.applyEdit(hana, 1, r));
    EXPECT_EQ(d.toast.message(), "Schedule saved");
    EXPECT_EQ(puts, 1);
    EXPECT_EQ(spans(test::waitFor(schedules.getSchedule(hana))), "1:600-900 2:600-960 3:600-900 4:540-600@2031-01-02");
    ASSERT_TRUE(test::waitUntil([&] { return cellText(vm, hana, 3) == "10a–3p"; }));

    // Copying onto a member with only dated rows does not ask; the dated row stays.
    vm.copyWeek(hana);
    ASSERT_TRUE(test::waitUntil([&] { return d.item(option("Owen Lindqvist")) != nullptr; }));
    d.harness.click(d.item(option("Owen Lindqvist")));
    ASSERT_TRUE(test::waitUntil([&] { return d.toast.message() == "Schedule copied"; }));
    // The target keeps his own dated Friday and gets the weekly days of the source. Her dated
    // Thursday row is not copied.
    EXPECT_EQ(spans(test::waitFor(schedules.getSchedule(owen))), "1:600-900 2:600-960 3:600-900 5:600-700@2031-01-03");

    // Onto one with weekly rows it asks, and a No changes nothing.
    const QString rubyBefore = spans(test::waitFor(schedules.getSchedule(ruby)));
    // Taken after the schedule was read, to show that cancelling the question sends no write at
    // all.
    const int putsBefore = puts;
    vm.copyWeek(hana);
    ASSERT_TRUE(test::waitUntil([&] { return d.item(option("Ruby Castellanos")) != nullptr; }));
    d.harness.click(d.item(option("Ruby Castellanos")));
    ASSERT_TRUE(test::waitUntil([&] { return d.item("settingsConfirmCancel") != nullptr; }));
    d.harness.click(d.item("settingsConfirmCancel"));
    ASSERT_TRUE(test::waitUntil([&] { return d.item("settingsConfirmCancel") == nullptr; }));
    EXPECT_EQ(puts, putsBefore);
    EXPECT_EQ(spans(test::waitFor(schedules.getSchedule(ruby))), rubyBefore);

    // Clearing sends the dated rows alone.
    vm.clearWeek(hana);
    d.confirm();
    ASSERT_TRUE(test::waitUntil([&] { return d.toast.message() == "Schedule cleared"; }));
    EXPECT_EQ(spans(test::waitFor(schedules.getSchedule(hana))), "4:540-600@2031-01-02");

    // A refused save leaves the table and says so.
    ASSERT_TRUE(test::waitUntil([&] { return cellText(vm, owen, 1) == "10a–3p"; }));
    settings::ShiftEditResult bad;
    // An end of 2000 lies beyond the 1440 minutes of a day. The result is handed straight to the
    // matrix, past the editor's checks, so the refusal comes from saving it.
    bad.segments = {shiftRow(1, 600, 2000)};
    bad.applyDays = {1};
    test::waitFor(vm.applyEdit(owen, 1, bad));
    EXPECT_EQ(d.toast.message(), "Something went wrong. Please try again.");
    // The cell shows the stored hours and not the refused ones.
    EXPECT_EQ(cellText(vm, owen, 1), "10a–3p");
    ASSERT_FALSE(d.rig.events.empty());
    EXPECT_EQ(d.rig.events.back().context["reason"], "staff_schedule_save_failed");
}

// Sets up a full working week through the cell and the editor, as a user would. Five days with a
// break each make ten stretches of work, and still a single PUT.
TEST(ScheduleMatrix, MiasTuesdayToSaturdayWithALunchBreakIsOnePut) {
    StaffDesk d;
    staff::NewStaffMember mia;
    mia.name = "Mia Chen";
    mia.pin = "5555";
    mia.roleId = d.roleId("Stylist");
    mia.defaultCommissionRate = 0.4;
    const std::int64_t id = test::waitFor(staff::StaffRepository(d.rig.client).create(mia));
    int puts = 0;
    d.held->hold = [&puts](const network::ApiRequest& r) {
        puts += r.method == "PUT" && r.path.find("/schedule") != std::string::npos ? 1 : 0;
        return false;
    };
    auto& vm = d.showSchedule();
    ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == "rows" && !subtitleOf(vm, id).isEmpty(); }));
    EXPECT_EQ(subtitleOf(vm, id), "Stylist · 0h/wk");

    // The Tuesday cell: 10:00 to 19:00 with a break from 13:00, applied to Tuesday to Saturday.
    d.harness.click(d.item("scheduleCell_" + QString::number(id) + "_2"));
    ASSERT_TRUE(test::waitUntil([&] { return vm.findChild<settings::ShiftEditorViewModel*>() != nullptr; }));
    // The editor is a child object of the matrix's view-model. The times are set on it directly,
    // while the save goes through the button on the window.
    auto* editor = vm.findChild<settings::ShiftEditorViewModel*>();
    editor->setStart(600);
    editor->setEnd(1140);
    editor->addBreak();
    editor->setBreak(0, 780, 840);
    for (int day : {3, 4, 5, 6})
        editor->toggleDay(day);
    QCoreApplication::processEvents();
    d.harness.click(d.item("shiftEditSave"));
    ASSERT_TRUE(test::waitUntil([&] { return d.toast.message() == "Schedule saved"; }));
    EXPECT_EQ(puts, 1) << "one PUT for the whole week";
    // Waits for Saturday, the last of the chosen days. The schedule arrives as a whole, so the
    // other days can then be read without waiting.
    ASSERT_TRUE(test::waitUntil([&] { return cellText(vm, id, 6) == "10a–7p"; }));
    for (int day : {2, 3, 4, 5, 6}) {
        EXPECT_EQ(cellText(vm, id, day), "10a–7p");
        EXPECT_EQ(cellText(vm, id, day, "breakText"), "1 break");
    }
    EXPECT_EQ(cellText(vm, id, 1), "off");
    EXPECT_EQ(cellText(vm, id, 7), "off");
    // Each day runs from 600 to 1140, nine hours, less one hour of break. Five days of eight hours
    // make 40.
    EXPECT_EQ(subtitleOf(vm, id), "Stylist · 40h/wk");
}

// Tests the functions behind the form without opening it: the text of the warning, the range of
// days offered, and the moment that results when a date and a time are picked.
TEST(StaffTimeOffForm, TheWarningListsFiveAppointmentsAndCountsTheRest) {
    std::vector<staff::TimeOffConflict> conflicts;
    for (int i = 0; i < 6; ++i)
        conflicts.push_back({i == 0 ? QString() : QString("Guest %1").arg(i), QDateTime(QDate(2031, 3, 5), QTime(9 + i, 0)), i % 2 + 1});
    const QStringList six = settings::timeOffConflictMessage(conflicts).split('\n');
    // Eight lines: the sentence, a blank line, five appointments and the line for the sixth. With
    // exactly five appointments the last line is left out, which gives seven.
    ASSERT_EQ(six.size(), 8);
    EXPECT_TRUE(six[0].startsWith("This staff member has 6 booked appointments during this time. Saving only records"));
    EXPECT_EQ(six[1], "");
    EXPECT_EQ(six[2], " · Mar 5 9:00 AM · 1 service") << "no name, then its date";
    EXPECT_EQ(six[3], "Guest 1 · Mar 5 10:00 AM · 2 services");
    EXPECT_EQ(six[7], "+1 more");
    conflicts.resize(5);
    EXPECT_EQ(settings::timeOffConflictMessage(conflicts).split('\n').size(), 7) << "five and no more line";
    conflicts.resize(1);
    EXPECT_TRUE(settings::timeOffConflictMessage(conflicts).startsWith("This staff member has 1 booked appointment during this time."));
    // Changes the language of the whole process, so it is set back right after the check.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    conflicts.resize(6, conflicts[0]);
    EXPECT_EQ(settings::timeOffConflictMessage(conflicts).split('\n').back(), "還有 1 筆");
    setActiveLanguage(AppLanguage::English);

    // The days offered follow the clock: in 2031 that year and five more.
    const auto range = settings::timeOffPickerRange(QDate(2031, 6, 1), QDate(2031, 6, 1));
    EXPECT_EQ(range.first, QDate(2024, 1, 1));
    EXPECT_EQ(range.second, QDate(2036, 12, 31));
    // The range normally begins with 2024. A date that lies before it, here in May 2023, becomes
    // the first day, so that it can still be shown.
    EXPECT_EQ(settings::timeOffPickerRange(QDate(2023, 5, 1), QDate(2026, 1, 1)).first, QDate(2023, 5, 1));

    // A time picked for an entry read from the primary, across a change of offset: the wall time
    // picked, at the offset of the picked day; an entry given in UTC stays in UTC.
    {
        test::ScopedTimeZone zone("America/New_York");
        const auto read = models::parseReplyDateTime("2031-03-01T09:00:00");
        ASSERT_TRUE(read);
        const QDateTime picked = settings::timeOffPickedAt(*read, QDate(2031, 3, 20), QTime(10, 30));
        EXPECT_EQ(picked.date(), QDate(2031, 3, 20));
        EXPECT_EQ(picked.time(), QTime(10, 30));
        EXPECT_EQ(picked, QDateTime(QDate(2031, 3, 20), QTime(10, 30), Qt::LocalTime));
        // New York is five hours behind UTC on 1 March and four hours behind on the 20th, after
        // the clocks have changed. The picked 10:30 is therefore 14:30 in UTC; keeping the offset
        // of the entry that was read would give 15:30.
        EXPECT_EQ(picked.toUTC().time(), QTime(14, 30)) << "daylight time on the 20th";
        const QDateTime utc = settings::timeOffPickedAt(read->toUTC(), QDate(2031, 3, 20), QTime(10, 30));
        EXPECT_EQ(utc, QDateTime(QDate(2031, 3, 20), QTime(10, 30), Qt::UTC));
    }
}

// Extra hours add working time, so they are submitted without asking for conflicting appointments.
// For other types the form asks, but waits three seconds at most and then goes on without the
// answer.
TEST(StaffTimeOffForm, ExtraHoursSkipTheLookUpAndASlowLookUpEndsAtThreeSeconds) {
    StaffDesk d;
    int lookUps = 0;
    // Keeps back the conflict look-ups and counts them. The list of types still passes, because
    // the form needs it before anything can be submitted.
    d.held->hold = [&lookUps](const network::ApiRequest& r) {
        const bool lookUp = r.path.find("/time-off/conflicts") != std::string::npos;
        lookUps += lookUp ? 1 : 0;
        return lookUp;
    };
    settings::StaffAdminServices s = d.services();
    // Puts the rig's timers in place of the desk's empty factory, so the three seconds pass when
    // the test says so and not in real time.
    s.screen.timers = d.rig.timers.factory();
    const qint64 leo = d.rig.count("SELECT id FROM staff WHERE name = 'Leo Marchetti'");
    const QDate day(2031, 3, 4);
    settings::StaffTimeOffFormViewModel form(s, leo, QDateTime(day, QTime(9, 0)), QDateTime(day, QTime(18, 0)));
    ASSERT_TRUE(test::waitUntil([&] { return form.typesState() == "ready"; }));
    ASSERT_EQ(form.groups().size(), 2);
    EXPECT_EQ(form.groups()[1].toMap()["title"], "Extra hours");
    form.selectType("extra");
    EXPECT_TRUE(form.addsHours());
    form.setNote("   ");
    test::waitFor(form.runSubmit());
    ASSERT_TRUE(form.draft());
    EXPECT_EQ(lookUps, 0) << "extra hours are never checked against the book";
    EXPECT_FALSE(form.draft()->note) << "a note of spaces is no note";

    settings::StaffTimeOffFormViewModel slow(s, leo, QDateTime(day, QTime(9, 0)), QDateTime(day, QTime(18, 0)));
    ASSERT_TRUE(test::waitUntil([&] { return slow.typesState() == "ready"; }));
    EXPECT_EQ(slow.selectedType(), "leave");
    // Started without waiting for its end, since the look-up it depends on is being held. The test
    // goes on once that request is seen to be waiting.
    slow.submit();
    ASSERT_TRUE(test::waitUntil([&] { return d.held->waiting() == 1; }));
    EXPECT_TRUE(slow.busy());
    // One millisecond short of the limit nothing may be handed over; the next millisecond
    // completes the 3000 and the draft appears although the look-up is still unanswered.
    d.rig.timers.advance(std::chrono::milliseconds(2999));
    QCoreApplication::processEvents();
    EXPECT_FALSE(slow.draft()) << "still waiting";
    d.rig.timers.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(test::waitUntil([&] { return slow.draft().has_value(); }));
    EXPECT_FALSE(slow.busy());
    // Lets the late answer through before the test ends, so no request is left waiting. The form
    // has already finished with it.
    d.held->hold = {};
    d.held->release();

    // End not after start: a toast and no draft.
    settings::StaffTimeOffFormViewModel same(s, leo, QDateTime(day, QTime(9, 0)), QDateTime(day, QTime(9, 0)));
    // Start and end are both 9:00. Equal times are refused like an end before the start, so no
    // draft comes out.
    test::waitFor(same.runSubmit());
    EXPECT_EQ(d.toast.message(), "End must be after start");
    EXPECT_FALSE(same.draft());
}

// Opens the time-off tab, checks that its lists are read on demand, and adds the same entry twice.
// The second one overlaps the first and must be refused with a message of its own.
TEST(StaffSchedule, TheTimeOffTabAddsEntriesAndAnOverlapSaysSo) {
    StaffDesk d;
    auto& matrix = d.showSchedule();
    ASSERT_TRUE(test::waitUntil([&] { return matrix.listState() == "rows"; }));
    settings::StaffTimeOffPaneViewModel& pane = *d.pane;
    EXPECT_TRUE(pane.staff().isEmpty()) << "nothing is read before the tab is shown";
    d.harness.click(d.item("scheduleTab_timeOff"));
    EXPECT_TRUE(d.item("scheduleTimeOff"));
    EXPECT_FALSE(d.item("scheduleMatrix"));
    ASSERT_TRUE(test::waitUntil([&] { return pane.entriesState() != "loading" && !pane.staff().isEmpty(); }));
    const qint64 first = pane.staff()[0].toMap()["id"].toLongLong();
    EXPECT_EQ(pane.selectedId(), std::optional<std::int64_t>(first)) << "the first member is chosen";

    const qint64 owen = d.rig.count("SELECT id FROM staff WHERE name = 'Owen Lindqvist'");
    pane.select(owen);
    // Waits until the selected member's list is known to be empty, so that the first row seen
    // later is the entry created here.
    ASSERT_TRUE(test::waitUntil([&] { return pane.entriesState() == "empty"; }));
    const QDate day(2031, 3, 4);
    settings::TimeOffDraft draft{QDateTime(day, QTime(9, 0)), QDateTime(day, QTime(12, 0)), "sick", QString("dentist")};
    EXPECT_TRUE(test::waitFor(pane.create(draft)));
    ASSERT_TRUE(test::waitUntil([&] { return pane.entriesState() == "rows"; }));
    EXPECT_EQ(pane.entries()[0].toMap()["title"], "Sick · Mar 4, 9:00 AM → Mar 4, 12:00 PM");
    EXPECT_EQ(pane.entries()[0].toMap()["note"], "dentist");
    // The draft is unchanged, so it covers the same period for the same member. create reports the
    // refusal by returning false.
    EXPECT_FALSE(test::waitFor(pane.create(draft)));
    EXPECT_EQ(d.toast.message(), "That period overlaps an existing time-off entry for this staff member. Pick a different time.");
}

TEST(StaffSchedule, TheTimeOffFormOpensOnTodaysOpeningHours) {
    // The opening hours are minutes after midnight, so 600 to 1200 is 10:00 to 20:00. Without
    // hours the form must fall back to 9:00 to 18:00.
    struct Case { const char* name; std::optional<std::pair<int, int>> hours; QTime start; QTime end; };
    const Case cases[] = {{"open ten to eight", std::pair<int, int>{600, 1200}, QTime(10, 0), QTime(20, 0)},
                          {"closed today", std::nullopt, QTime(9, 0), QTime(18, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StaffDesk d;
        // Built here and not by showSchedule, because the opening hours have to be in the services
        // before the view-model is created.
        d.pane = std::make_unique<settings::StaffTimeOffPaneViewModel>([&] {
            settings::StaffAdminServices s = d.services();
            s.storeHoursOn = [&c](QDate) { return c.hours; };
            return s;
        }());
        d.show("StaffScheduleScreen.qml", std::make_unique<settings::ScheduleMatrixViewModel>(d.services()),
               {{"timeOff", QVariant::fromValue(d.pane.get())}});
        d.harness.click(d.item("scheduleTab_timeOff"));
        ASSERT_TRUE(test::waitUntil([&] { return d.pane->selectedId().has_value(); }));
        d.pane->add();
        ASSERT_TRUE(test::waitUntil([&] { return d.pane->findChild<settings::StaffTimeOffFormViewModel*>() != nullptr; }));
        auto* form = d.pane->findChild<settings::StaffTimeOffFormViewModel*>();
        // The day comes from the rig's clock, so the result does not depend on the date on which
        // the test runs.
        EXPECT_EQ(form->start(), QDateTime(d.rig.clock.date(), c.start));
        EXPECT_EQ(form->end(), QDateTime(d.rig.clock.date(), c.end));
        d.harness.click(d.item("timeOffFormBack"));
        ASSERT_TRUE(test::waitUntil([&] { return d.item("timeOffFormSave") == nullptr; }));
    }
}

// Takes pictures of the remaining staff screens in both themes and languages. Each screen has a
// block with a desk of its own, so one desk is gone before the next is built and changes to the
// store do not carry over.
TEST(StaffSettingsScreens, ShotsInLightAndDarkInEnglishAndChinese) {
    for (const bool dark : {false, true}) {
        for (const auto language : {AppLanguage::English, AppLanguage::TraditionalChinese}) {
            const QString name = QString("staff_%1_%2").arg(dark ? "dark" : "light", language == AppLanguage::English ? "en" : "zh");
            {
                StaffDesk d;
                setActiveLanguage(language);
                d.harness.theme().setDark(dark);
                auto& roles = d.show("PermissionsScreen.qml", std::make_unique<settings::PermissionsScreenViewModel>(d.services()));
                ASSERT_TRUE(test::waitUntil([&] { return roles.listState() == "ready"; }));
                d.harness.shot(name + "_roles_owner");
                roles.select(d.roleId("Stylist"));
                d.harness.shot(name + "_roles_system");
                roles.select(d.roleId("Colorist"));
                d.harness.shot(name + "_roles_custom");
            }
            {
                StaffDesk d;
                setActiveLanguage(language);
                d.harness.theme().setDark(dark);
                auto& types = d.show("TimeOffTypesScreen.qml", std::make_unique<settings::TimeOffTypesScreenViewModel>(d.services()));
                ASSERT_TRUE(test::waitUntil([&] { return types.listState() == "rows"; }));
                d.harness.shot(name + "_time_off_types");
                d.harness.click(d.item("timeOffTypesAdd"));
                ASSERT_TRUE(test::waitUntil([&] { return d.item("timeOffTypeSave") != nullptr; }));
                d.harness.shot(name + "_time_off_type_dialog");
            }
            {
                StaffDesk d;
                setActiveLanguage(language);
                d.harness.theme().setDark(dark);
                std::unique_ptr<settings::StoreSettingsStore> store;
                auto repo = std::make_shared<settings::SettingsRepository>(d.rig.client, [&store] { return store.get(); });
                settings::StoreSettingsStore::Deps deps;
                deps.repository = [repo] { return repo; };
                // The same mutual link as in the attendance test: the repository already exists
                // and finds the store through its callback from here on.
                store = std::make_unique<settings::StoreSettingsStore>(std::move(deps));
                auto& attendance = d.show("AttendanceSigninScreen.qml",
                                          std::make_unique<settings::AttendanceSigninScreenViewModel>(d.services(), [repo] { return repo; }));
                ASSERT_TRUE(test::waitUntil([&] { return attendance.state() == "ready"; }));
                d.harness.shot(name + "_attendance");
            }
            {
                StaffDesk d;
                setActiveLanguage(language);
                d.harness.theme().setDark(dark);
                auto& matrix = d.showSchedule();
                ASSERT_TRUE(test::waitUntil([&] { return matrix.listState() == "rows"; }));
                d.harness.shot(name + "_matrix");
                // The member whose Monday cell is clicked to open the editor. Cell names are made
                // of the member's id and the weekday.
                const qint64 leo = d.rig.count("SELECT id FROM staff WHERE name = 'Leo Marchetti'");
                d.harness.click(d.item("scheduleCell_" + QString::number(leo) + "_1"));
                ASSERT_TRUE(test::waitUntil([&] { return d.item("shiftEditSave") != nullptr; }));
                d.harness.shot(name + "_shift_editor");
                // The editor is cancelled, and its absence awaited, before the tab behind it is
                // clicked.
                d.harness.click(d.item("shiftEditCancel"));
                ASSERT_TRUE(test::waitUntil([&] { return d.item("shiftEditSave") == nullptr; }));
                d.harness.click(d.item("scheduleTab_timeOff"));
                ASSERT_TRUE(test::waitUntil([&] { return d.pane->selectedId().has_value(); }));
                settings::TimeOffDraft draft{QDateTime(QDate(2031, 3, 4), QTime(9, 0)), QDateTime(QDate(2031, 3, 4), QTime(12, 0)),
                                             "sick", QString("dentist")};
                test::waitFor(d.pane->create(draft));
                ASSERT_TRUE(test::waitUntil([&] { return d.pane->entriesState() == "rows"; }));
                d.harness.shot(name + "_time_off_tab");
                d.harness.click(d.item("timeOffAdd"));
                ASSERT_TRUE(test::waitUntil([&] { return d.item("timeOffFormSave") != nullptr; }));
                d.harness.shot(name + "_time_off_form");
                // A booking inside the new time off: saving warns before it records anything.
                auto* form = d.pane->findChild<settings::StaffTimeOffFormViewModel*>();
                ASSERT_TRUE(form);
                // One hour after the start the form proposes. The appointment lasts another hour,
                // so it lies inside the period when that is at least two hours long.
                const QDateTime booked = form->start().addSecs(3600);
                // The demonstration's own bookings of the member in that window leave it first, so the
                // warning counts the one booked here.
                d.rig.demo().db->execute("DELETE FROM appointment_services WHERE staff_id = ? AND appointment_id IN "
                                         "(SELECT id FROM appointments WHERE scheduled_at < ? AND end_at > ?)",
                                         {static_cast<std::int64_t>(*d.pane->selectedId()),
                                          std::int64_t(form->end().toSecsSinceEpoch()), std::int64_t(form->start().toSecsSinceEpoch())});
                // Inserted directly into the database, past the primary's own rules for bookings.
                // The next statement refers to this row through last_insert_rowid(), so no other
                // insert may come between the two.
                d.rig.demo().db->execute("INSERT INTO appointments (customer_id, scheduled_at, end_at, status) "
                                         "VALUES ((SELECT MIN(id) FROM customers), ?, ?, 'scheduled')",
                                         {booked.toSecsSinceEpoch(), booked.addSecs(3600).toSecsSinceEpoch()});
                d.rig.demo().db->execute("INSERT INTO appointment_services (appointment_id, service_id, staff_id, guest_index) "
                                         "VALUES (last_insert_rowid(), (SELECT MIN(id) FROM services), ?, 0)",
                                         {static_cast<std::int64_t>(*d.pane->selectedId())});
                d.harness.click(d.item("timeOffFormSave"));
                ASSERT_TRUE(test::waitUntil([&] { return d.item("settingsConfirmMessage") != nullptr; }));
                // The wording is checked in English alone; in the other language it is enough that
                // the warning appeared.
                EXPECT_TRUE(d.item("settingsConfirmMessage")->property("text").toString().contains("1 booked appointment") ||
                            language != AppLanguage::English);
                ASSERT_TRUE(d.harness.waitForFrame());
                d.harness.shot(name + "_time_off_warning");
                // The warning is answered with cancel, so the time off is not recorded, and the
                // dialog is closed before the desk is destroyed.
                d.harness.click(d.item("settingsConfirmCancel"));
                ASSERT_TRUE(test::waitUntil([&] { return d.item("settingsConfirmMessage") == nullptr; }));
            }
        }
    }
    setActiveLanguage(AppLanguage::English);
}

// Deactivates a member and looks at what follows the confirmation. The reply names an appointment
// that nobody could take: with appointments on, a dialog lists it after the toast; with them off,
// the toast is all there is.
TEST(StaffScreen, AppointmentsNobodyCouldTakeAreListedOnlyWithTheAppointmentModuleOn) {
    for (const bool appointments : {true, false}) {
        SCOPED_TRACE(appointments ? "appointments on" : "appointments off");
        StaffDesk d;
        d.appointments = appointments;
        // The transport gives this answer to the DELETE itself. The primary does not see the
        // request, so the test needs no real booking, and the member stays active in the database.
        d.desk->deactivationReply = R"({"unresolvedAppointments":[{"appointmentId":7,"serviceName":"Balayage",)"
                                    R"("customerName":"Iris","scheduledAt":"2031-03-05T14:30:00"}]})";
        d.open();
        const qint64 grace = d.row("Grace Whitfield")["id"].toLongLong();
        // Opens the question and returns; the request is sent after confirm() has clicked the
        // button.
        d.vm->deactivate(grace);
        d.confirm();
        ASSERT_TRUE(test::waitUntil([&] { return d.toast.message() == "Staff deactivated"; }));
        // Gives a dialog the chance to appear before the other branch checks that there is none.
        QCoreApplication::processEvents();
        if (appointments) {
            ASSERT_TRUE(test::waitUntil([&] { return d.item("staffUnresolvedOk") != nullptr; }));
            // The guest, the service and the time of the one appointment in the reply, with 14:30
            // written as 2:30 PM.
            EXPECT_EQ(d.item("staffUnresolvedLine_0")->property("text"), "Iris · Balayage · Mar 5, 2:30 PM");
            d.harness.click(d.item("staffUnresolvedOk"));
            ASSERT_TRUE(test::waitUntil([&] { return d.item("staffUnresolvedOk") == nullptr; }));
        } else {
            EXPECT_FALSE(d.item("staffUnresolvedOk")) << "only the toast";
        }
    }
}
