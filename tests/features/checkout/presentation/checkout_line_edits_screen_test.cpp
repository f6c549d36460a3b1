// The checkout screen's edit controls: each calls its opener's callback, and the prompts they open
// are worded in the active language (GLIMMERPAD_SHOTS).

#include "features/checkout/presentation/checkout_dialog_fixture.h"
#include "ready_task.h"
#include "support/qml_harness.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QQuickItem>

namespace glimmerpad::test {
namespace {

using namespace checkout;
using models::CheckoutLines;

// Holds one checkout dialog on a real QML view, with edit callbacks that record what they were
// asked. The constructor seeds the ticket and opens the view model, load() waits for its price and
// shows the dialog, and idle() must pass before a click's result is read. The callbacks capture
// this, so the object has to stay where it was built. Members go in reverse order: the harness is
// destroyed before the view model its QML uses, and the view model before the vectors its
// callbacks write to.
struct EditScreen {
    CheckoutRig rig;
    TempDir dir;
    std::vector<std::pair<QString, int>> quantities;
    std::vector<QString> duplicated;
    std::vector<QString> uncertified;
    std::vector<QString> removed;
    CheckoutLines lines;
    std::unique_ptr<CheckoutDialogViewModel> vm;
    QmlHarness harness{QSize(1280, 800)};

    EditScreen() {
        auto in = rig.inputs();
        in.customerId = 4;
        in.customerName = "Chloe Wu";
        in.initials = "CW";
        in.lines.services[0].voucherId = 12;
        in.lines.services[0].voucherCode = "GC-1042";
        // The old price has to be copied before the next line zeroes it; swapped, the struck-out
        // price would read $0.00 instead of $49.99.
        in.lines.services[0].preRedeemPrice = in.lines.services[0].price;
        in.lines.services[0].price = Money();
        // Not new and with a line id, the service counts as already on the ticket, which is why
        // taking its certificate off later asks for a manager.
        in.lines.services[0].isNew = false;
        in.lines.services[0].ticketLineId = 501;
        models::CheckoutProductLine shampoo;
        shampoo.key = "cart:2";
        shampoo.name = "Shampoo";
        shampoo.price = Money::fromCents(1200);
        shampoo.quantity = 2;
        in.lines.products.push_back(shampoo);
        // Copied before the inputs are moved away. The edit callbacks answer with this same
        // snapshot, so no edit really changes the lines.
        lines = in.lines;
        in.edits.onSetLineQuantity = [this](QString key, int q) -> QCoro::Task<CheckoutLines> {
            quantities.emplace_back(key, q);
            return test::ready<CheckoutLines>(CheckoutLines(lines));
        };
        in.edits.onDuplicateLine = [this](QString key) -> QCoro::Task<CheckoutLines> {
            duplicated.push_back(key);
            return test::ready<CheckoutLines>(CheckoutLines(lines));
        };
        in.edits.onRemoveLine = [this](QString key) -> QCoro::Task<CheckoutLines> {
            removed.push_back(key);
            return test::ready<CheckoutLines>(CheckoutLines(lines));
        };
        in.edits.onRemoveVoucher = [this](QString key) -> QCoro::Task<CheckoutLines> {
            uncertified.push_back(key);
            return test::ready<CheckoutLines>(CheckoutLines(lines));
        };
        in.edits.onRedeemVoucher = [](QString) -> QCoro::Task<CheckoutLines> {
            throw CheckoutCallbackException("Gift Certificate #GC-77 is already on this sale.");
            // Unreachable, but it makes the lambda a coroutine: the exception is kept in the task
            // and surfaces where the task is awaited, not at the call itself.
            co_return CheckoutLines();
        };
        in.edits.onDetachCustomer = []() -> QCoro::Task<bool> { co_return true; };
        vm = rig.open(std::move(in));
    }
    bool load() {
        if (!CheckoutRig::settle(*vm))
            return false;
        const QString path = dir.path() + "/CheckoutFrame.qml";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("import QtQuick\nimport Glimmerpad\nCheckoutDialog { }\n");
        // Closed before loading so that the text is flushed to disk when the engine reads it.
        file.close();
        return harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(vm.get())}});
    }
    QString text() {
        // Pending events run first, so the text read back includes changes already queued by a
        // click or an answer.
        QCoreApplication::processEvents();
        return visibleText(harness.view().contentItem());
    }
    QQuickItem* item(const char* name) { return findVisibleItem(harness.view().contentItem(), name); }
    // Waits for the edit and for the quote that may follow it; with only the first, the next click
    // could land while the price is still loading.
    bool idle() {
        return detail::runEventsUntil([&] { return vm->lineEditsInFlight() == 0 && !vm->quoteController().loading(); },
                                      3000);
    }
};

