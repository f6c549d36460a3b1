/*
 * Runs PendingSaleRecovery against a scripted terminal, primary and prompter, with a real
 * PendingSaleStore over in-memory preferences. A test leaves a marker or parked sales behind,
 * scripts what the lookups will answer, and then asks recovery either before a new operation or at
 * sign-in. An empty answer means the new operation may go on; otherwise the result is an approved
 * payment to use in its place or a refusal whose message gives the reason. The checks then cover
 * the notices shown, the terminal calls made, and what is left in the store.
 */
#include "core/terminal/pending_sale_recovery.h"

#include "core/device/device_preferences.h"
#include "core/observability/obs_test_logger.h"
#include "core/terminal/terminal_flows.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <map>

namespace glimmerpad::terminal {
namespace {

// A terminal whose lookups answer per order number; it counts every call.
struct LookupTerminal : PaymentTerminal {
    std::map<std::string, PaymentOutcome> outcomes;  // absent: unknown
    // Steers sale() only. The lookups answer from outcomes, and the other operations are approved
    // whatever is set here.
    PaymentOutcome saleOutcome = PaymentOutcome::approved;
    // One "operation number" text per call, in call order. Comparing the whole list also proves
    // that no extra lookup and no second charge was sent.
    std::vector<std::string> calls;

    // All the overrides answer through here, so none can run without leaving its entry in calls. A
    // new override should do the same, or the tests that expect an empty or exact call list would
    // miss it.
    PaymentResult answer(const std::string& op, const std::string& mon, PaymentOutcome o) {
        calls.push_back(op + " " + mon);
        PaymentResult r;
        r.outcome = o;
        r.merchantOrderNo = mon;
        return r;
    }
    // A number without a scripted outcome is unknown, not declined. The difference matters: a
    // declined marker is simply cleared, while an unknown one may stand for a card that was
    // charged and has to be kept.
    PaymentOutcome lookup(const std::string& mon) {
        auto it = outcomes.find(mon);
        return it == outcomes.end() ? PaymentOutcome::unknown : it->second;
    }
    QCoro::Task<PaymentResult> sale(PaymentSaleRequest r) override { co_return answer("sale", r.merchantOrderNo, saleOutcome); }
    QCoro::Task<PaymentResult> unreferencedRefund(UnreferencedRefundRequest r) override {
        co_return answer("unreferencedRefund", r.merchantOrderNo, PaymentOutcome::approved);
    }
    // Shares the outcomes map with query() and queryReversal(), so only the operation name in
    // calls tells which kind of lookup was used.
    QCoro::Task<PaymentResult> queryUnreferencedRefund(std::string m) override {
        co_return answer("queryUnreferencedRefund", m, lookup(m));
    }
    QCoro::Task<PaymentResult> voidTxn(PaymentReversalRequest r) override {
        co_return answer("voidTxn", r.merchantOrderNo, PaymentOutcome::approved);
    }
    QCoro::Task<PaymentResult> refund(PaymentReversalRequest r) override {
        co_return answer("refund", r.merchantOrderNo, PaymentOutcome::approved);
    }
    QCoro::Task<PaymentResult> tipAdjust(PaymentTipAdjustRequest r) override {
        co_return answer("tipAdjust", r.merchantOrderNo, PaymentOutcome::approved);
    }
    QCoro::Task<PaymentResult> query(std::string m) override { co_return answer("query", m, lookup(m)); }
    QCoro::Task<PaymentResult> queryReversal(ReversalQuery q) override {
        co_return answer("queryReversal", q.merchantOrderNo, lookup(q.merchantOrderNo));
    }
    // A batch close has no order number, so the word "batch" takes its place in the call list and
    // in the result.
    QCoro::Task<PaymentResult> batchClose() override { co_return answer("batchClose", "batch", PaymentOutcome::approved); }
};

// The primary as recovery asks it: booked sales and owner queue states by order number.
struct FakePrimary : PrimarySaleLookup {
    // Matched by order number alone; the amount and ticket of the sale asked about play no part.
    std::set<std::string> booked;
    std::map<std::string, UnbookedChargeState> queue;
    bool queueFails = false;
    QCoro::Task<bool> cardSaleRecorded(PendingSale sale) override { co_return booked.count(sale.mon) > 0; }
    QCoro::Task<std::optional<UnbookedChargeState>> queueState(std::string mon) override {
        if (queueFails) {
            // Thrown inside a coroutine, so the exception is kept in the task and reaches recovery
            // where it awaits the answer, as a failed request would.
            throw std::runtime_error("queue unavailable");
        }
        auto it = queue.find(mon);
        // No entry means the owner queue knows nothing of the charge. The explicit optional gives
        // both branches a common type; nullopt and a bare enum value have none.
        co_return it == queue.end() ? std::nullopt : std::optional<UnbookedChargeState>(it->second);
    }
};

// Keeps each notice as "mode number" and completes at once, so recovery continues as if the user
// had acknowledged it straight away.
struct Prompts : RecoveryPrompter {
    bool isMounted = true;
    std::vector<std::string> shown;
    bool mounted() const override { return isMounted; }
    QCoro::Task<void> show(RecoveryMode mode, PendingSale sale) override {
        shown.push_back(std::string(recoveryModeName(mode)) + " " + sale.mon);
        co_return;
    }
};

// Everything one recovery run needs. The order of the members matters: the store works on prefs,
// and recovery is built from store and primary, so each has to be declared after what it uses.
// Tests reach into the fakes through the shared pointers, before and after a run.
struct Recovery {
    device::InMemoryDevicePreferences prefs;
    std::shared_ptr<PendingSaleStore> store = std::make_shared<PendingSaleStore>(prefs);
    std::shared_ptr<LookupTerminal> terminal = std::make_shared<LookupTerminal>();
    std::shared_ptr<FakePrimary> primary = std::make_shared<FakePrimary>();
    std::shared_ptr<Prompts> prompts = std::make_shared<Prompts>();
    // The resolver ignores the address it is given and returns this fixture's terminal. It
    // captures this, so a copied or moved Recovery would still ask the terminal of the object it
    // came from.
    PendingSaleRecovery recovery{store, primary, [this](const std::optional<std::string>&) { return terminal; }};

