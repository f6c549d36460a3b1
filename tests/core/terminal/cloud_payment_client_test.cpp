/*
 * Tests the client that sends signed refunds, voids, tip changes, lookups and batch closes to a
 * payment cloud, together with the functions that build the signed text and map the answers.
 * CloudFixture connects a client to a local fake cloud, where a test queues replies by path, makes
 * the call and then examines the recorded requests and the result. One distinction runs through
 * the cases: a call that surely had no effect is declined or fails with unknown unset, while one
 * that may have been processed has to stay unknown.
 */
#include "core/terminal/cloud_payment_client.h"
#include "ready_task.h"

#include "fakes/fake_codepay_cloud.h"
#include "core/terminal/terminal_test_support.h"
#include "wait.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace glimmerpad::terminal {
namespace {

using testing::failureOf;

using Json = nlohmann::ordered_json;
using test::FakeCodePayCloud;
using test::FakeHttpReply;
using test::TestRsaKey;

// The fake cloud is built from the key, so the key must be declared first. The client reads
// storedKey and merchant through lambdas at the time of a call, so a test can change them after
// building it, and the fixture must outlive the client.
struct CloudFixture {
    TestRsaKey key;
    FakeCodePayCloud cloud{key};
    std::optional<std::string> storedKey = key.pkcs8Base64();
    std::optional<std::string> merchant = "M-77";

