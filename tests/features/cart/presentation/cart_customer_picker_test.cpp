// The sales card's customer block and row staff over the primary in process: the guest row opens
// the customer picker, the customer chosen there (after their alerts) becomes the member row; a
// row's staff pill opens the staff picker and the chosen member serves the row.

#include "features/cart/data/cart_fixture.h"
#include "features/cart/data/cart_row_editor.h"
#include "features/cart/presentation/cart_customer_picker.h"
#include "features/cart/presentation/cart_panel_view_model.h"
#include "features/cart/presentation/cart_staff_pick.h"
#include "features/customers/data/customer_repository.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"
#include "temp_dir.h"

#include <QFile>
#include <QPointer>

using namespace glimmerpad;
using namespace glimmerpad::checkin;

namespace glimmerpad::test {
namespace {

// Puts a real cart panel on screen over an in-process store and works it with clicks and typed
// text. A tap on the guest row goes through the cart's search to a picker dialog, whose choice
// comes back and changes the cart. A tap on a staff pill goes through the view model's pickStaff
// to the staff picker and then the row editor. load() must run before any dialog is opened, as it
// supplies the item that dialogs are shown over. Work finishes through the event loop, so the
// tests wait for a condition before they read an item.
struct SalesCard {
    CartStore store;
    // Empty until load() sets it, and empty again by itself if the item is destroyed.
    QPointer<QQuickItem> overlay;
    KitDialogs dialogs{[this] { return overlay.data(); }};
    // The customers whose alerts were shown, and whether staff go on after them.
    std::vector<std::int64_t> alerted;
    bool passAlerts = true;
    staff::StaffScheduleCache schedule{{[this] { return store.client; }, nullptr, {}}};
    // Declaration order matters from here to vm: the panel takes the addresses of search and
    // rowEditor, so both are built before it. Members are destroyed in reverse, so the harness and
    // its QML go before the view model they show.
    CartCustomerSearchViewModel search{searchDeps(true)};
    std::vector<QString> toasts;
    ApiCartLinePort linePort{fixedClient(store.client)};
    CartRowEditor rowEditor{{&store.cart, &linePort, [this] { return store.appendTo; }}};
    std::unique_ptr<CartPanelViewModel> vm = makePanel();
    TempDir dir;
    QmlHarness harness{QSize(1280, 800)};

    SalesCard() { setActiveLanguage(AppLanguage::English); }