TEST(CheckoutLineEditsScreen, RowControlsCallTheOpenerAndThePromptsAreWorded) {
    EditScreen s;
    ASSERT_TRUE(s.load());
    s.harness.shotEveryLook("checkout_line_edits");

    const QString text = s.text();
    // One service and two shampoos make 3 items, and 2 × $12.00 makes $24.00.
    for (const char* shown : {"SERVICES", "PRODUCTS", "3 Items", "Shampoo", " ×2", "$24.00",
                              "Covered by Gift Certificate #GC-1042"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown;
    ASSERT_TRUE(s.item("checkoutItemListPrice"));
    EXPECT_EQ(s.item("checkoutItemListPrice")->property("text").toString(), "$49.99")
        << "the covered service shows what it would have cost, struck out";
    ASSERT_TRUE(s.item("checkoutCoveredChip"));
    const auto chipTexts = s.item("checkoutCoveredChip")->childItems();
    ASSERT_FALSE(chipTexts.isEmpty());
    EXPECT_FALSE(chipTexts.front()->property("truncated").toBool()) << "a row with room shows the whole coverage";
    ASSERT_TRUE(s.item("checkoutQtyPlus_cart:2"));
    s.harness.click(s.item("checkoutQtyPlus_cart:2"));
    ASSERT_TRUE(s.idle());
    s.harness.click(s.item("checkoutQtyMinus_cart:2"));
    ASSERT_TRUE(s.idle());
    // The second figure is 1, not 2: the callback answered the plus with the unchanged lines, so
    // both clicks start from a quantity of 2.
    EXPECT_EQ(s.quantities, (std::vector<std::pair<QString, int>>{{"cart:2", 3}, {"cart:2", 1}}));

    // A service has no quantity to raise, so plus asks for another line like it, where the product
    // above asked for a new number.
    s.harness.click(s.item("checkoutQtyPlus_cart:1"));
    ASSERT_TRUE(s.idle());
    EXPECT_EQ(s.duplicated, std::vector<QString>{"cart:1"});
    s.harness.click(s.item("checkoutQtyMinus_cart:1"));
    ASSERT_TRUE(s.idle());
    EXPECT_EQ(s.removed, std::vector<QString>{"cart:1"}) << "fewer of a service takes one of its lines off";

    s.harness.click(s.item("checkoutRemoveCertificate_cart:1"));
    ASSERT_TRUE(detail::runEventsUntil([&] { return !s.uncertified.empty(); }, 3000));
    EXPECT_EQ(s.rig.approvalsAsked, std::vector<Permission>{Permission::editOrderItems})
        << "the certificate is on the ticket: a manager approves";

    s.harness.click(s.item("checkoutRedeemCertificate"));
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "certificate"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.text().contains("Redeem Gift Certificate"));
    s.vm->answerPrompt(QStringLiteral("gc-77"));
    ASSERT_TRUE(detail::runEventsUntil([&] { return s.text().contains("is already on this sale."); }, 3000))
        << "a refusal keeps the prompt open and shows why";
    s.harness.shotEveryLook("checkout_certificate_prompt");
    // The refused prompt is still open here and has to go before the next control is clicked.
    s.vm->dismissPrompt();

    s.harness.click(s.item("checkoutRemoveCustomer"));
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "detachCustomer"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.text().contains("Remove customer?"));
    s.harness.shotEveryLook("checkout_remove_customer");
    s.vm->answerPrompt(true);
    ASSERT_TRUE(detail::runEventsUntil([&] { return s.vm->customerName() == "Guest"; }, 3000));
}

} // namespace
} // namespace glimmerpad::test
