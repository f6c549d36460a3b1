/*
 * Runs the printer settings, the network and USB transports, the LAN scan and the logging wrapper
 * against fakes, without real hardware or long sleeps. A transport gets its wait between attempts
 * as a function, so the tests can record the delays and compare them with the expected back-off.
 * Failures surface as ReceiptTransportException with a message that starts with the kind of
 * connection. The logging wrapper sits around any transport, times it by an injected clock and
 * passes its outcome on.
 */
#include "core/device/device_preferences.h"
#include "core/observability/obs_test_logger.h"
#include "core/printing/logging_receipt_transport.h"
#include "core/printing/network_transport.h"
#include "core/printing/printer_config.h"
#include "core/printing/usb_transport.h"
#include "fakes/fake_printer.h"
#include "fakes/fake_usb_printer_plugin.h"
#include "ready_task.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::printing {
namespace {

using std::chrono::milliseconds;

TEST(PrinterConfig, ReadsDefaultsAndStoresEveryKey) {
    device::InMemoryDevicePreferences prefs;
    EXPECT_EQ(PrinterConfig::read(prefs), (PrinterConfig{PrinterTransport::none, "", 9100, "", false, true, false}));
    // An unknown transport name reads as none and a port that is not a number reads as 9100, so
    // damaged settings fall back to the defaults instead of failing.
    prefs.set(kPrinterTransportKey, "bluetooth");
    prefs.set(kPrinterNetworkPortKey, "ninety");
    EXPECT_EQ(PrinterConfig::read(prefs).transport, PrinterTransport::none);
    EXPECT_EQ(PrinterConfig::read(prefs).networkPort, 9100);

    PrinterConfigProvider provider(prefs);
    int changes = 0;
    auto watch = provider.onChanged([&] { ++changes; });
    EXPECT_EQ(provider.config().transport, PrinterTransport::none);
    // Every field differs from its default, so a key that is not written or not read back shows up
    // in the comparisons below.
    const PrinterConfig usb{PrinterTransport::usb, "192.168.1.50", 9101, "TM-T88", true, false, true};
    provider.write(usb);
    // One write stores several keys but notifies listeners once.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(provider.config(), usb);
    // The key names are spelled out instead of taken from the constants. Renaming a key would lose
    // the settings already stored on a device, and this makes such a change fail.
    EXPECT_EQ(prefs.get("printer_transport"), "usb");
    EXPECT_EQ(prefs.get("printer_network_port"), "9101");
    EXPECT_EQ(prefs.get("printer_open_drawer"), "false");
    EXPECT_EQ(prefs.get("printer_auto_print_customer_copy_for_card"), "true");
    EXPECT_EQ(PrinterConfig::read(prefs), usb);
}

// Waits between attempts are recorded, not slept; a refusal is reported to the printer.
struct RecordedWaits {
    std::vector<milliseconds> waits;
    test::FakePrinter* printer = nullptr;
    // The returned function points back at this object, so the object has to outlive the transport
    // that holds it.
    RetryWait wait() {
        return [this](milliseconds d) -> QCoro::Task<> {
            waits.push_back(d);
            // The wait runs after a failed attempt and before the next one, which makes it the
            // place to count a refusal. The last failure has no wait after it and so is not
            // counted.
            if (printer)
                printer->attemptRefused();
            return test::ready();
        };
    }
};

// 2 + 3000 = 3002 bytes that run through the values 0 to 250. The third byte is already zero, so
// code that treats the receipt as a C string would cut it short.
QByteArray receiptBytes() {
    QByteArray bytes("\x1B@");
    for (int i = 0; i < 3000; ++i)
        bytes.append(char(i % 251));
    return bytes;
}

TEST(NetworkTransport, HandsEveryByteToThePrinter) {
    test::FakePrinter printer;
    RecordedWaits waits;
    NetworkTransport transport(printer.host(), printer.port(), {.wait = waits.wait()});
    test::waitFor(transport.send(receiptBytes()));
    // A finished send does not mean that the printer has read everything yet, so wait for the full
    // length before looking at the jobs.
    ASSERT_TRUE(printer.waitForBytes(receiptBytes().size()));
    EXPECT_EQ(printer.jobs(), std::vector<QByteArray>{receiptBytes()});
    EXPECT_TRUE(waits.waits.empty());
}

TEST(NetworkTransport, RetriesARefusingPrinterTwiceThenGivesUp) {
    test::FakePrinter printer;
    RecordedWaits waits{{}, &printer};
    printer.refuse(2);
    NetworkTransport transport(printer.host(), printer.port(), {.wait = waits.wait()});
    test::waitFor(transport.send("job"));
    ASSERT_TRUE(printer.waitForBytes(3));
    EXPECT_EQ(printer.jobs(), std::vector<QByteArray>{"job"}) << "one connection, after two refused";
    // The delay grows: 1 s after the first refusal, 2 s after the second, and the third attempt
    // goes through.
    EXPECT_EQ(waits.waits, (std::vector<milliseconds>{milliseconds(1000), milliseconds(2000)}));

    test::FakePrinter closed;
    RecordedWaits closedWaits{{}, &closed};
    // Three refusals use up all attempts. There are still just two waits, since nothing follows
    // the last attempt.
    closed.refuse(3);
    NetworkTransport refused(closed.host(), closed.port(), {.wait = closedWaits.wait()});
    try {
        test::waitFor(refused.send("job"));
        FAIL() << "a printer that refuses three times fails the send";
    } catch (const ReceiptTransportException& e) {
        EXPECT_EQ(e.message(), "network: Connection refused");
        // message() is the bare text that callers build on, while what() puts the type name in
        // front.
        EXPECT_STREQ(e.what(), "ReceiptTransportException: network: Connection refused");
    }
    EXPECT_EQ(closedWaits.waits, (std::vector<milliseconds>{milliseconds(1000), milliseconds(2000)}));
    EXPECT_EQ(closed.connections(), 0);
}

TEST(LanPortScan, FindsThePrintersOfTheNetworkInAddressOrder) {
    test::FakePrinter high("127.0.0.42");
    // Shares the port of the first printer so that one scan finds both. The third printer keeps
    // its own port and must not appear.
    test::FakePrinter low("127.0.0.7", high.port());
    test::FakePrinter otherPort("127.0.0.9");
    const LanPortScan scan([] { return QStringLiteral("127.0.0.1"); });
    EXPECT_EQ(test::waitFor(scan.scan(high.port())), (QStringList{"127.0.0.7", "127.0.0.42"}));
    EXPECT_EQ(low.connections(), 1);

    // No address, an address with three parts and a host name give no network to scan. The result
    // is then an empty list, not an error.
    for (const std::optional<QString>& address : {std::optional<QString>(), std::optional<QString>("127.0.0"),
                                                  std::optional<QString>("localhost")}) {
        const LanPortScan none([address] { return address; });
        EXPECT_TRUE(test::waitFor(none.scan(high.port())).isEmpty()) << address.value_or("none").toStdString();
    }
}

TEST(UsbTransport, RetriesWithAForcedCloseAndNamesWhatFailed) {
    test::ObsTestLogger obs;
    struct Case {
        const char* name;
        std::function<void(test::FakeUsbPrinterPlugin&)> setUp;
        QString deviceName;
        const char* message;
        int connects;
        int closes;
    };
    using Status = test::FakeUsbPrinterPlugin::Status;
    // The last two numbers are connects and forced closes. Failing to get a ready connection is
    // tried three times with a forced close before each retry, hence 3 and 2. Once the connection
    // is ready, a failed send is final, hence 1 and 0. Without a device name the plugin is not
    // touched at all.
    const Case cases[] = {
        {"no device configured", [](auto&) {}, "", "usb: no device configured", 0, 0},
        {"not attached", [](auto&) {}, "TM-T88", "usb: connect failed (TM-T88)", 3, 2},
        {"never ready", [](auto& p) { p.attached = {"TM-T88"}; p.statusesOnConnect = {Status::connecting}; }, "TM-T88",
         "usb: connection timeout (TM-T88)", 3, 2},
        {"disconnects", [](auto& p) { p.attached = {"TM-T88"}; p.statusesOnConnect = {Status::connecting, Status::disconnected}; },
         "TM-T88", "usb: not connected (TM-T88)", 3, 2},
        {"send rejected", [](auto& p) { p.attached = {"TM-T88"}; p.sendAccepted = false; }, "TM-T88",
         "usb: send rejected (TM-T88)", 1, 0},
        {"send fails", [](auto& p) { p.attached = {"TM-T88"}; p.sendThrows = true; }, "TM-T88", "usb: pipe broken", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeUsbPrinterPlugin plugin;
        c.setUp(plugin);
        RecordedWaits waits;
        // The short ready timeout matters for the printer that stays connecting, which runs into
        // it on each of its three attempts.
        UsbTransport transport(c.deviceName, plugin, obs.logger, {.readyTimeout = milliseconds(50), .wait = waits.wait()});
        try {
            test::waitFor(transport.send("job"));
            // Records the failure without leaving the test, so the counts below and the remaining
            // cases are still checked.
            ADD_FAILURE() << "the send should fail";
        } catch (const ReceiptTransportException& e) {
            EXPECT_EQ(e.message().toStdString(), c.message);
        }
        EXPECT_EQ(plugin.connects, c.connects);
        EXPECT_EQ(plugin.closes, c.closes);
        // There is one wait for each forced close, and it stays at 1 s instead of growing as it
        // does for the network.
        EXPECT_EQ(waits.waits, std::vector<milliseconds>(size_t(c.closes), milliseconds(1000)));
    }
}

TEST(UsbTransport, SendsOnceConnectedAndReportsAFailedForcedClose) {
    test::ObsTestLogger obs;
    test::FakeUsbPrinterPlugin plugin;
    plugin.attached = {"TM-T88"};
    // The temporary transport lives until the end of the full expression, so it is still there
    // while waitFor runs the send.
    test::waitFor(UsbTransport("TM-T88", plugin, obs.logger).send("job"));
    EXPECT_EQ(plugin.sent, std::vector<QByteArray>{"job"});

    test::FakeUsbPrinterPlugin busy;
    // No device is attached to this plugin, so each connect fails and both forced closes before
    // the retries fail as well.
    busy.closeFails = true;
    RecordedWaits waits;
    EXPECT_THROW(test::waitFor(UsbTransport("TM-T88", busy, obs.logger, {.wait = waits.wait()}).send("job")),
                 ReceiptTransportException);
    const auto events = obs.events();
    ASSERT_EQ(events.size(), 1u) << "the repeat within a minute is dropped as a duplicate";
    EXPECT_EQ(events[0].value("type", ""), "error");
    EXPECT_EQ(events[0].value("severity", ""), "warning");
    EXPECT_EQ(events[0].value("message", ""), "UsbTransport force-close before retry failed: device busy");
}

TEST(UsbTransport, DiscoveryListsPrintersUntilNoneArrives) {
    test::FakeUsbPrinterPlugin plugin;
    plugin.discoverable = {"", "TM-T88"};
    const auto found = test::waitFor(UsbTransport::discover(plugin, {.discoveryQuiet = milliseconds(100)}));
    // A printer without a name is shown as USB and keeps its empty name as the second value.
    // Discovery ends after 100 ms without a new printer and is then stopped once.
    EXPECT_EQ(found, (QList<QPair<QString, QString>>{{"USB", ""}, {"TM-T88", "TM-T88"}}));
    EXPECT_EQ(plugin.discoveryStops, 1);
}

// Runs a given effect in place of a send and ignores the bytes. The effect runs inside the
// coroutine, so what it throws reaches the caller through the awaited task, as a real transport's
// failure would.
class ScriptedTransport : public ReceiptTransport {
public:
    explicit ScriptedTransport(std::function<void()> effect) : effect_(std::move(effect)) {}
    QCoro::Task<> send(QByteArray) override {
        effect_();
        co_return;
    }

private:
    std::function<void()> effect_;
};

TEST(LoggingReceiptTransport, RecordsEverySendAndKeepsItsOutcome) {
    test::ObsTestLogger obs;
    const auto clock = obs.clock();
    LoggingReceiptTransport failing(std::make_unique<ScriptedTransport>([&] {
                                        // Moves the test clock instead of sleeping, so the logged
                                        // duration is exactly 5200 ms.
                                        obs.advance(5200);
                                        throw ReceiptTransportException("network: Connection refused");
                                    }),
                                    obs.logger, "10.0.0.5:9100", clock);
    EXPECT_THROW(test::waitFor(failing.send(QByteArray(2048, 'x'))), ReceiptTransportException);
    LoggingReceiptTransport working(std::make_unique<ScriptedTransport>([&] { obs.advance(300); }), obs.logger,
                                    "USB printer", clock);
    // A receipt carries full certificate codes; the log has its size, never its bytes.
    test::waitFor(working.send(QByteArray("Gift Certificate: Spa #GC7Q2X9K4M\n").leftJustified(100, ' ')));

    const auto crumbs = obs.crumbs("printer");
    ASSERT_EQ(crumbs.size(), 2u);
    EXPECT_EQ(crumbs[0].value("text", ""),
              "Printing to 10.0.0.5:9100 (2.0 KB) → failed: network: Connection refused (5.2s)");
    // The text rounds (2048 / 1024 = 2.0 KB, 5200 ms = 5.2 s) while the data keeps exact values.
    // The err field is there just for the failed send.
    EXPECT_EQ(crumbs[0]["data"].dump(),
              R"({"target":"10.0.0.5:9100","bytes":2048,"ok":false,"ms":5200,"err":"network: Connection refused"})");
    EXPECT_EQ(crumbs[1].value("text", ""), "Printing to USB printer (0.1 KB) → sent (0.3s)");
    EXPECT_EQ(crumbs[1]["data"].dump(), R"({"target":"USB printer","bytes":100,"ok":true,"ms":300})");
    EXPECT_EQ(crumbs[1].dump().find("GC7Q2X9K4M"), std::string::npos);
}

} // namespace
} // namespace glimmerpad::printing
