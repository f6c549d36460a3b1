// A deposit refund under way, seen from the rest of the primary: the checkout that would credit the
// deposit, its quote, and the void of a visit's ticket whose deposit staff chose to refund.

#include "core/checkout/checkout_fixture.h"
#include "core/deposits/deposit_fixture.h"
#include "core/reversals/void_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::ordered_json;
using online_booking::DepositRefundIntents;

QDateTime utcNow() {
    return QDateTime::currentDateTimeUtc();
}

// The quote warns and the checkout refuses. Once the intent is gone, the same payment goes
// through, which shows that nothing else was in its way.
TEST(DepositSeams, ACheckoutThatWouldCreditADepositWhoseRefundIsUnderWayIsRefused) {
    CheckoutSale sale(12, 8);
    const auto cora = sale.customer(0);
    const auto booking = sale.s.exec("INSERT INTO appointments (customer_id, scheduled_at, status, deposit_amount_cents, "
                                     "deposit_status, cloud_booking_id) VALUES (?, 100, 'checked_in', 2500, 'captured', "
                                     "'B-1')",
                                     {cora});
    sale.s.exec("UPDATE tickets SET appointment_id = ? WHERE id = ?", {booking, sale.ticket});
    // The refund of 500 would leave 2000 of the 2500 cents, just enough for the 20 due. The
    // checkout is refused even so: a refund under way blocks the whole credit, not just the part
    // being refunded.
    ASSERT_TRUE(DepositRefundIntents::put(*sale.s.db, "B-1", 500, std::nullopt, std::string("dep-1"), utcNow()).written);
    const ordered_json quoteBody{{"ticketId", sale.ticket}};
    const Reply quote = sale.s.call("POST", "/api/checkout/quote", quoteBody.dump(), sale.s.cashierToken);
    // The quote still succeeds and carries a flag, so the till can show the total and the reason
    // before anyone tries to pay.
    ASSERT_EQ(quote.status, 200) << quote.raw;
    EXPECT_EQ(quote.body.value("depositRefundInProgress", false), true);
    const ordered_json pay{{"payments", {{{"method", "online_deposit"}, {"amount", 20}}}}, {"quotedTotal", 20}};
    const Reply refused = sale.checkout(pay);
    EXPECT_EQ(refused.status, 409) << refused.raw;
    EXPECT_EQ(refused.body.value("error", ""), "deposit_refund_in_progress");
    // A refused checkout must leave the sale as it was, or the retry at the end of this test would
    // not start from the same state.
    sale.expectUntouched();

    DepositRefundIntents::cancel(*sale.s.db, "B-1");
    const Reply again = sale.s.call("POST", "/api/checkout/quote", quoteBody.dump(), sale.s.cashierToken);
    // The key is left out when no refund is under way and is not sent as false, so a reader has to
    // treat its absence as no.
    EXPECT_FALSE(again.body.contains("depositRefundInProgress"));
    EXPECT_EQ(sale.checkout(pay).status, 200);
}

// Three places have to agree on the same intent: the tip check, the card journal and the reopen.
// The first two are read before and after it is written, so the change can be put down to the
// intent.
TEST(DepositSeams, ARefundUnderWayHoldsBackTipChangesAndAReopenOfTheVisitsTickets) {
    PaidTicketStore s;
    const auto session = s.session("open");
    const auto ada = s.staff("Ada");
    const auto ticket = s.ticket(5, 55, session);
    s.serviceLine(ticket, 50, {{ada, 1}});
    const auto payment = s.payment(ticket, "credit_card", 55, 1000, session);
    s.cardSale(ticket, payment, "ORD-1", 55, 5.0);
    const auto mia = s.exec("INSERT INTO customers (name) VALUES ('Mia')");
    const auto appointment = s.exec("INSERT INTO appointments (customer_id, scheduled_at, status, cloud_booking_id, "
                                    "deposit_amount_cents, deposit_status) VALUES (?, 100, 'completed', 'BK-7', 2000, "
                                    "'retained')",
                                    {mia});
    // This link is how an intent reaches the ticket: the ticket names the appointment, the
    // appointment holds BK-7, and the intent is stored under that booking id.
    s.exec("UPDATE tickets SET appointment_id = ? WHERE id = ?", {appointment, ticket});
    const std::string path = "/api/tickets/" + std::to_string(ticket);
    // One token with both permissions, as the same token is used for the card journal and for the
    // reopen below.
    const std::string journalToken =
        s.fx.tokens.mint({network::Permission::accessCCtransaction, network::Permission::voidTicket}, true, 9, 43200s).token;
    // Finds the sale by its order number and reads a missing flag as false. A sale that is not
    // listed fails the test outright, since a plain false would pass for a tip that is free to
    // change.
    const auto journalFlag = [&] {
        const Reply journal = s.get("/api/card-transactions", journalToken);
        EXPECT_EQ(journal.status, 200) << journal.raw;
        for (const auto& row : journal.body["transactions"])
            if (row.value("merchantOrderNo", "") == "ORD-1")
                return row.value("tipBlockedByDepositRefund", false);
        ADD_FAILURE() << "the sale is not listed: " << journal.raw;
        return false;
    };
    EXPECT_EQ(s.get(path + "/tip-adjust-allowed", s.tipToken).body.value("allowed", false), true);
    EXPECT_FALSE(journalFlag());

    ASSERT_TRUE(DepositRefundIntents::put(*s.db, "BK-7", 2000, std::nullopt, std::string("dep-7"), utcNow()).written);
    const Reply allowed = s.get(path + "/tip-adjust-allowed", s.tipToken);
    // The fallback is true here and false in the check before the intent, so in both places a
    // missing key fails the test.
    EXPECT_EQ(allowed.body.value("allowed", true), false);
    EXPECT_EQ(allowed.body.value("reason", ""), "deposit_refund_in_progress");
    EXPECT_TRUE(journalFlag());
    // The body reports a card reversal of 55, the full amount of the card sale, and the reopen is
    // still refused for the refund under way.
    const Reply reopen = s.call("PATCH", path + "/reopen",
                                ordered_json{{"cardReversal", {{"merchantOrderNo", "V-1"}, {"amount", 55}}}}.dump(),
                                journalToken);
    EXPECT_EQ(reopen.status, 409) << reopen.raw;
    EXPECT_EQ(reopen.body.value("error", ""), "deposit_refund_in_progress");
}

