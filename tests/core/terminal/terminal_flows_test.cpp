/*
 * Drives the flows that wrap terminal operations, using a terminal that follows a script. The
 * terminal and the pending-sale store share one set of preferences, so each call can record
 * whether the flow had already written its marker. A flow sends its operation, looks it up once if
 * the outcome is unknown, and then clears, parks or leaves the marker depending on what is known
 * and whether someone is still there to receive the answer. A fixed clock makes the order numbers
 * predictable.
 */
#include "core/terminal/terminal_flows.h"

#include "core/device/device_preferences.h"
#include "core/observability/obs_test_logger.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <deque>
#include <variant>

namespace glimmerpad::terminal {
namespace {

using Json = nlohmann::ordered_json;

// A terminal that answers from a script and records, for each call, whether a marker was on the
// device when it was asked.
struct ScriptedTerminal : PaymentTerminal {
    using Step = std::variant<PaymentOutcome, PaymentTerminalException>;
    explicit ScriptedTerminal(device::DevicePreferences& prefs) : prefs(prefs) {}

    device::DevicePreferences& prefs;
    std::deque<Step> script;
    std::vector<std::string> calls;
    std::vector<bool> markerPresent;

    // Both strings are taken by value, so they live in the coroutine and stay valid after the
    // request passed to the calling method is gone. The call and marker state are recorded before
    // the scripted step is played, so calls that throw are recorded too.
    QCoro::Task<PaymentResult> answer(std::string op, std::string mon) {
        calls.push_back(op + " " + mon);
        markerPresent.push_back(prefs.get(kPendingSaleKey).has_value());
        // A script that has run out answers unknown, so an unplanned extra call does not look like
        // an approval.
        Step step = script.empty() ? Step(PaymentOutcome::unknown) : script.front();
        if (!script.empty()) {
            script.pop_front();
        }
        if (auto* e = std::get_if<PaymentTerminalException>(&step)) {
            throw *e;
        }
        PaymentResult r;
        r.outcome = std::get<PaymentOutcome>(step);
        r.merchantOrderNo = mon;
        co_return r;
    }
    QCoro::Task<PaymentResult> sale(PaymentSaleRequest r) override { return answer("sale", r.merchantOrderNo); }
    QCoro::Task<PaymentResult> unreferencedRefund(UnreferencedRefundRequest r) override {
        return answer("unreferencedRefund", r.merchantOrderNo);
    }
    QCoro::Task<PaymentResult> queryUnreferencedRefund(std::string m) override { return answer("queryUnreferencedRefund", m); }
    QCoro::Task<PaymentResult> voidTxn(PaymentReversalRequest r) override { return answer("voidTxn", r.merchantOrderNo); }
    QCoro::Task<PaymentResult> refund(PaymentReversalRequest r) override { return answer("refund", r.merchantOrderNo); }
    QCoro::Task<PaymentResult> tipAdjust(PaymentTipAdjustRequest r) override { return answer("tipAdjust", r.merchantOrderNo); }
    QCoro::Task<PaymentResult> query(std::string m) override { return answer("query", m); }
    QCoro::Task<PaymentResult> queryReversal(ReversalQuery q) override { return answer("queryReversal", q.merchantOrderNo); }
    QCoro::Task<PaymentResult> batchClose() override { return answer("batchClose", "batch"); }
};

// The preferences come first because the terminal keeps a reference to them and the store is built
// on them. A new Flows means an empty device with no marker.
struct Flows {
    device::InMemoryDevicePreferences prefs;
    std::shared_ptr<PendingSaleStore> store = std::make_shared<PendingSaleStore>(prefs);
    std::shared_ptr<ScriptedTerminal> terminal = std::make_shared<ScriptedTerminal>(prefs);
    test::ObsTestLogger log;
    EpochClock clock = [] { return std::int64_t{1700000000000}; };

