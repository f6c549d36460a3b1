// The printer page over a primary played by the test and a printer on the loopback address: the
// address field's typing rules, what Save and a test print write and send, and the network scan.

#include "core/device/device_preferences.h"
#include "core/printing/network_transport.h"
#include "core/receipt/escpos_text_fixture.h"
#include "core/utils/detach.h"
#include "fakes/fake_printer.h"
#include "features/settings/data/settings_fixture.h"
#include "features/settings/presentation/printer_settings_view_model.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "support/qml_harness.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using settings::PrinterSettingsViewModel;

// The device's own /24 is the loopback one here, and only its first host is swept.
QCoro::Task<QStringList> ppLoopbackScan(quint16 port) {
    // The scan object lives in this coroutine's frame, and awaiting it here keeps it alive until
    // the sweep is over. Handing its task straight back would destroy the object first.
    const printing::LanPortScan scan([] { return std::optional<QString>(QStringLiteral("127.0.0.1")); }, 1, 1, port);
    co_return co_await scan.scan();
}

// The printer configuration is built on the preferences and the view-model on both, so the
// declaration order keeps each alive as long as its users. The window comes after the view-model
// and is destroyed before it.
struct PrinterPage {
    SettingsRig rig;
    device::InMemoryDevicePreferences prefs;
    printing::PrinterConfigProvider printer{prefs};
    std::vector<obs::ObsEventDraft> events;
    // Read at the start of each scan, so a test can change it between two scans. Unset, the scan
    // tries port 9.
    std::optional<quint16> scanPort;
    std::unique_ptr<PrinterSettingsViewModel> vm;
    QmlHarness harness{QSize(1000, 1100)};
    QPointer<QQuickItem> overlay;
    KitDialogs kit{[this] { return overlay.data(); }};

    PrinterPage() {
        setActiveLanguage(AppLanguage::English);
        harness.toast().attachHost();
    }
    // Loads the page in one of two ways. With the screen, the QML starts the load and the test
    // waits for it; without it, a blank window only serves as a place for dialogs and the load is
    // run directly. Preferences and the primary's row must be set before this call if the first
    // load is to see them.
    void open(bool withScreen = false) {
        rig.load();
        PrinterSettingsViewModel::Deps d;
        d.services.toast = &harness.toast();
        d.services.dialogs = &kit;
        d.services.report = [this](obs::ObsEventDraft e) { events.push_back(std::move(e)); };
        d.repository = [this] { return rig.repo; };
        d.printer = &printer;
        d.scanNetwork = [this] { return ppLoopbackScan(scanPort.value_or(9)); };
        d.discoverUsb = []() -> QCoro::Task<QList<QPair<QString, QString>>> { co_return QList<QPair<QString, QString>>{}; };
        // A real network transport with a short timeout and no retry delays, so a print to an
        // unreachable printer fails quickly.
        d.transport = [](const printing::PrinterConfig& c) -> std::unique_ptr<printing::ReceiptTransport> {
            printing::NetworkTransport::Options o;
            o.timeout = std::chrono::milliseconds(2000);
            o.retryDelays = {};
            return std::make_unique<printing::NetworkTransport>(c.networkIp, c.networkPort, o);
        };
        vm = std::make_unique<PrinterSettingsViewModel>(std::move(d));
        if (withScreen) {
            ASSERT_TRUE(harness.load(QStringLiteral("features/settings/presentation/PrinterSettingsScreen.qml"),
                                     {{"vm", QVariant::fromValue(vm.get())}, {"pageRouter", QVariant::fromValue<QObject*>(nullptr)}}));
            ASSERT_TRUE(waitUntil([this] { return vm->loaded(); }));
        } else {
            ASSERT_TRUE(harness.loadBlank());
            waitFor(vm->loadNow());
        }
        overlay = harness.root();
    }
    // Appends one character at a time to whatever the field now holds, including a dot the
    // formatter added itself, as a person typing would.
    QString typed(const QString& keys) {
        for (QChar k : keys)
            vm->editAddress(vm->address() + k);
        return vm->address();
    }
};

