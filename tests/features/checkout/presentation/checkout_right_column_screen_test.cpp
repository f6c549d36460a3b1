// The right column and the tip split's staff on screen: the held deposit with its Refresh and what
// it found, earlier card charges with "Don't use it", the note preview, new figures and rows of a
// later quote, and adding staff to a tip split through its picker (GLIMMERPAD_SHOTS).

#include "features/checkout/presentation/checkout_dialog_fixture.h"
#include "features/checkout/presentation/tip_split_panel_view_model.h"
#include "shared/l10n/app_localizations.h"
#include "support/qml_harness.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QQuickItem>
#include <QTest>

namespace glimmerpad::test {
namespace {

using namespace checkout;

// Stands for a store that cannot reach the cloud: each pull is counted and then answers false, so
// a test can tell that a tap got through as well as what came of it.
struct OfflinePull : FakeStoreReads {
    int pulls = 0;
    QCoro::Task<bool> pullBookingOutbox() override {
        ++pulls;
        co_return false;
    }
};

// Shows the dialog over a quote the test can reshape. The quote hook edits each reply and the
// optional second hook swaps services before the view model takes them; the constructor then
// starts the dialog, and load() must succeed before items are looked up. The harness is declared
// last so that it is destroyed first, while the view model its QML reads is still alive.
struct ColumnScreen {
    CheckoutRig rig;
    TempDir dir;
    std::unique_ptr<CheckoutDialogViewModel> vm;
    QmlHarness harness{QSize(1280, 800)};

    ColumnScreen(std::function<void(nlohmann::ordered_json&)> quote, CheckoutDialogInputs in,
                 std::function<void(CheckoutDialogServices&)> more = {}) {
        // The hook is captured by value because replies are built after the constructor has
        // returned. It runs again for each quote, so a hook that reads the test's variables
        // changes later prices.
        rig.quotes->reply = [quote](const CheckoutQuoteRequest&) {
            auto q = quoteReply(61.98);
            // The parts add up to the total: 57.99 + 2.50 + 1.49 = 61.98.
            q["displaySubtotal"] = 57.99;
            q["serviceTax"] = 2.5;
            q["productTax"] = 1.49;
            q["tipBase"] = 49.99;
            // Run last, so what the test sets wins over the figures above.
            quote(q);
            return q;
        };
        auto services = rig.services();
        // Calling an empty std::function would throw, and most callers that leave the hook out
        // rely on this check.
        if (more)
            more(services);
        vm = std::make_unique<CheckoutDialogViewModel>(std::move(in), std::move(services));
        vm->start();
    }
    bool load() {
        if (!CheckoutRig::settle(*vm))
            return false;
        const QString path = dir.path() + "/CheckoutFrame.qml";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("import QtQuick\nimport Glimmerpad\nCheckoutDialog { }\n");
        file.close();
        return harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(vm.get())}});
    }
    QString text() {
        QCoreApplication::processEvents();
        return visibleText(harness.view().contentItem());
    }
    QQuickItem* item(const QString& name) { return findVisibleItem(harness.view().contentItem(), name); }
};

