// The payout step's dialog, the manager's gate and the recovery notice with unreadable entries, as
// drawn: what the cashier reads, which buttons work, and screenshots in every look.

#include "core/device/device_preferences.h"
#include "features/terminal/presentation/pending_sale_recovery_view_model.h"
#include "features/terminal/presentation/refund_payout_gate.h"
#include "features/terminal/presentation/refund_payout_step.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "temp_dir.h"
#include "wait.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::terminal;

namespace {

// A page with the dialog opened on it, for a view-model given as "vm".
QString frameFor(const test::TempDir& dir, const char* dialog, const char* vmType) {
    // The dialog's name is part of the file name, so frames for different dialogs can share one
    // directory. A file that cannot be opened for writing gives the caller an empty path.
    const QString path = dir.path() + "/" + dialog + "Frame.qml";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The placeholders are filled by number, not by position: %1 is the dialog type and %2 the
    // view-model type, although %2 comes first in the text. The file is closed when the QFile goes
    // out of scope, so its content is complete before the caller loads it.
    file.write(QStringLiteral("import QtQuick\nimport Glimmerpad\nRectangle {\n    id: frame\n"
                              "    required property %2 vm\n    color: Theme.pageBackground\n"
                              "    %1 { id: d; vm: frame.vm }\n    Component.onCompleted: Qt.callLater(d.open)\n}\n")
                   .arg(QString::fromLatin1(dialog), QString::fromLatin1(vmType))
                   .toUtf8());
    return path;
}

// Tells whether the named dialog exists and reports itself open within three seconds. The wait
// runs the event loop, which the frame needs because it opens the dialog through Qt.callLater. A
// missing dialog gives false at once, before the property is read.
bool opened(test::QmlHarness& harness, const char* name) {
    QObject* dialog = harness.find(QString::fromLatin1(name));
    return dialog && test::detail::runEventsUntil([&] { return dialog->property("opened").toBool(); }, 3000);
}

} // namespace

TEST(PayoutGateScreen, TheManagersThreeChoices) {
    setActiveLanguage(AppLanguage::English);
    test::TempDir dir;
    const QString path = frameFor(dir, "PayoutGateDialog", "PayoutGateViewModel");
    {
        int asked = 0;
        // This gate has no refusal code and may be answered with received, so it shows the
        // unconfirmed text. The callback stands for the manager check and returns staff id 4
        // without suspending; it counts its calls so the test can see that one decision asks once.
        PayoutGateViewModel vm(
            "$25.00", "UR12T1700000000000",
            [&asked]() -> QCoro::Task<std::optional<std::int64_t>> {
                ++asked;
                return test::ready<std::optional<std::int64_t>>(std::int64_t(4));
            },
            true, std::nullopt);
        test::QmlHarness harness(QSize(1280, 800));
        ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(&vm)}}));
        ASSERT_TRUE(opened(harness, "payoutGateDialog"));
        const QString text = test::visibleText(harness.view().contentItem());
        EXPECT_TRUE(text.contains("Card refund not confirmed")) << text.toStdString();
        EXPECT_TRUE(text.contains("for order UR12T1700000000000")) << text.toStdString();
        harness.shotEveryLook(QStringLiteral("payout_gate_unconfirmed"));
        // The point lies in the top left corner of a 1280 by 800 window, away from the dialog.
        // Events are drained before the check, so a close caused by the tap would have shown by
        // then.
        harness.click(harness.root(), QPointF(8, 8));
        ASSERT_TRUE(test::drainEvents());
        EXPECT_FALSE(vm.answer()) << "a tap outside does not close it";
        harness.click(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("refundPayoutGuestReceived")));
        // The answer comes after the manager check, which is a task, so the click alone does not
        // guarantee it. The id 4 below shows that the result of the check ends up in the answer.
        ASSERT_TRUE(test::detail::runEventsUntil([&] { return vm.answer().has_value(); }, 2000));
        EXPECT_EQ(vm.answer()->choice, PayoutGateChoice::received);
        EXPECT_EQ(vm.answer()->managerId, 4);
        EXPECT_EQ(asked, 1);
    }
    {
        // A refused payout that cannot be marked as received: there is a dash for the amount and
        // the code goes into the text. The manager callback is empty, and deciding later still
        // works, since that choice needs no manager.
        PayoutGateViewModel vm("—", "#12", {}, false, std::string("refund_capacity_exceeded"));
        test::QmlHarness harness(QSize(1280, 800));
        ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(&vm)}}));
        ASSERT_TRUE(opened(harness, "payoutGateDialog"));
        EXPECT_FALSE(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("refundPayoutGuestReceived"))->isEnabled());
        const QString text = test::visibleText(harness.view().contentItem());
        EXPECT_TRUE(text.contains("Finish pending refund")) << text.toStdString();
        EXPECT_TRUE(text.contains("(refund_capacity_exceeded, order #12)")) << text.toStdString();
        harness.shotEveryLook(QStringLiteral("payout_gate_refused"));
        harness.click(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("refundPayoutDecideLater")));
        ASSERT_TRUE(test::detail::runEventsUntil([&] { return vm.answer().has_value(); }, 2000));
        EXPECT_EQ(vm.answer()->choice, PayoutGateChoice::later);
    }
}

