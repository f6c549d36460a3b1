/*
 * Drives the Dejavoo client over real HTTP against a fake server on the loopback address. Most
 * cases script the fake's answer, point a client at its port through terminalAt, wait for the
 * call's result or its failure, and then compare the requests the fake recorded with the result
 * the client derived. The fake keeps its recorded requests for its whole life, so positions and
 * counts in the later checks depend on the order of the calls before them. For failures the key
 * check is the unknown flag, which tells whether the money may have moved.
 */
#include "core/terminal/dejavoo_payment_terminal.h"

#include "fakes/fake_dejavoo.h"
#include "core/terminal/terminal_test_support.h"
#include "wait.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace glimmerpad::terminal {
namespace {

using testing::failureOf;

using test::FakeDejavoo;
using test::FakeHttpReply;

// One timeout value feeds the sale, short and settle limits, so a case can shorten them together;
// the connect limit stays at 2000 ms whatever is passed.
DejavooPaymentTerminal terminalAt(quint16 port, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
    DejavooOptions o;
    o.address = "127.0.0.1";
    o.port = port;
    o.saleTimeout = timeout;
    o.shortTimeout = timeout;
    o.settleTimeout = timeout;
    o.connectTimeout = std::chrono::milliseconds(2000);
    return DejavooPaymentTerminal(std::move(o));
}

TEST(DejavooTerminal, SaleRequestTextAndApprovedAnswer) {
    FakeDejavoo fake([](const std::string&) {
        // The scripted answer carries percent escapes, blanks around the auth code and card
        // details packed in one comma-separated field, so the checks below cover decoding,
        // trimming and splitting.
        return FakeDejavoo::answer("0", "Sale",
                                   "<RespMSG>Approved%20OK</RespMSG><AuthCode> 77A </AuthCode><TransNum>12</TransNum>"
                                   "<ExtData>Amount=10.00,AcntLast4=4242,CardType=VISA%20CREDIT,BatchNum=3</ExtData>");
    });
    auto terminal = terminalAt(fake.port());
    // The first amount is the total with the tip inside: 1000 cents less a tip of 150 goes out as
    // an Amount of 8.50 and a Tip of 1.50.
    auto r = test::waitFor(terminal.sale({Money::fromCents(1000), Money::fromCents(150), "SP7T1"}));
    // Stops the test here if nothing arrived, because the lines below index the first recorded
    // request.
    ASSERT_EQ(fake.transactions().size(), 1u);
    EXPECT_EQ(fake.paths()[0], "/cgi.html");
    EXPECT_EQ(fake.methods()[0], "POST");
    EXPECT_EQ(fake.transactions()[0],
              "<request><PaymentType>Credit</PaymentType><TransType>Sale</TransType><Amount>8.50</Amount><Tip>1.50</Tip>"
              "<RefId>SP7T1</RefId><SigCapture>No</SigCapture><PrintReceipt>No</PrintReceipt></request>");
    EXPECT_EQ(r.outcome, PaymentOutcome::approved);
    EXPECT_EQ(r.message, "Approved OK");
    EXPECT_EQ(r.authCode, "77A");
    EXPECT_EQ(r.transNo, "12");
    EXPECT_EQ(r.cardLast4, "4242");
    EXPECT_EQ(r.cardBrand, "VISA CREDIT");
    EXPECT_EQ(r.transStatus, "approved");
    // The scripted answer holds no address; this is the one given in the options.
    EXPECT_EQ(r.terminalIp, "127.0.0.1");
}

TEST(DejavooTerminal, RequestTexts) {
    // Each nullopt leaves its element out altogether instead of sending it empty: no Amount, Tip
    // or RefId appears in the expected text.
    auto settle = DejavooRequest::make("Settle", std::nullopt, std::nullopt, std::nullopt, "Force");
    EXPECT_EQ(settle.text(), "<request><PaymentType>Credit</PaymentType><TransType>Settle</TransType>"
                             "<PrintReceipt>No</PrintReceipt><Param>Force</Param></request>");
    EXPECT_EQ(centsText(5), "0.05");
    // Form encoding turns a blank into a plus and escapes the angle brackets, while the tilde
    // passes unchanged.
    EXPECT_EQ(dejavooFormEncode("a b<~>"), "a+b%3C~%3E");
    // Fifty characters is the longest reference accepted; 51 is refused, and so is a blank inside
    // a short one.
    EXPECT_TRUE(isValidDejavooReference(std::string(50, 'a')));
    EXPECT_FALSE(isValidDejavooReference(std::string(51, 'a')));
    EXPECT_FALSE(isValidDejavooReference("SP 1"));
}

TEST(DejavooTerminal, TipAdjustAndRefusalsBeforeSending) {
    FakeDejavoo fake;
    auto terminal = terminalAt(fake.port());
    // A tip of zero is a valid adjustment and is still written out, as 0.00 beside the 12.00.
    test::waitFor(terminal.tipAdjust({"SP1T1", Money::fromCents(0), "9", Money::fromCents(1200)}));
    EXPECT_NE(fake.transactions()[0].find("<Amount>12.00</Amount><Tip>0.00</Tip>"), std::string::npos);
    // A tip as large as the other amount, 1200 against 1200, is refused.
    auto tipEqual = failureOf(terminal.tipAdjust({"SP1T1", Money::fromCents(1200), "9", Money::fromCents(1200)}));
    EXPECT_EQ(tipEqual.message, "dejavoo: tip adjust amounts are inconsistent");
    auto badRef = failureOf(terminal.sale({Money::fromCents(100), Money::fromCents(0), "SP 1"}));
    EXPECT_EQ(badRef.message, "dejavoo: invalid reference \"SP 1\"");
    auto zero = failureOf(terminal.sale({Money::fromCents(0), Money::fromCents(0), "SP1"}));
    EXPECT_EQ(zero.message, "dejavoo: amount must be positive");
    // The refusal comes before anything is sent, so the outcome is certain and the caller need not
    // look the sale up.
    EXPECT_FALSE(zero.unknown);
    // Still one request, the first tip adjustment: the three refused calls never reached the fake.
    EXPECT_EQ(fake.transactions().size(), 1u);
}

TEST(DejavooTerminal, HttpFailuresSlowBodiesAndUnreadableAnswers) {
    FakeDejavoo fake;
    // 400 ms keeps the timeout case quick and lies well below the 1500 ms body delay used further
    // down.
    auto terminal = terminalAt(fake.port(), std::chrono::milliseconds(400));
    // A 404 counts as a sale that was not carried out, whereas the 503 below leaves it open
    // whether the card was charged, so the two must not share one rule.
    fake.setHandler([](const std::string&) { return FakeHttpReply::json(404, ""); });
    auto notFound = failureOf(terminal.sale({Money::fromCents(100), Money::fromCents(0), "SP1"}));
    EXPECT_EQ(notFound.message, "dejavoo: HTTP 404");
    EXPECT_FALSE(notFound.unknown);
    fake.setHandler([](const std::string&) { return FakeHttpReply::json(503, ""); });
    auto unavailable = failureOf(terminal.sale({Money::fromCents(100), Money::fromCents(0), "SP2"}));
    EXPECT_EQ(unavailable.message, "dejavoo: HTTP 503");
    EXPECT_TRUE(unavailable.unknown);
    // The head comes at once, the body after the deadline: the one deadline covers the body too.
    fake.setHandler([](const std::string&) {
        auto r = FakeDejavoo::answer("0", "Sale");
        r.bodyDelayMs = 1500;
        return r;
    });
    auto slow = failureOf(terminal.sale({Money::fromCents(100), Money::fromCents(0), "SP3"}));
    EXPECT_EQ(slow.message, "response timeout");
    EXPECT_TRUE(slow.unknown);
    fake.setHandler([](const std::string&) { return FakeDejavoo::answer("", "Sale"); });
    // The sale had already been sent when this answer came, so failing to read it says nothing
    // about the charge and the outcome stays unknown.
    auto unreadable = failureOf(terminal.sale({Money::fromCents(100), Money::fromCents(0), "SP4"}));
    EXPECT_EQ(unreadable.message, "dejavoo: unreadable response");
    EXPECT_TRUE(unreadable.unknown);

    QTcpServer probe;
    // Port 0 lets the system choose a free port; closing the probe then leaves a port number with
    // no listener, so the connection is refused.
    probe.listen(QHostAddress::LocalHost, 0);
    const auto freePort = probe.serverPort();
    probe.close();
    auto refused = terminalAt(freePort);
    auto e = failureOf(refused.sale({Money::fromCents(100), Money::fromCents(0), "SP5"}));
    // Searching backwards from position 0 can match just at the start, so this is a prefix check;
    // the error text after the prefix is left open.
    EXPECT_EQ(e.message.rfind("connect failed (http://127.0.0.1:" + std::to_string(freePort) + "): ", 0), 0u) << e.message;
    EXPECT_TRUE(e.connectionFailed);
    // Without a connection no request went out, so the sale is known not to have happened.
    EXPECT_FALSE(e.unknown);
}

TEST(DejavooTerminal, LookupsApproveOnlyTheMatchingTransactionType) {
    // Every lookup gets the same successful Return, so the differing outcomes below come from the
    // type each lookup expects.
    FakeDejavoo fake([](const std::string&) { return FakeDejavoo::answer("0", "Return"); });
    auto terminal = terminalAt(fake.port());
    EXPECT_EQ(test::waitFor(terminal.query("SP1T1")).outcome, PaymentOutcome::unknown);
    EXPECT_EQ(test::waitFor(terminal.queryUnreferencedRefund("UR1T1")).outcome, PaymentOutcome::approved);
    auto refundLookup = test::waitFor(terminal.queryReversal({ReversalType::refund, "RV1T2", "SP1T1", std::nullopt}));
    EXPECT_EQ(refundLookup.outcome, PaymentOutcome::approved);
    // The result carries the reversal's own number, not that of the sale it reverses.
    EXPECT_EQ(refundLookup.merchantOrderNo, "RV1T2");
    auto voidLookup = test::waitFor(terminal.queryReversal({ReversalType::voidTxn, "RV1T3", "SP1T1", std::nullopt}));
    EXPECT_EQ(voidLookup.outcome, PaymentOutcome::unknown);
    // Index 3 is the void lookup, the fourth request. It asks by the sale's reference SP1T1, not
    // by RV1T3.
    EXPECT_NE(fake.transactions()[3].find("<RefId>SP1T1</RefId>"), std::string::npos);
    // The type now matches but the result code is not a success; a lookup then reports unknown,
    // not declined.
    fake.setHandler([](const std::string&) { return FakeDejavoo::answer("1", "Sale"); });
    EXPECT_EQ(test::waitFor(terminal.query("SP1T1")).outcome, PaymentOutcome::unknown);
}

} // namespace
} // namespace glimmerpad::terminal
