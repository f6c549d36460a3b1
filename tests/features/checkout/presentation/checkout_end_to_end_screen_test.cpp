// A whole sale at the desk on screen over the primary's pipeline in process: the signed-in staff
// member puts a walk-in's service and product in the cart, and on the checkout screen taps a tip,
// Cash, keys in what the customer hands over and finishes. The ticket is completed on the primary
// with its payment, and the receipt printed on a printer on loopback reads the lines, the tip and
// the change (GLIMMERPAD_SHOTS).

#include "core/receipt/escpos_text_fixture.h"
#include "features/checkout/presentation/checkout_desk_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"
#include "support/qml_harness.h"

#include <QQuickItem>

namespace glimmerpad::test {
namespace {

using namespace checkout;

TEST(CheckoutEndToEndScreen, AWalkInPaysCashWithATipOnTheScreenAndTheReceiptReadsIt) {
    setActiveLanguage(AppLanguage::English);
    // Anna is the staff member signed in at the desk: she completes the sale.
    CheckoutDeskRig rig([&](CheckoutDialogServices& s) {
        s.storeReads = std::make_shared<CheckoutStoreReads>(rig.client);
        s.staffId = [&]() -> std::optional<std::int64_t> { return rig.store.anna; };
    });
    CartStore& store = rig.store;
    checkin::CartPanelViewModel& panel = *rig.panel;
    CheckoutLauncher& launcher = *rig.launcher;
    const std::vector<QString>& toasts = rig.toasts;

    // The window's layer of dialogs, where the launcher shows the sale.
    QmlHarness harness{QSize(1280, 800)};
    ASSERT_TRUE(harness.loadBlank());
    KitDialogs dialogs{[&] { return harness.root(); }};
    launcher.setDialogs(&dialogs);

    ASSERT_TRUE(test::waitFor(store.cart.addService(store.cut(), store.staffNamed(store.anna, "Anna"))));
    ASSERT_TRUE(test::waitFor(store.cart.addProduct(store.shampoo())));
    panel.checkout();
    ASSERT_TRUE(detail::runEventsUntil(
        [&] { return launcher.current() && launcher.current()->quoteController().quote() && !launcher.current()->tenderBlocked(); },
        10000));
    CheckoutDialogViewModel& vm = *launcher.current();
    const auto item = [&](const QString& name) { return findVisibleItem(harness.view().contentItem(), name); };
    const auto text = [&] {
        QCoreApplication::processEvents();
        return visibleText(harness.view().contentItem());
    };
    const auto settled = [&] { return detail::runEventsUntil([&] { return !vm.quoteController().loading(); }, 10000); };

    QString shown = text();
    for (const char* line : {"Cut", "Shampoo", "Anna", "$40.00", "$12.00"})
        EXPECT_TRUE(shown.contains(line)) << line << " in " << shown.toStdString();

    ASSERT_TRUE(item("checkoutTip_2"));   // None, 15 %, 18 %
    harness.click(item("checkoutTip_2"));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(detail::runEventsUntil([&] { return text().contains("Tip (18%)"); }, 5000));
    EXPECT_TRUE(text().contains("$7.20")) << "18 % of the $40.00 cut";
    const Money due = *vm.due();
    harness.shot("checkout_end_to_end_tip");

    harness.click(item("checkoutPayCash"));
    ASSERT_TRUE(detail::runEventsUntil([&] { return item("checkoutCashPrompt") != nullptr; }, 10000));
    const Money tendered = Money::fromCents((due.cents() / 1000 + 1) * 1000);
    for (const QChar digit : QString::number(tendered.cents()))
        harness.click(item("numpadKey_" + QString(digit)));
    ASSERT_TRUE(item("amountNumpadAmount"));
    EXPECT_TRUE(item("amountNumpadAmount")->property("text").toString().contains(checkoutMoney(tendered).mid(1)))
        << item("amountNumpadAmount")->property("text").toString().toStdString();
    harness.click(item("amountNumpadOk"));
    ASSERT_TRUE(detail::runEventsUntil([&] { return item("checkoutCompletePrompt") != nullptr; }, 10000))
        << (toasts.empty() ? std::string() : toasts.back().toStdString());
    shown = text();
    EXPECT_TRUE(shown.contains("Change due: " + checkoutMoney(tendered - due))) << shown.toStdString();
    harness.shot("checkout_end_to_end_complete");
    const auto ticket = store.cart.state()->items.at(0).persistedTicketId;
    ASSERT_TRUE(ticket);
    harness.click(item("checkoutCompleteDone"));
    ASSERT_TRUE(detail::runEventsUntil([&] { return !panel.busy() && launcher.current() == nullptr; }, 10000));
    EXPECT_TRUE(detail::runEventsUntil([&] { return item("checkoutDialog") == nullptr; }, 10000)) << "the paid sale's dialog goes";

    // On the primary: the ticket is completed by Anna with one cash payment of what was due.
    EXPECT_EQ(store.text("SELECT status FROM tickets WHERE id = ?", {*ticket}), "completed");
    EXPECT_EQ(store.integer("SELECT checkout_staff_id FROM tickets WHERE id = ?", {*ticket}), store.anna);
    EXPECT_EQ(store.integer("SELECT CAST(ROUND(tip * 100) AS INTEGER) FROM tickets WHERE id = ?", {*ticket}), 720);
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM payments WHERE ticket_id = ?", {*ticket}), 1);
    EXPECT_EQ(store.text("SELECT method FROM payments WHERE ticket_id = ?", {*ticket}), "cash");
    EXPECT_EQ(store.integer("SELECT CAST(ROUND(amount * 100) AS INTEGER) FROM payments WHERE ticket_id = ?", {*ticket}),
              due.cents());
    EXPECT_EQ(store.integer("SELECT CAST(ROUND(tendered_amount * 100) AS INTEGER) FROM payments WHERE ticket_id = ?",
                            {*ticket}),
              tendered.cents());

    // On paper: the drawer opens first, then a receipt that reads the lines, the tip and the change.
    const QByteArray job = rig.cashReceipt();
    ASSERT_FALSE(job.isEmpty()) << "the receipt reached the printer";
    const QString receipt = renderEscPos(job);
    EXPECT_TRUE(receipt.startsWith("[drawer pulse]")) << "a cash sale opens the drawer first: " << receipt.toStdString();
    const QStringList lines = receipt.split('\n');
    const auto lineWith = [&](const QString& a, const QString& b = {}) {
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(a) && l.contains(b); });
    };
    EXPECT_TRUE(lineWith("Cut", "40.00")) << receipt.toStdString();
    EXPECT_TRUE(lineWith("Shampoo", "12.00")) << receipt.toStdString();
    EXPECT_TRUE(lineWith("Tip", "7.20")) << receipt.toStdString();
    EXPECT_TRUE(lineWith("Change", checkoutMoney(tendered - due))) << receipt.toStdString();
    EXPECT_TRUE(store.cart.state()->items.empty()) << "the paid sale leaves the cart";
}

} // namespace
} // namespace glimmerpad::test