    // The store outlives every search the test starts.
    QCoro::Task<std::vector<models::CustomerDto>> searchCustomers(QString text) {
        customers::CustomerRepository repository(store.client);
        co_return co_await repository.search(std::move(text));
    }
    // Builds the ports for the two uses of the search. For the cart it can change the customer and
    // open the dialog. For the dialog itself both are left unset, so a choice there is just
    // returned and the dialog cannot open another one.
    CartCustomerSearchViewModel::Deps searchDeps(bool forCart) {
        CartCustomerSearchViewModel::Deps d;
        d.search = [this](QString text) -> QCoro::Task<std::vector<models::CustomerDto>> {
            return searchCustomers(std::move(text));
        };
        d.alerts = [this](std::int64_t id) -> QCoro::Task<bool> {
            // Notes the customer and answers at once with the value the flag has now, so a test
            // can change passAlerts after the card is built.
            alerted.push_back(id);
            return test::ready<bool>(passAlerts);
        };
        if (forCart) {
            d.change = [this](std::optional<models::CustomerDto> c) -> QCoro::Task<CartCustomerChange> {
                return changeCartCustomer(store.cart, std::move(c), CartCustomerChangePorts());
            };
            // The dialog's ports also record alerts, so showing them in both the picker and the
            // cart would put the same id into alerted twice.
            d.pickFromDialog = [this] { return showCustomerPickerDialog(&dialogs, searchDeps(false)); };
        }
        return d;
    }
    std::unique_ptr<CartPanelViewModel> makePanel() {
        CartPanelViewModel::Deps d;
        d.cart = &store.cart;
        d.writer = &store.writer;
        // Read through the store on each call, so the panel sees a ticket chosen after it was
        // built.
        d.appendToTicketId = [this] { return store.appendTo; };
        d.setAppendToTicketId = [this](std::optional<std::int64_t> t) { store.appendTo = t; };
        d.toast = [this](const QString& text, bool) { toasts.push_back(text); };
        d.newKey = [] { return network::newIdempotencyKey(); };
        d.customerSearch = &search;
        d.rowEditor = &rowEditor;
        d.pickStaff = [this](std::function<QString()> title, std::optional<std::int64_t> category, std::optional<std::int64_t> current,
                             bool serviceRow) {
            // The two flags are opposites, so a service row and a product row each turn on exactly
            // one of them.
            return pickCartRowStaff(&dialogs, &schedule, CartStaffPickRequest{title, category, current, serviceRow, !serviceRow, {}});
        };
        return std::make_unique<CartPanelViewModel>(std::move(d));
    }
    // Writes a small QML page into the temporary folder and loads it with the view model. False
    // means the file could not be opened or the page did not load, so tests assert on it before
    // doing anything else.
    bool load() {
        const QString path = dir.path() + "/SalesCard.qml";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(R"(import QtQuick
import Glimmerpad
Rectangle {
    required property CartPanelViewModel vm
    color: Theme.pageBackground
    CartPanel { vm: parent.vm; width: Ui.w(400); anchors.top: parent.top; anchors.bottom: parent.bottom
                anchors.right: parent.right; anchors.margins: Ui.w(16); solidCard: true }
}
)");
        // Closing flushes the text to disk before the harness reads the same path.
        file.close();
        // The page declares vm as a required property, so it has to be given while the page is
        // being created.
        if (!harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(vm.get())}}))
            return false;
        overlay = harness.root();
        return true;
    }
    // Runs pending events first, so changes already queued have reached the items. Since just
    // visible items are found, a null answer also means "not shown", which the tests use to tell
    // that a dialog has closed.
    QQuickItem* item(const QString& name) {
        QCoreApplication::processEvents();
        return findVisibleItem(harness.view().contentItem(), name);
    }
    QString text() {
        QCoreApplication::processEvents();
        return visibleText(harness.view().contentItem());
    }
    // Types into the open picker's field as staff would.
    void typeInPicker(const QString& text) {
        QQuickItem* field = item("cartCustomerPickerSearch");
        ASSERT_TRUE(field);
        field->setProperty("text", text);
        // Setting text from code does not emit textEdited, which Qt keeps for edits by the user,
        // so the signal is raised by hand.
        QMetaObject::invokeMethod(field, "textEdited");
    }
};

TEST(CartCustomerPicker, TheGuestRowPicksACustomerWhoBecomesTheMemberRow) {
    SalesCard s;
    ASSERT_TRUE(s.load());
    ASSERT_TRUE(test::waitFor(s.store.cart.addService(s.store.cut())));
    QQuickItem* guest = s.item("cartGuestRow");
    ASSERT_TRUE(guest);
    EXPECT_TRUE(s.text().contains("Guest Checkout"));
    s.harness.shotEveryScript("cart_guest_row");

    s.harness.click(guest);
    ASSERT_TRUE(waitUntil([&] { return s.item("cartCustomerPickerSearch") != nullptr; }));
    EXPECT_EQ(s.item("cartCustomerResults"), nullptr) << "nothing is listed before a name is typed";
    s.typeInPicker("Chl");
    ASSERT_TRUE(waitUntil([&] { return s.item("cartCustomerResult-0") != nullptr; }));
    EXPECT_TRUE(s.text().contains("Chloe"));
    s.harness.shotEveryScript("cart_customer_picker");

    s.harness.click(s.item("cartCustomerResult-0"));
    // Waits for the search and the cart to be idle as well as for the id, so the checks below do
    // not run in the middle of the change.
    ASSERT_TRUE(waitUntil([&] {
        return s.store.cart.state()->customerId() == s.store.customerId && !s.search.busy() && !s.store.cart.busy();
    }));
    EXPECT_EQ(s.alerted, std::vector<std::int64_t>{s.store.customerId}) << "the picker showed the alerts, once";
    ASSERT_TRUE(waitUntil([&] { return s.item("cartCustomerPickerSearch") == nullptr; })) << "the choice closed the picker";
    ASSERT_TRUE(s.item("cartMemberRow"));
    EXPECT_EQ(s.item("cartMemberName")->property("text").toString(), "Chloe");
    EXPECT_TRUE(s.text().contains("Member ID: " + QString::number(s.store.customerId)));
    EXPECT_EQ(s.item("cartGuestRow"), nullptr);
    s.harness.shotEveryScript("cart_member_row");
}

