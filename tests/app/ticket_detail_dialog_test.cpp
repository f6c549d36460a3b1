// A ticket of the day opened in its own detail dialog over the running program on the
// demonstration store (as a turn sheet's ticket cell opens it): the ticket's panel shows its
// customer and service, and the panel's close action closes the dialog. Its "Go To Payments" opens
// the checkout over the dialog, where it takes taps; the dialog comes back when the checkout closes
// unpaid, and closes once the ticket is paid.

#include "core/utils/detach.h"
#include "demo_program_fixture.h"
#include "features/ticket/presentation/ticket_module.h"
#include "shared/l10n/app_localizations.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using namespace glimmerpad;

namespace {

// Whether any of the item shows inside the window.
bool onScreen(QQuickItem* item) {
    // isVisible() is also false when a parent is hidden. An item taken out of the scene has no
    // window, and checking that first keeps the size read below from going through null.
    if (!item || !item->isVisible() || !item->window())
        return false;
    const QRectF window(QPointF(0, 0), QSizeF(item->window()->size()));
    // The visible flag says nothing about position, so the item's rectangle is mapped through its
    // parents' transforms and compared with the window. An item slid outside the window, or one
    // without any size, counts as not on screen. Being covered by another item is not noticed.
    return window.intersects(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
}

// What shows in the program's window, found by name, waited for and tapped.
struct OnScreen {
    // Held by reference, so an OnScreen must not outlive the program it looks at.
    test::DemoProgram& program;
    // Filled in from program when a test writes OnScreen{program}, which is why it has to stay
    // declared after it.
    QQuickItem* window = program.harness.view().contentItem();

    // Returns the item as soon as it shows, or null after ten seconds, so callers can assert on
    // the pointer directly.
    QQuickItem* shown(const QString& name) const {
        QQuickItem* found = nullptr;
        // The lookup is repeated on each poll because the item may not exist yet, or may be
        // replaced while waiting. The assignment inside the lambda leaves the latest result in
        // found.
        test::waitUntil([&] { return onScreen(found = test::findVisibleItem(window, name)); }, 10000);
        // The outcome of the wait is not used. Testing the last item once more turns a timeout
        // into null, even if an item of that name was found but lay outside the window.
        return onScreen(found) ? found : nullptr;
    }
    bool gone(const QString& name) const {
        // onScreen() is false for null, so an item that was destroyed, hidden or moved out of the
        // window counts as gone alike.
        return test::waitUntil([&] { return !onScreen(test::findVisibleItem(window, name)); }, 10000);
    }
    // A tap on what shows under that name; false when nothing does.
    bool tap(const QString& name) const {
        // Waits through shown(), so a tap may follow directly on the step that brings the button
        // up. The result says that there was something to click, not what the click achieved;
        // callers check that with shown() or gone().
        QQuickItem* item = shown(name);
        if (item)
            program.harness.click(item);
        return item != nullptr;
    }
};

// The first in-service ticket of the demonstration day with a customer and a service line.
struct DayTicket {
    std::int64_t id = 0;
    std::string customer;
    std::string service;
};
std::optional<DayTicket> ticketInService(test::DemoProgram& program) {
    // The rows come straight from the program's store, so the tests take names and ids from the
    // data instead of fixing them in code.
    const std::unique_ptr<db::AppDatabase> store = program.openStore();
    // The inner joins drop tickets that lack a customer or a service line. A ticket with several
    // lines yields several rows, and LIMIT 1 keeps one of them, from the ticket with the lowest
    // id.
    const auto row = store->select(
        "SELECT t.id, c.name, s.service_name FROM tickets t JOIN ticket_customers tc ON tc.ticket_id = t.id "
        "JOIN customers c ON c.id = tc.customer_id JOIN ticket_services s ON s.ticket_id = t.id "
        "WHERE t.status = 'in_service' ORDER BY t.id LIMIT 1");
    if (row.size() != 1u)
        return std::nullopt;
    // The values are read by position, so the order of the SELECT's columns must match the order
    // of DayTicket's fields.
    return DayTicket{std::get<std::int64_t>(row[0].at(0)), std::get<std::string>(row[0].at(1)),
                     std::get<std::string>(row[0].at(2))};
}

// Opens the ticket's dialog as the dashboard's turn sheet does; `closed` turns true when it closed.
void openDialog(test::DemoProgram& program, std::int64_t ticketId, std::shared_ptr<bool> closed) {
    // The context is taken by reference from the shell's root and handed to the coroutine as a
    // pointer. It must therefore stay alive for as long as the dialog is open.
    const boot::AppContext& context = program.shell.root()->context();
    const auto open = context.read(boot::providers::ticketDetailDialog);
    // The coroutine's inputs are passed as parameters and not captured. Parameters are copied into
    // the coroutine's frame, while captures would stay in the temporary lambda object, which is
    // gone once this statement ends and long before the dialog closes.
    utils::detach(
        [](decltype(open) open, const boot::AppContext* context, std::int64_t id, std::shared_ptr<bool> closed) -> QCoro::Task<> {
            // This await lasts as long as the dialog is open, so the flag set after it tells a
            // finished dialog from one that is merely hidden. Meanwhile openDialog has returned,
            // and the tests go on working with the panel. The shared pointer keeps the flag alive
            // until the coroutine is done with it.
            co_await open(context, id);
            *closed = true;
        }(open, &context, ticketId, std::move(closed)),
        {});
}

} // namespace

// The running program on the demonstration store, signed in on the dashboard, and the day's first
// ticket in service.
class TicketDetailDialog : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests may use ticket
    // without checking it again.
    void SetUp() override {
        // Set before the program starts, because the tests look for English labels such as "Go To
        // Payments".
        setActiveLanguage(AppLanguage::English);
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.signIn("2468"));
        ASSERT_TRUE(program.at("/dashboard"));
        ticket = ticketInService(program);
        ASSERT_TRUE(ticket) << "the demonstration day has a ticket in service";
    }

    // Members are destroyed in reverse order, so the environment, declared first, outlasts the
    // program built on it.
    test::BootEnvironment env;
    test::DemoProgram program{env};
    std::optional<DayTicket> ticket;
};