TEST(RefundPayoutDialogScreen, ChoosingHowTheRefundGoesBack) {
    setActiveLanguage(AppLanguage::English);
    test::TempDir dir;
    const QString path = frameFor(dir, "RefundPayoutDialog", "RefundPayoutDialogViewModel");
    // A refund of 4250 cents, which the dialog shows as "Refund $42.50". The custom tender is
    // listed in both methods and customMethods, as in a preview that offers it.
    RefundPayoutPreview preview;
    preview.moneyTotal = Money::fromCents(4250);
    preview.methods = {"cash", "credit_card", "custom:Venmo"};
    preview.cardAvailable = true;
    preview.customMethods = {"custom:Venmo"};
    // The card is preselected and available, so the answer checked at the end can only come from
    // the click on the custom tender, not from the starting choice.
    RefundPayoutDialogViewModel vm("Refund Package", "Refund", preview, RefundPayoutCardState::available,
                                   RefundPayoutMethod{"credit_card"}, false);
    test::QmlHarness harness(QSize(1280, 800));
    ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(&vm)}}));
    ASSERT_TRUE(opened(harness, "refundPayoutDialog"));
    const QString text = test::visibleText(harness.view().contentItem());
    EXPECT_TRUE(text.contains("Refund Package")) << text.toStdString();
    EXPECT_TRUE(text.contains("Refund $42.50")) << text.toStdString();
    EXPECT_TRUE(text.contains("Venmo")) << text.toStdString();
    harness.shotEveryLook(QStringLiteral("refund_payout_dialog"));
    // The button's object name carries the label without the "custom:" prefix, while the answer
    // below keeps the prefix: a click on refundPayoutCustom-Venmo gives "custom:Venmo".
    harness.click(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("refundPayoutCustom-Venmo")));
    harness.click(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("refundPayoutDialogConfirm")));
    ASSERT_TRUE(test::detail::runEventsUntil([&] { return vm.isClosed(); }, 2000));
    ASSERT_TRUE(vm.answer());
    EXPECT_EQ(vm.answer()->method, "custom:Venmo");
}

TEST(PendingSaleRecoveryNoticeScreen, UnreadableParkedEntriesAreListedAsTheyAreKept) {
    setActiveLanguage(AppLanguage::English);
    device::InMemoryDevicePreferences prefs;
    // Well-formed JSON that the store still counts as unreadable; note the ticketId written as
    // 12.0. It is built as one string so that the same characters can be compared in the
    // view-model, on the screen and in the preferences.
    const std::string broken = R"({"mon":"SP7T1","ticketId":12.0,"amountCents":5000})";
    prefs.set(kUnrecordedSalesKey, "[" + broken + "]");
    auto store = std::make_shared<PendingSaleStore>(prefs);
    PendingSale sale;
    sale.mon = "SP9T1700000000000";
    sale.ticketId = 9;
    sale.amountCents = 3000;
    // The notice itself is about ticket 9. The unreadable entry belongs to another sale and is
    // listed beside it, so that staff can still see the mon and the amount it holds.
    PendingSaleRecoveryViewModel vm(sale, RecoveryMode::loginApproved, store);
    ASSERT_EQ(vm.unreadableEntries().size(), 1);
    // The comparison is by characters, so parsing the entry and writing it out again would fail
    // here if it changed as little as 12.0 into 12.
    EXPECT_EQ(vm.unreadableEntries()[0].toStdString(), broken);

    test::TempDir dir;
    const QString path = frameFor(dir, "PendingSaleRecoveryDialog", "PendingSaleRecoveryViewModel");
    test::QmlHarness harness(QSize(1280, 800));
    ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(&vm)}}));
    ASSERT_TRUE(opened(harness, "pendingSaleRecoveryDialog"));
    const QString text = test::visibleText(harness.view().contentItem());
    EXPECT_TRUE(text.contains("card records it cannot read")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(broken))) << text.toStdString();
    harness.shotEveryLook(QStringLiteral("pending_sale_recovery_unreadable"));
    // The entry is the remaining trace of that card operation on the device, so reading and
    // listing it must neither drop nor rewrite it.
    EXPECT_EQ(prefs.get(kUnrecordedSalesKey), "[" + broken + "]") << "showing it changed nothing";
}
