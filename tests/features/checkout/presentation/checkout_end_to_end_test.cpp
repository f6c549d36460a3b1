// A whole sale at the desk over the primary's pipeline in process: the cart writes the ticket, the
// checkout prices it, takes cash with a tip and completes it on the primary.

#include "core/data/changed_domains_interceptor.h"
#include "features/checkout/presentation/checkout_desk_rig.h"
#include "features/ticket/data/ticket_repository.h"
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
    data::DomainBus bus;
    store.client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&bus));
    ScreenServices screen;
    screen.client = [c = store.client] { return c; };
    screen.bus = &bus;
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
    const auto ticket = store.cart.state()->items.at(0).persistedTicketId;
    ASSERT_TRUE(ticket);
    EXPECT_FALSE(shows(*ticket));
    const auto before = listReads();

    vm.payByMethod("cash");
    ASSERT_TRUE(detail::runEventsUntil([&] { return vm.prompt() == "cash"; }, 10000));
    EXPECT_EQ(listReads(), before) << "choosing cash writes nothing";
    vm.answerPrompt(static_cast<qlonglong>(((vm.due()->cents() / 1000) + 1) * 1000));
    ASSERT_TRUE(detail::runEventsUntil([&] { return vm.prompt() == "complete"; }, 10000));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(shows(*ticket)) << "the sale shows among the completed tickets";
    EXPECT_EQ(listReads(), before + 1);
    vm.answerPrompt(true);
    ASSERT_TRUE(detail::runEventsUntil([&] { return !panel.busy(); }, 10000));
    EXPECT_EQ(store.text("SELECT status FROM tickets WHERE id = ?", {*ticket}), "completed");
}

} // namespace
} // namespace glimmerpad::test