TEST_F(TicketDetailDialog, ATicketOfTheDayOpensInItsOwnDialogAndItsCloseActionClosesIt) {
    const std::int64_t ticketId = ticket->id;
    const std::string& customer = ticket->customer;
    const std::string& service = ticket->service;

    // Shared with the coroutine that awaits the dialog; it turns true after that await has
    // finished.
    auto closed = std::make_shared<bool>(false);
    openDialog(program, ticketId, closed);
    QQuickItem* panel = program.item(QStringLiteral("ticketDetailPanel"));
    ASSERT_TRUE(panel);
    // The panel can be there before its ticket has been read, so the text is polled until customer
    // and service both appear. On a timeout the message prints what the panel shows instead.
    EXPECT_TRUE(test::waitUntil([&] {
        const QString text = test::visibleText(panel);
        return text.contains(QString::fromStdString(customer)) && text.contains(QString::fromStdString(service));
    }, 10000)) << test::visibleText(panel).toStdString();
    EXPECT_TRUE(program.at("/dashboard")) << "the dialog stands over the screen it was opened from";
    program.harness.shotEveryLook(QStringLiteral("ticket-detail-dialog"));

    QQuickItem* close = program.item(QStringLiteral("ticketDetailClose"));
    ASSERT_TRUE(close);
    program.harness.click(close);
    // The tap does not set the flag itself. The dialog's awaited call has to finish first, and
    // that needs the event loop to turn.
    ASSERT_TRUE(test::waitUntil([&] { return *closed; }));
    // Either outcome is accepted, a panel that was destroyed or one that is kept but hidden, so
    // the pointer is tested before it is asked for its visibility.
    EXPECT_FALSE(program.harness.findItem(QStringLiteral("ticketDetailPanel")) &&
                 program.harness.findItem(QStringLiteral("ticketDetailPanel"))->isVisible());
}

