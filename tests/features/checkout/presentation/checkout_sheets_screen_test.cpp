// The checkout's member-benefits and note sheets over the dialog: what the cashier reads in them
// and what their taps hand the dialog (GLIMMERPAD_SHOTS).

#include "features/checkout/presentation/checkout_dialog_fixture.h"
#include "features/checkout/presentation/checkout_sheets_view_model.h"
#include "ready_task.h"
#include "support/qml_harness.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QQuickItem>

namespace glimmerpad::test {
namespace {

using namespace checkout;
using models::CheckoutLines;

// Puts the real checkout dialog on screen over a rig of fakes and records what its callbacks
// receive. Member order matters: the callbacks given to vm write to toggles, notes and lines, so
// those are declared before it, and harness comes last so that the loaded QML is destroyed before
// the view model it is bound to.
struct SheetsScreen {
    CheckoutRig rig;
    TempDir dir;
    CheckoutLines lines;
    // One entry for each redemption call, in order: the line key and the package id, with no id
    // when the redemption is taken off.
    std::vector<std::pair<QString, std::optional<std::int64_t>>> toggles;
    std::vector<QString> notes;
    // What onEditNotes answers. It starts as false, so a save fails until the test sets it to
    // true.
    bool noteSaves = false;
    std::unique_ptr<CheckoutDialogViewModel> vm;
    QmlHarness harness{QSize(1280, 800)};

    // Passing false leaves onToggleRedemption unset while the customer keeps the same package. The
    // callbacks capture this, so the object has to stay where it was built.
    explicit SheetsScreen(bool withToggle = true) {
        rig.store = std::make_shared<FakeStoreReads>();
        rig.store->settings.loyaltyEnabled = true;
        rig.store->points.pointsBalance = 250;
        models::MembershipTierDto gold;
        gold.id = 2;
        gold.name = QStringLiteral("Gold");
        gold.discountRate = 0.1;
        rig.store->tier = gold;
        // The limits differ on purpose: 120 redeemable points lie below the balance of 250, so a
        // test can tell which of the two was applied. Both value cards are payable for 0 now but
        // still have remaining value, 120.50 and 9.99.
        rig.quotes->reply = [](const CheckoutQuoteRequest&) {
            auto q = quoteReply(44.99);
            q["tierDiscountAmount"] = 5;
            q["maxRedeemablePoints"] = 120;
            q["valueCards"] = nlohmann::ordered_json::array(
                {{{"id", 1}, {"name", "Gold card"}, {"remainingValue", 120.5}, {"payableNow", 0}},
                 {{"id", 2}, {"name", "Spa credit"}, {"remainingValue", 9.99}, {"payableNow", 0}}});
            return q;
        };
        auto in = rig.inputs();
        in.customerId = 4;
        in.customerName = "Chloe Wu";
        in.initials = "CW";
        models::CustomerPackageDto nails;
        nails.id = 70;
        nails.name = QStringLiteral("Nails x10");
        nails.type = QStringLiteral("session");
        nails.status = QStringLiteral("active");
        nails.remainingSessions = 3;
        // Category 3 is also what serviceCategories below gives for key 5; without that match the
        // package would have no category in common with the map.
        nails.categoryIds = {3};
        in.customerPackages = {nails};
        // Copied before in is moved into the view model, because the toggle callback needs the
        // lines afterwards.
        lines = in.lines;
        if (withToggle)
            in.edits.onToggleRedemption = [this](QString key, std::optional<std::int64_t> id) -> QCoro::Task<CheckoutLines> {
                toggles.emplace_back(key, id);
                // Each call starts from the original lines, so toggles do not build on one
                // another. With an id the first service gets a default Money as its price; without
                // one it goes back to $49.99.
                CheckoutLines now = lines;
                now.services[0].customerPackageId = id;
                now.services[0].price = id ? Money() : Money::fromCents(4999);
                return test::ready<CheckoutLines>(now);
            };
        // The text is recorded even when the save is answered with false, so notes lists failed
        // tries too.
        in.edits.onEditNotes = [this](QString text) -> QCoro::Task<bool> {
            notes.push_back(text);
            return test::ready<bool>(noteSaves);
        };
        auto services = rig.services();
        services.serviceCategories = []() -> QCoro::Task<std::map<std::int64_t, std::int64_t>> {
            std::map<std::int64_t, std::int64_t> categories;
            categories[5] = 3;
            co_return categories;
        };
        vm = std::make_unique<CheckoutDialogViewModel>(std::move(in), std::move(services));
        vm->start();
    }
    CheckoutSheetsViewModel& sheets() { return *qobject_cast<CheckoutSheetsViewModel*>(vm->sheets()); }
    // Waits up to 5 seconds for the quote and the loyalty data before showing anything, so the
    // first text read already has the figures. Returns false on a time-out, on a file that cannot
    // be opened or when the harness cannot load the QML.
    bool load() {
        if (!detail::runEventsUntil([&] { return !vm->quoteController().loading() && vm->loyaltyLoaded(); }, 5000))
            return false;
        const QString path = dir.path() + "/CheckoutFrame.qml";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("import QtQuick\nimport Glimmerpad\nCheckoutDialog { }\n");
        // Closing flushes the buffered write; the QML engine could otherwise read an incomplete
        // file.
        file.close();
        return harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(vm.get())}});
    }
    // Pending events run first, so the text reflects changes the view model has just signalled.
    QString text() {
        QCoreApplication::processEvents();
        return visibleText(harness.view().contentItem());
    }
    // Gives nullptr when no visible item has that name, which the tests use to check that a sheet
    // is gone.
    QQuickItem* item(const QString& name) { return findVisibleItem(harness.view().contentItem(), name); }
};