    // Asks recovery as a checkout does just before charging. The reused set belongs to the caller,
    // so passing the same set to several calls makes them count as one checkout; null means no
    // such record is kept.
    std::optional<PaymentResult> beforeSale(std::int64_t cents, std::int64_t ticket, std::set<std::string>* reused = nullptr) {
        RecoveryRequest r;
        r.newKind = kPendingKindSale;
        r.expectedAmountCents = cents;
        r.expectedTicketId = ticket;
        r.reusedThisCheckout = reused;
        return test::waitFor(recovery.resolveBeforeNewOp(r, terminal, prompts));
    }
    std::optional<PaymentResult> before(RecoveryRequest r) { return test::waitFor(recovery.resolveBeforeNewOp(r, terminal, prompts)); }
    void markSale(const std::string& mon, std::int64_t cents, std::int64_t ticket, bool egift = false) {
        store->mark(cents, kPendingKindSale, mon, std::nullopt, ticket, egift);
    }
    // Adds "?" to an unconfirmed sale, so a single list comparison checks order, numbers and
    // confirmation together.
    std::vector<std::string> parkedMons() const {
        std::vector<std::string> out;
        for (const auto& s : store->parked()) {
            out.push_back(s.mon + (s.unconfirmed ? "?" : ""));
        }
        return out;
    }
};

using Strings = std::vector<std::string>;

// Leaves kind and the optional fields at their defaults. The entry goes straight to park(), which
// sets up a sale left over from an earlier checkout without running one.
PendingSale parkedSale(std::string mon, std::int64_t ticket, std::int64_t cents, bool unconfirmed = false) {
    PendingSale s;
    s.mon = std::move(mon);
    s.ticketId = ticket;
    s.amountCents = cents;
    s.unconfirmed = unconfirmed;
    return s;
}

TEST(PendingSaleRecovery, NoMarkerAndNoParkedSaleMakesNoTerminalCall) {
    Recovery r;
    EXPECT_FALSE(r.beforeSale(5000, 12));
    EXPECT_TRUE(r.terminal->calls.empty());
    EXPECT_TRUE(r.prompts->shown.empty());
}

// Ticket 12 and 5000 cents match the marker, so the earlier approval stands in for a new charge:
// one query, no sale call. The marker goes, and its number enters the reused set so that the same
// checkout cannot count the payment twice.
TEST(PendingSaleRecovery, AnApprovedSaleMarkerOfTheSameTicketAndAmountIsReused) {
    Recovery r;
    r.markSale("SP12T1", 5000, 12);
    r.terminal->outcomes["SP12T1"] = PaymentOutcome::approved;
    std::set<std::string> reused;
    auto answer = r.beforeSale(5000, 12, &reused);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->approved());
    EXPECT_EQ(answer->merchantOrderNo, "SP12T1");
    EXPECT_FALSE(r.store->read());
    EXPECT_EQ(reused, std::set<std::string>{"SP12T1"});
    EXPECT_EQ(r.terminal->calls, Strings{"query SP12T1"});
}

// The marker is the same in every row, SP12T1 for 5000 cents on ticket 12, and the terminal
// approves it; the rows vary the new sale and what the primary has booked. An unbooked charge that
// doesn't fit is parked, so the money isn't forgotten, and it blocks only its own ticket. With
// ticket 13 the user gets a notice and the new sale goes on. A booked charge is not parked, and it
// refuses just a repeat of the same sale: 4500 cents after a booked 5000 is a further payment.
TEST(PendingSaleRecovery, ApprovedSaleMarkerRows) {
    struct Case {
        const char* name;
        std::int64_t expectedCents, expectedTicket;
        bool egift, booked;
        Strings shown;
        // Empty when the new sale may proceed, which can be the case even though a notice was
        // shown.
        std::optional<std::string> refusal;
        Strings parked;
    };
    const Case cases[] = {
        {"other amount, same ticket", 4500, 12, false, false, {"unrecordedSameTicket SP12T1"}, kRefusalUnrecordedSale,
         {"SP12T1"}},
        {"other amount, same ticket, e-gift", 4500, 12, true, false, {"egiftAmountMismatch SP12T1"},
         kRefusalUnrecordedSale, {"SP12T1"}},
        {"another ticket", 5000, 13, false, false, {"approvedButUnrecorded SP12T1"}, std::nullopt, {"SP12T1"}},
        {"booked, same sale", 5000, 12, false, true, {"alreadyRecorded SP12T1"}, kRefusalSaleRecorded, {}},
        {"booked, other amount", 4500, 12, false, true, {}, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recovery r;
        r.markSale("SP12T1", 5000, 12, c.egift);
        r.terminal->outcomes["SP12T1"] = PaymentOutcome::approved;
        if (c.booked) {
            r.primary->booked.insert("SP12T1");
        }
        auto answer = r.beforeSale(c.expectedCents, c.expectedTicket);
        EXPECT_EQ(r.prompts->shown, c.shown);
        if (c.refusal) {
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->message, *c.refusal);
            EXPECT_EQ(answer->failureReason, TerminalFailureReason::pendingOperation);
            // A refusal travels in an ordinary PaymentResult whose outcome is unknown, so it can't
            // pass for an approval or a decline. The message and failureReason are what set it
            // apart from a terminal that gave no answer.
            EXPECT_TRUE(answer->unknown());
        } else {
            EXPECT_FALSE(answer);
        }
        // The marker is gone in every row: its sale was either moved to the parked list or dropped
        // as booked. That frees the single marker slot for the next operation.
        EXPECT_FALSE(r.store->read());
        EXPECT_EQ(r.parkedMons(), c.parked);
    }
}

TEST(PendingSaleRecovery, UnknownAndDeclinedMarkers) {
    // Declined: cleared, nothing shown.
    Recovery d;
    d.markSale("SP12T1", 5000, 12);
    d.terminal->outcomes["SP12T1"] = PaymentOutcome::declined;
    EXPECT_FALSE(d.beforeSale(5000, 12));
    EXPECT_FALSE(d.store->read());
    EXPECT_TRUE(d.prompts->shown.empty());

    // Unknown before a sale of the same ticket: parked unconfirmed, then part B still cannot confirm it.
    Recovery u;
    u.markSale("SP12T1", 5000, 12);
    auto answer = u.beforeSale(5000, 12);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->message, kRefusalUnrecordedSale);
    EXPECT_EQ(u.prompts->shown, Strings{"unconfirmedSameTicket SP12T1"});
    EXPECT_EQ(u.parkedMons(), Strings{"SP12T1?"});
    // The same number is asked twice: first as the marker, then again as the parked entry it has
    // just become. Neither lookup confirms it, so the new sale is refused.
    EXPECT_EQ(u.terminal->calls, (Strings{"query SP12T1", "query SP12T1"}));