TEST_F(TicketDetailDialog, GoToPaymentsOpensTheCheckoutOverTheDialogWhereItTakesTapsAndAPaidTicketClosesTheDialog) {    auto closed = std::make_shared<bool>(false);
    openDialog(program, ticket->id, closed);

    const OnScreen screen{program};
    QQuickItem* window = screen.window;
    const auto shown = [&](const QString& name) { return screen.shown(name); };
    const auto gone = [&](const QString& name) { return screen.gone(name); };
    const auto tap = [&](const QString& name) { return screen.tap(name); };
    // The checkout of the ticket, priced: its tenders can be tapped.
    const auto checkoutReady = [&] {
        // The Cash button can show while the checkout is still working out the amount, and its
        // "blocked" property stays true until then. Waiting for the button alone could send a tap
        // that has no effect. Null comes back if either wait runs out.
        QQuickItem* cash = shown(QStringLiteral("checkoutPayCash"));
        return cash && test::waitUntil([&] { return !cash->property("blocked").toBool(); }, 10000) ? cash : nullptr;
    };
    // This pointer is used again after the checkout closes. That relies on the dialog being
    // hidden, not destroyed, while it stands aside.
    QQuickItem* panel = shown(QStringLiteral("ticketDetailPanel"));
    ASSERT_TRUE(panel);
    // The tap below needs the action to be there, and the panel may show before its buttons do.
    ASSERT_TRUE(test::waitUntil([&] { return test::visibleText(panel).contains("Go To Payments"); }, 10000))
        << test::visibleText(panel).toStdString();

    // The checkout stands over the dialog, which no longer shows, and takes the tap on Cash.
    ASSERT_TRUE(tap(QStringLiteral("ticketAction_checkout"))) << program.screenText().toStdString();
    QQuickItem* cash = checkoutReady();
    ASSERT_TRUE(cash) << program.screenText().toStdString();
    EXPECT_TRUE(test::visibleText(shown(QStringLiteral("checkoutDialog"))).contains(QString::fromStdString(ticket->service)));
    EXPECT_FALSE(onScreen(panel)) << "the ticket's dialog stands aside while its checkout runs";
    program.harness.shotEveryLook(QStringLiteral("ticket-detail-dialog-checkout"));
    program.harness.click(cash);
    ASSERT_TRUE(shown(QStringLiteral("checkoutCashPrompt"))) << program.screenText().toStdString();
    // Standing aside is not closing: the call that opened the dialog is still being awaited, so
    // the flag must stay false.
    EXPECT_FALSE(*closed);

    // Closed unpaid: the dialog is back with the ticket, and its own buttons take taps again.
    ASSERT_TRUE(tap(QStringLiteral("amountNumpadCancel"))) << program.screenText().toStdString();
    // The cash prompt lies over the checkout, so it has to be gone before the checkout's own close
    // button is tapped.
    ASSERT_TRUE(gone(QStringLiteral("checkoutCashPrompt")));
    ASSERT_TRUE(tap(QStringLiteral("checkoutClose"))) << program.screenText().toStdString();
    ASSERT_TRUE(gone(QStringLiteral("checkoutDialog")));
    // Asked of the pointer from before the checkout, so this shows that the same dialog came back
    // and not a new one built in its place.
    ASSERT_TRUE(onScreen(panel));
    EXPECT_FALSE(*closed);
    EXPECT_TRUE(test::visibleText(panel).contains(QString::fromStdString(ticket->customer)));
    program.harness.shotEveryLook(QStringLiteral("ticket-detail-dialog-after-checkout"));
    ASSERT_TRUE(tap(QStringLiteral("ticketAction_checkout"))) << program.screenText().toStdString();
    // The second checkout is looked up afresh, because the earlier cash pointer belongs to the one
    // that has closed.
    cash = checkoutReady();
    ASSERT_TRUE(cash) << program.screenText().toStdString();

    // Paid in cash: the ticket is completed and its dialog closes with the checkout.
    program.harness.click(cash);
    // The first quick amount is enough to settle the ticket, as the completed status at the end
    // confirms.
    ASSERT_TRUE(tap(QStringLiteral("amountNumpadQuick_0"))) << program.screenText().toStdString();
    ASSERT_TRUE(tap(QStringLiteral("amountNumpadOk"))) << program.screenText().toStdString();
    ASSERT_TRUE(tap(QStringLiteral("checkoutCompleteDone"))) << program.screenText().toStdString();
    // Nobody taps the dialog's close button here. The flag turns true because payment ends the
    // dialog by itself once Done is tapped.
    ASSERT_TRUE(test::waitUntil([&] { return *closed; }, 10000));
    EXPECT_TRUE(gone(QStringLiteral("checkoutDialog")));
    // Looked up by name this time: the dialog has closed, so its items may have been deleted and
    // the old panel pointer must not be used.
    EXPECT_FALSE(onScreen(test::findVisibleItem(window, QStringLiteral("ticketDetailPanel"))));
    // Reading the store shows that the payment was written down and not merely drawn on the
    // screen.
    const std::unique_ptr<db::AppDatabase> store = program.openStore();
    const auto status = store->select("SELECT status FROM tickets WHERE id = ?", {ticket->id});
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(std::get<std::string>(status[0].at(0)), "completed");
}