TEST(PrinterSettings, TheAddressFieldKeepsToFourPartsOfThreeDigits) {
    struct Case {
        const char* name;
        const char* before;
        const char* after;
        const char* shown;
    };
    // Each case gives the text before and after one edit and what the field must then show. A
    // pasted run of digits is cut to its first part, and a dot is added once a part has three
    // digits, except after the fourth. Values over 255 pass, because only the shape is checked
    // here.
    const Case cases[] = {
        {"pasted digits", "", "1921681050", "192."},
        {"double dot", "10.", "10..0", "10.0"},
        {"leading dot", "", ".5", "5"},
        {"letters", "19", "19a2", "192."},
        {"a dot after the added one", "192.", "192..", "192."},
        {"deleting keeps the end", "192.1", "192.", "192."},
        {"no dot after the fourth part", "1.2.3.45", "1.2.3.456", "1.2.3.456"},
        {"five parts", "1.2.3.4", "1.2.3.4.5", "1.2.3.4"},
        {"over 255 passes", "999.999.999.99", "999.999.999.999", "999.999.999.999"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings::formatPrinterIpInput(QString::fromUtf8(c.before), QString::fromUtf8(c.after)),
                  QString::fromUtf8(c.shown))
            << c.name;
    PrinterPage page;
    page.open();
    // The dots come by themselves: 192 becomes 192., then 192.168., then 192.168.105., and the
    // last 0 starts the fourth part.
    EXPECT_EQ(page.typed(QStringLiteral("1921681050")), "192.168.105.0") << "typed one digit at a time";

    // Empty, not a number, zero and above 65535 all fall back to 9100.
    for (const char* port : {"", "abc", "0", "70000"})
        EXPECT_EQ(settings::printerPortOf(QString::fromUtf8(port)), 9100) << port;
    EXPECT_EQ(settings::printerPortOf(QStringLiteral(" 9101 ")), 9101);
}

TEST(PrinterSettings, SaveWritesTheDeviceKeysAndTheStoreLanguage) {
    PrinterPage page;
    page.rig.primary->row["receiptLanguage"] = "zh";
    page.open();
    EXPECT_EQ(page.vm->receiptLanguage(), "zh");
    page.vm->setTransport("network");
    page.typed(QStringLiteral("10.0.0.7"));
    // An empty port is saved as the default, 9100, as the check below shows.
    page.vm->setPort(QString());
    page.vm->setSwitch("autoPrint", true);
    // Switched off after the address was typed, to show that turning the printer off doesn't wipe
    // its address.
    page.vm->setTransport("none");
    page.vm->setReceiptLanguage("both");
    waitFor(page.vm->saveNow());
    EXPECT_EQ(page.prefs.get("printer_transport"), "none");
    EXPECT_EQ(page.prefs.get("printer_network_ip"), "10.0.0.7") << "kept while the printer is off";
    EXPECT_EQ(page.prefs.get("printer_network_port"), "9100");
    EXPECT_EQ(page.printer.config().autoPrint, true);
    EXPECT_EQ(page.rig.primary->row["receiptLanguage"], "both");
    EXPECT_EQ(page.harness.toast().message(), "Settings saved");

    // A refused language write leaves the device keys written, shows nothing and is filed as a crash.
    page.rig.primary->failing = [](const network::ApiRequest& r) { return r.method == "PATCH"; };
    page.vm->setSwitch("openDrawer", false);
    // The serial is compared, not the text: the earlier Settings saved message is still there, so
    // the text alone would not show that the same message had appeared again.
    const int toasts = page.harness.toast().serial();
    // The plain save is used here rather than the awaited one, so the test has to wait for both
    // the end of saving and the report.
    page.vm->save();
    ASSERT_TRUE(waitUntil([&] { return !page.vm->saving() && !page.events.empty(); }));
    EXPECT_EQ(page.events.back().type, "crash");
    EXPECT_FALSE(page.printer.config().openDrawer);
    EXPECT_EQ(page.harness.toast().serial(), toasts);
}

TEST(PrinterSettings, ATestPrintReachesTheLoopbackPrinterAndAnUnreachableOneIsFiled) {
    FakePrinter printer;
    PrinterPage page;
    page.open();
    // Nothing has been configured yet, so the test print stops with a message before any printer
    // is contacted.
    waitFor(page.vm->testPrintNow());
    EXPECT_EQ(page.harness.toast().message(), "No printer set up. Configure it in Settings.");

    page.vm->setTransport("network");
    page.vm->editAddress(printer.host());
    page.vm->setPort(QString::number(printer.port()));
    waitFor(page.vm->testPrintNow());
    // The bytes arrive over a real socket, so the test waits for the full length of the receipt
    // before rendering it as text.
    ASSERT_TRUE(printer.waitForBytes(PrinterSettingsViewModel::testReceipt().size()));
    const QString shown = renderEscPos(printer.received());
    EXPECT_TRUE(shown.contains("TEST RECEIPT")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromUtf8("中文測試 你好"))) << shown.toStdString();
    // The number of spaces between label and amount depends on the column layout, so the pattern
    // takes one or more.
    EXPECT_TRUE(shown.contains(QRegularExpression(QString::fromUtf8("小計 +\\$12\\.34")))) << shown.toStdString();
    EXPECT_EQ(page.harness.toast().message(), "Test receipt sent");
    EXPECT_EQ(page.printer.config().transport, printing::PrinterTransport::none)
        << "a test print keeps the device's printer as it was until Save";
    EXPECT_FALSE(page.prefs.get("printer_network_ip").has_value());
    EXPECT_TRUE(page.vm->unsaved()) << "the typed printer still waits for Save";

    // Noted before the printer starts refusing, so the view-model is surely pointed at the port
    // that was open a moment ago.
    const quint16 closed = printer.port();
    printer.refuse(100);
    page.vm->setPort(QString::number(closed));
    waitFor(page.vm->testPrintNow());
    EXPECT_EQ(page.harness.toast().message(), "Printer unreachable. Check the connection.");
    // Exactly one event in the whole test: neither the print without a printer nor the successful
    // one filed anything.
    ASSERT_EQ(page.events.size(), 1u);
    EXPECT_EQ(page.events[0].type, "error");
    EXPECT_EQ(page.events[0].severity, obs::ObsSeverity::warning);
    EXPECT_FALSE(page.vm->testing());
}

TEST(PrinterSettingsScreen, AScanFindingOnePrinterFillsTheAddressWithoutADialog) {
    FakePrinter printer;
    PrinterPage page;
    page.scanPort = printer.port();
    page.open(true);
    page.vm->setTransport("network");
    waitFor(page.vm->scanNetworkNow());
    EXPECT_EQ(page.vm->address(), "127.0.0.1");
    // With a single result there is nothing to choose, so no picker may be on screen.
    EXPECT_EQ(findVisibleItem(page.harness.view().contentItem(), QStringLiteral("settingsPickerList")), nullptr);
    page.harness.shotEveryScript(QStringLiteral("printer-settings-network"));

    page.scanPort = 9; // nothing listens there
    waitFor(page.vm->scanNetworkNow());
    EXPECT_EQ(page.harness.toast().message(), "No printers found on network");
    page.vm->setTransport("usb");
    waitFor(page.vm->scanUsbNow());
    EXPECT_EQ(page.harness.toast().message(), "Printer unreachable. Check the connection.") << "no USB printer here";
    page.harness.shotEveryLook(QStringLiteral("printer-settings-usb"));
}

} // namespace
} // namespace glimmerpad::test
