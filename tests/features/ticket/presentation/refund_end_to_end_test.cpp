// A card-paid ticket refunded in part to the card, from the refund flow through the API client and
// the primary's whole pipeline in process, with a terminal that approves: the rows the route writes.

#include "core/network/client/api_client.h"
#include "core/reversals/refund_fixture.h"
#include "features/ticket/presentation/refund_flow.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::ticket;

TEST(RefundEndToEnd, APartialCardRefundIsReversedOnTheTerminalAndBookedByTheRoute) {
    test::RefundRouteStore s;
    const std::int64_t t = s.rows.ticket("completed", {{"subtotal", 40.0}, {"total", 40.0}});
    const std::int64_t pay = s.rows.payment(t, "credit_card", 40);
    s.rows.insert("card_transactions", {{"ticket_id", t}, {"payment_id", pay}, {"merchant_order_no", std::string("M-40")},
                                        {"trans_type", std::string("sale")}, {"amount", 40.0}, {"created_at", std::int64_t{0}}});

    auto transport = std::make_shared<network::InProcessTransport>(s.pipeline, s.fx.cert.fingerprint);
    network::Headers headers;
    headers.set("Authorization", "Bearer " + s.lanToken);
    headers.set("X-Action-Token", s.refunder);
    auto client = std::make_shared<network::ApiClient>(transport, headers);
    auto repo = std::make_shared<TicketRepository>(client);
    const models::TicketWithDetails ticket = test::waitFor(repo->fetchTicket(t));

    std::optional<Money> terminalAmount;
    QString terminalHold;
    int keys = 0;
    RefundFlowPorts ports;
    ports.card.repo = repo;
    ports.card.showing = [] { return true; };
    ports.card.terminalConfigured = [] { return true; };
    ports.card.runTerminal = [&](Money amount, QString holdKey, QString, terminal::ReversalType)
        -> QCoro::Task<terminal::CardReversalDrive> {
        terminalAmount = amount;
        terminalHold = holdKey;
        terminal::CardReversalDrive d;
        d.proceed = true;
        d.cardReversal = nlohmann::ordered_json{
            {"amount", amount.dollars()}, {"origMerchantOrderNo", "M-40"}, {"merchantOrderNo", "R-1"}, {"authCode", "A1"}};
        co_return d;
    };
    ports.card.acknowledge = [](QString) -> QCoro::Task<> { co_return; };
    ports.card.errorToast = [](QString text) { ADD_FAILURE() << text.toStdString(); };
    ports.actor = [&s] { return std::optional<std::int64_t>(s.staffId); };
    ports.newKey = [&keys] { return QStringLiteral("e2e-key-%1").arg(++keys); };
    ports.toast = [](QString kind, QString text) {
        if (kind == QLatin1String("error"))
            ADD_FAILURE() << text.toStdString();
    };
    RefundFlow flow(ticket, std::move(ports));

    RefundResult result;
    result.kind = QStringLiteral("amount");
    result.target = QStringLiteral("original");
    result.amount = Money::fromCents(1000);
    result.refundTotal = Money::fromCents(1000);
    ASSERT_TRUE(test::waitFor(flow.record(result)));

    EXPECT_EQ(terminalAmount, Money::fromCents(1000)) << "the card share the primary previewed";
    EXPECT_EQ(terminalHold, "e2e-key-1");
    EXPECT_EQ(s.db->select("SELECT trans_type, amount, orig_merchant_order_no, merchant_order_no, auth_code "
                           "FROM card_transactions WHERE trans_type = 'refund'"),
              (std::vector<std::vector<db::SqlValue>>{
                  {std::string("refund"), 10.0, std::string("M-40"), std::string("R-1"), std::string("A1")}}));
    EXPECT_EQ(s.db->select("SELECT method, amount FROM payments WHERE ticket_id = ? AND amount < 0", {t}),
              (std::vector<std::vector<db::SqlValue>>{{std::string("credit_card"), -10.0}}));
    EXPECT_EQ(s.text("SELECT method FROM refunds"), std::optional<std::string>("credit_card"));
    EXPECT_EQ(s.count("refunds"), 1);

    // The same refund again under the stored key is answered from the primary's reply, not booked twice.
    try {
        test::waitFor(repo->refund(t, "amount", "original", std::nullopt, Money::fromCents(1000), "", s.staffId, std::nullopt,
                                   "e2e-key-2", std::string("e2e-key-1"), std::nullopt));
    } catch (...) {
        // A refusal is as good as the stored reply here: what counts is that nothing is booked twice.
    }
    EXPECT_EQ(s.count("refunds"), 1);
}
