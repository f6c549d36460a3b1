/*
 * Runs the gift card admin repository and its queries over an in-memory transport: a test sets a
 * reply, awaits a call, then checks both the decoded value and the request that was recorded. A
 * reply stays in place until it is replaced, so consecutive calls may read the same body. Reads
 * are checked for which odd values they tolerate and which they reject, and writes for the exact
 * body and headers they send. The last test puts the queries on a domain bus and counts requests
 * to show which change makes a watched card load again.
 */
#include "core/data/domain_bus.h"
#include "core/network/client/api_client.h"
#include "features/gift_cards/data/gift_card_admin_queries.h"
#include "features/gift_cards/data/gift_card_admin_repository.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::gift_cards {
namespace {

// Answers every request with the reply it holds and keeps every request.
class GiftCardTransport : public network::HttpTransport {
public:
    // The request arrives by reference and is copied before the reply is returned, so a test can
    // still inspect it once the call has ended.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        sent.push_back(request);
        co_return reply;
    }
    network::ApiReply reply{200, {}, "null", {}};
    std::vector<network::ApiRequest> sent;
};

// Members are initialised in the order they are declared: the client needs the transport and the
// repository's function copies the client, so the order must stay.
struct GiftCardClient {
    std::shared_ptr<GiftCardTransport> transport = std::make_shared<GiftCardTransport>();
    std::shared_ptr<network::ApiClient> client = std::make_shared<network::ApiClient>(transport);
    std::shared_ptr<GiftCardAdminRepository> repo =
        std::make_shared<GiftCardAdminRepository>([c = client] { return c; });
    // Swaps the whole reply and always sets status 200, so an error status has to be written to
    // the transport directly.
    void answer(std::string body) { transport->reply = network::ApiReply{200, {}, std::move(body), {}}; }
    // Needs at least one earlier request, since back() on an empty vector is undefined. The
    // reference points into the vector, so a later send may invalidate it.
    const network::ApiRequest& last() const { return transport->sent.back(); }
};

