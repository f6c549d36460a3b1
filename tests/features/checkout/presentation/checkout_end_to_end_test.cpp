// A whole sale at the desk over the primary's pipeline in process: the cart writes the ticket, the
// checkout prices it, takes cash with a tip and completes it on the primary.

#include "features/checkout/presentation/checkout_desk_rig.h"
#include "shared/l10n/app_localizations.h"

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

} // namespace
} // namespace glimmerpad::test