    std::shared_ptr<TerminalSaleFlow> sale() {
        return std::make_shared<TerminalSaleFlow>(terminal, store, std::nullopt, log.logger, clock);
    }
    std::shared_ptr<TerminalReversalFlow> reversal() {
        // The address has no effect on the scripted terminal; it is passed so the test can find it
        // again in the marker.
        return std::make_shared<TerminalReversalFlow>(terminal, store, "10.0.0.5", log.logger, clock);
    }
};

// These two differ in what the flow may conclude. After the first the operation may have gone
// through, so it is looked up; the second never reached the terminal and counts as declined
// without a lookup.
const PaymentTerminalException kUnknownFailure{"response timeout", true};
const PaymentTerminalException kRefused{"connect failed", false, true};

TEST(TerminalSaleFlow, MarksBeforeSendingSendsOnceAndLooksUpOnce) {
    // In each row keep is the last argument of run, calls is the exact sequence the terminal must
    // see, and events counts logged events. An event comes from a thrown failure, not from an
    // unknown answer: two throws give 2, two unknown answers give 0.
    struct Case {
        const char* name;
        std::vector<ScriptedTerminal::Step> script;
        bool keep;
        PaymentOutcome outcome;
        std::vector<std::string> calls;
        bool markerLeft;
        std::size_t events;
    };
    // Built from the prefix SP, the order 12, a T and the clock's 1700000000000. The lookup must
    // use this same number, or it would ask about another sale.
    const std::string mon = "SP12T1700000000000";
    const Case cases[] = {
        {"approved at once", {PaymentOutcome::approved}, false, PaymentOutcome::approved, {"sale " + mon}, false, 0},
        {"declined", {PaymentOutcome::declined}, false, PaymentOutcome::declined, {"sale " + mon}, false, 0},
        {"unknown, lookup approves", {PaymentOutcome::unknown, PaymentOutcome::approved}, false,
         PaymentOutcome::approved, {"sale " + mon, "query " + mon}, false, 0},
        {"unknown, lookup approves, marker kept for the checkout", {PaymentOutcome::unknown, PaymentOutcome::approved},
         true, PaymentOutcome::approved, {"sale " + mon, "query " + mon}, true, 0},
        {"refused before sending: no lookup", {kRefused}, false, PaymentOutcome::declined, {"sale " + mon}, false, 1},
        {"both throw unknown", {kUnknownFailure, kUnknownFailure}, false, PaymentOutcome::unknown,
         {"sale " + mon, "query " + mon}, true, 2},
        {"unknown twice", {PaymentOutcome::unknown, PaymentOutcome::unknown}, false, PaymentOutcome::unknown,
         {"sale " + mon, "query " + mon}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Flows f;
        f.terminal->script.assign(c.script.begin(), c.script.end());
        auto r = test::waitFor(f.sale()->run(Money::fromCents(2500), 12, Money::fromCents(300), true, c.keep));
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.merchantOrderNo, mon);
        EXPECT_EQ(f.terminal->calls, c.calls);
        // Covers the lookup as well as the sale. If the app stopped during either call, the marker
        // would be what is left to find the sale by.
        for (bool present : f.terminal->markerPresent) {
            EXPECT_TRUE(present) << "the terminal was asked while no marker was on the device";
        }
        const auto marker = f.store->read();
        EXPECT_EQ(marker.has_value(), c.markerLeft);
        if (marker) {
            EXPECT_EQ(marker->mon, mon);
            EXPECT_EQ(marker->kind, "sale");
            // The marker holds the first amount, 2500, without the 300 passed beside it.
            EXPECT_EQ(marker->amountCents, 2500);
            EXPECT_TRUE(marker->egift);
        }
        EXPECT_EQ(f.log.events().size(), c.events);
    }
}

TEST(TerminalSaleFlow, AnApprovalNobodyReceivesIsParkedNotCleared) {
    Flows f;
    f.terminal->script = {PaymentOutcome::approved};
    auto flow = f.sale();
    // Given up before run, so the approval arrives with nobody waiting. Clearing the marker would
    // then lose a charged sale; parking it keeps the record and still frees the slot.
    flow->audience().giveUp();
    auto r = test::waitFor(flow->run(Money::fromCents(4000), 31, Money(), false, false));
    EXPECT_TRUE(r.approved());
    EXPECT_FALSE(f.store->read()) << "the slot is free for the next operation";
    const auto parked = f.store->parked();
    ASSERT_EQ(parked.size(), 1u);
    EXPECT_EQ(parked[0].mon, "SP31T1700000000000");
    EXPECT_EQ(parked[0].amountCents, 4000);
    // The terminal did approve, so the parked entry is not marked as unconfirmed.
    EXPECT_FALSE(parked[0].unconfirmed);
}

TEST(TerminalReversalFlow, MarkerCarriesTheSaleAndIsClearedOnlyWhenKnown) {
    Flows f;
    // The refund itself ends unknown, but the lookup answers declined. That is a definite outcome,
    // so the marker is cleared.
    f.terminal->script = {kUnknownFailure, PaymentOutcome::declined};
    auto r = test::waitFor(f.reversal()->run(Money::fromCents(900), "SP4T1", "T-4", 4, ReversalType::refund));
    EXPECT_EQ(r.outcome, PaymentOutcome::declined);
    // The reversal gets its own number, RV4T plus the clock, and is looked up by that number and
    // not by the sale's SP4T1.
    EXPECT_EQ(f.terminal->calls, (std::vector<std::string>{"refund RV4T1700000000000", "queryReversal RV4T1700000000000"}));
    EXPECT_TRUE(f.terminal->markerPresent.at(0));
    EXPECT_FALSE(f.store->read());

    Flows g;
    // Neither the void nor its lookup settles the outcome, so the marker must stay and carry
    // enough to resolve it later: the original sale, its transaction, the reversal type and the
    // terminal address.
    g.terminal->script = {PaymentOutcome::unknown, PaymentOutcome::unknown};
    test::waitFor(g.reversal()->run(Money::fromCents(900), "SP4T1", "T-4", 4, ReversalType::voidTxn));
    auto marker = g.store->read();
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->kind, "reversal");
    EXPECT_EQ(marker->origMon, "SP4T1");
    EXPECT_EQ(marker->origTransNo, "T-4");
    EXPECT_EQ(marker->reversalType, ReversalType::voidTxn);
    EXPECT_EQ(marker->terminalIp, "10.0.0.5");

