// The recovery notice: its texts per mode, its one button, and the dialog as drawn.

#include "core/device/device_preferences.h"
#include "features/terminal/presentation/pending_sale_recovery_view_model.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "temp_dir.h"
#include "wait.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::terminal;

namespace {

// The sale shown in these notices is $125.50 on ticket 42. Only the kind is left to the caller,
// since kind and mode together decide the text and the button. No order number is set, so the text
// names the ticket id until one arrives.
PendingSale noticeSale(std::string kind = kPendingKindSale) {
    PendingSale s;
    s.mon = "RV42T1700000000000";
    s.ticketId = 42;
    s.amountCents = 12550;
    s.kind = std::move(kind);
    return s;
}

} // namespace

TEST(PendingSaleRecoveryNotice, AcknowledgingARecoveryClearsOnlyItsOwnMarker) {
    setActiveLanguage(AppLanguage::English);
    device::InMemoryDevicePreferences prefs;
    auto store = std::make_shared<PendingSaleStore>(prefs);
    // Kind, mon and ticket match the sale in the notice, so this marker counts as the notice's own
    // and press() removes it.
    store->mark(12550, kPendingKindReversal, "RV42T1700000000000", std::nullopt, 42);
    PendingSaleRecoveryViewModel vm(noticeSale(kPendingKindReversal), RecoveryMode::needsAck, store);
    EXPECT_EQ(vm.buttonText(), "I've checked and recorded it");
    EXPECT_TRUE(vm.body().contains("ticket #42 ($125.50, ref RV42T1700000000000)")) << vm.body().toStdString();
    vm.setOrderNumber(1007);
    EXPECT_TRUE(vm.body().contains("ticket #1007")) << "named by its order number once loaded";
    bool closed = false;
    QObject::connect(&vm, &PendingSaleRecoveryViewModel::closed, [&] { closed = true; });
    vm.press();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(store->read());

    // The first press emptied the store, so this marker is the one thing in it. Its kind, mon and
    // ticket all differ from those of the sale in the next notice, whose press must therefore
    // leave it alone.
    store->mark(100, kPendingKindSale, "SP9T1", std::nullopt, 9);
    PendingSaleRecoveryViewModel other(noticeSale(kPendingKindReversal), RecoveryMode::needsAck, store);
    other.press();
    EXPECT_TRUE(store->read()) << "a newer marker of another operation stays";

    // An ownerRefunded notice just informs, so its OK leaves the marker written above in place.
    PendingSaleRecoveryViewModel info(noticeSale(), RecoveryMode::ownerRefunded, store);
    EXPECT_EQ(info.buttonText(), "OK");
    info.press();
    EXPECT_TRUE(store->read());
}

TEST(PendingSaleRecoveryNotice, ARefundPayoutMarkerOffersTheWayToSettleIt) {
    setActiveLanguage(AppLanguage::English);
    // The store is null here: pressing the button hands over to the callback below and has no
    // marker to clear.
    PendingSaleRecoveryViewModel vm(noticeSale(kPendingKindRefundPayout), RecoveryMode::needsAck, nullptr);
    int gates = 0;
    vm.setFinishPendingRefund([&] { ++gates; });
    EXPECT_EQ(vm.buttonText(), "Finish pending refund");
    EXPECT_TRUE(vm.body().startsWith("The card refund of $125.50 could not be confirmed")) << vm.body().toStdString();
    vm.press();
    EXPECT_EQ(gates, 1);
    // With the payout record still pending, the button reads Close and must not run the callback
    // again, so the count stays at 1.
    vm.setPayoutRecordPending(true);
    EXPECT_EQ(vm.buttonText(), "Close");
    EXPECT_TRUE(vm.body().contains("on order #42 is not finished"));
    vm.press();
    EXPECT_EQ(gates, 1);
}

TEST(PendingSaleRecoveryNoticeScreen, ModesAsDrawn) {
    test::TempDir dir;
    const QString path = dir.path() + "/RecoveryFrame.qml";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The frame declares vm as a required property, so loadUrl has to pass it a value.
    // Qt.callLater puts the opening off until control is back in the event loop, which is why the
    // test waits for opened.
    file.write(R"(import QtQuick
import Glimmerpad
Rectangle {
    id: frame
    required property PendingSaleRecoveryViewModel vm
    color: Theme.pageBackground
    PendingSaleRecoveryDialog { id: d; vm: frame.vm }
    Component.onCompleted: Qt.callLater(d.open)
}
)");
    // Closing writes out what QFile still buffers; the QML engine reads the file by its path and
    // could otherwise find it cut short.
    file.close();
    setActiveLanguage(AppLanguage::English);
    struct Shot {
        const char* name;
        const char* kind;
        RecoveryMode mode;
        const char* button;
    };
    const Shot shots[] = {
        {"needs_ack", kPendingKindReversal, RecoveryMode::needsAck, "I've checked and recorded it"},
        {"unrecorded_same_ticket", kPendingKindSale, RecoveryMode::unrecordedSameTicket, "OK"},
        {"refund_payout", kPendingKindRefundPayout, RecoveryMode::needsAck, "Finish pending refund"},
    };
    for (const auto& s : shots) {
        SCOPED_TRACE(s.name);
        // Declared before the harness, so it is destroyed after it: the loaded QML holds a pointer
        // to this view-model.
        PendingSaleRecoveryViewModel vm(noticeSale(s.kind), s.mode, nullptr);
        test::QmlHarness harness(QSize(1280, 800));
        ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(&vm)}}));
        QObject* dialog = harness.find("pendingSaleRecoveryDialog");
        ASSERT_NE(dialog, nullptr);
        test::detail::runEventsUntil([&] { return dialog->property("opened").toBool(); }, 3000);
        const QString text = test::visibleText(harness.view().contentItem());
        EXPECT_TRUE(text.contains("Card Transaction Needs Verification")) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(s.button))) << text.toStdString();
        harness.shotEveryLook(QStringLiteral("pending_sale_recovery_%1").arg(s.name));
    }
    setActiveLanguage(AppLanguage::English);
}