TEST(GiftCardAdminRepository, ReadsCardsLedgerAndPreviewLeniently) {
    GiftCardClient c;
    c.answer(R"([{"id":4,"code":"GC-1001","balance":25.5,"createdAt":"2026-03-02T10:15:00Z"},
                {"id":5,"code":"GC-1002","balance":0,"active":false,"createdAt":"soon"}])");
    const GiftCardList cards = test::waitFor(c.repo->listAll(QString()));
    EXPECT_EQ(c.last().path, "/api/gift-cards");
    // The flag travels as the string "true", and an empty search leaves its key out instead of
    // sending an empty value.
    EXPECT_EQ(c.last().queryParameters.dump(), R"({"includeInactive":"true"})");
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_TRUE(cards[0].active) << "absent reads as active";
    EXPECT_EQ(cards[0].balance, Money::fromCents(2550));
    ASSERT_TRUE(cards[0].createdAt);
    EXPECT_EQ(cards[0].createdAt->timeSpec(), Qt::UTC);
    EXPECT_FALSE(cards[1].active);
    EXPECT_FALSE(cards[1].createdAt) << "an unreadable time is absent, not a failure";
    test::waitFor(c.repo->listAll(QStringLiteral("GC 10")));
    EXPECT_EQ(c.last().queryParameters.dump(), R"({"includeInactive":"true","search":"GC 10"})");
    // The same null body means two things: a list reads it as empty, a single card as a decoding
    // error.
    c.answer("null");
    EXPECT_TRUE(test::waitFor(c.repo->listAll(QString())).empty());
    EXPECT_THROW(test::waitFor(c.repo->getById(4)), models::JsonDecodeError) << "a missing card is an error";
    // The balance is a string here, and it is not converted to a number even though its text is
    // numeric.
    c.answer(R"([{"id":1,"code":"X","balance":"25"}])");
    EXPECT_THROW(test::waitFor(c.repo->listAll(QString())), models::JsonDecodeError) << "a mistyped member fails the list";

    c.answer(R"([{"id":9,"type":"issue","amount":50,"balanceAfter":50,"ticketId":12,"orderNumber":3},
                {"id":10,"type":"bonus","amount":5,"balanceAfter":55,"promoRuleId":2,"reason":null}])");
    const GiftCardLedger ledger = test::waitFor(c.repo->fetchTransactions(4));
    EXPECT_EQ(c.last().path, "/api/gift-cards/4/transactions");
    ASSERT_EQ(ledger.size(), 2u);
    EXPECT_EQ(ledger[0].orderNumber, 3);
    EXPECT_EQ(ledger[1].promoRuleId, 2);
    EXPECT_FALSE(ledger[1].reason);

    // Legs and amounts are missing on purpose. The purchase and credit card amounts then read as
    // zero money, while the cash amount stays absent.
    c.answer(R"({"ticketId":null,"payout":"cash","terminalReversible":true})");
    const GiftCardRefundPreview bare = test::waitFor(c.repo->refundPreview(4, "hold-1"));
    EXPECT_EQ(c.last().method, "POST");
    EXPECT_EQ(c.last().path, "/api/gift-cards/4/refund-preview");
    EXPECT_EQ(c.last().headers.get("X-Card-Reversal-Hold"), "hold-1");
    EXPECT_TRUE(c.last().flag("noEmergencyBuffer"));
    EXPECT_EQ(c.last().sendTimeout, std::chrono::milliseconds(5000));
    EXPECT_EQ(c.last().receiveTimeout, std::chrono::milliseconds(5000));
    EXPECT_TRUE(bare.legs.empty());
    EXPECT_EQ(bare.purchaseAmount, Money());
    EXPECT_EQ(bare.creditCardAmount, Money());
    EXPECT_FALSE(bare.payout) << "a payout that is no object";
    EXPECT_FALSE(bare.cashAmount) << "no cash leg is none, not 0";
    EXPECT_EQ(bare.terminalReversible, true);
    c.answer(R"({"ticketId":12,"purchaseAmount":60,"legs":[{"method":"cash","amount":20},{"method":"credit_card","amount":40}],
                "creditCardAmount":40,"cashAmount":20})");
    const GiftCardRefundPreview full = test::waitFor(c.repo->refundPreview(4, "hold-2"));
    // Legs keep the order of the reply. The aggregate takes the amount first and the method
    // second: 20 becomes 2000 cents with "cash".
    EXPECT_EQ(full.legs, (std::vector<GiftCardRefundLeg>{{Money::fromCents(2000), QStringLiteral("cash")},
                                                         {Money::fromCents(4000), QStringLiteral("credit_card")}}));
    EXPECT_EQ(full.cashAmount, Money::fromCents(2000));
    EXPECT_FALSE(full.terminalReversible);
}