namespace {

// The turn sheet's cell of an in-service ticket of the customer.
QQuickItem* inServiceCell(QQuickItem* from, const QString& customer) {
    if (!from)
        return nullptr;
    // Items without an "info" property give an empty map and simply do not match, so the walk can
    // start at the grid and visit whatever lies inside it.
    const QVariantMap info = from->property("info").toMap();
    // A cell is accepted by kind and customer together. Matching with contains() leaves room for a
    // cell whose customer text holds more than the name.
    if (from->isVisible() && info.value(QStringLiteral("kind")).toString() == u"inService" &&
        info.value(QStringLiteral("customer")).toString().contains(customer))
        return from;
    // Depth first, in child order: the first match ends the search, and null means that no cell
    // fits yet, which lets the caller poll.
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = inServiceCell(child, customer))
            return found;
    return nullptr;
}

} // namespace

TEST_F(TicketDetailDialog, FromTheTurnSheetTheCheckoutStandsOverTheSheetAndTheDialogAndBothComeBackWhenItCloses) {
    const OnScreen screen{program};
    const auto shown = [&](const QString& name) { return screen.shown(name); };
    const auto gone = [&](const QString& name) { return screen.gone(name); };
    const auto tap = [&](const QString& name) { return screen.tap(name); };

    ASSERT_TRUE(tap(QStringLiteral("staffViewAll"))) << program.screenText().toStdString();
    QQuickItem* grid = shown(QStringLiteral("turnSheetGrid"));
    ASSERT_TRUE(grid);
    QQuickItem* cell = nullptr;
    // The cells may come after the grid, so the search is repeated. The assignment within the
    // condition keeps the cell of the last poll for the click below.
    ASSERT_TRUE(test::waitUntil([&] { return (cell = inServiceCell(grid, QString::fromStdString(ticket->customer))); }, 10000))
        << test::visibleText(grid).toStdString();
    program.harness.click(cell);
    QQuickItem* panel = shown(QStringLiteral("ticketDetailPanel"));
    ASSERT_TRUE(panel);
    ASSERT_TRUE(test::waitUntil([&] { return test::visibleText(panel).contains("Go To Payments"); }, 10000))
        << test::visibleText(panel).toStdString();

    ASSERT_TRUE(tap(QStringLiteral("ticketAction_checkout"))) << program.screenText().toStdString();
    QQuickItem* cash = shown(QStringLiteral("checkoutPayCash"));
    ASSERT_TRUE(cash) << program.screenText().toStdString();
    // As in the test above, the button is usable once the amount is known, not as soon as it
    // shows.
    ASSERT_TRUE(test::waitUntil([&] { return !cash->property("blocked").toBool(); }, 10000));
    // The sheet is waited for here, so the check on the dialog that follows can be made at once.
    EXPECT_TRUE(gone(QStringLiteral("turnSheetGrid"))) << "the sheet stands aside under the checkout";
    EXPECT_FALSE(onScreen(panel)) << "and so does the ticket's dialog";
    program.harness.look(QStringLiteral("turn-sheet-checkout_en_light"), AppLanguage::English, false);
    program.harness.click(cash);
    ASSERT_TRUE(shown(QStringLiteral("checkoutCashPrompt"))) << "the checkout takes the tap";

    // Taken apart from the top down: first the prompt, then the checkout, and each must be gone
    // before the next step relies on what lies below.
    ASSERT_TRUE(tap(QStringLiteral("amountNumpadCancel")));
    ASSERT_TRUE(gone(QStringLiteral("checkoutCashPrompt")));
    ASSERT_TRUE(tap(QStringLiteral("checkoutClose")));
    ASSERT_TRUE(gone(QStringLiteral("checkoutDialog")));
    EXPECT_TRUE(shown(QStringLiteral("turnSheetGrid"))) << "the sheet is back";
    // The same panel pointer as before the checkout, so both layers were kept and not opened anew.
    EXPECT_TRUE(onScreen(panel)) << "with the ticket's dialog over it";
    // The look leaves its language in force, as the Chinese label expected next shows. This also
    // proves that a dialog which was set aside still follows a change of language. The last look
    // goes back to English.
    program.harness.look(QStringLiteral("turn-sheet-after-checkout_zh_Hant_light"), AppLanguage::TraditionalChinese, false);
    EXPECT_TRUE(test::visibleText(panel).contains(QString::fromUtf8("前往付款")));
    program.harness.look(QStringLiteral("turn-sheet-after-checkout_en_light"), AppLanguage::English, false);
}

