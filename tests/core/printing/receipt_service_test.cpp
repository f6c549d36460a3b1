/*
 * Follows a receipt from the primary's routes through the receipt service to a fake printer,
 * including automatic printing and the cash drawer. The service fetches the bytes first, puts the
 * drawer pulse in front when it is asked for and the settings allow it, and then sends both as one
 * job. Fetch and transport failures come out as a ReceiptPrintException whose code names the
 * cause. The automatic functions return before their work is done, so those tests wait for bytes
 * or drain the event loop before they count anything.
 */
#include "core/device/device_preferences.h"
#include "core/network/client/api_client.h"
#include "core/network/http/pipeline.h"
#include "core/observability/obs_test_logger.h"
#include "core/printing/auto_print.h"
#include "core/printing/receipt_repository.h"
#include "core/printing/receipt_service.h"
#include "fakes/fake_printer.h"
#include "fakes/fake_usb_printer_plugin.h"
#include "support/wait.h"

#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace glimmerpad::printing {
namespace {

using network::HttpRequest;
using network::HttpResponse;

// The length has to be given because the third byte is zero. Without it the array would end after
// two bytes.
const QByteArray kPulse("\x1B\x70\x00\x19\xFA", 5);

// The primary's receipt routes as the printing side sees them: bytes named after what was asked.
struct FakePrimary {
    // Holds the query strings of both the ticket and the session route, in the order they were
    // asked.
    std::vector<std::string> queries;
    std::vector<nlohmann::json> reportBodies;
    std::set<std::string> failing;   // "ticket/copy" pairs answered 500

    std::shared_ptr<network::InProcessTransport> transport;
    std::shared_ptr<network::ApiClient> client;

    // The route handlers capture this object by pointer, so it must stay where it was built. A
    // copy would still record into the original.
    FakePrimary() {
        auto router = std::make_shared<network::Router>();
        router->post("/api/tickets/<id>/receipt", [this](HttpRequest& r) {
            queries.push_back(r.query);
            const QString copy = QUrlQuery(QString::fromStdString(r.query)).queryItemValue("copy");
            // Two ticket ids have a fixed meaning: 404 is answered as not found, and 0 as a
            // success with an empty body.
            if (r.params[0] == "404")
                return HttpResponse::error(404, "not_found");
            if (failing.count(r.params[0] + "/" + copy.toStdString()))
                return HttpResponse::error(500, "boom");
            HttpResponse out;
            out.headers.add("Content-Type", "application/octet-stream");
            if (r.params[0] != "0")
                out.body = "RECEIPT " + r.params[0] + " " + copy.toStdString() + "\n";
            return out;
        });
        router->post("/api/sessions/<id>/receipt", [this](HttpRequest& r) {
            queries.push_back(r.query);
            HttpResponse out;
            out.body = "Z REPORT " + r.params[0];
            return out;
        });
        router->post("/api/reports/receipt", [this](HttpRequest& r) {
            reportBodies.push_back(nlohmann::json::parse(r.body));
            HttpResponse out;
            out.body = "REPORT";
            return out;
        });
        // Requests run through the router inside the process without a socket, and the transport
        // counts them. A test can therefore prove that nothing was fetched.
        transport = std::make_shared<network::InProcessTransport>(
            std::make_shared<network::Pipeline>(std::vector<network::Middleware>{}, router), "sha256:test");
        client = std::make_shared<network::ApiClient>(transport);
    }
};

// The order of the members matters. They are built from top to bottom, and the receipt provider at
// the end takes the configuration, logger and USB plugin declared above it.
struct Fixture {
    FakePrimary primary;
    test::FakePrinter printer;
    device::InMemoryDevicePreferences prefs;
    PrinterConfigProvider config{prefs};
    test::ObsTestLogger obs;
    test::FakeUsbPrinterPlugin usb;
    bool tour = false;
    // The client and the tour flag are passed as functions, so a test can change the flag after
    // the fixture is built. The network wait returns at once, which keeps retries from sleeping.
    ReceiptServiceProvider receipts{{.printerConfig = &config,
                                     .apiClient = [this] { return primary.client; },
                                     .logger = obs.logger,
                                     .usb = &usb,
                                     .tourRunning = [this] { return tour; },
                                     .networkOptions = {.wait = [](auto) -> QCoro::Task<> { co_return; }},
                                     .usbOptions = {}}};