    std::unique_ptr<CloudPaymentClient> client(std::chrono::milliseconds receive = std::chrono::milliseconds(15000)) {
        CloudPaymentClientOptions o;
        o.baseUrl = cloud.baseUrl().toStdString();
        o.signingKey = [this] { return storedKey; };
        // A copy: the task library moves from an lvalue handed to co_return.
        o.merchantNoLookup = [this]() -> QCoro::Task<std::optional<std::string>> {
            std::optional<std::string> copy = merchant;
            return test::ready<std::optional<std::string>>(copy);
        };
        // A fixed time makes the timestamp in the request predictable, so the whole body can be
        // compared.
        o.clock = [] { return std::int64_t{1700000000123}; };
        o.receiveTimeout = receive;
        return std::make_unique<CloudPaymentClient>(std::move(o));
    }
};

// RV7T1 is the order number of the reversal itself and SP7T0 that of the original sale. The same
// request serves refunds and voids.
PaymentReversalRequest refundOf(std::int64_t cents, std::optional<std::string> transNo = "T-1") {
    return {Money::fromCents(cents), "RV7T1", "SP7T0", std::move(transNo)};
}

TEST(CloudSigning, SignContentSkipsEmptyValuesAndSortsKeys) {
    // The empty c drops out, and so does sign although it has a value, since a signature cannot
    // cover itself. The rest is sorted, giving a before b.
    Json params{{"b", 2}, {"a", 1}, {"c", ""}, {"sign", "anything"}};
    EXPECT_EQ(buildSignContent(params), "a=1&b=2");
    // An empty array and a null count as empty too. A nested object is signed as its compact JSON
    // text.
    Json nested{{"z", Json::array()}, {"y", Json{{"k", 1}}}, {"x", 12.5}, {"w", nullptr}};
    EXPECT_EQ(buildSignContent(nested), R"(x=12.5&y={"k":1})");
}

TEST(CloudSigning, KeysReadInEveryFormAndSignaturesVerify) {
    TestRsaKey key;
    // The same key as bare base64, as PEM text and with surrounding white space, as a pasted key
    // may have.
    for (const std::string& text : {key.pkcs8Base64(), key.pkcs1Pem(), "  " + key.pkcs8Base64() + "\n"}) {
        auto parsed = RsaPrivateKey::parse(text);
        EXPECT_TRUE(key.verify("a=1&b=2", parsed.signRsa2("a=1&b=2")));
        // The signature must fail for another text, or the check before it would prove nothing.
        EXPECT_FALSE(key.verify("a=1&b=3", parsed.signRsa2("a=1&b=2")));
    }
    EXPECT_THROW(RsaPrivateKey::parse("bm90IGEga2V5"), std::runtime_error);
}

TEST(CloudPaymentClient, RefundSendsASignedRequestAndMapsTheAnswer) {
    CloudFixture f;
    // The data member is itself JSON written as a string, so it has to be parsed a second time
    // before its members can be read.
    f.cloud.queue("/api/payments/refund",
                  FakeHttpReply::json(200, R"({"code":"0","msg":"ok","data":"{\"resp_code\":\"00\",\"trans_no\":\"TN9\",)"
                                           R"(\"auth_no\":\" A1 \",\"card_no\":\"4111111111111234\",\"card_brand\":\"VISA\",)"
                                           R"(\"tip_amount\":\"12.34\",\"trans_status\":2}"})"));
    auto client = f.client();
    const auto r = test::waitFor(client->refund(refundOf(1250)));
    ASSERT_EQ(f.cloud.requests().size(), 1u);
    EXPECT_TRUE(f.cloud.signaturesValid().at(0));
    const Json body = f.cloud.body(0);
    // The member order is part of the check. The signature is taken over from the body because it
    // depends on the key made for this test, and its validity is checked separately above. The
    // 1250 cents appear as 12.5.
    EXPECT_EQ(body.dump(), R"({"app_id":"qe5c91ab07f4e3d6a2","format":"JSON","charset":"UTF-8","sign_type":"RSA2",)"
                           R"("version":"1.0","timestamp":"1700000000123","merchant_no":"M-77","merchant_order_no":"RV7T1",)"
                           R"("trans_no":"T-1","order_amount":12.5,"sign":)" +
                               body["sign"].dump() + "}");
    EXPECT_EQ(r.outcome, PaymentOutcome::approved);
    EXPECT_EQ(r.merchantOrderNo, "RV7T1");
    EXPECT_EQ(r.transNo, "TN9");
    // The answer is tidied on the way in: spaces around the code go, only the last four card
    // digits are kept, 12.34 becomes 1234 cents and the number 2 becomes text.
    EXPECT_EQ(r.authCode, "A1");
    EXPECT_EQ(r.cardLast4, "1234");
    EXPECT_EQ(r.cardBrand, "VISA");
    EXPECT_EQ(r.tipAmountCents, 1234);
    EXPECT_EQ(r.transStatus, "2");
    // The answer names no merchant number, and the one from the request is not filled in for it.
    EXPECT_EQ(r.merchantNo, std::nullopt);
}

TEST(CloudPaymentClient, WholeDollarAmountsKeepOneDecimal) {
    CloudFixture f;
    f.cloud.queue("/api/payments/tip-adjustment", FakeHttpReply::json(200, R"({"code":"0","data":{}})"));
    auto client = f.client();
    test::waitFor(client->tipAdjust({"SP1T1", Money::fromCents(1200), "T-5", Money::fromCents(5000)}));
    // 1200 cents must be written as 12.0. The raw bytes are searched because 12 and 12.0 are equal
    // as numbers but differ as signed text.
    EXPECT_NE(f.cloud.requests().at(0).body.indexOf(R"("tip_amount":12.0)"), -1);
    EXPECT_TRUE(f.cloud.signaturesValid().at(0));
}

struct MapCase {
    const char* name;
    Json answer;
    PaymentOutcome outcome;
    std::optional<CloudFailure> failure;
};

TEST(CloudResponseMapping, Table) {
    // With the outer code 0 the inner resp_code decides: 00 or none is approved, a message about a
    // timeout in any letter case is unknown, and anything else is declined. Missing data is
    // unknown as well. With another outer code the message decides, and again only a timeout
    // leaves the outcome open.
    const MapCase cases[] = {
        {"data as JSON text, resp 00", Json{{"code", "0"}, {"data", R"({"resp_code":"00"})"}}, PaymentOutcome::approved, {}},
        {"no resp_code", Json{{"code", "0"}, {"data", Json::object()}}, PaymentOutcome::approved, {}},
        {"resp timed out", Json{{"code", "0"}, {"data", Json{{"resp_code", "96"}, {"resp_msg", "Request TIMED OUT"}}}},
         PaymentOutcome::unknown, CloudFailure::unconfirmed},
        {"resp declined", Json{{"code", "0"}, {"data", Json{{"resp_code", "51"}, {"resp_msg", "no funds"}}}},
         PaymentOutcome::declined, {}},
        {"no data", Json{{"code", "0"}}, PaymentOutcome::unknown, CloudFailure::unconfirmed},
        {"timestamp refused", Json{{"code", "4001"}, {"msg", "bad Timestamp"}}, PaymentOutcome::declined, CloudFailure::clockSkew},
        {"sign refused", Json{{"code", "4002"}, {"msg", "Sign check failed"}}, PaymentOutcome::declined,
         CloudFailure::notConfigured},
        {"app id refused", Json{{"code", "4003"}, {"msg", "unknown appid"}}, PaymentOutcome::declined,
         CloudFailure::notConfigured},
        {"gateway timeout", Json{{"code", "5000"}, {"msg", "upstream timeout"}}, PaymentOutcome::unknown,
         CloudFailure::unconfirmed},
        {"other refusal", Json{{"code", "4100"}, {"msg", "order exists"}}, PaymentOutcome::declined, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = mapCloudResponse(c.answer, nullptr, "X1");
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.cloudFailure, c.failure);
        // The answers carry no order number, so the one passed in has to appear in each result.
        EXPECT_EQ(r.merchantOrderNo, "X1");
    }
    // Three digits are too few for the last four, and a blank tip gives no value where 0 would
    // claim a tip of nothing.
    const Json shortCard{{"code", "0"}, {"data", Json{{"card_no", "123"}, {"tip_amount", " "}}}};
    EXPECT_EQ(mapCloudResponse(shortCard, nullptr, "X").cardLast4, std::nullopt);
    EXPECT_EQ(mapCloudResponse(shortCard, nullptr, "X").tipAmountCents, std::nullopt);
    // A card number sent as a JSON number is not used, even with enough digits.
    const Json numericCard{{"code", "0"}, {"data", Json{{"card_no", 4111111111111234}}}};
    EXPECT_EQ(mapCloudResponse(numericCard, nullptr, "X").cardLast4, std::nullopt);
}

TEST(CloudResponseMapping, LookupRegrading) {
    struct Case {
        bool reversal;
        PaymentOutcome in;
        std::optional<std::string> status;
        PaymentOutcome out;
    };
    // After a lookup transStatus has the last word, and it reads differently for a reversal:
    // status 3 means declined for a sale but approved for its reversal. A lookup without a status,
    // or one that was itself declined, says nothing certain about the payment and becomes unknown.
    const Case cases[] = {
        {false, PaymentOutcome::approved, "2", PaymentOutcome::approved},
        {false, PaymentOutcome::approved, "4", PaymentOutcome::approved},
        {false, PaymentOutcome::approved, std::nullopt, PaymentOutcome::unknown},
        {false, PaymentOutcome::approved, "3", PaymentOutcome::declined},
        {false, PaymentOutcome::declined, "2", PaymentOutcome::unknown},
        {true, PaymentOutcome::approved, "3", PaymentOutcome::approved},
        {true, PaymentOutcome::approved, "1", PaymentOutcome::declined},
        {true, PaymentOutcome::approved, "2", PaymentOutcome::unknown},
    };
    for (const auto& c : cases) {
        PaymentResult r;
        r.outcome = c.in;
        r.transStatus = c.status;
        EXPECT_EQ(applyQueryOutcome(r, c.reversal).outcome, c.out) << c.reversal << " " << c.status.value_or("-");
    }
}

TEST(CloudPaymentClient, HttpAnswersThatAreNotMappable) {
    CloudFixture f;
    // The three replies are used up in this order. A 404 whose body has a code is mapped like any
    // other answer, while one with an empty object is a failure with a known outcome. The 502
    // stays unknown even though its body has code 0.
    f.cloud.queue("/api/payments/refund", FakeHttpReply::json(404, R"({"code":"404","msg":"no route"})"));
    f.cloud.queue("/api/payments/refund", FakeHttpReply::json(404, "{}"));
    f.cloud.queue("/api/payments/refund", FakeHttpReply::json(502, R"({"code":"0"})"));
    auto client = f.client();
    EXPECT_EQ(test::waitFor(client->refund(refundOf(100))).outcome, PaymentOutcome::declined);
    auto e404 = failureOf(client->refund(refundOf(100)));
    EXPECT_EQ(e404.message, "codepay cloud unrecognized error response (http 404)");
    EXPECT_FALSE(e404.unknown);
    EXPECT_EQ(e404.cloudFailure, CloudFailure::notConfigured);
    auto e502 = failureOf(client->refund(refundOf(100)));
    EXPECT_EQ(e502.message, "codepay cloud unusable answer (http 502)");
    EXPECT_TRUE(e502.unknown);
}

TEST(CloudPaymentClient, UnreachableOnlyWhenNothingWasSent) {
    CloudFixture f;
    // A port that was free a moment ago: the connection is refused, nothing is sent.
    QTcpServer probe;
    // Port 0 lets the system choose a free port, which is noted and then released.
    probe.listen(QHostAddress::LocalHost, 0);
    const auto freePort = probe.serverPort();
    probe.close();
    {
        CloudPaymentClientOptions o;
        o.baseUrl = "http://127.0.0.1:" + std::to_string(freePort);
        o.signingKey = [&] { return f.storedKey; };
        CloudPaymentClient refused(std::move(o));
        auto e = failureOf(refused.refund(refundOf(100)));
        EXPECT_EQ(e.message, "codepay cloud unreachable (connectionError)");
        EXPECT_EQ(e.cloudFailure, CloudFailure::unreachable);
        // Nothing left the device, so the outcome is certain and the caller need not look the
        // payment up.
        EXPECT_FALSE(e.unknown);
        EXPECT_FALSE(e.connectionFailed);
    }
    // The request arrived and no answer came: it may have been processed.
    f.cloud.queue("/api/payments/cancel", FakeHttpReply::silent());
    // The short receive timeout keeps the test from waiting the default 15 seconds for a reply
    // that never comes.
    auto slow = f.client(std::chrono::milliseconds(300));
    auto silent = failureOf(slow->voidTxn(refundOf(100)));
    EXPECT_EQ(silent.message, "codepay cloud no answer (receiveTimeout)");
    EXPECT_TRUE(silent.unknown);
    EXPECT_EQ(silent.cloudFailure, CloudFailure::unconfirmed);

    // A connection closed without an answer is treated like silence: the request had arrived.
    f.cloud.queue("/api/payments/recall", FakeHttpReply::dropped());
    auto dropped = failureOf(slow->query("SP1T2"));
    EXPECT_TRUE(dropped.unknown);
    EXPECT_EQ(dropped.cloudFailure, CloudFailure::unconfirmed);
}

// Each refusal must come before anything goes over the network, which the empty request list
// confirms after all four calls.
TEST(CloudPaymentClient, RefusalsBeforeSending) {
    CloudFixture f;
    auto client = f.client();
    auto noTrans = failureOf(client->voidTxn(refundOf(100, "")));
    EXPECT_EQ(noTrans.message, "codepay cloud: original sale has no trans_no");
    EXPECT_EQ(noTrans.cloudFailure, CloudFailure::missingTransNo);

    // A merchant number of only spaces counts as missing. The client built above sees the change
    // because it asks for the number at each call.
    f.merchant = "  ";
    auto noMerchant = failureOf(client->batchClose());
    EXPECT_EQ(noMerchant.message, "codepay cloud: no merchant_no captured yet");
    EXPECT_EQ(noMerchant.cloudFailure, CloudFailure::missingMerchantNo);

    f.storedKey = std::nullopt;
    auto noKey = failureOf(client->refund(refundOf(100)));
    EXPECT_EQ(noKey.message, "codepay cloud not configured");
    f.storedKey = "garbage";
    auto badKey = failureOf(client->refund(refundOf(100)));
    EXPECT_EQ(badKey.message, "codepay cloud private key unreadable");
    EXPECT_FALSE(badKey.unknown);
    EXPECT_TRUE(f.cloud.requests().empty());

    // A refund lookup cannot be answered by the gateway: nothing is sent.
    f.storedKey = f.key.pkcs8Base64();
    // This comes back as an ordinary result and not as a failure, still under the order number of
    // the reversal.
    auto lookup = test::waitFor(client->queryReversal({ReversalType::refund, "RV1T1", "SP1T0", "T-1"}));
    EXPECT_EQ(lookup.outcome, PaymentOutcome::unknown);
    EXPECT_EQ(lookup.cloudFailure, CloudFailure::unconfirmed);
    EXPECT_EQ(lookup.merchantOrderNo, "RV1T1");
    EXPECT_TRUE(f.cloud.requests().empty());
}

// A void is looked up through the sale it undoes: the request carries the sale's T-8, and status 3
// is then read by the reversal rule as approved. The result still bears the number of the void.
TEST(CloudPaymentClient, VoidLookupAsksByTheSaleTransactionAndBatchCloseByMerchant) {
    CloudFixture f;
    f.cloud.queue("/api/payments/recall", FakeHttpReply::json(200, R"({"code":"0","data":{"trans_status":"3"}})"));
    f.cloud.queue("/api/payments/batch-close", FakeHttpReply::json(200, R"({"code":"0","data":{}})"));
    auto client = f.client();
    auto lookup = test::waitFor(client->queryReversal({ReversalType::voidTxn, "RV1T1", "SP1T0", "T-8"}));
    EXPECT_EQ(lookup.outcome, PaymentOutcome::approved);
    EXPECT_EQ(lookup.merchantOrderNo, "RV1T1");
    EXPECT_EQ(f.cloud.body(0)["trans_no"], "T-8");
    auto batch = test::waitFor(client->batchClose());
    // A batch close has no order number of its own, so the result carries this fixed word.
    EXPECT_EQ(batch.merchantOrderNo, "batch");
    EXPECT_EQ(f.cloud.body(1)["merchant_no"], "M-77");
    EXPECT_TRUE(f.cloud.signaturesValid().at(1));
}

} // namespace
} // namespace glimmerpad::terminal
