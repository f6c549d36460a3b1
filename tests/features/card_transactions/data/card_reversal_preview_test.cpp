// The reversal plan of a card sale as the card journal's client reads it from the primary's
// preview route, over the whole pipeline in-process.

#include "core/catalogue/catalog_fixture.h"
#include "core/network/client/api_client.h"
#include "core/tickets/ticket_read_fixture.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::card_transactions;

namespace {

// Members are built in the order they are declared, after the CatalogServer base: rows needs its
// database, transport needs its pipeline and certificate, and repo calls makeClient(), which reads
// transport. Moving repo above transport would hand the client a pointer that is not yet built.
struct PreviewStore : test::CatalogServer {
    test::TicketRows rows{*db};
    std::shared_ptr<network::InProcessTransport> transport =
        std::make_shared<network::InProcessTransport>(pipeline, fx.cert.fingerprint);
    CardTransactionRepository repo{makeClient()};

    // Both tokens go into headers given to the client at construction, so the calls made through
    // repo carry them without each test setting them again.
    std::shared_ptr<network::ApiClient> makeClient() {
        network::Headers headers;
        headers.set("Authorization", "Bearer " + lanToken);
        headers.set("X-Action-Token", settingsToken);
        return std::make_shared<network::ApiClient>(transport, headers);
    }
    // A completed ticket paid by one card sale of `dollars`; answers the ticket and the sale's row.
    std::pair<std::int64_t, std::int64_t> cardPaidTicket(double dollars, const std::string& orderNo) {
        // Subtotal, total, payment, service line and sale are all the same amount, so this one
        // card sale covers the whole ticket and a full reversal has nothing else to plan for.
        const auto ticket = rows.ticket("completed", {{"subtotal", dollars}, {"total", dollars}});
        const auto payment = rows.payment(ticket, "credit_card", dollars);
        rows.serviceLine(ticket, 1, dollars, {{"status", std::string("completed")}});
        // The payment id ties the sale to the ticket's payment. The row starts unsettled and
        // without any reversal row naming its order number, so what is left of it is its full
        // amount.
        const auto sale = rows.insert("card_transactions", {{"ticket_id", ticket},
                                                            {"merchant_order_no", orderNo},
                                                            {"trans_type", std::string("sale")},
                                                            {"amount", dollars},
                                                            {"card_last4", std::string("4242")},
                                                            {"payment_id", payment},
                                                            {"settled", std::int64_t{0}},
                                                            {"created_at", std::int64_t{0}}});
        return {ticket, sale};
    }
    // Writes the hold straight into app_settings, keyed by the ticket id, as if another device had
    // taken it earlier. The order number and amount are fixed at M-80 and 80.0, so a test using
    // this must create its ticket with those values.
    void heldByAnotherDevice(std::int64_t ticketId) {
        db->execute("INSERT INTO app_settings (key, value) VALUES (?, ?)",
                    {"card_reversal_hold:" + std::to_string(ticketId),
                     nlohmann::ordered_json{{"v", 1},
                                            {"holdKey", "hold-other"},
                                            {"ticketId", ticketId},
                                            {"origMerchantOrderNo", "M-80"},
                                            {"purpose", "card_tx_void"},
                                            {"amount", 80.0},
                                            {"staffId", nullptr},
                                            {"deviceId", "dev-other"},
                                            {"acquiredAt", "2026-12-17T10:00:00.000Z"}}
                         .dump()});
    }
};

// The amount is not set here. A test that wants only part of the sale sets it on the returned
// request, as the partial refund below does.
RefundPreviewRequest previewOf(std::int64_t ticket, const char* kind, std::int64_t sale, std::string key) {
    RefundPreviewRequest r;
    r.ticketId = ticket;
    r.kind = QString::fromLatin1(kind);
    r.cardTransactionId = sale;
    r.holdKey = std::move(key);
    return r;
}

} // namespace