    // Before another ticket's sale it is kept with a notice and does not block.
    Recovery o;
    o.markSale("SP12T1", 5000, 12);
    EXPECT_FALSE(o.beforeSale(5000, 13));
    EXPECT_EQ(o.prompts->shown, Strings{"unconfirmedKept SP12T1"});
}

TEST(PendingSaleRecovery, ReversalMarkersAreReusedOnlyForTheSameReversal) {
    // The marker holds two numbers. RV4T1 is the reversal's own, under which the terminal's answer
    // is scripted; SP4T0 is the sale being reversed, which a request names in expectedReversal.
    auto markReversal = [](Recovery& r) {
        r.store->mark(900, kPendingKindReversal, "RV4T1", std::nullopt, 4, false, "SP4T0", "T-4", ReversalType::refund);
        r.terminal->outcomes["RV4T1"] = PaymentOutcome::approved;
    };
    RecoveryRequest same;
    same.newKind = kPendingKindReversal;
    same.expectedAmountCents = 900;
    same.expectedTicketId = 4;
    same.expectedReversal = ExpectedReversal{"SP4T0", ReversalType::refund};
    Recovery a;
    markReversal(a);
    auto reused = a.before(same);
    ASSERT_TRUE(reused);
    EXPECT_TRUE(reused->approved());
    EXPECT_EQ(reused->merchantOrderNo, "RV4T1");

    // Another sale's reversal is not reused: it is shown for acknowledgement and the new one goes on.
    RecoveryRequest other = same;
    // The amount of 900 and the reversal type still agree with the marker, which must not be
    // enough to reuse it.
    other.expectedReversal = ExpectedReversal{"SP5T0", ReversalType::refund};
    other.expectedTicketId = 5;
    Recovery b;
    markReversal(b);
    EXPECT_FALSE(b.before(other));
    EXPECT_EQ(b.prompts->shown, Strings{"needsAck RV4T1"});
    EXPECT_FALSE(b.store->read());

    // An approved reversal while a sale starts is shown too, not dropped silently.
    Recovery c;
    markReversal(c);
    EXPECT_FALSE(c.beforeSale(100, 7));
    EXPECT_EQ(c.prompts->shown, Strings{"needsAck RV4T1"});
}