// The names staff confirm keep their room: the member's name beside its VIP mark (which wraps under
// it when both do not fit) and the stylist's name in the row's staff field (whose "Staff:" goes
// first). In English and in Chinese.
TEST(CartCustomerPicker, ALongMemberNameAndStylistNameShowWhole) {
    SalesCard s;
    ASSERT_TRUE(s.load());
    ASSERT_TRUE(test::waitFor(s.store.cart.addService(s.store.cut(), s.store.staffNamed(s.store.anna, "Ruby Castellanos"))));
    // A changed copy in memory: the database still says Chloe, and the cart shows the name it is
    // handed.
    models::CustomerDto member = s.store.chloe();
    member.name = "Anastasia Montgomery-Whitfield";
    member.tags = QStringList{"VIP"};
    ASSERT_TRUE(test::waitFor(s.store.cart.selectCustomer(member)));
    ASSERT_TRUE(waitUntil([&] { return s.item("cartMemberRow") && !s.store.cart.busy(); }));
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::TraditionalChinese}) {
        setActiveLanguage(language);
        // The rows are made again in the new language: what is read is what shows once they are.
        QQuickItem* name = nullptr;
        QQuickItem* staffText = nullptr;
        // Both pointers are looked up again on every try, because a language switch replaces the
        // rows and an older pointer could be left dangling. The frame wait comes last, so
        // truncation is read after the new text has been laid out.
        ASSERT_TRUE(waitUntil([&] {
            name = s.item("cartMemberName");
            QQuickItem* staff = s.item("cartRowStaff-0");
            staffText = staff ? findVisibleItem(staff, "staffPickerFieldText") : nullptr;
            return name && staffText && s.harness.waitForFrame();
        }));
        EXPECT_EQ(name->property("text").toString(), member.name);
        EXPECT_FALSE(name->property("truncated").toBool()) << "the member's name is whole";
        EXPECT_EQ(staffText->property("text").toString(), "Ruby Castellanos");
        EXPECT_FALSE(staffText->property("truncated").toBool()) << "the stylist's name is whole";
    }
    setActiveLanguage(AppLanguage::English);
    s.harness.shotEveryScript("cart_member_row_long_names");
}

// Two ways of ending up without a customer. A refused alert leaves the picker open with its
// results, while a tap outside closes it and the guest row remains.
TEST(CartCustomerPicker, ACancelledWarningKeepsThePickerOpenAndATapOutsideChoosesNobody) {
    SalesCard s;
    ASSERT_TRUE(s.load());
    ASSERT_TRUE(test::waitFor(s.store.cart.addService(s.store.cut())));
    // Takes effect although the card is already built, because the alert port reads the flag when
    // it is called.
    s.passAlerts = false;
    QQuickItem* guest = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (guest = s.item("cartGuestRow")) != nullptr; }));
    s.harness.click(guest);
    ASSERT_TRUE(waitUntil([&] { return s.item("cartCustomerPickerSearch") != nullptr; }));
    s.typeInPicker("Chl");
    ASSERT_TRUE(waitUntil([&] { return s.item("cartCustomerResult-0") != nullptr; }));
    s.harness.click(s.item("cartCustomerResult-0"));
    ASSERT_TRUE(waitUntil([&] { return s.alerted.size() == 1u; }));
    // Recording the alert comes before its answer is handled. One more round of events gives a
    // wrongly closing dialog the chance to close before it is looked for.
    QCoreApplication::processEvents();
    EXPECT_NE(s.item("cartCustomerPickerSearch"), nullptr) << "the dialog stays with its query";
    EXPECT_NE(s.item("cartCustomerResult-0"), nullptr);

    // A tap outside the dialog: no customer, the cart unchanged.
    s.harness.click(s.harness.root(), QPointF(20, 20));
    ASSERT_TRUE(waitUntil([&] { return s.item("cartCustomerPickerSearch") == nullptr && !s.search.busy(); }));
    EXPECT_FALSE(s.store.cart.state()->selectedCustomer);
    EXPECT_NE(s.item("cartGuestRow"), nullptr);
}