TEST(CardReversalPreview, AVoidOfACardSalePlansTheWholeSaleInCents) {
    PreviewStore s;
    // 80.05 has no exact double, so a conversion that cut off instead of rounding could lose a
    // cent. The expected 8005 guards that in the plan, the sale and the allocation.
    const auto [ticket, sale] = s.cardPaidTicket(80.05, "M-80");
    const ReversalPreviewResult plan = test::waitFor(s.repo.previewReversal(previewOf(ticket, "reopen", sale, "hold-1")));
    EXPECT_EQ(plan.creditCardAmount, Money::fromCents(8005));
    ASSERT_TRUE(plan.cardReversalSale);
    EXPECT_EQ(plan.cardReversalSale->merchantOrderNo, "M-80");
    EXPECT_EQ(plan.cardReversalSale->remaining, Money::fromCents(8005));
    EXPECT_EQ(plan.cardReversalSale->last4, QStringLiteral("4242"));
    ASSERT_EQ(plan.allocations.size(), 1u);
    EXPECT_EQ(plan.allocations[0].method, "credit_card");
    EXPECT_EQ(plan.allocations[0].amount, Money::fromCents(8005));
    EXPECT_EQ(s.count("audit_log"), 0) << "a preview changes nothing";
}

TEST(CardReversalPreview, ARefundOfACardSaleAlreadyPartlyRefundedPlansWhatIsLeft) {
    PreviewStore s;
    const auto [ticket, sale] = s.cardPaidTicket(50, "M-50");
    // The earlier refund points at the sale through orig_merchant_order_no. Only the card's limit
    // falls, 5000 - 1501 = 3499 cents, while refundableRemaining stays at 5000.
    s.rows.insert("card_transactions", {{"ticket_id", ticket},
                                        {"merchant_order_no", std::string("R-1")},
                                        {"orig_merchant_order_no", std::string("M-50")},
                                        {"trans_type", std::string("refund")},
                                        {"amount", 15.01},
                                        {"created_at", std::int64_t{0}}});
    const auto whole = test::waitFor(s.repo.previewReversal(previewOf(ticket, "refund", sale, "hold-1")));
    EXPECT_EQ(whole.refundableRemaining, Money::fromCents(5000));
    EXPECT_EQ(whole.maxCardRefund, Money::fromCents(3499)) << "a cent of the earlier refund counts";

    RefundPreviewRequest part = previewOf(ticket, "refund", sale, "hold-1");
    // 2001 cents is below the 3499 left, so the plan keeps the amount asked for and puts all of it
    // on the card.
    part.amount = Money::fromCents(2001);
    const auto planned = test::waitFor(s.repo.previewReversal(part));
    EXPECT_EQ(planned.refundAmount, Money::fromCents(2001));
    EXPECT_EQ(planned.creditCardAmount, Money::fromCents(2001));
}

// The attempt's hold key reaches the primary: another device's hold refuses the preview, and the
// refusal reaches the caller as the primary's answer.
TEST(CardReversalPreview, AnotherDevicesHoldRefusesThePreview) {
    PreviewStore s;
    const auto [ticket, sale] = s.cardPaidTicket(80, "M-80");
    s.heldByAnotherDevice(ticket);
    try {
        test::waitFor(s.repo.previewReversal(previewOf(ticket, "reopen", sale, "hold-mine")));
        FAIL() << "the preview went through another device's hold";
    } catch (const network::ApiError& e) {
        // The reply is optional because a call can fail without any answer, so it is asserted
        // before it is read.
        ASSERT_TRUE(e.reply);
        EXPECT_EQ(e.reply->status, 409);
        EXPECT_NE(e.reply->body.find("card_reversal_in_progress"), std::string::npos) << e.reply->body;
    }
    // The stored hold is unchanged since the refusal. Only the key in the request differs, which
    // shows that the key decides the outcome and not the mere presence of a hold.
    const auto plan = test::waitFor(s.repo.previewReversal(previewOf(ticket, "reopen", sale, "hold-other")));
    EXPECT_EQ(plan.creditCardAmount, Money::fromCents(8000)) << "the holder's own key previews";
}