// One marker meets two requests. A sale for ticket 2 is refused, the refusal carries the payout's
// own number, and the marker stays. The same refund, 700 cents for ticket 8, may ask the terminal
// and take over its approval, so the money is not paid out twice.
TEST(PendingSaleRecovery, AnUnresolvedRefundPayoutBlocksOtherOperations) {
    Recovery r;
    r.store->mark(700, kPendingKindRefundPayout, "UR8T1", std::nullopt, 8);
    auto answer = r.beforeSale(100, 2);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->message, kRefusalPendingPayout);
    EXPECT_EQ(answer->merchantOrderNo, "UR8T1");
    EXPECT_TRUE(r.store->read());

    RecoveryRequest sameRefund;
    sameRefund.newKind = kPendingKindRefundPayout;
    sameRefund.expectedAmountCents = 700;
    sameRefund.expectedTicketId = 8;
    r.terminal->outcomes["UR8T1"] = PaymentOutcome::approved;
    auto reused = r.before(sameRefund);
    ASSERT_TRUE(reused);
    EXPECT_TRUE(reused->approved());
    // A payout has to be looked up as an unreferenced refund. The fake would give query() the same
    // answer, so only the call list shows that the right lookup was made.
    EXPECT_EQ(r.terminal->calls.back(), "queryUnreferencedRefund UR8T1");
}