TEST(CartCustomerPicker, AloneItAnswersTheChosenCustomerWithoutTouchingTheCart) {
    SalesCard s;
    ASSERT_TRUE(s.load());
    // The task is kept and not awaited yet: the dialog has to be worked from here before it can
    // have an answer.
    auto picking = showCustomerPickerDialog(&s.dialogs, s.searchDeps(false));
    ASSERT_TRUE(waitUntil([&] { return s.item("cartCustomerPickerSearch") != nullptr; }));
    s.typeInPicker("Chl");
    ASSERT_TRUE(waitUntil([&] { return s.item("cartCustomerResult-0") != nullptr; }));
    s.harness.click(s.item("cartCustomerResult-0"));
    const std::optional<models::CustomerDto> chosen = test::waitFor(std::move(picking));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id, s.store.customerId);
    EXPECT_EQ(chosen->name, "Chloe");
    EXPECT_FALSE(s.store.cart.state()->selectedCustomer) << "what the choice is for is the caller's";
}

// Two equal cuts without staff share one row, so one pick has to reach both cart items. The picker
// is also kept open through a language switch, which works because its title is passed as a
// function and can be worded again.
TEST(CartRowStaff, TheStaffPillAssignsThePickedMemberAndAnyClearsIt) {
    SalesCard s;
    ASSERT_TRUE(s.load());
    ASSERT_TRUE(test::waitFor(s.store.cart.addService(s.store.cut())));
    ASSERT_TRUE(test::waitFor(s.store.cart.addService(s.store.cut())));
    QQuickItem* pill = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (pill = s.item("cartRowStaff-0")) != nullptr; })) << "the rows show";
    EXPECT_TRUE(s.text().contains("Any"));

    s.harness.click(pill);
    // Staff tiles are named by staff id, so Ben's is found whatever his place in the list.
    ASSERT_TRUE(waitUntil([&] { return s.item(QString("staffPickerRow-%1").arg(s.store.ben)) != nullptr; }));
    EXPECT_TRUE(s.text().contains("Staff for Cut"));
    // A language switch while the picker is open words its title and "Any" again.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_TRUE(waitUntil([&] { return s.text().contains("Cut 的員工"); })) << s.text().toStdString();
    QQuickItem* any = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (any = s.item("staffPickerAny")) != nullptr; }));
    EXPECT_EQ(any->property("anyText").toString(), "任意");
    EXPECT_FALSE(s.text().contains("Staff for Cut"));
    setActiveLanguage(AppLanguage::English);
    EXPECT_TRUE(waitUntil([&] { return s.text().contains("Staff for Cut"); }));
    s.harness.shotEveryScript("cart_row_staff_picker");
    s.harness.click(s.item(QString("staffPickerRow-%1").arg(s.store.ben)));
    // Waits until the cart is idle and both items carry Ben, as checking the first alone would
    // miss a change that reached one line of the row.
    ASSERT_TRUE(waitUntil([&] {
        const auto& items = s.store.cart.state()->items;
        return !s.store.cart.busy() && items.size() == 2u && items[0].staffId() == s.store.ben &&
               items[1].staffId() == s.store.ben;
    })) << "the member serves every line of the row";
    ASSERT_TRUE(waitUntil([&] { return s.item("staffPickerDialog") == nullptr; }));
    QQuickItem* staffText = nullptr;
    // Changing the staff can replace the row, so the field is searched for again on every try
    // until it reads "Ben".
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* row = s.item("cartRowStaff-0");
        staffText = row ? row->findChild<QQuickItem*>("staffPickerFieldText") : nullptr;
        return staffText && staffText->property("text").toString() == "Ben";
    })) << "the row names the member";
    EXPECT_EQ(s.store.transport->count("/api/tickets"), 0) << "lines not on a ticket change in the cart only";
    s.harness.shotEveryScript("cart_row_staff");

    // The pill found earlier may belong to a row that has since been replaced, so it is looked up
    // again before the click.
    ASSERT_TRUE(waitUntil([&] { return (pill = s.item("cartRowStaff-0")) != nullptr; }));
    s.harness.click(pill);
    ASSERT_TRUE(waitUntil([&] { return (any = s.item("staffPickerAny")) != nullptr; }));
    s.harness.click(any);
    // Choosing "Any" leaves the item with no staff id at all, and the dialog must have closed too.
    ASSERT_TRUE(waitUntil([&] {
        return !s.store.cart.busy() && !s.store.cart.state()->items[0].staffId() && s.item("staffPickerDialog") == nullptr;
    }));
}