TEST(CheckoutSheets, BenefitsSheetAppliesAPackageAndPointsAndShowsStoredValue) {
    SheetsScreen s;
    ASSERT_TRUE(s.load());
    s.harness.click(s.item(QStringLiteral("checkoutMemberBenefits")));
    // The package block depends on the service categories, which come from an asynchronous call,
    // so it can appear later than the sheet itself.
    ASSERT_TRUE(detail::runEventsUntil([&] { return s.sheets().packageBlockShown(); }, 5000));
    const QString shown = s.text();
    EXPECT_TRUE(shown.contains(QStringLiteral("Apply Member Benefits")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Use package · 3"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("250 points available")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Gold card, Spa credit")));
    // The sum of what remains on both cards: 120.50 + 9.99 = 130.49.
    EXPECT_TRUE(shown.contains(QStringLiteral("$130.49")));
    // The sign is the typographic minus, not a hyphen, and the comparison is exact.
    EXPECT_TRUE(shown.contains(QStringLiteral("−$5.00"))) << "the tier's discount above the manual one (none)";
    EXPECT_TRUE(s.sheets().tierApplies());
    s.harness.shotEveryScript(QStringLiteral("checkout_benefits_sheet"));

    // The chip redeems the package it offers on that line; the line then shows the package's name.
    s.harness.click(s.item(QStringLiteral("benefitsPackageChip_cart:1")));
    // The callback having run is not enough: the edit must also have settled, or the next tap
    // could meet a line that is still changing.
    ASSERT_TRUE(detail::runEventsUntil([&] { return !s.toggles.empty() && s.vm->lineEditsInFlight() == 0; }, 5000));
    EXPECT_EQ(s.toggles[0], (std::pair<QString, std::optional<std::int64_t>>(QStringLiteral("cart:1"), 70)));
    ASSERT_TRUE(detail::runEventsUntil([&] { return s.text().contains(QStringLiteral("Nails x10")); }, 5000));
    s.harness.click(s.item(QStringLiteral("benefitsPackageChip_cart:1")));
    ASSERT_TRUE(detail::runEventsUntil([&] { return s.toggles.size() == 2 && s.vm->lineEditsInFlight() == 0; }, 5000));
    EXPECT_FALSE(s.toggles[1].second.has_value()) << "a second tap takes the redemption off";

    // Points: more than the quote allows applies the allowed maximum; "Use max" and clear.
    ASSERT_TRUE(detail::runEventsUntil([&] { return s.sheets().loyaltyEnabled(); }, 5000));
    // 200 is within the balance of 250 but above the quote's 120, so the field keeps what was
    // typed while only 120 points are applied. 9999 is above the balance as well, so there the
    // text itself is cut to 250.
    s.sheets().enterRedeemPoints(QStringLiteral("200"));
    EXPECT_EQ(s.vm->redeemPoints(), 120);
    EXPECT_EQ(s.sheets().redeemText(), QStringLiteral("200"));
    s.sheets().enterRedeemPoints(QStringLiteral("9999"));
    EXPECT_EQ(s.sheets().redeemText(), QStringLiteral("250")) << "the balance bounds the field";
    s.sheets().clearRedeemPoints();
    EXPECT_EQ(s.vm->redeemPoints(), 0);
    EXPECT_TRUE(s.sheets().redeemText().isEmpty());
    ASSERT_TRUE(detail::runEventsUntil([&] { return s.sheets().loyaltyEnabled(); }, 5000));
    // Here the text and the applied points agree, since the button enters the lower limit, 120,
    // itself.
    s.harness.click(s.item(QStringLiteral("loyaltyUseMax")));
    EXPECT_EQ(s.vm->redeemPoints(), 120);
    EXPECT_EQ(s.sheets().redeemText(), QStringLiteral("120"));

    // The scrim closes the sheet.
    s.harness.click(s.item(QStringLiteral("benefitsSheetCloseScrim")), QPointF(20, 20));
    EXPECT_FALSE(s.sheets().benefitsOpen());
    EXPECT_EQ(s.item(QStringLiteral("checkoutBenefitsSheet")), nullptr);
}