namespace {

// An in-service ticket of the demonstration day whose one service line is its only line.
std::optional<DayTicket> singleServiceTicket(db::AppDatabase& store) {
    // With one service line, no products and no payments, the price of that line alone decides
    // what is due. Setting it to zero therefore brings the whole ticket to zero, which both tests
    // below depend on. The store is passed in because the query runs while the program is still
    // being set up.
    const auto row = store.select(
        "SELECT t.id, c.name, s.service_name FROM tickets t JOIN ticket_customers tc ON tc.ticket_id = t.id "
        "JOIN customers c ON c.id = tc.customer_id JOIN ticket_services s ON s.ticket_id = t.id "
        "WHERE t.status = 'in_service' AND (SELECT COUNT(*) FROM ticket_services x WHERE x.ticket_id = t.id) = 1 "
        "AND NOT EXISTS (SELECT 1 FROM ticket_products p WHERE p.ticket_id = t.id) "
        "AND NOT EXISTS (SELECT 1 FROM payments p WHERE p.ticket_id = t.id) ORDER BY t.id LIMIT 1");
    if (row.size() != 1u)
        return std::nullopt;
    return DayTicket{std::get<std::int64_t>(row[0].at(0)), std::get<std::string>(row[0].at(1)),
                     std::get<std::string>(row[0].at(2))};
}

} // namespace

// The demonstration store with one in-service ticket changed before the program starts.
class TicketPanelGoToPayments : public ::testing::Test {
protected:
    // Returns a bool because a fatal gtest assertion cannot be used in a function that returns a
    // value; the tests assert on the result.
    bool startWith(const std::function<void(db::AppDatabase&, const DayTicket&)>& change) {
        setActiveLanguage(AppLanguage::English);
        // The ticket is picked and changed in one callback, so the program first reads the store
        // with the change already in it. If no ticket fits, change is not called and startWith
        // returns false.
        const bool started = program.start([&](db::AppDatabase& store) {
            ticket = singleServiceTicket(store);
            if (ticket)
                change(store, *ticket);
        });
        // The order matters: signing in is tried only after a good start with a ticket, and the
        // dashboard is checked only after signing in.
        return started && ticket && program.signIn("2468") && program.at("/dashboard");
    }
    // Reads the stored status at the moment of the call. A missing row gives an empty text, so a
    // comparison fails with a readable message. The ticket must have been set by startWith.
    std::string status() const {
        const auto row = program.openStore()->select("SELECT status FROM tickets WHERE id = ?", {ticket->id});
        return row.size() == 1u ? std::get<std::string>(row[0].at(0)) : std::string();
    }