// Once a line is on a ticket, a new choice of staff must reach the ticket's assignment as well as
// the cart. The line is written with Anna, switched to Ben through the pill, and read back from
// the database.
TEST(CartRowStaff, AWrittenServiceRowIsReStaffedOnItsTicket) {
    SalesCard s;
    ASSERT_TRUE(s.load());
    ASSERT_TRUE(test::waitFor(s.store.cart.addService(s.store.cut(), s.store.staffNamed(s.store.anna, "Anna"))));
    const std::int64_t ticket = test::waitFor(s.store.writer.write(std::nullopt, std::nullopt, s.store.cart.state()));
    // A missing ticket line becomes 0, which the next check rejects before the id is used in a
    // query.
    const std::int64_t line = s.store.cart.state()->items.front().ticketLineId.value_or(0);
    ASSERT_GT(line, 0);
    // Queries again on each call, so the same helper shows the assignment before and after the
    // pick.
    const auto staffOnTicket = [&] {
        return s.store.integer("SELECT staff_id FROM staff_assignments WHERE ticket_service_id = ?", {line});
    };
    ASSERT_EQ(staffOnTicket(), s.store.anna);

    // The row shows once the cart's change has reached the card, later in a busy process.
    QQuickItem* pill = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (pill = s.item("cartRowStaff-0")) != nullptr; })) << "the row shows";
    s.harness.click(pill);
    ASSERT_TRUE(waitUntil([&] { return s.item(QString("staffPickerRow-%1").arg(s.store.ben)) != nullptr; }));
    s.harness.click(s.item(QString("staffPickerRow-%1").arg(s.store.ben)));
    // Waits on the panel's own busy state, so the database is read after the edit has finished and
    // not just after the cart shows Ben.
    ASSERT_TRUE(waitUntil([&] { return !s.vm->busy() && s.store.cart.state()->items.front().staffId() == s.store.ben; }));
    EXPECT_EQ(staffOnTicket(), s.store.ben) << "the primary's line has the new member";
    // The line is still on the same ticket: the edit did not move it to a new one.
    EXPECT_EQ(s.store.cart.state()->items.front().persistedTicketId, std::optional<std::int64_t>(ticket));
    // A toast here would mean the panel had something to tell staff about the change.
    EXPECT_TRUE(s.toasts.empty());
}

