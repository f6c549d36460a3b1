/*
 * Checks how stored device settings become a payment terminal, and how the wrappers around a
 * terminal report what happened. Selection writes transport, address and brand into in-memory
 * preferences, and the selector reads them and builds its terminals through factories that return
 * Stub objects. Each Stub puts its own name in the result message, so a test can tell which part
 * answered a call. The flags for tour, demonstration store and on-terminal support are read
 * through callbacks, so a test may change them after the selector exists. The last tests cover the
 * sandbox terminal, the logging wrapper and the result type on their own.
 */
#include "core/terminal/terminal_config.h"

#include "core/device/device_preferences.h"
#include "core/observability/obs_test_logger.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::terminal {
namespace {

using Json = nlohmann::ordered_json;

// A terminal part that answers what the test sets and names itself in the result.
struct Stub : PaymentTerminal {
    explicit Stub(std::string name) : name(std::move(name)) {}
    std::string name;
    // Works on a copy of next, so outcome and card fields set by the test stay in place for later
    // calls, while the order number and message are replaced each time.
    PaymentResult answer(std::string mon) {
        PaymentResult r = next;
        r.merchantOrderNo = mon;
        r.message = name;
        return r;
    }
    // The one operation that looks at failure, which wins over next. Because this is a coroutine,
    // the throw reaches the caller when the task is awaited, as a real terminal's failure would.
    QCoro::Task<PaymentResult> sale(PaymentSaleRequest r) override {
        if (failure) {
            throw *failure;
        }
        co_return answer(r.merchantOrderNo);
    }
    QCoro::Task<PaymentResult> unreferencedRefund(UnreferencedRefundRequest r) override { co_return answer(r.merchantOrderNo); }
    QCoro::Task<PaymentResult> queryUnreferencedRefund(std::string m) override { co_return answer(m); }
    QCoro::Task<PaymentResult> voidTxn(PaymentReversalRequest r) override { co_return answer(r.merchantOrderNo); }
    QCoro::Task<PaymentResult> refund(PaymentReversalRequest r) override { co_return answer(r.merchantOrderNo); }
    QCoro::Task<PaymentResult> tipAdjust(PaymentTipAdjustRequest r) override { co_return answer(r.merchantOrderNo); }
    QCoro::Task<PaymentResult> query(std::string m) override { co_return answer(m); }
    QCoro::Task<PaymentResult> queryReversal(ReversalQuery q) override { co_return answer(q.merchantOrderNo); }
    QCoro::Task<PaymentResult> batchClose() override { co_return answer("batch"); }
    PaymentResult next;
    // Once set it stays set, so later sales on this stub throw as well.
    std::optional<PaymentTerminalException> failure;
};

// The factories capture this, so an instance must stay where it was built; a copy would still read
// the flags of the first one. The preferences and flags are declared ahead of the selector that
// uses them.
struct Selection {
    device::InMemoryDevicePreferences prefs;
    bool tour = false;
    bool demonstration = false;
    bool onTerminalSupported = false;
    std::vector<std::string> dejavooAddresses;
    TerminalSelector selector{prefs, TerminalFactories{
                                         [] { return std::make_shared<Stub>("cloud"); },
                                         [](const std::string& a) { return std::make_shared<Stub>("hub " + a); },
                                         [] { return std::make_shared<Stub>("intent"); },
                                         [this] { return onTerminalSupported; },
                                         [this](const std::string& a) {
                                             // Records each Dejavoo terminal made, which lets a
                                             // test tell a reused terminal from a second one for
                                             // the same address.
                                             dejavooAddresses.push_back(a);
                                             return std::make_shared<Stub>("dejavoo " + a);
                                         },
                                         [this] { return tour; },
                                     }};
    Selection() { selector.setDemonstrationStore([this] { return demonstration; }); }
    void set(const char* transport, const char* ip, const char* brand) {
        prefs.set(kTransportKey, transport);
        prefs.set(kTerminalIpKey, ip);
        prefs.set(kTerminalBrandKey, brand);
    }
    // The label of the selected terminal, "" when none.
    std::string label(const std::shared_ptr<PaymentTerminal>& t) {
        // A dynamic_cast of a null pointer gives null, so no terminal falls through both checks to
        // the empty label. A terminal without the logging wrapper is either the sandbox or the
        // unexpected "?".
        auto* logging = dynamic_cast<LoggingPaymentTerminal*>(t.get());
        if (t && !logging) {
            return dynamic_cast<NoOpPaymentTerminal*>(t.get()) ? "sandbox" : "?";
        }
        return logging ? logging->transportLabel() : "";
    }
};

TEST(TerminalConfig, ReadsDefaultsAndWritesValueNames) {
    device::InMemoryDevicePreferences prefs;
    // Empty preferences must read as the default configuration, not fail.
    EXPECT_EQ(TerminalConfig::read(prefs), TerminalConfig{});
    TerminalConfig::write(prefs, {TerminalTransport::onTerminal, "10.0.0.5", TerminalBrand::dejavoo});
    EXPECT_EQ(prefs.get(kTransportKey), "onTerminal");
    EXPECT_EQ(prefs.get(kTerminalBrandKey), "dejavoo");
    EXPECT_EQ(TerminalConfig::read(prefs).terminalIp, "10.0.0.5");
    // Value names are matched by case: "lan" selects the LAN transport in the table below, while
    // "LAN" is not recognised and falls back to none.
    prefs.set(kTransportKey, "LAN");
    EXPECT_EQ(TerminalConfig::read(prefs).transport, TerminalTransport::none);
}

// Each row gives the stored settings and the label expected from them. LAN needs an address for
// either brand, on-terminal needs device support and the codepay brand, and a transport of none
// yields no terminal even with an address stored.
TEST(TerminalSelection, Table) {
    struct Case {
        const char* transport;
        const char* ip;
        const char* brand;
        bool onTerminal;
        const char* label;
    };
    const Case cases[] = {
        {"lan", "10.0.0.9", "codepay", false, "LAN 10.0.0.9"},
        {"lan", "", "codepay", false, ""},
        {"lan", "", "dejavoo", false, ""},
        {"onTerminal", "", "codepay", false, ""},
        {"onTerminal", "", "codepay", true, "on-terminal"},
        {"lan", "10.0.0.7", "dejavoo", false, "Dejavoo LAN 10.0.0.7"},
        {"onTerminal", "10.0.0.7", "dejavoo", true, ""},
        {"none", "10.0.0.7", "dejavoo", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.transport) + " " + c.ip + " " + c.brand);
        // A new Selection for each row keeps a terminal built for one row from answering the next.
        Selection s;
        s.set(c.transport, c.ip, c.brand);
        s.onTerminalSupported = c.onTerminal;
        EXPECT_EQ(s.label(s.selector.paymentTerminal()), c.label);
    }
    Selection s;
    s.set("none", "10.0.0.7", "dejavoo");
    // The Dejavoo address is still reported when the transport is none, although no terminal is
    // selected.
    EXPECT_EQ(s.selector.dejavooTerminalIp(), "10.0.0.7");
    // The tour overrides both the stored settings and an explicitly named address, so neither path
    // can reach a real terminal during it.
    s.tour = true;
    EXPECT_EQ(s.label(s.selector.paymentTerminal()), "sandbox");
    EXPECT_EQ(s.label(s.selector.cardTerminalAt("10.0.0.99")), "sandbox");
}