TEST(CheckoutRightColumnScreen, AHeldDepositTheNoteAndAChargeThatWaitsForTheOwner) {
    auto reads = std::make_shared<OfflinePull>();
    // Only lends its inputs; the dialog itself runs on the rig inside ColumnScreen, so approvals
    // and quotes are to be read from s.rig.
    CheckoutRig setup;
    auto in = setup.inputs();
    // Five lines, two more than the preview holds, so that it has to cut the text.
    in.notes = QStringLiteral("Regular client.\nPrefers the quiet room.\nAllergic to latex.\nPays by card.\nTips well.");
    in.edits.onEditNotes = [](QString) -> QCoro::Task<bool> { co_return true; };
    ColumnScreen s(
        [](auto& q) {
            // A deposit that is known but not captured holds payment: the banner shows and the
            // tender buttons are off until a refresh finds it charged.
            q["depositCredit"] = {{"kind", "not_captured"}, {"amount", 20.0}, {"surplus", 0}};
            // The list holds one charge. Because it is not applicable, it gets a waiting row that
            // only tells of it, not a row that lowers the amount due.
            q["unbookedCharges"] = {{{"id", 8}, {"merchantOrderNo", "SP77T8"}, {"bill", 12.5}, {"charged", 12.5},
                                     {"applicable", false}, {"cardLast4", "4242"}}};
        },
        in, [&](CheckoutDialogServices& svc) { svc.storeReads = reads; });
    ASSERT_TRUE(s.load());
    ASSERT_TRUE(s.item("checkoutDepositHeldBanner"));
    ASSERT_TRUE(s.item("checkoutNotePreview"));
    ASSERT_TRUE(s.item("checkoutUnbookedWaiting-8"));
    // Either being disabled or being dimmed satisfies this; only a button that is enabled and at
    // full opacity fails.
    EXPECT_FALSE(s.item("checkoutPayCash")->isEnabled() && s.item("checkoutPayCash")->opacity() == 1.0);
    EXPECT_FALSE(s.item("checkoutSplit")->isEnabled()) << "no split while the deposit is held";

    s.harness.click(s.item("checkoutDepositRefresh"));
    // Both halves are needed: the count shows that the tap started a pull, and the flag that its
    // answer has been handled.
    ASSERT_TRUE(detail::runEventsUntil([&] { return reads->pulls == 1 && !s.vm->depositRefreshing(); }, 3000));
    ASSERT_TRUE(detail::runEventsUntil([&] { return s.item("checkoutDepositRefreshFailed") != nullptr; }, 3000));
    const QString shown = s.text();
    for (const char* text : {"The online deposit hasn't been charged yet. Refresh, or try again in a moment.",
                             "Can't reach the cloud. Check the connection and try again.", "Refresh", "Notes",
                             "Regular client.", "A card charge of $12.50 was already taken for this ticket",
                             "Split Bill", "Add Note", "Tax Exempt"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text << " in " << shown.toStdString();
    EXPECT_TRUE(s.item("checkoutNotePreviewText")->property("truncated").toBool()) << "the preview keeps to three lines";
    s.harness.shotEveryScript("checkout_right_column_held_deposit");

    // The preview opens the note sheet.
    s.harness.click(s.item("checkoutNotePreview"));
    ASSERT_TRUE(detail::runEventsUntil([&] { return s.item("checkoutNoteSheet") != nullptr; }, 3000));
}

TEST(CheckoutRightColumnScreen, EarlierChargesSetAsideAndTheTaxExemptChip) {
    CheckoutRig setup;
    setup.mayOverride = true;
    auto in = setup.inputs();
    ColumnScreen s(
        [](auto& q) {
            q["unbookedCharges"] = {{{"id", 5}, {"merchantOrderNo", "SP77T5"}, {"bill", 20.0}, {"charged", 20.0},
                                     {"applicable", true}, {"cardLast4", "4242"}}};
            // 61.98 less the usable 20.00 leaves 41.98 to collect.
            q["amountDueAfterUnbooked"] = 41.98;
        },
        in, [](CheckoutDialogServices& svc) { svc.can = [](Permission p) { return p == Permission::taxExempt; }; });
    ASSERT_TRUE(s.load());
    ASSERT_TRUE(s.item("checkoutUnbookedRow-5"));
    ASSERT_TRUE(s.item("checkoutStillToCollect"));
    EXPECT_TRUE(s.text().contains("Still to collect $41.98"));
    s.harness.click(s.item("functionKeyTaxExempt"));
    ASSERT_TRUE(CheckoutRig::settle(*s.vm));
    ASSERT_TRUE(detail::runEventsUntil([&] { return s.item("checkoutTaxExemptChip") != nullptr; }, 3000));
    s.harness.shotEveryScript("checkout_right_column_earlier_charge");

    s.harness.click(s.item("checkoutUnbookedDecline"));
    // The reply still lists the charge, so the return to $61.98 comes from the dialog no longer
    // counting it.
    ASSERT_TRUE(detail::runEventsUntil([&] { return s.vm->due() == Money::fromCents(6198); }, 3000));
    // The tax exemption asked nobody, since its right is granted above; only setting the charge
    // aside needed an approval.
    EXPECT_EQ(s.rig.approvalsAsked, std::vector<Permission>{Permission::settleCardBatch});
    QCoreApplication::processEvents();
    EXPECT_EQ(s.item("checkoutUnbookedRow-5"), nullptr);
    EXPECT_FALSE(s.text().contains("Still to collect"));
}

// A later quote changes the summary where it is shown: a row that stays keeps its place with its
// new figure, a row that comes sits between its neighbours and goes again, and a change of
// language re-words the items card and the summary alike.
TEST(CheckoutRightColumnScreen, ALaterQuoteChangesItsRowsInPlaceAndALanguageChangeRewordsThem) {
    CheckoutRig setup;
    // Both figures are read by reference at each quote, so they are declared before the screen and
    // outlive it. Changing one has no effect until requote().
    double total = 61.98;
    double discount = 0;
    ColumnScreen s(
        [&](auto& q) {
            q["total"] = total;
            q["amountDue"] = total;
            q["effectiveDiscountAmount"] = discount;
        },
        setup.inputs());
    ASSERT_TRUE(s.load());
    const auto requote = [&] {
        s.vm->retryQuote();
        return CheckoutRig::settle(*s.vm);
    };
    // Kept to compare addresses later: a row that was rebuilt instead of updated would be a
    // different item, even with the same name and text.
    QQuickItem* subtotal = s.item("checkoutTotal_subtotal");
    ASSERT_TRUE(subtotal);
    EXPECT_TRUE(s.text().contains("$61.98"));

    // Only the total and the amount due move. The subtotal and taxes keep their figures, so the
    // old $61.98 should be nowhere on screen.
    total = 70.25;
    ASSERT_TRUE(requote());
    QString shown = s.text();
    EXPECT_TRUE(shown.contains("$70.25")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("$61.98")) << shown.toStdString();
    EXPECT_EQ(s.item("checkoutTotal_subtotal"), subtotal) << "the row stays, its figure changes";

    discount = 5;
    // 70.25 less the discount of 5.00.
    total = 65.25;
    ASSERT_TRUE(requote());
    QQuickItem* discountRow = s.item("checkoutTotal_discount");
    QQuickItem* serviceTax = s.item("checkoutTotal_serviceTax");
    ASSERT_TRUE(discountRow);
    ASSERT_TRUE(serviceTax);
    // Laid out at the next polish: below the subtotal, above the tax.
    EXPECT_TRUE(detail::runEventsUntil([&] { return discountRow->y() > subtotal->y(); }, 3000));
    EXPECT_LT(discountRow->y(), serviceTax->y());
    shown = s.text();
    EXPECT_TRUE(shown.contains(QString::fromUtf8("−$5.00"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains("$65.25")) << shown.toStdString();

    // The total is left at 65.25, which is the figure the Chinese text is checked for below.
    discount = 0;
    ASSERT_TRUE(requote());
    EXPECT_EQ(s.item("checkoutTotal_discount"), nullptr);
    EXPECT_FALSE(s.text().contains(QString::fromUtf8("−$5.00")));

    setActiveLanguage(AppLanguage::TraditionalChinese);
    shown = s.text();
    // The language is shared by the whole process, so it is put back before the checks; the
    // Chinese text has already been captured.
    setActiveLanguage(AppLanguage::English);
    for (const char* text : {"服務項目", "小計", "服務稅", "選擇付款方式", "$65.25"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text << " in " << shown.toStdString();
    for (const char* text : {"SERVICES", "Subtotal", "Select Payment Method"})
        EXPECT_FALSE(shown.contains(QString::fromUtf8(text))) << text << " in " << shown.toStdString();
    EXPECT_TRUE(s.text().contains("Subtotal")) << "and back in English";
}

TEST(CheckoutRightColumnScreen, StaffAreAddedToATipSplitThroughThePicker) {
    CheckoutRig setup;
    auto in = setup.inputs();
    models::CheckoutProductLine shampoo;
    shampoo.key = "cart:2";
    shampoo.name = "Shampoo";
    shampoo.price = Money::fromCents(400);
    shampoo.quantity = 2;
    // A second person on the ticket, so the split opens with two rows, numbered 0 and 1.
    shampoo.staffId = 2;
    shampoo.staffName = "Bea";
    in.lines.products.push_back(shampoo);
    // Without a tip there would be nothing to divide.
    ColumnScreen s(
        [](auto& q) { q["tipAmount"] = 6.0; }, in,
        [](CheckoutDialogServices& svc) {
            svc.activeStaff = []() -> QCoro::Task<std::vector<TipSplitStaffMember>> {
                co_return [] {
                    return std::vector<TipSplitStaffMember>{{1, "Ann"}, {2, "Bea"}, {3, "Cory Lane"}, {4, "Dee Park"}, {5, "Eli"}};
                }();
            };
            svc.staffNow = []() -> QCoro::Task<TipSplitStaffNow> {
                co_return [] {
                    TipSplitStaffNow now;
                    // Cory (3) is in neither list: he is offered, but as off shift and after those
                    // working. Eli (5) is on time off and is left out.
                    now.working = {1, 2, 4};
                    now.onTimeOff = {5};
                    return now;
                }();
            };
        });
    ASSERT_TRUE(s.load());
    s.harness.click(s.item("checkoutTipSplit"));
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "tipSplit"));
    ASSERT_TRUE(detail::runEventsUntil([&] { return s.item("checkoutTipSplitAddStaff") != nullptr; }, 3000));
    QQuickItem* addStaff = s.item("checkoutTipSplitAddStaff");
    const auto pickerShown = [&] { return s.item("checkoutTipSplitSearch") != nullptr; };
    s.harness.click(addStaff);
    ASSERT_TRUE(detail::runEventsUntil(pickerShown, 3000));
    // Both points are mapped to the scene because the two items need not share a parent; the top
    // of the search field is compared with the bottom edge of the button.
    EXPECT_GE(s.item("checkoutTipSplitSearch")->mapToScene(QPointF(0, 0)).y(), addStaff->mapToScene(QPointF(0, addStaff->height())).y())
        << "the picker opens under Add staff";
    QString shown = s.text();
    EXPECT_TRUE(shown.contains("Dee Park"));
    EXPECT_TRUE(shown.contains("Cory Lane"));
    EXPECT_TRUE(shown.contains("Off shift")) << "Cory works no shift now";
    EXPECT_FALSE(shown.contains("Eli")) << "staff on time off are not offered";
    EXPECT_LT(shown.indexOf("Dee Park"), shown.indexOf("Cory Lane")) << "working staff first";
    s.harness.shotEveryScript("checkout_tip_split_add_staff");
    QTest::keyClick(&s.harness.view(), Qt::Key_Escape);
    EXPECT_TRUE(detail::runEventsUntil([&] { return !pickerShown(); }, 3000)) << "Escape closes the picker";
    EXPECT_EQ(s.vm->prompt(), "tipSplit") << "and leaves the split open";
    s.harness.click(addStaff);
    ASSERT_TRUE(detail::runEventsUntil(pickerShown, 3000));

    // The keys go to the window with no click on the search field first, so the picker has to take
    // the focus when it opens.
    for (const char c : std::string("cor"))
        QTest::keyClick(&s.harness.view(), c);
    QCoreApplication::processEvents();
    EXPECT_FALSE(s.text().contains("Dee Park"));
    // Options are named by staff id, so 3 is Cory; rows are numbered by position, so he lands in
    // row 2, after the two that were there.
    s.harness.click(s.item("checkoutTipSplitOption_3"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(s.item("checkoutTipSplitRow_2"));
    EXPECT_TRUE(s.text().contains("Cory Lane"));
    EXPECT_TRUE(s.item("checkoutTipSplitAddStaff")) << "Dee is still to add";

    s.harness.click(s.item("checkoutTipSplitAddStaff"));
    s.harness.click(s.item("checkoutTipSplitOption_4"));
    QCoreApplication::processEvents();
    // The button stays although only Eli is left without a row, so the next tap opens a picker
    // with nobody to offer.
    ASSERT_TRUE(s.item("checkoutTipSplitAddStaff")) << "Eli has no row yet";
    s.harness.click(s.item("checkoutTipSplitAddStaff"));
    ASSERT_TRUE(detail::runEventsUntil([&] { return s.item("checkoutTipSplitNoStaff") != nullptr; }, 3000))
        << "but someone on time off is never offered";
    // The picker lists no one now, so this name comes from Dee's own row; that makes its absence
    // after the tap mean something.
    ASSERT_TRUE(s.text().contains("Dee Park"));
    // Row 3 is Dee, the fourth in the split. The picker is still open, so this one click has to
    // close it and press the button as well.
    s.harness.click(s.item("checkoutTipSplitRemove_3"));
    EXPECT_TRUE(detail::runEventsUntil([&] { return !pickerShown(); }, 3000)) << "a tap outside closes the picker";
    EXPECT_TRUE(detail::runEventsUntil([&] { return !s.text().contains("Dee Park"); }, 3000))
        << "and that tap reaches the remove button it landed on";
    s.harness.click(s.item("checkoutTipSplitConfirm"));
    // Confirming closes the prompt first, and only then is the split read as active.
    ASSERT_TRUE(detail::runEventsUntil([&] { return s.vm->prompt().isEmpty(); }, 3000));
    EXPECT_TRUE(s.vm->tipSplitActive());
}

} // namespace
} // namespace glimmerpad::test