// A picker without a service category that marks who is off shift (the gift certificate's seller,
// a product's seller) marks only those not working today: the member scheduled all day and the one
// clocked in without a shift are not marked, the one without a shift is, and one on time off shows
// that instead.
TEST(CartRowStaff, ASellerPickerMarksOnlyTheStaffOffShiftToday) {
    SalesCard s;
    ASSERT_TRUE(s.load());
    // Taken once, so the weekday and the times around it all come from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    // Minutes 0 to 1440 span the whole day, so Anna is on shift at whatever hour the test runs.
    // The weekday is Qt's, 1 for Monday to 7 for Sunday.
    s.store.insert("INSERT INTO staff_schedules (staff_id, weekday, start_minute, end_minute, created_at) VALUES (?, ?, 0, 1440, 0)",
                   {s.store.anna, std::int64_t{now.date().dayOfWeek()}});
    const std::int64_t cara = s.store.insert("INSERT INTO staff (name, pin) VALUES ('Cara', 'z')");
    s.store.insert("INSERT INTO staff_schedules (staff_id, weekday, start_minute, end_minute, created_at) VALUES (?, ?, 0, 1440, 0)",
                   {cara, std::int64_t{now.date().dayOfWeek()}});
    // Cara has the same full-day shift, with time off from an hour ago to an hour from now. The
    // time off has to win over the shift, and she must not be marked as off shift as well.
    s.store.insert("INSERT INTO staff_time_off (staff_id, start_at, end_at, type, created_at) VALUES (?, ?, ?, 'sick', 0)",
                   {cara, std::int64_t(now.addSecs(-3600).toSecsSinceEpoch()), std::int64_t(now.addSecs(3600).toSecsSinceEpoch())});

    // Without a shift today but clocked in: working now.
    const std::int64_t dana = s.store.insert("INSERT INTO staff (name, pin) VALUES ('Dana', 'w')");
    // Clocked in half an hour ago with no schedule row, so being clocked in is the one thing that
    // keeps Dana from being marked.
    s.store.insert("INSERT INTO time_clocks (staff_id, clocked_in_at) VALUES (?, ?)",
                   {dana, std::int64_t(now.addSecs(-1800).toSecsSinceEpoch())});

    // Category and current member are left unset. This request asks for the off-shift mark and
    // turns the busy display off.
    CartStaffPickRequest request;
    request.title = [] { return QStringLiteral("Who sold this Gift Certificate?"); };
    request.anyLabel = [] { return QStringLiteral("No seller"); };
    request.showBusy = false;
    request.tagOffShift = true;
    auto picked = pickCartRowStaff(&s.dialogs, &s.schedule, request);
    // Gives an empty text while the tile is not visible, so the waits below can test for emptiness
    // without handling a null item.
    const auto tile = [&](std::int64_t id) {
        QQuickItem* row = s.item(QString("staffPickerRow-%1").arg(id));
        return row ? visibleText(row) : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return !tile(s.store.anna).isEmpty() && !tile(s.store.ben).isEmpty() && !tile(dana).isEmpty(); }));
    // Cara is not waited for above, because her tile is expected after the list is expanded.
    s.harness.click(s.item("staffPickerShowMore"));
    ASSERT_TRUE(waitUntil([&] { return !tile(cara).isEmpty(); }));
    struct Case { const char* who; std::int64_t id; bool offShift; bool timeOff; };
    const Case cases[] = {
        {"scheduled all day", s.store.anna, false, false},
        {"no shift", s.store.ben, true, false},
        {"no shift but clocked in", dana, false, false},
        {"on time off", cara, false, true},
    };
    // Both marks are checked for every member, so a mark that should be absent fails the test just
    // as a missing one does.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        const QString text = tile(c.id);
        EXPECT_EQ(text.contains("Off shift"), c.offShift) << text.toStdString();
        EXPECT_EQ(text.contains("Time off"), c.timeOff) << text.toStdString();
    }
    s.harness.shotEveryScript("seller_picker_off_shift");
    s.harness.click(s.item(QString("staffPickerRow-%1").arg(s.store.anna)));
    // The answer has two layers, and both must hold a value before the id can be read.
    const auto answer = test::waitFor(std::move(picked));
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ((*answer)->id, s.store.anna);
}

} // namespace
} // namespace glimmerpad::test