TEST(CheckoutSheets, WithoutARedemptionCallbackThereIsNoPackageBlock) {
    SheetsScreen s(false);
    ASSERT_TRUE(s.load());
    s.sheets().openBenefits();
    ASSERT_TRUE(waitUntil([&] { return s.item(QStringLiteral("checkoutBenefitsSheet")) != nullptr; }));
    // Without this wait the next check could pass just because the categories had not arrived yet.
    ASSERT_TRUE(drainEvents()) << "the categories the sheet reads have come";
    EXPECT_FALSE(s.sheets().packageBlockShown());
    EXPECT_FALSE(s.text().contains(QStringLiteral("Package credits")));
    // The stored-value section proves that the sheet was drawn, so the missing package text is not
    // merely an empty screen.
    EXPECT_TRUE(s.text().contains(QStringLiteral("Stored Value (usable on this order)")));
}

TEST(CheckoutSheets, NoteSheetKeepsAFailedNoteOpenAndClosesOnSave) {
    SheetsScreen s;
    ASSERT_TRUE(s.load());
    s.harness.click(s.item(QStringLiteral("checkoutNote")));
    ASSERT_NE(s.item(QStringLiteral("checkoutNoteSheet")), nullptr);
    s.sheets().setNoteText(QStringLiteral("Prefers unscented polish"));
    s.harness.click(s.item(QStringLiteral("noteSheetSave")));
    // The save is answered through a task, so the error shows up only after events have run.
    ASSERT_TRUE(detail::runEventsUntil([&] { return !s.sheets().noteError().isEmpty(); }, 5000));
    EXPECT_TRUE(s.sheets().noteOpen());
    EXPECT_TRUE(s.text().contains(QStringLiteral("Couldn't save the note")));
    s.harness.shotEveryScript(QStringLiteral("checkout_note_sheet_error"));

    // Opening again clears the error; an empty note saves and closes the sheet.
    s.harness.click(s.item(QStringLiteral("noteSheetCancel")));
    EXPECT_FALSE(s.sheets().noteOpen());
    s.sheets().openNote();
    EXPECT_TRUE(s.sheets().noteError().isEmpty());
    EXPECT_EQ(s.sheets().noteText(), QStringLiteral("Prefers unscented polish")) << "the text outlives the sheet";
    s.noteSaves = true;
    s.sheets().setNoteText(QString());
    s.harness.click(s.item(QStringLiteral("noteSheetSave")));
    ASSERT_TRUE(detail::runEventsUntil([&] { return !s.sheets().noteOpen(); }, 5000));
    // Both tries reached the callback in order, the failed one included; an empty note is passed
    // on as an empty string.
    EXPECT_EQ(s.notes, (std::vector<QString>{QStringLiteral("Prefers unscented polish"), QString()}));
    EXPECT_EQ(s.rig.lastToast(), QStringLiteral("Note saved"));
}

} // namespace
} // namespace glimmerpad::test