// Turns the handler's result into the type the void service expects. It is a free function with
// its arguments taken by value, so the suspended coroutine owns the booking id and does not depend
// on the closure that called it.
QCoro::Task<network::VoidDepositRefundOutcome> outcomeOf(deposits::OnlineDepositsHandler* handler, std::string booking,
                                                         std::int64_t cents) {
    const deposits::DepositVoidRefund refund = co_await handler->refundForVoid(std::move(booking), cents);
    network::VoidDepositRefundOutcome outcome;
    outcome.state = refund.state;
    outcome.code = refund.code;
    co_return outcome;
}

// The void does not hang on the cloud: the ticket is voided and answered with 200 in both cases,
// and the refund's own outcome travels beside it in depositRefund.
TEST(DepositSeams, AVoidWithARefundDecisionRefundsThroughTheCloudAfterItsCommit) {
    struct Case {
        const char* name;
        bool cloudAnswers;
        ordered_json outcome;
    };
    // The silent cloud is pending and not failed, because the refund was sent and its outcome is
    // unknown.
    const Case cases[] = {
        {"the cloud refunds", true, {{"state", "refunded"}}},
        {"the cloud is silent", false, {{"state", "pending"}, {"code", "offline"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VoidStore s;
        auto cloud = std::make_shared<ScriptedDepositsClient>();
        cloud->deposits = {cloudDeposit("dep-1", "BK-1", "captured", 2000)};
        if (!c.cloudAnswers)
            cloud->onRefund = [](const std::string&, std::int64_t) {
                return ScriptedDepositsClient::failed(DepositFailure::network);
            };
        deposits::OnlineDepositsGatewayDeps deps;
        deps.database = s.db.get();
        deps.client = cloud;
        deps.tokens = &s.fx.tokens;
        deps.endpoint = [] { return std::optional<std::string>("https://cloud.example"); };
        deps.storeId = [] { return std::optional<std::string>("store-1"); };
        deps.deviceToken = [] { return std::optional<std::string>("tok-1"); };
        deposits::OnlineDepositsHandler handler(std::move(deps));
        // The closure holds a plain pointer, so the handler has to live until the void below has
        // been answered.
        s.services.depositRefund = [h = &handler](std::string booking, std::int64_t cents) {
            return outcomeOf(h, std::move(booking), cents);
        };
        s.session("open");
        const auto mia = s.customer();
        const auto appointment = s.exec("INSERT INTO appointments (customer_id, scheduled_at, status, cloud_booking_id, "
                                        "deposit_amount_cents, deposit_status, version) VALUES (?, 100, 'completed', "
                                        "'BK-1', 2000, 'captured', 1)",
                                        {mia});
        // An unpaid ticket without a session: the deposit is the one sum of money this void has to
        // decide about.
        const auto ticket = s.ticket(0, 0, std::nullopt, "ready");
        s.exec("UPDATE tickets SET appointment_id = ? WHERE id = ?", {appointment, ticket});
        s.serviceLine(ticket, 40, {});
        // The device sends its void under an idempotency key.
        const Reply r = s.voidTicket(ticket, {{"depositDecision", {{"action", "refund"}, {"refundCents", 1000}}}},
                                     {{"Idempotency-Key", "void-key-1"}});
        ASSERT_EQ(r.status, 200) << r.raw;
        EXPECT_EQ(r.body["depositRefund"], c.outcome);
        EXPECT_EQ(s.text("SELECT status FROM tickets WHERE id = ?", {ticket}), "voided");
        EXPECT_EQ(cloud->refunds, (std::vector<std::pair<std::string, std::int64_t>>{{"dep-1", 1000}}));
        // The amount is 1000 in both cases, since it is written with the intent before the cloud
        // is asked and an unknown outcome does not take it back.
        EXPECT_EQ(s.integer("SELECT deposit_refund_cents FROM appointments WHERE id = ?", {appointment}), 1000);
        EXPECT_EQ(DepositRefundIntents::read(*s.db, "BK-1").has_value(), !c.cloudAnswers);
        // The status waits for the cloud's word. With no answer it stays captured, and the
        // remaining intent is what marks the refund as open.
        EXPECT_EQ(s.text("SELECT deposit_status FROM appointments WHERE id = ?", {appointment}),
                  c.cloudAnswers ? "refunded" : "captured");
    }
}

} // namespace
} // namespace glimmerpad::test
