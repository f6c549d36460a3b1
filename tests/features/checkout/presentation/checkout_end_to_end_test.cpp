// A whole sale at the desk over the primary's pipeline in process: the cart writes the ticket, the
// checkout prices it, takes cash with a tip and completes it on the primary.

#include "core/device/device_preferences.h"
#include "core/printing/auto_print.h"
#include "core/printing/receipt_service.h"
#include "fakes/fake_printer.h"
#include "fakes/fake_usb_printer_plugin.h"
#include "features/check_in/data/cart_fixture.h"
#include "features/check_in/presentation/cart_panel_view_model.h"
#include "features/checkout/presentation/checkout_launcher.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::test {
namespace {

using namespace checkout;

TEST(CheckoutEndToEnd, AWalkInPaysCashWithATipAndTheTicketIsCompleted) {
    setActiveLanguage(AppLanguage::English);
    CartStore store;
    std::vector<QString> toasts;
    std::vector<std::tuple<std::int64_t, bool, bool>> printed;
    checkin::CartPanelViewModel::Deps deps;
    deps.cart = &store.cart;
    deps.writer = &store.writer;
    deps.appendToTicketId = [&] { return store.appendTo; };
    deps.setAppendToTicketId = [&](std::optional<std::int64_t> t) { store.appendTo = t; };
    deps.openQueueTab = [](const QString&) {};
    deps.openTicket = [](std::int64_t) {};
    deps.toast = [&](const QString& text, bool) { toasts.push_back(text); };
    deps.newKey = [] { return network::newIdempotencyKey(); };
    checkin::CartPanelViewModel panel{std::move(deps)};
    const ClientSource client = fixedClient(store.client);
    // The receipt goes to a printer on loopback, printed after a cash sale as the printer settings say.
    test::FakePrinter printer;
    device::InMemoryDevicePreferences prefs;
    printing::PrinterConfigProvider printerSettings(prefs);
    printing::PrinterConfig printerConfig;
    printerConfig.transport = printing::PrinterTransport::network;
    printerConfig.networkIp = printer.host();
    printerConfig.networkPort = printer.port();
    printerConfig.autoPrint = true;
    printerSettings.write(printerConfig);
    test::FakeUsbPrinterPlugin usb;
    printing::ReceiptServiceProvider::Wiring wiring;
    wiring.printerConfig = &printerSettings;
    wiring.apiClient = [c = store.client] { return c; };
    wiring.usb = &usb;
    printing::ReceiptServiceProvider receipts(std::move(wiring));
    CheckoutLauncher launcher([&] {
        CheckoutDialogServices s;
        s.quotes = std::make_shared<CheckoutQuoteRepository>(client);
        s.previews = std::make_shared<TenderPreviewRepository>(client);
        s.checkout = std::make_shared<CheckoutRepository>(client);
        s.giftCards = std::make_shared<UnavailableGiftCards>();
        s.egift = std::make_shared<UnavailableEgift>();
        s.autoPrint = [&](std::int64_t t, bool card, bool drawer) {
            printed.emplace_back(t, card, drawer);
            printing::autoPrintCompletedTicket(receipts, card, drawer, t);
        };
        s.reportFailure = [&](const network::MoneyFailure& f) { ADD_FAILURE() << f.operation << " failed"; };
        s.toast = [&](const QString& text, bool) { toasts.push_back(text); };
        return s;
    });
    panel.setCheckoutOpener([&](std::int64_t ticketId, checkin::CartStatePtr sale) -> QCoro::Task<bool> {
        auto completed = std::make_shared<bool>(false);
        CheckoutDialogInputs in;
        in.ensureTicket = [ticketId]() -> QCoro::Task<std::int64_t> { co_return ticketId; };
        in.existingTicketId = ticketId;
        in.customerName = "Guest";
        in.initials = "G";
        in.lines = checkin::checkoutLinesOf(*sale);
        in.onCompleted = [completed] { *completed = true; };
        co_await launcher.show(std::move(in));
        co_return *completed;
    });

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
    EXPECT_EQ(printed.size(), 1u);
    ASSERT_TRUE(test::waitUntil([&] { return printer.received().contains("Change"); }, 10000))
        << "the receipt reached the printer";
    QByteArray receipt;
    for (const QByteArray& job : printer.jobs())
        if (job.contains("Change"))
            receipt = job;
    EXPECT_TRUE(receipt.startsWith(QByteArray("\x1bp", 2))) << "a cash sale opens the drawer first";
    EXPECT_TRUE(receipt.contains("\x1b@")) << "an ESC/POS receipt";
    for (const QByteArray& shown : {QByteArray("Cut"), QByteArray("Shampoo"), QByteArray("Tip"), QByteArray("$7.20"),
                                    QByteArray("Change"), checkoutMoney(tendered - due).toUtf8()})
        EXPECT_TRUE(receipt.contains(shown)) << shown.toStdString() << " in " << receipt.toStdString();
    EXPECT_TRUE(store.cart.state()->items.empty()) << "the paid sale leaves the cart";
}

} // namespace
} // namespace glimmerpad::test