    test::BootEnvironment env;
    test::DemoProgram program{env};
    std::optional<DayTicket> ticket;
};

TEST_F(TicketPanelGoToPayments, AnOpenPricedLineStillAtZeroIsPricedFirstAndCancellingOpensNoCheckout) {
    ASSERT_TRUE(startWith([](db::AppDatabase& store, const DayTicket& t) {
        // Two things make the line wait for a price: the service it points to has the open price
        // type, and the line itself still stands at 0. The first is a property of the service, the
        // second of this ticket's line.
        store.execute("UPDATE services SET price_type = 'open' WHERE id = (SELECT service_id FROM ticket_services "
                      "WHERE ticket_id = ?)", {t.id});
        store.execute("UPDATE ticket_services SET price = 0 WHERE ticket_id = ?", {t.id});
    })) << "the demonstration day has an in-service ticket of one service";
    auto closed = std::make_shared<bool>(false);
    openDialog(program, ticket->id, closed);
    const OnScreen screen{program};
    QQuickItem* panel = screen.shown(QStringLiteral("ticketDetailPanel"));
    ASSERT_TRUE(panel);
    ASSERT_TRUE(test::waitUntil([&] { return test::visibleText(panel).contains("Open Price"); }, 10000))
        << test::visibleText(panel).toStdString();

    // Cancelled: no checkout, the line stays at $0.
    ASSERT_TRUE(screen.tap(QStringLiteral("ticketAction_checkout")));
    // The same button that leads to the checkout elsewhere brings up the price prompt here.
    ASSERT_TRUE(screen.shown(QStringLiteral("openPriceEnter-0"))) << test::visibleText(screen.window).toStdString();
    const QString gate = test::visibleText(screen.window);
    EXPECT_TRUE(gate.contains("Open-price items still at $0") && gate.contains(QString::fromStdString(ticket->service)))
        << gate.toStdString();
    program.harness.shotEveryLook(QStringLiteral("ticket-open-price-gate"));
    ASSERT_TRUE(screen.tap(QStringLiteral("openPriceGateCancel")));
    ASSERT_TRUE(screen.gone(QStringLiteral("openPriceEnter-0")));
    // Checked after the prompt has gone, so it is the outcome of cancelling that is looked at.
    EXPECT_FALSE(test::findVisibleItem(screen.window, QStringLiteral("checkoutDialog")));

    // Priced: the price is written to the line and the checkout opens with it.
    ASSERT_TRUE(screen.tap(QStringLiteral("ticketAction_checkout")));
    ASSERT_TRUE(screen.tap(QStringLiteral("openPriceEnter-0"))) << program.screenText().toStdString();
    // The digits fill in from the cents: 4, 0, 0, 0 makes 4000 cents, or $40.00, the price
    // expected in the store below.
    for (const char* key : {"numpadKey_4", "numpadKey_0", "numpadKey_0", "numpadKey_0"})
        ASSERT_TRUE(screen.tap(QString::fromLatin1(key))) << program.screenText().toStdString();
    ASSERT_TRUE(screen.tap(QStringLiteral("amountNumpadOk")));
    ASSERT_TRUE(screen.tap(QStringLiteral("openPriceGateContinue"))) << program.screenText().toStdString();
    ASSERT_TRUE(screen.shown(QStringLiteral("checkoutPayCash"))) << program.screenText().toStdString();
    // Read once the checkout shows, by which time the price must be stored. One row is expected
    // because the ticket was chosen for its single line.
    const auto price = program.openStore()->select("SELECT price FROM ticket_services WHERE ticket_id = ?", {ticket->id});
    ASSERT_EQ(price.size(), 1u);
    EXPECT_DOUBLE_EQ(std::get<double>(price[0].at(0)), 40.0);
}