// Four parked sales share the ticket and the amount, and each meets a different fate. SP3T4 was
// refunded by the owner and is dropped with a notice; SP3T3 is unconfirmed and declined, so it
// goes silently. SP3T1 and SP3T2 are both approved and are handed out one per call, in the order
// they were parked.
TEST(PendingSaleRecovery, ParkedSalesOfTheTicket) {
    Recovery r;
    test::ObsTestLogger obs;
    int listsRebuilt = 0;
    // Replaces the fixture's recovery with one that also has a logger and a callback for changed
    // lists; the store is the same, so its entries carry over. The lambdas refer to locals
    // declared after r, which are destroyed before it, so recovery must not run once the test body
    // ends.
    r.recovery = PendingSaleRecovery(
        r.store, r.primary, [&](const std::optional<std::string>&) { return r.terminal; }, obs.logger,
        [&listsRebuilt] { ++listsRebuilt; });
    const PendingSale a = parkedSale("SP3T1", 3, 2000);
    const PendingSale b = parkedSale("SP3T2", 3, 2000);
    const PendingSale unconfirmed = parkedSale("SP3T3", 3, 2000, true);
    const PendingSale refunded = parkedSale("SP3T4", 3, 2000);
    // The two sales that have to go are parked ahead of the two that can be reused, so recovery
    // has to get past them.
    r.store->park(refunded);
    r.store->park(unconfirmed);
    r.store->park(a);
    r.store->park(b);
    // The terminal has no outcome for SP3T4 and would answer unknown; the owner's refund settles
    // it.
    r.primary->queue["SP3T4"] = UnbookedChargeState::refunded;
    r.terminal->outcomes = {{"SP3T1", PaymentOutcome::approved}, {"SP3T2", PaymentOutcome::approved},
                            {"SP3T3", PaymentOutcome::declined}};
    // Both calls share this set. A reused sale stays parked, so without the set the second call
    // would find SP3T1 again and count one payment twice.
    std::set<std::string> reused;
    auto first = r.beforeSale(2000, 3, &reused);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->merchantOrderNo, "SP3T1");
    EXPECT_EQ(r.prompts->shown, Strings{"ownerRefunded SP3T4"});
    EXPECT_EQ(r.parkedMons(), (Strings{"SP3T1", "SP3T2"})) << "the refunded and the declined unconfirmed sale are gone";
    // The sale the owner refunded leaves its breadcrumb and the word that the device's lists changed.
    std::vector<nlohmann::ordered_json> crumbs;
    // Picks out the crumbs whose op starts with "earlier_sale"; rfind with position 0 matches only
    // at the start. Other terminal crumbs may be present and don't count.
    for (const auto& crumb : obs.crumbs("terminal"))
        if (crumb["data"].value("op", "").rfind("earlier_sale", 0) == 0)
            crumbs.push_back(crumb);
    ASSERT_EQ(crumbs.size(), 1u);
    EXPECT_EQ(crumbs[0]["text"],
              "Earlier card sale SP3T4 of ticket 3 was refunded in the owner queue: dropped at parked_before_sale, "
              "not reused");
    EXPECT_EQ(crumbs[0]["data"]["op"], "earlier_sale_closed_by_owner");
    // Two sales left the list, but the callback ran once.
    EXPECT_EQ(listsRebuilt, 1);
    auto second = r.beforeSale(2000, 3, &reused);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->merchantOrderNo, "SP3T2");

    // A confirmed parked sale of another amount blocks without a lookup.
    Recovery m;
    m.store->park(parkedSale("SP3T9", 3, 2500));
    auto blocked = m.beforeSale(2000, 3);
    ASSERT_TRUE(blocked);
    EXPECT_EQ(blocked->message, kRefusalUnrecordedSale);
    EXPECT_TRUE(m.terminal->calls.empty());
    EXPECT_FALSE(m.beforeSale(2000, 4)) << "parked sales of other tickets never block";
}

