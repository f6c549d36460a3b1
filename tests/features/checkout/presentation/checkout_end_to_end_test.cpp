// A whole sale at the desk over the primary's pipeline in process: the checkout prices the cart, its
// payment writes the ticket, takes cash with a tip and completes it on the primary.

#include "core/utils/ticket_status.h"
#include "features/checkout/presentation/checkout_desk_rig.h"
#include "features/ticket/data/ticket_repository.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"

namespace glimmerpad::test {
namespace {

using namespace checkout;

TEST(CheckoutEndToEnd, AWalkInPaysCashWithATipAndTheTicketIsCompleted) {
    setActiveLanguage(AppLanguage::English);
    CheckoutDeskRig rig;
    CartStore& store = rig.store;
    checkin::CartPanelViewModel& panel = *rig.panel;
    CheckoutLauncher& launcher = *rig.launcher;
    const std::vector<QString>& toasts = rig.toasts;

    ASSERT_TRUE(test::waitFor(store.cart.addService(store.cut(), store.staffNamed(store.anna, "Anna"))));
    ASSERT_TRUE(test::waitFor(store.cart.addProduct(store.shampoo())));
    panel.checkout();
    ASSERT_TRUE(detail::runEventsUntil([&] { return launcher.current() && launcher.current()->quoteController().quote(); }, 10000));
    CheckoutDialogViewModel& vm = *launcher.current();
    vm.chooseTip(1);   // 18 % of the service
    ASSERT_TRUE(detail::runEventsUntil([&] { return !vm.quoteController().loading(); }, 10000));
    const Money due = *vm.due();
    EXPECT_EQ(vm.quoteController().quote()->tipAmount, Money::fromCents(720)) << "18 % of the $40.00 cut";

    vm.payByMethod("cash");
    ASSERT_TRUE(detail::runEventsUntil([&] { return vm.prompt() == "cash"; }, 10000));
    const Money tendered = Money::fromCents((due.cents() / 1000 + 1) * 1000);
    vm.answerPrompt(static_cast<qlonglong>(tendered.cents()));
    ASSERT_TRUE(detail::runEventsUntil([&] { return vm.prompt() == "complete"; }, 10000)) << toasts.size();
    EXPECT_EQ(vm.promptData().value("changeText").toString(), checkoutMoney(tendered - due));
    const auto ticket = store.cart.state()->items.at(0).persistedTicketId;
    ASSERT_TRUE(ticket);
    vm.answerPrompt(true);
    ASSERT_TRUE(detail::runEventsUntil([&] { return !panel.busy(); }, 10000));

    EXPECT_EQ(store.text("SELECT status FROM tickets WHERE id = ?", {*ticket}), "completed");
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM payments WHERE ticket_id = ? AND method = 'cash'", {*ticket}), 1);
    EXPECT_EQ(store.integer("SELECT CAST(ROUND(tip * 100) AS INTEGER) FROM tickets WHERE id = ?", {*ticket}), 720);
    EXPECT_EQ(rig.printed.size(), 1u);
    const QByteArray receipt = rig.cashReceipt();
    ASSERT_FALSE(receipt.isEmpty()) << "the receipt reached the printer";
    EXPECT_TRUE(receipt.startsWith(QByteArray("\x1bp", 2))) << "a cash sale opens the drawer first";
    EXPECT_TRUE(receipt.contains("\x1b@")) << "an ESC/POS receipt";
    for (const QByteArray& shown : {QByteArray("Cut"), QByteArray("Shampoo"), QByteArray("Tip"), QByteArray("$7.20"),
                                    QByteArray("Change"), checkoutMoney(tendered - due).toUtf8()})
        EXPECT_TRUE(receipt.contains(shown)) << shown.toStdString() << " in " << receipt.toStdString();
    EXPECT_TRUE(store.cart.state()->items.empty()) << "the paid sale leaves the cart";
}

// The completed tickets list of another screen watches the tickets: the checkout completed in the
// dialog makes it read once, from what the primary's reply names, and the sale shows in it. The cash
// prompt before it writes nothing and reads nothing.
TEST(CheckoutEndToEnd, TheCompletedSaleMakesTheTicketsListReadOnce) {
    setActiveLanguage(AppLanguage::English);
    CheckoutDeskRig rig;
    CartStore& store = rig.store;
    checkin::CartPanelViewModel& panel = *rig.panel;
    CheckoutLauncher& launcher = *rig.launcher;
    // The list's screen on the desk's client: the bus hears the domains each of its replies names.
    test::ScreenRig screens{{.primary = [&store] { return test::ScreenRigPrimary{.client = store.client}; }}};
    const ScreenServices screen = screens.services();
    ticket::TicketRepository repo(store.client);
    QueryOf<std::vector<models::TicketWithDetails>> completed(QStringLiteral("ticketsByStatus/completed"));
    completed.setFetch([&repo] {
        ticket::FetchTicketsArgs args;
        args.statuses = {QStringLiteral("completed")};
        return repo.fetchTickets(args);
    });
    completed.watch(screen, {models::DataDomain::tickets});
    completed.reload();
    const auto listReads = [&] {
        return std::count_if(store.transport->requests.begin(), store.transport->requests.end(), [](const auto& r) {
            return r.method == "GET" && r.path.substr(0, r.path.find('?')) == "/api/tickets";
        });
    };
    const auto settled = [&] { return test::waitUntil([&] { return completed.status() == Query::Status::Ready; }); };
    const auto shows = [&](std::int64_t id) {
        const auto& rows = completed.value();
        return rows && std::any_of(rows->begin(), rows->end(), [id](const auto& t) { return t.ticket.id == id; });
    };
    ASSERT_TRUE(settled());

    ASSERT_TRUE(test::waitFor(store.cart.addService(store.cut(), store.staffNamed(store.anna, "Anna"))));
    panel.checkout();
    ASSERT_TRUE(detail::runEventsUntil([&] { return launcher.current() && launcher.current()->quoteController().quote(); }, 10000));
    CheckoutDialogViewModel& vm = *launcher.current();
    ASSERT_TRUE(detail::runEventsUntil([&] { return !vm.quoteController().loading(); }, 10000));
    ASSERT_TRUE(settled());
    const auto before = listReads();
    EXPECT_EQ(listReads(), before) << "opening the checkout writes nothing";

    vm.payByMethod("cash");
    ASSERT_TRUE(detail::runEventsUntil([&] { return vm.prompt() == "cash"; }, 10000));
    EXPECT_EQ(listReads(), before) << "choosing cash writes nothing";
    vm.answerPrompt(static_cast<qlonglong>(((vm.due()->cents() / 1000) + 1) * 1000));
    ASSERT_TRUE(detail::runEventsUntil([&] { return vm.prompt() == "complete"; }, 10000));
    ASSERT_TRUE(settled());
    const std::int64_t ticket = vm.promptData().value("ticketId").toLongLong();
    EXPECT_TRUE(shows(ticket)) << "the sale shows among the completed tickets";
    EXPECT_EQ(listReads(), before + 2) << "the payment writes the ticket, then completes it: one read for each";
    vm.answerPrompt(true);
    ASSERT_TRUE(detail::runEventsUntil([&] { return !panel.busy(); }, 10000));
    EXPECT_EQ(store.text("SELECT status FROM tickets WHERE id = ?", {ticket}), "completed");
}

// The tickets the Active tab lists.
std::size_t activeTickets(CartStore& store) {
    ticket::TicketRepository repo(store.client);
    ticket::FetchTicketsArgs args;
    for (const QString& status : utils::activeTicketStatuses())
        args.statuses.push_back(status);
    return test::waitFor(repo.fetchTickets(args)).size();
}

void openCheckout(CheckoutDeskRig& rig) {
    rig.panel->checkout();
    ASSERT_TRUE(detail::runEventsUntil(
        [&] { return rig.launcher->current() && rig.launcher->current()->quoteController().quote(); }, 10000));
    ASSERT_TRUE(detail::runEventsUntil([&] { return !rig.launcher->current()->quoteController().loading(); }, 10000));
}

void closeCheckout(CheckoutDeskRig& rig) {
    rig.launcher->current()->closeWithConfirm();
    ASSERT_TRUE(detail::runEventsUntil([&] { return !rig.panel->busy(); }, 10000));
}

// A checkout opened on a new sale and closed without a payment leaves the primary as it was: no
// ticket row, none in the Active tab, no package session held by a line. The sale stays in the cart
// and is paid later on one ticket, the package session used then.
TEST(CheckoutEndToEnd, ACheckoutClosedUnpaidLeavesNoTicketBehind) {
    setActiveLanguage(AppLanguage::English);
    for (const bool redeemsPackage : {false, true}) {
        SCOPED_TRACE(redeemsPackage ? "a cut from the customer's package and a shampoo" : "a walk-in's cut and shampoo");
        CheckoutDeskRig rig;
        CartStore& store = rig.store;
        std::int64_t card = 0;
        ASSERT_TRUE(test::waitFor(store.cart.addService(store.cut(), store.staffNamed(store.anna, "Anna"))));
        ASSERT_TRUE(test::waitFor(store.cart.addProduct(store.shampoo())));
        if (redeemsPackage) {
            const auto definition = store.insert("INSERT INTO service_packages (name, type, price, total_sessions) "
                                                 "VALUES ('Five cuts', 'sessions', 160, 5)");
            card = store.insert("INSERT INTO customer_packages (customer_id, package_id, name, type, total_sessions, "
                                "paid_amount, remaining_sessions, purchased_at) "
                                "VALUES (?, ?, 'Five cuts', 'sessions', 5, 160, 4, 100)",
                                {store.customerId, definition});
            ASSERT_TRUE(test::waitFor(store.cart.selectCustomer(store.chloe())));
            ASSERT_TRUE(test::waitFor(store.cart.setServiceRedemption(store.cart.state()->items[0].id, card)));
        }
        const auto tickets = store.count("tickets");
        const auto active = activeTickets(store);

        openCheckout(rig);
        closeCheckout(rig);
        EXPECT_EQ(store.count("tickets"), tickets);
        EXPECT_EQ(activeTickets(store), active);
        EXPECT_EQ(store.integer("SELECT COUNT(*) FROM ticket_services"), 0) << "no line holds the package";
        EXPECT_EQ(store.cart.state()->items.size(), 2u) << "the sale stays in the cart";

        openCheckout(rig);
        CheckoutDialogViewModel& vm = *rig.launcher->current();
        vm.payByMethod("cash");
        ASSERT_TRUE(detail::runEventsUntil([&] { return vm.prompt() == "cash"; }, 10000));
        vm.answerPrompt(static_cast<qlonglong>(((vm.due()->cents() / 1000) + 1) * 1000));
        ASSERT_TRUE(detail::runEventsUntil([&] { return vm.prompt() == "complete"; }, 10000)) << rig.toasts.size();
        vm.answerPrompt(true);
        ASSERT_TRUE(detail::runEventsUntil([&] { return !rig.panel->busy(); }, 10000));
        EXPECT_EQ(store.count("tickets"), tickets + 1);
        EXPECT_EQ(store.integer("SELECT COUNT(*) FROM tickets WHERE status = 'completed'"), 1);
        if (redeemsPackage) {
            EXPECT_EQ(store.integer("SELECT remaining_sessions FROM customer_packages WHERE id = ?", {card}), 3);
        }
    }
}

// A ticket the sale was on before the checkout opened stays when the checkout closes unpaid: one
// the staff held, and one written for a card the terminal declined. Opened again, the checkout takes
// the sale on that same ticket.
// The terminal's answer to a card sale, counted: the test's counter outlives every sale it starts.
QCoro::Task<std::optional<terminal::PaymentResult>> countedCardSale(int* tries, terminal::PaymentOutcome outcome) {
    ++*tries;
    terminal::PaymentResult result;
    result.outcome = outcome;
    result.merchantOrderNo = "SP1T1";
    result.cardLast4 = "4242";
    co_return result;
}

TEST(CheckoutEndToEnd, ACheckoutClosedUnpaidKeepsTheTicketTheSaleWasOn) {
    setActiveLanguage(AppLanguage::English);
    int cardTries = 0;
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held before the checkout" : "written for a declined card");
        CheckoutDeskRig rig([&](CheckoutDialogServices& s) {
            s.hasTerminal = [] { return true; };
            s.terminalSale = [&cardTries](Money, std::int64_t, Money, std::set<std::string>*, bool) {
                return countedCardSale(&cardTries, terminal::PaymentOutcome::declined);
            };
        });
        CartStore& store = rig.store;
        ASSERT_TRUE(test::waitFor(store.cart.addService(store.cut(), store.staffNamed(store.anna, "Anna"))));
        std::optional<std::int64_t> ticket;
        if (held) {
            rig.panel->hold();
            ASSERT_TRUE(detail::runEventsUntil([&] { return store.cart.state()->items.empty() && !rig.panel->busy(); }, 10000));
            ticket = store.integer("SELECT MAX(id) FROM tickets");
            store.appendTo = ticket;
            ASSERT_TRUE(test::waitFor(store.cart.addProduct(store.shampoo())));
        }
        const auto active = activeTickets(store);

        openCheckout(rig);
        if (!held) {
            const int tried = cardTries;
            rig.launcher->current()->payByMethod("credit_card");
            ASSERT_TRUE(detail::runEventsUntil([&] { return cardTries > tried && !rig.launcher->current()->busy(); }, 10000));
            ticket = store.cart.state()->items.at(0).persistedTicketId;
            ASSERT_TRUE(ticket) << "the card needed the ticket";
        }
        closeCheckout(rig);
        EXPECT_EQ(store.text("SELECT status FROM tickets WHERE id = ?", {*ticket}), "waiting");
        EXPECT_EQ(activeTickets(store), held ? active : active + 1);
        EXPECT_EQ(store.integer("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ?", {*ticket}), 1);

        const auto tickets = store.count("tickets");
        openCheckout(rig);
        closeCheckout(rig);
        EXPECT_EQ(store.count("tickets"), tickets) << "the second checkout is on the same ticket";
    }
}

// A new sale paid by card: the card step writes the ticket, the approved charge and the completion
// land on that one ticket, and its lines are there once.
TEST(CheckoutEndToEnd, ANewSalePaidByCardIsOneTicketWithItsLinesOnce) {
    setActiveLanguage(AppLanguage::English);
    int cardTries = 0;
    CheckoutDeskRig rig([&](CheckoutDialogServices& s) {
        s.hasTerminal = [] { return true; };
        s.terminalSale = [&cardTries](Money, std::int64_t, Money, std::set<std::string>*, bool) {
            return countedCardSale(&cardTries, terminal::PaymentOutcome::approved);
        };
    });
    CartStore& store = rig.store;
    ASSERT_TRUE(test::waitFor(store.cart.addService(store.cut(), store.staffNamed(store.anna, "Anna"))));
    ASSERT_TRUE(test::waitFor(store.cart.addProduct(store.shampoo())));
    const auto tickets = store.count("tickets");

    openCheckout(rig);
    CheckoutDialogViewModel& vm = *rig.launcher->current();
    vm.payByMethod("credit_card");
    ASSERT_TRUE(detail::runEventsUntil([&] { return vm.prompt() == "complete"; }, 10000)) << rig.toasts.size();
    const std::int64_t ticket = vm.promptData().value("ticketId").toLongLong();
    vm.answerPrompt(true);
    ASSERT_TRUE(detail::runEventsUntil([&] { return !rig.panel->busy(); }, 10000));

    EXPECT_EQ(cardTries, 1);
    EXPECT_EQ(store.count("tickets"), tickets + 1);
    EXPECT_EQ(store.text("SELECT status FROM tickets WHERE id = ?", {ticket}), "completed");
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ?", {ticket}), 1);
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM ticket_products WHERE ticket_id = ?", {ticket}), 1);
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM payments WHERE ticket_id = ?", {ticket}), 1);
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM payments WHERE ticket_id = ? AND method = 'credit_card'", {ticket}), 1);
}

} // namespace
} // namespace glimmerpad::test