TEST(GiftCardAdminRepository, WritesSendWhatTheyAreGivenAndNothingMore) {
    GiftCardClient c;
    test::waitFor(c.repo->adjust(4, QStringLiteral("Damaged card"), std::nullopt, Money::fromCents(-500)));
    EXPECT_EQ(c.last().path, "/api/gift-cards/4/adjust");
    // Minus 500 cents goes out as -5.0, and the argument passed as nullopt leaves no key behind.
    EXPECT_EQ(c.last().body->dump(), R"({"amount":-5.0,"reason":"Damaged card"})");
    test::waitFor(c.repo->activate(4));
    EXPECT_EQ(c.last().method, "PATCH");
    EXPECT_EQ(c.last().path, "/api/gift-cards/4/activate");
    EXPECT_FALSE(c.last().body);

    GiftCardAdminRepository::RefundRequest r;
    r.holdKey = "hold-7";
    r.idempotencyKey = "key-7";
    c.answer(R"({"refunded":60})");
    EXPECT_EQ(test::waitFor(c.repo->refund(4, r)), Money::fromCents(6000));
    EXPECT_EQ(c.last().body->dump(), "{}") << "bookOnly is never sent as false";
    EXPECT_EQ(c.last().headers.get("Idempotency-Key"), "key-7");
    EXPECT_EQ(c.last().headers.get("X-Card-Reversal-Hold"), "hold-7");
    EXPECT_FALSE(c.last().headers.get("X-Action-Token"));
    EXPECT_TRUE(c.last().flag("noEmergencyBuffer"));
    r.bookOnly = true;
    r.staffId = 3;
    r.actionToken = "tok";
    // An array, a string, a mistyped amount and an empty object each yield no amount instead of
    // throwing, unlike the card reads above.
    for (const char* reply : {"[60]", R"("60")", R"({"refunded":"60"})", "{}"}) {
        c.answer(reply);
        EXPECT_FALSE(test::waitFor(c.repo->refund(4, r))) << reply;
    }
    // This is the last of the four requests from the loop. The token and both keys travel as
    // headers, so the body holds the staff id and the flag alone.
    EXPECT_EQ(c.last().body->dump(), R"({"staffId":3,"bookOnly":true})");
    EXPECT_EQ(c.last().headers.get("X-Action-Token"), "tok");

    EXPECT_EQ(GiftCardAdminRepository::refundBody(Json{{"method", "cash"}}, std::nullopt).dump(),
              R"({"refundPayout":{"method":"cash"}})");
    const Json body = GiftCardAdminRepository::refundBody(Json{{"method", "cash"}}, 3);
    EXPECT_EQ(body.dump(), R"({"staffId":3,"refundPayout":{"method":"cash"}})");
    // The single key "K" fills both the idempotency header and the hold header, where refund takes
    // two separate keys.
    test::waitFor(c.repo->commitRefund(4, std::nullopt, body, "K"));
    EXPECT_EQ(c.last().headers.get("Idempotency-Key"), "K");
    EXPECT_EQ(c.last().headers.get("X-Card-Reversal-Hold"), "K");
    EXPECT_FALSE(c.last().headers.get("X-Action-Token"));
}

TEST(GiftCardAdminQueries, AGiftCardsChangeReadsTheWatchedCardsAgain) {
    GiftCardClient c;
    data::DomainBus bus;
    // The queries get a raw pointer to the bus, so the bus is declared first and destroyed after
    // them.
    GiftCardAdminQueries queries(c.repo, std::make_shared<GiftCardPromoRuleRepository>([cl = c.client] { return cl; }), &bus);
    c.answer(R"({"id":4,"code":"GC-1001","balance":25})");
    auto watch = queries.byId().watch(giftCardKey(4));
    ASSERT_TRUE(test::waitUntil([&] { return queries.byId().value(giftCardKey(4)).has_value(); }));
    EXPECT_EQ(c.last().path, "/api/gift-cards/by-id/4");
    // The new balance is in place before either invalidation, so the count of requests is what
    // shows that the first one loaded nothing.
    c.answer(R"({"id":4,"code":"GC-1001","balance":20})");
    bus.invalidateDomains({models::DataDomain::membership});
    // Lets queued work run before the count is read. Without it a wrong reload could still be
    // waiting and the check would pass too early.
    test::drainEvents();
    EXPECT_EQ(c.transport->sent.size(), 1u) << "another domain changes nothing";
    bus.invalidateDomains({models::DataDomain::giftCards});
    // The value is dereferenced on each poll, which relies on the old card staying available while
    // the new one loads.
    ASSERT_TRUE(test::waitUntil([&] { return queries.byId().value(giftCardKey(4))->balance == Money::fromCents(2000); }));
    EXPECT_EQ(c.transport->sent.size(), 2u);
}

} // namespace
} // namespace glimmerpad::gift_cards
