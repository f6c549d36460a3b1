// An exchange recorded over the primary's whole pipeline in process prints its receipt the way a
// completed sale does, to a printer on the loopback address.

#include "core/network/client/api_client.h"
#include "core/printing/auto_print.h"
#include "core/printing/receipt_service.h"
#include "core/reversals/exchange_fixture.h"
#include "fakes/loopback_receipts.h"
#include "features/ticket/presentation/exchange_flow.h"
#include "screen_rig.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::ticket;

namespace {

struct PrintedExchange {
    test::ExchangeStore s;
    // The exchanging clerk's device.
    test::ScreenRig rig{{.primary = [this] { return test::signedInPrimary(s, s.exchanger); }}};
    std::shared_ptr<TicketRepository> repo = std::make_shared<TicketRepository>(rig.client);
    test::LoopbackReceipts receipts{rig.services().client, true};
    std::vector<bool> printed;   // cardSale of each automatic print asked for

    // Returns one gel of the ticket for `units` of the product, settled in cash.
    bool exchange(std::int64_t ticketId, std::int64_t productId, const char* name, std::int64_t priceCents,
                  std::int64_t units) {
        ExchangeResult result;
        result.request.ticketId = ticketId;
        result.request.returns = {ExchangeReturnInput{s.line, 1}};
        result.request.adds = {ExchangeAddInput{productId, QString::fromLatin1(name), Money::fromCents(priceCents), units}};
        const ExchangePreview first = test::waitFor(repo->previewExchangeAmount(result.request));
        if (exchangeDirection(first) > 0)
            result.request.netCollectMethod = QStringLiteral("cash");
        if (exchangeDirection(first) < 0)
            result.refundTarget = QStringLiteral("original");
        result.preview = test::waitFor(repo->previewExchangeAmount(result.request));

        ExchangeFlowPorts p;
        p.repo = repo;
        p.showing = [] { return true; };
        p.actor = [this] { return std::optional<std::int64_t>(s.clerk); };
        p.newKey = [] { return QString::fromStdString(obs::newUuid()); };
        p.toast = [](QString kind, QString text) {
            if (kind == QLatin1String("error"))
                ADD_FAILURE() << text.toStdString();
        };
        p.moneyFailure = [](std::exception_ptr, std::string operation) { ADD_FAILURE() << operation; };
        p.terminalConfigured = [] { return false; };
        p.autoPrint = [this, ticketId](bool cardSale) {
            printed.push_back(cardSale);
            printing::autoPrintCompletedTicket(*receipts.provider, cardSale, false, ticketId);
        };
        ExchangeFlow flow(ticketId, std::move(p));
        return test::waitFor(flow.record(result));
    }
};

} // namespace

TEST(ExchangePrint, ADifferencePaidInCashPrintsTheCustomerCopyAndNoDifferencePrintsNothing) {
    PrintedExchange x;

    // Gel (10.00) back, serum (20.00) taken: the customer pays 10.00 in cash.
    const std::int64_t paid = x.s.sold(1, {{"cash", 10.0}});
    ASSERT_TRUE(x.exchange(paid, x.s.serum, "Serum", 2000, 1));
    EXPECT_EQ(x.printed, std::vector<bool>{false}) << "a cash difference prints as a sale not paid by card";
    test::FakePrinter& printer = x.receipts.printer;
    ASSERT_TRUE(test::waitUntil([&] { return printer.received().contains("Serum") && printer.received().endsWith("\x1dV0"); }))
        << "the primary's receipt of the ticket, with the product taken, reached the printer and was cut";
    EXPECT_TRUE(printer.received().startsWith("\x1b@")) << "an ESC/POS job";

    // Gel back for two masks (5.00 each): even, nothing to print.
    const std::int64_t even = x.s.sold(1, {{"cash", 10.0}});
    const QByteArray before = printer.received();
    ASSERT_TRUE(x.exchange(even, x.s.mask, "Mask", 500, 2));
    // Gel back for one mask: 5.00 goes back to the customer, nothing to print either.
    const std::int64_t back = x.s.sold(1, {{"cash", 10.0}});
    ASSERT_TRUE(x.exchange(back, x.s.mask, "Mask", 500, 1));
    EXPECT_EQ(x.printed.size(), 1u) << "only a difference the customer paid prints";
    ASSERT_TRUE(test::drainEvents());
    EXPECT_EQ(printer.connections(), 1) << "no second job reached the printer";
    EXPECT_EQ(printer.received(), before);
    EXPECT_EQ(x.s.integer("SELECT COUNT(*) FROM exchanges"), 3);
}
