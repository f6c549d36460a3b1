/*
 * Checks the LAN terminal client against a fake hub that speaks JSON envelopes over a WebSocket,
 * along with the helpers that build and read the business data. The fake hands each received
 * envelope to a handler, which returns the frames to send back, usually built from that envelope
 * so that the request id matches. The client takes the first usable frame carrying its own id and
 * ignores the rest until its response timeout. The hub stores the envelopes in order, so the
 * indexes and counts in the checks follow the order of the calls.
 */
#include "core/terminal/lan_payment_terminal.h"

#include "core/observability/obs_test_logger.h"
#include "fakes/fake_codepay_hub.h"
#include "core/terminal/terminal_test_support.h"
#include "wait.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace glimmerpad::terminal {
namespace {

using testing::failureOf;

using Json = nlohmann::ordered_json;
using test::FakeCodePayHub;

// The clock is fixed at 1700000000000 because the request id and the timestamp are both built from
// it; with a running clock the exact envelope comparison could not hold.
LanPaymentTerminal hubClient(quint16 port, std::chrono::milliseconds response = std::chrono::milliseconds(3000),
                             std::shared_ptr<obs::ObsLogger> logger = nullptr) {
    LanPaymentTerminalOptions o;
    o.address = "127.0.0.1";
    o.port = port;
    o.responseTimeout = response;
    o.connectTimeout = std::chrono::milliseconds(2000);
    o.clock = [] { return std::int64_t{1700000000000}; };
    o.logger = std::move(logger);
    return LanPaymentTerminal(std::move(o));
}

TEST(LanPaymentTerminal, SaleEnvelopeAndApprovedAnswer) {
    FakeCodePayHub hub([](const Json& e) {
        // The fields come in mixed shapes on purpose: the numeric status 2 is read as text, the
        // tip "2.00" as 200 cents, the card number is cut to its last four digits and the merchant
        // number is trimmed.
        return FakeCodePayHub::Reply{{FakeCodePayHub::answer(
            e, "000", "ok",
            Json{{"trans_no", "TN1"}, {"auth_code", "AU"}, {"card_no", "4111111111119999"}, {"pay_method_id", "Visa"},
                 {"trans_status", 2}, {"tip_amount", "2.00"}, {"merchant_no", " M1 "}})}};
    });
    auto lan = hubClient(hub.port());
    auto r = test::waitFor(lan.sale({Money::fromCents(1000), Money::fromCents(200), "SP5T1"}));
    ASSERT_EQ(hub.envelopes().size(), 1u);
    // The whole text is compared, so key order counts as well; the ordered JSON type keeps keys as
    // they were inserted. The order amount is the total less the tip, 10.00 - 2.00 = 8.00.
    EXPECT_EQ(hub.envelopes()[0].dump(),
              R"({"topic":"ecrhub.pay.order","request_id":"req-SP5T1-1700000000000","app_id":"qe5c91ab07f4e3d6a2",)"
              R"("timestamp":"1700000000000","version":"2.0","biz_data":{"trans_type":"1","merchant_order_no":"SP5T1",)"
              R"("order_amount":"8.00","tip_amount":"2.00","pay_scenario":"SWIPE_CARD"}})");
    EXPECT_EQ(r.outcome, PaymentOutcome::approved);
    EXPECT_EQ(r.transNo, "TN1");
    EXPECT_EQ(r.cardLast4, "9999");
    EXPECT_EQ(r.cardBrand, "Visa");
    EXPECT_EQ(r.transStatus, "2");
    EXPECT_EQ(r.tipAmountCents, 200);
    EXPECT_EQ(r.merchantNo, "M1");
}

TEST(LanPaymentTerminal, SaleTipRules) {
    // A tip equal to the total would leave an order amount of zero, so the tip is dropped and the
    // full 10.00 is sent as the order amount. A zero tip is left out as well.
    EXPECT_FALSE(saleBizData({Money::fromCents(1000), Money::fromCents(1000), "A"}).contains("tip_amount"));
    EXPECT_EQ(saleBizData({Money::fromCents(1000), Money::fromCents(1000), "A"})["order_amount"], "10.00");
    EXPECT_FALSE(saleBizData({Money::fromCents(1000), Money::fromCents(0), "A"}).contains("tip_amount"));
}

TEST(LanPaymentTerminal, ForeignIdsAndBadFramesAreSkipped) {
    test::ObsTestLogger log;
    FakeCodePayHub hub([](const Json& e) {
        // The copy differs from the real request just in its id, so its success answer can be told
        // apart by nothing else.
        Json foreign = e;
        foreign["request_id"] = "req-other";
        // Frame order matters: broken text, another request's approval, the real decline, then an
        // approval for the same id that comes too late. Taking either approval would report a
        // declined sale as paid.
        return FakeCodePayHub::Reply{{"not json {", FakeCodePayHub::answer(foreign, "0", "ok", Json::object()),
                                      FakeCodePayHub::answer(e, "00", "declined", R"({"trans_no":"T2"})"),
                                      FakeCodePayHub::answer(e, "0", "late", Json::object())}};
    });
    auto lan = hubClient(hub.port(), std::chrono::milliseconds(3000), log.logger);
    auto r = test::waitFor(lan.sale({Money::fromCents(500), Money::fromCents(0), "SP1T1"}));
    // "00" does not approve on the hub; the first matching frame wins.
    EXPECT_EQ(r.outcome, PaymentOutcome::declined);
    // This answer's business data was sent as JSON inside a string, so reading T2 also shows that
    // the string form is parsed.
    EXPECT_EQ(r.transNo, "T2");
    const auto events = log.events();
    // The broken frame is the one event logged; the foreign and the late frames leave no trace in
    // the log.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].dump().find("LanPaymentTerminal._exchange non-JSON frame"), std::string::npos);
}

TEST(LanPaymentTerminal, SilenceClosedStreamsAndRefusedConnections) {
    // The hub receives the sale and answers with no frame at all, so the 300 ms limit ends the
    // wait.
    FakeCodePayHub hub([](const Json&) { return FakeCodePayHub::Reply{}; });
    auto lan = hubClient(hub.port(), std::chrono::milliseconds(300));
    auto silent = failureOf(lan.sale({Money::fromCents(500), Money::fromCents(0), "SP1T1"}));
    EXPECT_EQ(silent.message, "response timeout");
    // Silence after sending leaves the charge open, hence unknown.
    EXPECT_TRUE(silent.unknown);

    // With no frames and the flag set, the hub closes the stream, which must end the wait with its
    // own message and not as a timeout.
    hub.setHandler([](const Json&) { return FakeCodePayHub::Reply{{}, true}; });
    auto closed = failureOf(lan.sale({Money::fromCents(500), Money::fromCents(0), "SP1T2"}));
    EXPECT_EQ(closed.message, "ws closed before response");
    EXPECT_TRUE(closed.unknown);

    // An answer whose trans_no is not text is not accepted.
    hub.setHandler([](const Json& e) {
        return FakeCodePayHub::Reply{{FakeCodePayHub::answer(e, "0", "ok", Json{{"trans_no", 5}})}};
    });
    auto typed = failureOf(lan.sale({Money::fromCents(500), Money::fromCents(0), "SP1T3"}));
    // The rejected answer does not fail the call at once; the client goes on waiting for a usable
    // frame until the time runs out.
    EXPECT_EQ(typed.message, "response timeout");

    QTcpServer probe;
    // As the probe is closed before use, its port has no listener and the connection is refused.
    probe.listen(QHostAddress::LocalHost, 0);
    const auto freePort = probe.serverPort();
    probe.close();
    auto refused = hubClient(freePort);
    auto e = failureOf(refused.sale({Money::fromCents(500), Money::fromCents(0), "SP1T4"}));
    EXPECT_EQ(e.message.rfind("connect failed (ws://127.0.0.1:" + std::to_string(freePort) + "): ", 0), 0u) << e.message;
    EXPECT_TRUE(e.connectionFailed);
    EXPECT_FALSE(e.unknown);
}

TEST(LanPaymentTerminal, RefundsToAnyCard) {
    FakeCodePayHub hub([](const Json& e) {
        const std::string mon = e["biz_data"]["merchant_order_no"];
        // The order number picks the code: UR1T1 gets 110, UR1T2 gets 05 and any other gets 0.
        const std::string code = mon == "UR1T1" ? "110" : (mon == "UR1T2" ? "05" : "0");
        return FakeCodePayHub::Reply{{FakeCodePayHub::answer(e, code, "x", "[]")}};
    });
    auto lan = hubClient(hub.port());
    EXPECT_EQ(test::waitFor(lan.unreferencedRefund({Money::fromCents(300), "UR1T1"})).outcome, PaymentOutcome::declined);
    // Code 110 settles the refund as declined, but 05 does not: it stays unknown, so the refund is
    // not taken as surely unpaid.
    EXPECT_EQ(test::waitFor(lan.unreferencedRefund({Money::fromCents(300), "UR1T2"})).outcome, PaymentOutcome::unknown);
    EXPECT_EQ(hub.envelopes()[0]["biz_data"].dump(),
              R"({"trans_type":"3","merchant_order_no":"UR1T1","order_amount":"3.00","pay_scenario":"SWIPE_CARD"})");
    // A lookup never confirms, even when the hub reports success.
    auto lookup = test::waitFor(lan.queryUnreferencedRefund("UR1T3"));
    EXPECT_EQ(lookup.outcome, PaymentOutcome::unknown);
    // Index 2 because two refunds went before; the lookup uses the query topic and sends nothing
    // but the order number.
    EXPECT_EQ(hub.envelopes()[2]["topic"], "ecrhub.pay.query");
    EXPECT_EQ(hub.envelopes()[2]["biz_data"].dump(), R"({"merchant_order_no":"UR1T3"})");

    auto zero = failureOf(lan.unreferencedRefund({Money::fromCents(0), "UR1T4"}));
    EXPECT_EQ(zero.reason, TerminalFailureReason::invalidAmount);
    // The zero refund is refused locally, so the count stays at the two refunds and the lookup.
    EXPECT_EQ(hub.envelopes().size(), 3u);
}

TEST(IntentPaymentTerminal, IsNotSupportedHereAndSendsNothing) {
    EXPECT_FALSE(IntentPaymentTerminal::isSupported());
    IntentPaymentTerminal intent;
    auto e = failureOf(intent.sale({Money::fromCents(100), Money::fromCents(0), "SP1T1"}));
    EXPECT_EQ(e.message, "intent: on-terminal payments are not available on this device");
    // The failure looks like a refused connection, with unknown false, so a caller can treat the
    // sale as never started.
    EXPECT_TRUE(e.connectionFailed);
    EXPECT_FALSE(e.unknown);
}

TEST(HubCodec, BizDataForms) {
    // This is a JSON string whose content is itself JSON, not an object; the codec has to parse it
    // a second time.
    const Json text = R"({"trans_no":"T"})";
    EXPECT_EQ(safeBizData(&text, nullptr, "X")["trans_no"], "T");
    const Json list = "[]";
    // The text parses, but to a list. Whatever is not an object in the end becomes an empty
    // object, so callers can look up keys without checking the type first.
    EXPECT_EQ(safeBizData(&list, nullptr, "X"), Json::object());
    const Json number = 5;
    EXPECT_EQ(safeBizData(&number, nullptr, "X"), Json::object());
}

} // namespace
} // namespace glimmerpad::terminal