TEST_F(TicketPanelGoToPayments, ATicketItsPackageCoversIsCompletedAfterConfirmingWithoutTheCheckout) {
    ASSERT_TRUE(startWith([](db::AppDatabase& store, const DayTicket& t) {
        // The package with the lowest id is borrowed and rewritten to suit the ticket, whatever it
        // was before.
        const auto card = store.selectValue("SELECT MIN(id) FROM customer_packages");
        ASSERT_TRUE(card);
        // The package gets the ticket's own customer and service, five sessions left out of five,
        // an active status and no expiry date, so nothing stands in the way of redeeming it. The
        // placeholders are filled in order: the ticket for the customer, the ticket again for the
        // service, then the package.
        store.execute("UPDATE customer_packages SET customer_id = (SELECT customer_id FROM ticket_customers WHERE "
                      "ticket_id = ? LIMIT 1), service_id = (SELECT service_id FROM ticket_services WHERE ticket_id = ?), "
                      "category_ids = NULL, type = 'sessions', total_sessions = 5, remaining_sessions = 5, "
                      "status = 'active', expires_at = NULL WHERE id = ?", {t.id, t.id, *card});
        // SQL reads the right-hand sides from the row as it was before the update, so
        // pre_redeem_price receives the old price although the same statement sets price to 0.
        store.execute("UPDATE ticket_services SET customer_package_id = ?, pre_redeem_price = price, price = 0 "
                      "WHERE ticket_id = ?", {*card, t.id});
    })) << "the demonstration day has an in-service ticket of one service";
    auto closed = std::make_shared<bool>(false);
    openDialog(program, ticket->id, closed);
    const OnScreen screen{program};
    QQuickItem* panel = screen.shown(QStringLiteral("ticketDetailPanel"));
    ASSERT_TRUE(panel);
    ASSERT_TRUE(test::waitUntil([&] { return test::visibleText(panel).contains("Go To Payments"); }, 10000));

    // Not confirmed: the ticket stays open.
    ASSERT_TRUE(screen.tap(QStringLiteral("ticketAction_checkout")));
    // With nothing due, the action asks for confirmation in place of opening the checkout.
    ASSERT_TRUE(screen.shown(QStringLiteral("settingsConfirmConfirm"))) << test::visibleText(screen.window).toStdString();
    const QString text = test::visibleText(screen.window);
    EXPECT_TRUE(text.contains("Complete Ticket") && text.contains("Redeem & Complete") &&
                text.contains(QString::fromStdString(ticket->service)))
        << text.toStdString();
    program.harness.shotEveryLook(QStringLiteral("ticket-zero-due-confirm"));
    ASSERT_TRUE(screen.tap(QStringLiteral("settingsConfirmCancel")));
    ASSERT_TRUE(screen.gone(QStringLiteral("settingsConfirmConfirm")));
    EXPECT_FALSE(test::findVisibleItem(screen.window, QStringLiteral("checkoutDialog")));
    // Cancelling must leave the stored status alone, not just close the prompt.
    EXPECT_EQ(status(), "in_service");

    // Confirmed: completed with nothing paid, and the dialog closes.
    ASSERT_TRUE(screen.tap(QStringLiteral("ticketAction_checkout")));
    ASSERT_TRUE(screen.tap(QStringLiteral("settingsConfirmConfirm"))) << program.screenText().toStdString();
    // Confirming ends the dialog by itself, without a tap on its close button.
    ASSERT_TRUE(test::waitUntil([&] { return *closed; }, 10000)) << program.screenText().toStdString();
    EXPECT_EQ(status(), "completed");
    // The package is found through the ticket's line. Confirming redeems one session, so 5 becomes
    // 4, while the cancelled attempt before it took none.
    const auto left = program.openStore()->select(
        "SELECT remaining_sessions FROM customer_packages WHERE id = (SELECT customer_package_id FROM ticket_services "
        "WHERE ticket_id = ?)", {ticket->id});
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(std::get<std::int64_t>(left[0].at(0)), 4);
}