    Flows h;
    h.terminal->script = {PaymentOutcome::approved};
    auto abandoned = h.reversal();
    abandoned->audience().giveUp();
    test::waitFor(abandoned->run(Money::fromCents(900), "SP4T1", "T-4", 4, ReversalType::voidTxn));
    // Unlike an approved sale, which is parked, the reversal keeps its place in the slot.
    EXPECT_TRUE(h.store->read()) << "an approved reversal nobody received stays for acknowledgement";
}

TEST(TerminalTipAdjustFlow, ALookupThatFindsTheSaleDoesNotConfirmTheTip) {
    Flows f;
    // The tip adjustment runs under the sale's own order number, so the lookup finds the sale. Its
    // approval says nothing about the tip, and the result must remain unknown.
    f.terminal->script = {PaymentOutcome::unknown, PaymentOutcome::approved};
    auto flow = std::make_shared<TerminalTipAdjustFlow>(f.terminal, f.log.logger);
    auto r = test::waitFor(flow->run("SP1T1", Money::fromCents(1200), Money::fromCents(200), "T"));
    EXPECT_EQ(r.outcome, PaymentOutcome::unknown);
    EXPECT_EQ(f.terminal->calls, (std::vector<std::string>{"tipAdjust SP1T1", "query SP1T1"}));
    EXPECT_FALSE(f.prefs.get(kPendingSaleKey));
}

TEST(TerminalUnreferencedRefundFlow, GuardsNumbersAndRecording) {
    Flows f;
    auto flow = [&](EpochClock clock) {
        return std::make_shared<TerminalUnreferencedRefundFlow>(f.terminal, f.store, std::nullopt, f.log.logger, clock);
    };
    // A zero amount is declined before anything is sent; the check for no calls further down
    // covers this run too.
    auto zero = test::waitFor(flow(f.clock)->run(Money(), {}, 5));
    EXPECT_EQ(zero.outcome, PaymentOutcome::declined);
    EXPECT_EQ(zero.failureReason, TerminalFailureReason::invalidAmount);

    // An unfinished sale for another order holds the slot. The refund must not start, since its
    // marker would take the place of the one for that sale.
    f.store->mark(100, kPendingKindSale, "SP9T1", std::nullopt, 9);
    auto blocked = test::waitFor(flow(f.clock)->run(Money::fromCents(500), {}, 5));
    EXPECT_EQ(blocked.outcome, PaymentOutcome::unknown);
    EXPECT_EQ(blocked.failureReason, TerminalFailureReason::pendingOperation);
    EXPECT_TRUE(f.terminal->calls.empty());
    f.store->clear();

    // Approved, but the primary did not take the record: the marker stays.
    f.terminal->script = {PaymentOutcome::approved};
    // The co_return after the throw is what makes this lambda a coroutine, so the exception arises
    // when the flow awaits the recording.
    auto failing = [](PaymentResult) -> QCoro::Task<void> {
        throw std::runtime_error("primary unreachable");
        co_return;
    };
    auto r = test::waitFor(flow(f.clock)->run(Money::fromCents(500), failing, 5));
    // The money was approved but not recorded, so the flow reports unknown with its own reason
    // instead of an approval.
    EXPECT_EQ(r.outcome, PaymentOutcome::unknown);
    EXPECT_EQ(r.failureReason, TerminalFailureReason::approvalNotRecorded);
    auto marker = f.store->read();
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->kind, "refund_payout");
    // The in-flight state is shared by the class, so it must be released on this failing path or
    // later refunds would find it still set.
    EXPECT_FALSE(TerminalUnreferencedRefundFlow::inFlight());

    // Numbers never repeat, even in one millisecond or with a clock that goes back.
    std::int64_t now = 1800000000000;
    // The clock reads now by reference. If the first number ends in 1800000000000, the second ends
    // in 1800000000001, and the third must be higher still although the clock then reads
    // 1799999995000.
    auto numbered = flow([&] { return now; });
    const auto a = numbered->nextOrderNo(3);
    const auto b = numbered->nextOrderNo(3);
    now -= 5000;
    const auto c = numbered->nextOrderNo(3);
    // Takes the digits after the first T, which works because the part before it, UR3, has none.
    auto n = [](const std::string& mon) { return std::stoll(mon.substr(mon.find('T') + 1)); };
    EXPECT_EQ(a.rfind("UR3T", 0), 0u);
    EXPECT_EQ(n(b), n(a) + 1);
    EXPECT_GT(n(c), n(b));
}

TEST(TerminalBatchCloseFlow, AFailureBecomesABatchResult) {
    Flows f;
    f.terminal->script = {kRefused};
    // The scripted terminal throws before it builds a result, so the order number "batch" here
    // comes from the flow. The temporary flow lives until the whole expression ends, which covers
    // the wait.
    auto r = test::waitFor(std::make_shared<TerminalBatchCloseFlow>(f.terminal, f.log.logger)->run());
    EXPECT_EQ(r.merchantOrderNo, "batch");
    EXPECT_EQ(r.outcome, PaymentOutcome::declined);
}

} // namespace
} // namespace glimmerpad::terminal