TEST(TerminalSelection, TheDemonstrationStoreUsesTheSandboxOnlyWithNoTerminalSetUp) {
    Selection s;
    EXPECT_FALSE(s.selector.paymentTerminal()) << "another store without a terminal has none";
    s.demonstration = true;
    EXPECT_EQ(s.label(s.selector.paymentTerminal()), "sandbox");
    EXPECT_EQ(s.selector.cardBatchScope(), "");
    s.set("lan", "10.0.0.9", "codepay");
    EXPECT_EQ(s.label(s.selector.paymentTerminal()), "LAN 10.0.0.9") << "a terminal set up is used";
    // The demonstration flag is still true here. Choosing a transport already counts as setting
    // up, so the missing address gives no terminal instead of the sandbox.
    s.set("lan", "", "dejavoo");
    EXPECT_FALSE(s.selector.paymentTerminal()) << "a half-done setup is no sandbox";
}

TEST(TerminalSelection, HybridRoutesAndSalesAtAnotherTerminal) {
    Selection s;
    s.set("lan", "10.0.0.9", "codepay");
    auto terminal = s.selector.paymentTerminal();
    // The message is the stub's name, so it shows the route: the sale and the unreferenced refund
    // lookup go to the hub, the refund and the batch close to the cloud.
    EXPECT_EQ(test::waitFor(terminal->sale({Money::fromCents(100), {}, "SP1"})).message, "hub 10.0.0.9");
    EXPECT_EQ(test::waitFor(terminal->queryUnreferencedRefund("UR1")).message, "hub 10.0.0.9");
    EXPECT_EQ(test::waitFor(terminal->refund({Money::fromCents(100), "RV1", "SP1", "T"})).message, "cloud");
    EXPECT_EQ(test::waitFor(terminal->batchClose()).message, "cloud");
    // A Dejavoo sale goes back to the terminal that made it.
    EXPECT_EQ(s.label(s.selector.cardTerminalAt("10.0.0.50")), "Dejavoo LAN 10.0.0.50");
    // With no address recorded for the sale, the configured terminal is used.
    EXPECT_EQ(s.label(s.selector.cardTerminalAt(std::nullopt)), "LAN 10.0.0.9");
    s.set("lan", "10.0.0.50", "dejavoo");
    // The lookup above already made a Dejavoo terminal for this address. Clearing the record makes
    // the count below cover just the newly configured one.
    s.dejavooAddresses.clear();
    EXPECT_EQ(s.label(s.selector.cardTerminalAt("10.0.0.50")), "Dejavoo LAN 10.0.0.50");
    EXPECT_EQ(s.dejavooAddresses.size(), 1u) << "the configured terminal is answered, no second one is made";
}