// The queue lookup throws, yet the approved marker is still reused. If the exception passed
// through, an unreachable queue would stop the checkout.
TEST(PendingSaleRecovery, AFailingQueueLookupOnlyCountsAsNone) {
    Recovery r;
    r.primary->queueFails = true;
    r.markSale("SP12T1", 5000, 12);
    r.terminal->outcomes["SP12T1"] = PaymentOutcome::approved;
    auto answer = r.beforeSale(5000, 12);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->approved());
}

// The flow is dropped after the terminal approved and before the marker could go (a crash): the
// next start finds the marker and books the sale once, never charging the card again.
TEST(PendingSaleRecovery, ASaleInterruptedAfterApprovalIsFoundAndUsedOnce) {
    // The fixed clock makes the order number predictable: SP, ticket 12, T and the milliseconds
    // give SP12T1700000000000, the number expected after the restart.
    Recovery r;
    // The terminal approves; the process dies before the flow removes its marker.
    auto flow = std::make_shared<TerminalSaleFlow>(r.terminal, r.store, std::nullopt, nullptr,
                                                   [] { return std::int64_t{1700000000000}; });
    auto result = test::waitFor(flow->run(Money::fromCents(5000), 12, Money(), false, true));
    ASSERT_TRUE(result.approved());
    // Dropping the flow stands for the crash. An approved run() does not remove the marker by
    // itself, so it is still in the preferences.
    flow.reset();
    ASSERT_TRUE(r.store->read()) << "the marker survived the crash";

    // Next start: a new store over the same preferences, the terminal confirms the sale.
    Recovery next;
    // The new store works on the preferences of r, not on its own fixture's, so r has to outlive
    // it. Recovery must be rebuilt as well, because the one made by the fixture still holds the
    // fixture's first store.
    next.store = std::make_shared<PendingSaleStore>(r.prefs);
    next.recovery = PendingSaleRecovery(next.store, next.primary,
                                        [&](const std::optional<std::string>&) { return next.terminal; });
    // This terminal is new and its call list starts empty, so the later check sees just the calls
    // made after the restart.
    next.terminal->outcomes["SP12T1700000000000"] = PaymentOutcome::approved;
    std::set<std::string> reused;
    auto answer = next.beforeSale(5000, 12, &reused);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->approved());
    EXPECT_EQ(answer->merchantOrderNo, "SP12T1700000000000");
    EXPECT_EQ(next.terminal->calls, Strings{"query SP12T1700000000000"}) << "looked up once, never charged again";
    EXPECT_FALSE(next.store->read());
    EXPECT_TRUE(next.store->parked().empty());
}

// At sign-in there is no new operation to compare with. A declined marker is cleared without a
// word; an approved one is announced but left in place, because only a checkout of its ticket can
// use the payment.
TEST(PendingSaleRecovery, SignInNotice) {
    Recovery d;
    d.markSale("SP1T1", 100, 1);
    d.terminal->outcomes["SP1T1"] = PaymentOutcome::declined;
    test::waitFor(d.recovery.promptAtLogin(d.prompts));
    EXPECT_FALSE(d.store->read());
    EXPECT_TRUE(d.prompts->shown.empty());

    Recovery a;
    a.markSale("SP1T1", 100, 1);
    a.terminal->outcomes["SP1T1"] = PaymentOutcome::approved;
    test::waitFor(a.recovery.promptAtLogin(a.prompts));
    EXPECT_TRUE(a.store->read()) << "it stays for the next checkout of the ticket";
    EXPECT_EQ(a.prompts->shown, Strings{"loginApproved SP1T1"});
}

} // namespace
} // namespace glimmerpad::terminal
