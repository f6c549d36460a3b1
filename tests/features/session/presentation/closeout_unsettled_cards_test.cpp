/*
 * Checks that the close-out's unsettled card figures cover the whole store. A transport that
 * answers with a prepared reply and records each request stands behind the real API client and
 * repository, so the test sees both the request that goes out and the figures decoded from the
 * reply. The path must carry no query parameters, since a terminal filter would narrow the totals.
 */
#include "core/network/client/api_client.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "features/session/presentation/session_screen_services.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

class SummaryTransport : public network::HttpTransport {
public:
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // Recorded before the reply is given, so a test can inspect the request once the call has
        // ended.
        sent.push_back(request);
        network::ApiReply copy = reply;
        co_return copy;
    }
    network::ApiReply reply;
    std::vector<network::ApiRequest> sent;
};

} // namespace

// The close-out warns about every unsettled card row of the store, whichever terminal took it.
TEST(CloseoutUnsettledCards, ReadsEveryOpenRowOfTheStorePerTerminal) {
    auto transport = std::make_shared<SummaryTransport>();
    transport->reply = network::ApiReply{200, {}, R"({"count":3,"total":40.01,"salesCount":3,"byTerminal":[
        {"terminalIp":"10.0.0.7","count":2,"total":30.0},{"terminalIp":null,"count":1,"total":10.01}]})", {}};
    auto journal = std::make_shared<card_transactions::CardTransactionRepository>(
        std::make_shared<network::ApiClient>(transport));
    const session::UnsettledCards cards = test::waitFor(session::unsettledCardsOf(journal));
    ASSERT_EQ(transport->sent.size(), 1u);
    EXPECT_EQ(transport->sent[0].path, "/api/card-transactions/unsettled-summary");
    EXPECT_TRUE(transport->sent[0].queryParameters.empty()) << "no terminal scope: the whole store";
    EXPECT_EQ(cards.count, 3);
    // The reply gives dollars as decimals and the figures are whole cents: 40.01 becomes 4001, the
    // sum of 3000 and 1001 over the two terminals.
    EXPECT_EQ(cards.total, Money::fromCents(4001));
    ASSERT_EQ(cards.byTerminal.size(), 2u);
    EXPECT_EQ(cards.byTerminal[0].terminalIp, QString("10.0.0.7"));
    EXPECT_EQ(cards.byTerminal[0].count, 2);
    EXPECT_FALSE(cards.byTerminal[1].terminalIp);
    EXPECT_EQ(cards.byTerminal[1].total, Money::fromCents(1001));
}