TEST(SandboxTerminal, ApprovesWithSandboxFields) {
    NoOpPaymentTerminal t;
    auto batch = test::waitFor(t.batchClose());
    EXPECT_EQ(batch.merchantOrderNo, "SANDBOX-BATCH");
    // The transaction number is "SANDBOX-" put before the order number, and the batch order number
    // already starts that way, hence the doubled prefix.
    EXPECT_EQ(batch.transNo, "SANDBOX-SANDBOX-BATCH");
    EXPECT_EQ(batch.outcome, PaymentOutcome::approved);
    EXPECT_EQ(test::waitFor(t.query("SP9")).cardLast4, "0000");
}

TEST(LoggingTerminal, BreadcrumbsBeforeAndAfter) {
    test::ObsTestLogger log;
    auto inner = std::make_shared<Stub>("x");
    std::int64_t now = 1000;
    // Every reading moves the clock on by 1500 ms. The first sale starts at 2500 and ends at 4000,
    // which gives the 1.5s expected in the breadcrumbs.
    LoggingPaymentTerminal logging(inner, log.logger, "LAN 1.2.3.4", [&] { return now += 1500; });
    inner->next.outcome = PaymentOutcome::declined;
    test::waitFor(logging.sale({Money::fromCents(1250), {}, "SP1T1"}));
    inner->next.outcome = PaymentOutcome::approved;
    inner->next.cardLast4 = "4242";
    inner->next.authCode = "A9";
    test::waitFor(logging.sale({Money::fromCents(1250), {}, "SP1T2"}));
    // The second argument marks the state as unknown, so the breadcrumb must not call the sale
    // declined. The wrapper passes the exception on after logging it.
    inner->failure = PaymentTerminalException("response timeout", true);
    EXPECT_THROW(test::waitFor(logging.sale({Money::fromCents(1250), {}, "SP1T3"})), PaymentTerminalException);

    const auto crumbs = log.crumbs("terminal");
    // Three sales with one breadcrumb before and one after each, the throwing sale included.
    ASSERT_EQ(crumbs.size(), 6u);
    const std::string all = Json(crumbs).dump();
    EXPECT_NE(all.find("Card sale started: $12.50, order SP1T1 (LAN 1.2.3.4)"), std::string::npos) << all;
    // The dash stands for a missing response code. The quotes are escaped because the search runs
    // over dumped JSON.
    EXPECT_NE(all.find(R"(Card sale declined: code - \"x\" (1.5s))"), std::string::npos) << all;
    EXPECT_NE(all.find("Card sale approved: card ••4242, auth A9 (1.5s)"), std::string::npos) << all;
    EXPECT_NE(all.find("Card sale: no response from terminal — state unknown: response timeout (1.5s)"), std::string::npos)
        << all;
}

TEST(PaymentResultTest, CopyFromExceptionAndCardFields) {
    // The false says the state is not unknown, so the result is declined; the true after it
    // becomes connectionFailed.
    PaymentTerminalException e("gone", false, true, CloudFailure::unreachable);
    auto r = PaymentResult::fromException(e, "SP1");
    EXPECT_EQ(r.outcome, PaymentOutcome::declined);
    EXPECT_TRUE(r.connectionFailed);
    EXPECT_EQ(e.toString(), "PaymentTerminalException: gone");
    r.failureReason = TerminalFailureReason::pendingOperation;
    // Without a reason argument copyWith keeps the earlier reason; with one it replaces it.
    EXPECT_EQ(r.copyWith(PaymentOutcome::unknown).failureReason, TerminalFailureReason::pendingOperation);
    EXPECT_EQ(r.copyWith(PaymentOutcome::unknown, TerminalFailureReason::invalidAmount).failureReason,
              TerminalFailureReason::invalidAmount);
    auto fields = cardSaleResultFields(r);
    EXPECT_EQ(fields.size(), 9u);
    EXPECT_TRUE(fields["transNo"].is_null());
    r.terminalIp = "10.0.0.1";
    fields = cardSaleResultFields(r);
    EXPECT_EQ(fields.size(), 10u);
    // The address is added as a tenth field after the other nine. Key order matters here: sorted
    // by name, transNo would come after terminalIp.
    EXPECT_EQ(std::prev(fields.end()).key(), "terminalIp");
}

} // namespace
} // namespace glimmerpad::terminal