    void useNetworkPrinter(bool autoPrint = false, bool openDrawer = true, bool customerCopyForCard = false) {
        config.write(PrinterConfig{PrinterTransport::network, printer.host(), printer.port(), "", autoPrint, openDrawer,
                                   customerCopyForCard});
    }
    // Turns the outcome into a string that can be compared. An exception of another type is not
    // caught and fails the test.
    QString failureOf(QCoro::Task<> task) {
        try {
            test::waitFor(std::move(task));
        } catch (const ReceiptPrintException& e) {
            return e.code();
        }
        return "no failure";
    }
};

TEST(ReceiptService, WithoutAPrinterNothingIsFetchedOrSent) {
    Fixture f;
    const auto service = f.receipts.service();
    EXPECT_EQ(f.failureOf(service->print(7)), "not_configured");
    EXPECT_EQ(f.failureOf(service->printSession(3)), "not_configured");
    // Printing without a printer is an error, but opening the drawer then finishes quietly.
    test::waitFor(service->openDrawer());
    autoPrintCompletedTicket(f.receipts, true, true, 7);
    openCashDrawerOnCompletion(f.receipts);
    // The two calls above return nothing to wait for. Draining the loop gives any work they
    // started the chance to show up in the counts.
    EXPECT_TRUE(test::drainEvents());
    EXPECT_EQ(f.primary.transport->calls(), 0);
    EXPECT_EQ(f.printer.connections(), 0);
}

TEST(ReceiptService, PrintsWhatThePrimaryAnswersWithTheDrawerPulseInFront) {
    Fixture f;
    f.useNetworkPrinter();
    const QByteArray first = kPulse + "RECEIPT 7 merchant\n";
    test::waitFor(f.receipts.service()->print(7, 55, "merchant", true));
    ASSERT_TRUE(f.printer.waitForBytes(first.size()));
    EXPECT_EQ(f.printer.jobs(), std::vector<QByteArray>{first});
    EXPECT_EQ(f.primary.queries.back(), "copy=merchant&cardTransactionId=55");

    test::waitFor(f.receipts.service()->printSession(3));
    // The printer counts bytes over all jobs, so each wait adds up: 5 + 19 = 24 for the first job,
    // 10 more for the session receipt, then 19 more for the last one.
    ASSERT_TRUE(f.printer.waitForBytes(first.size() + 10));
    EXPECT_EQ(f.printer.jobs().back(), "Z REPORT 3") << "a session receipt never opens the drawer";
    EXPECT_EQ(f.primary.queries.back(), "full=true");

    f.useNetworkPrinter(false, false);
    test::waitFor(f.receipts.service()->print(8, std::nullopt, "customer", true));
    ASSERT_TRUE(f.printer.waitForBytes(first.size() + 10 + 19));
    EXPECT_EQ(f.printer.jobs().back(), "RECEIPT 8 customer\n") << "the drawer setting is off";
    // Without a card transaction the parameter is left out of the query instead of being sent
    // empty.
    EXPECT_EQ(f.primary.queries.back(), "copy=customer");

    const auto crumbs = f.obs.crumbs("printer");
    ASSERT_EQ(crumbs.size(), 3u);
    EXPECT_EQ(crumbs[0]["data"]["target"], (f.printer.host() + ":" + QString::number(f.printer.port())).toStdString());
}

TEST(ReceiptService, FailuresNameTheirCause) {
    Fixture f;
    f.useNetworkPrinter();
    const auto service = f.receipts.service();
    EXPECT_EQ(f.failureOf(service->print(404)), "fetch_failed: 404");
    f.primary.transport->inject = [](const network::ApiRequest&) { return network::ApiErrorKind::connectionError; };
    // The drawer pulse was asked for here, yet it is not sent on its own when the fetch fails. The
    // connection count below confirms that.
    EXPECT_EQ(f.failureOf(service->print(7, std::nullopt, "customer", true)), "fetch_failed: connectionError");
    // Removed again so that the next requests reach the router.
    f.primary.transport->inject = nullptr;
    EXPECT_EQ(f.failureOf(service->print(0)), "empty_payload");
    EXPECT_EQ(f.printer.connections(), 0) << "nothing is sent when the fetch fails or is empty";

    test::waitFor(service->print(0, std::nullopt, "customer", true));
    ASSERT_TRUE(f.printer.waitForBytes(5));
    EXPECT_EQ(f.printer.jobs(), std::vector<QByteArray>{kPulse}) << "an empty receipt with the pulse sends the pulse";

    // Ten is more than the attempts one send makes, so every one of them is refused. The service
    // puts its own prefix before the transport's message.
    f.printer.refuse(10);
    EXPECT_EQ(f.failureOf(service->print(7)), "transport: network: Connection refused");

    // A rejected USB send is not retried, so the default USB options cost no waiting here.
    f.config.write(PrinterConfig{.transport = PrinterTransport::usb, .usbDevice = "TM-T88"});
    f.usb.attached = {"TM-T88"};
    f.usb.sendAccepted = false;
    EXPECT_EQ(f.failureOf(f.receipts.service()->print(7)), "transport: usb: send rejected (TM-T88)");
    EXPECT_EQ(f.obs.crumbs("printer").back()["data"]["target"], "USB printer");
}

TEST(ReceiptRepository, AsksForTheReportSectionWithItsFigures) {
    FakePrimary primary;
    ReceiptRepository repository([&] { return primary.client; });
    const QByteArray bytes = test::waitFor(
        repository.fetchReportReceiptBytes({{"grossSales", 480}}, "2026-03-01", "2026-03-05", "revenue"));
    EXPECT_EQ(bytes, "REPORT");
    ASSERT_EQ(primary.reportBodies.size(), 1u);
    // nlohmann::json keeps object keys sorted, so the dump has a fixed order whatever order the
    // fields were set in.
    EXPECT_EQ(primary.reportBodies[0].dump(),
              R"({"data":{"grossSales":480},"from":"2026-03-01","section":"revenue","to":"2026-03-05"})");
}

TEST(AutoPrint, CopiesFollowTheSaleAndTheSettings) {
    struct Case {
        bool autoPrint;
        bool customerCopyForCard;
        bool card;
        QStringList copies;
    };
    // A card sale prints the merchant copy whatever the settings are, and its own setting adds the
    // customer copy. The general auto-print setting decides just about sales without a card, so
    // the last row still gives the merchant copy alone.
    const Case cases[] = {
        {false, false, false, {}},
        {true, false, false, {"customer"}},
        {true, true, false, {"customer"}},
        {false, false, true, {"merchant"}},
        {false, true, true, {"merchant", "customer"}},
        {true, false, true, {"merchant"}},
    };
    for (const Case& c : cases) {
        PrinterConfig config;
        config.autoPrint = c.autoPrint;
        config.autoPrintCustomerCopyForCard = c.customerCopyForCard;
        EXPECT_EQ(copiesToAutoPrint(config, c.card), c.copies) << c.autoPrint << c.customerCopyForCard << c.card;
    }
}

TEST(AutoPrint, CardSalePrintsMerchantThenCustomerAndPulsesTheDrawerOnce) {
    Fixture f;
    f.useNetworkPrinter(false, true, true);
    int toasts = 0;
    autoPrintCompletedTicket(f.receipts, true, true, 7, [&] { ++toasts; });
    const QByteArray merchant = kPulse + "RECEIPT 7 merchant\n";
    const QByteArray customer = "RECEIPT 7 customer\n";
    ASSERT_TRUE(f.printer.waitForBytes(merchant.size() + customer.size()));
    EXPECT_EQ(f.printer.jobs(), (std::vector<QByteArray>{merchant, customer}));
    // The pulse goes with the first copy. A second one would open the drawer again while the
    // customer copy prints.
    EXPECT_EQ(f.printer.received().count(kPulse), 1);
    EXPECT_EQ(toasts, 0);
}

TEST(AutoPrint, CashSaleOpensTheDrawerEvenWithoutAutoPrint) {
    Fixture f;
    f.useNetworkPrinter(false, true);
    // With auto-print off and no card there is no copy to print, so this call fetches nothing. The
    // pulse comes from the call after it.
    autoPrintCompletedTicket(f.receipts, false, true, 7);
    openCashDrawerOnCompletion(f.receipts);
    ASSERT_TRUE(f.printer.waitForBytes(5));
    // Five bytes are already there. Draining the loop lets a second, unwanted job arrive before
    // the exact comparison.
    EXPECT_TRUE(test::drainEvents());
    EXPECT_EQ(f.printer.jobs(), std::vector<QByteArray>{kPulse});
    EXPECT_EQ(f.primary.transport->calls(), 0);
}

TEST(AutoPrint, AFailedCopyIsReportedAndTheNextStillPrints) {
    Fixture f;
    f.useNetworkPrinter(false, true, true);
    // Just the merchant copy of ticket 7 is answered with a 500, and the customer copy is served
    // as usual.
    f.primary.failing = {"7/merchant"};
    int toasts = 0;
    autoPrintCompletedTicket(f.receipts, true, true, 7, [&] { ++toasts; });
    ASSERT_TRUE(f.printer.waitForBytes(19));
    EXPECT_EQ(f.printer.jobs(), std::vector<QByteArray>{"RECEIPT 7 customer\n"})
        << "the drawer goes with the first copy only, which failed";
    // The failure callback runs once per failed copy, so one failure out of two copies gives one
    // toast.
    ASSERT_TRUE(test::waitUntil([&] { return toasts == 1; }));
    const auto events = f.obs.events();
    ASSERT_EQ(events.size(), 1u);
    // The message names the exception type, while the reason and the ticket are kept as separate
    // context fields.
    EXPECT_EQ(events[0].value("message", ""), "checkout: auto_print_failed (ReceiptPrintException)");
    EXPECT_EQ(events[0]["context"].value("reason", ""), "auto_print_failed");
    EXPECT_EQ(events[0]["context"].value("ticketId", 0), 7);
}

TEST(AutoPrint, NothingHappensDuringAGuidedTour) {
    Fixture f;
    // Every setting is on, so the tour flag is the one thing that can hold printing back.
    f.useNetworkPrinter(true, true, true);
    f.tour = true;
    autoPrintCompletedTicket(f.receipts, true, true, 7);
    openCashDrawerOnCompletion(f.receipts);
    // During a tour a direct print ends normally instead of throwing, so the caller sees a success
    // although nothing was fetched or sent.
    test::waitFor(f.receipts.service()->print(7));
    EXPECT_TRUE(test::drainEvents());
    EXPECT_EQ(f.primary.transport->calls(), 0);
    EXPECT_EQ(f.printer.connections(), 0);
}

} // namespace
} // namespace glimmerpad::printing
