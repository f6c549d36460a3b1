// Card reversals under the primary's hold: refused holds move no money, a decline gives the hold
// back, money that moved (or may have) keeps it.

#include "core/device/device_preferences.h"
#include "features/terminal/presentation/card_reversal_driver.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::terminal;
using namespace std::chrono_literals;

namespace {

// Runs the real CardReversalDriver with a fake terminal, a fake hold service and preferences held
// in memory. A test sets the terminal's outcome or a refusal, awaits one driver call, and compares
// the result with what the fakes logged, so both the order and the absence of a call can be
// checked. The marker of an unfinished payment lives in the same preferences, so a test can plant
// one beforehand or read what a call left behind.
struct OutcomeTerminal : PaymentTerminal {
    // Read at each call, so a test can set it after the rig is built. It answers lookups as well
    // as payments.
    PaymentOutcome outcome = PaymentOutcome::approved;
    int calls = 0;
    // Every terminal method answers through here, so calls counts lookups too, and zero means that
    // the terminal was not asked anything. The order number passed in comes back in the result.
    PaymentResult r(std::string mon) {
        ++calls;
        PaymentResult x;
        x.outcome = outcome;
        x.merchantOrderNo = std::move(mon);
        return x;
    }
    QCoro::Task<PaymentResult> sale(PaymentSaleRequest q) override { co_return r(q.merchantOrderNo); }
    QCoro::Task<PaymentResult> unreferencedRefund(UnreferencedRefundRequest q) override { co_return r(q.merchantOrderNo); }
    QCoro::Task<PaymentResult> queryUnreferencedRefund(std::string m) override { co_return r(m); }
    // Lists voids and refunds of an earlier sale in order. Lookups and refunds without a reference
    // are not entered, only counted in calls.
    std::vector<std::string> reversals;
    QCoro::Task<PaymentResult> voidTxn(PaymentReversalRequest q) override {
        reversals.push_back("void");
        co_return r(q.merchantOrderNo);
    }
    QCoro::Task<PaymentResult> refund(PaymentReversalRequest q) override {
        reversals.push_back("refund");
        co_return r(q.merchantOrderNo);
    }
    QCoro::Task<PaymentResult> tipAdjust(PaymentTipAdjustRequest q) override { co_return r(q.merchantOrderNo); }
    QCoro::Task<PaymentResult> query(std::string m) override { co_return r(m); }
    QCoro::Task<PaymentResult> queryReversal(ReversalQuery q) override { co_return r(q.merchantOrderNo); }
    QCoro::Task<PaymentResult> batchClose() override { co_return r("batch"); }
};

struct FakeHolds : CardReversalHolds {
    // Left empty, each hold is granted. A test sets it to a function that throws, which is how a
    // refusal reaches the driver.
    std::function<void()> refuse;
    std::vector<std::string> calls;
    QCoro::Task<> acquire(HoldRequest r) override {
        // Logged before the refusal, so a refused acquire still counts as one entry.
        calls.push_back("acquire " + r.purpose.toStdString());
        if (refuse) {
            refuse();
        }
        co_return;
    }
    QCoro::Task<> release(QString key, std::int64_t) override {
        calls.push_back("release " + key.toStdString());
        co_return;
    }
};

struct QuietPrompts : RecoveryPrompter {
    bool mounted() const override { return true; }
    // Returns at once without showing anything, so recovery does not wait for a person.
    QCoro::Task<void> show(RecoveryMode, PendingSale) override { co_return; }
};

struct QuietHost : TerminalDialogHost {
    bool mounted() const override { return true; }
    void open(TerminalOperationViewModel&) override {}
    void close(TerminalOperationViewModel&) override {}
    std::shared_ptr<RecoveryPrompter> recoveryPrompter() override { return std::make_shared<QuietPrompts>(); }
};

struct DriverRig {
    // Declared first because the driver's parts are built on it: members are constructed in this
    // order and destroyed in reverse, so the preferences outlive the driver.
    device::InMemoryDevicePreferences prefs;
    std::shared_ptr<OutcomeTerminal> terminal = std::make_shared<OutcomeTerminal>();
    std::shared_ptr<FakeHolds> holds = std::make_shared<FakeHolds>();
    std::shared_ptr<QuietHost> host = std::make_shared<QuietHost>();
    // The terminal factory captures this, so a rig has to stay where it was built; a copied or
    // moved one would still point at the old object.
    CardReversalDriver driver{
        std::make_shared<TerminalOperations>(TerminalOperationServices{
            std::make_shared<TerminalSelector>(prefs, TerminalFactories{{}, {}, {}, {},
                                                                        [this](const std::string&) { return terminal; },
                                                                        [] { return false; }}),
            std::make_shared<PendingSaleStore>(prefs), nullptr, nullptr, [] { return std::int64_t{1700000000000}; },
            5000ms, 5000ms}),
        holds};
    // Member initialisers run before this body, so the driver already exists when the terminal's
    // settings are written.
    DriverRig() { TerminalConfig::write(prefs, {TerminalTransport::lan, "10.0.0.8", TerminalBrand::dejavoo}); }
    // One fixed refund of 1500 cents. The purpose ticket_refund and the key K1 are the strings to
    // look for in the hold log.
    HeldOperation reverse() {
        return test::waitFor(driver.runHeldTerminalReversal(host, Money::fromCents(1500), "K1", "SP3T1", std::nullopt,
                                                            "T", "ticket_refund", 3, ReversalType::refund, true),
                             10000);
    }
};

} // namespace

TEST(CardReversalDriver, TheHoldIsGivenBackOnlyWhenNothingHappened) {
    setActiveLanguage(AppLanguage::English);
    DriverRig approved;
    auto a = approved.reverse();
    ASSERT_TRUE(a.result);
    EXPECT_TRUE(a.result->approved());
    // The missing release is the point of this check: after an approval the log ends with the
    // acquire.
    EXPECT_EQ(approved.holds->calls, std::vector<std::string>{"acquire ticket_refund"});

    DriverRig declined;
    declined.terminal->outcome = PaymentOutcome::declined;
    auto d = declined.reverse();
    EXPECT_TRUE(d.result->declined());
    // Comparing whole vectors fixes order and number as well: one acquire, then one release of the
    // same key.
    EXPECT_EQ(declined.holds->calls, (std::vector<std::string>{"acquire ticket_refund", "release K1"}));
}

TEST(CardReversalDriver, RefusedHoldsMoveNoMoney) {
    setActiveLanguage(AppLanguage::English);
    struct Case {
        const char* name;
        // Empty when no answer came at all, as opposed to an answer with an error status.
        std::optional<int> status;
        std::string body;
        const char* text;
        // True where a release follows the failed acquire. With no answer the hold may have been
        // taken and only the reply lost; an unrecognised 409 is treated alike, package_used and
        // 404 are not.
        bool backgroundRelease;
    };
    // The first two cases are both 409, so it is the error in the body that selects the package
    // text.
    const Case cases[] = {
        {"package used", 409, R"({"error":"package_used","cause":"package"})",
         "A package sold on this ticket has already been used, so the sale can't be voided. Nothing was refunded.", false},
        {"unknown 409", 409, R"({"error":"other"})", "Can't reach the main register — nothing was refunded. Try again.", true},
        {"no answer", std::nullopt, "", "Can't reach the main register — nothing was refunded. Try again.", true},
        {"404", 404, "{}", "Can't reach the main register — nothing was refunded. Try again.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DriverRig rig;
        rig.holds->refuse = [&] { throw CardReversalHoldUnavailable(c.status, c.body); };
        auto r = rig.reverse();
        // The release runs in the background and may come after reverse() has returned, so it is
        // waited for. Where none is expected the count is already 1 and this ends at once.
        test::waitUntil([&] { return rig.holds->calls.size() == (c.backgroundRelease ? 2u : 1u); });
        // Gives an unwanted release the chance to appear before the log is counted; without it,
        // the cases expecting a single entry could pass too early.
        ASSERT_TRUE(test::drainEvents());
        ASSERT_TRUE(r.refusal);
        EXPECT_EQ(*r.refusal, QString::fromUtf8(c.text));
        EXPECT_FALSE(r.result);
        EXPECT_EQ(rig.terminal->calls, 0);
        EXPECT_EQ(rig.holds->calls.size(), c.backgroundRelease ? 2u : 1u);
    }
}

TEST(CardReversalDriver, ARefundToAnyCardThatNeverReachedTheTerminalGivesTheHoldBack) {
    DriverRig rig;
    // Plants the marker of an earlier sale through a second store over the same preferences. The
    // driver finds it there and has to settle it before the new refund.
    PendingSaleStore(rig.prefs).mark(100, kPendingKindSale, "SP1T1", std::nullopt, 1);
    rig.terminal->outcome = PaymentOutcome::declined;  // the marker's lookup declines: recovery clears it
    auto cleared = test::waitFor(rig.driver.runHeldTerminalUnreferencedRefund(rig.host, Money::fromCents(900), "K2", {}, 4));
    ASSERT_TRUE(cleared.result);
    EXPECT_EQ(rig.holds->calls.back(), "release K2");

    DriverRig kept;
    kept.terminal->outcome = PaymentOutcome::approved;
    // Takes the place of the caller's step that records an approval. It throws after the terminal
    // has already said yes.
    auto failing = [](PaymentResult) -> QCoro::Task<void> {
        throw std::runtime_error("primary gone");
        // Never reached, but it makes the lambda a coroutine, so the exception comes out when the
        // task is awaited and not at the call.
        co_return;
    };
    auto r = test::waitFor(kept.driver.runHeldTerminalUnreferencedRefund(kept.host, Money::fromCents(900), "K3", failing, 4));
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.result->failureReason, TerminalFailureReason::approvalNotRecorded);
    EXPECT_EQ(kept.holds->calls, std::vector<std::string>{"acquire refund_payout_card"}) << "money left: the hold stays";
}

TEST(CardReversalDriver, TheCardStepOfAVoidOrRefund) {
    setActiveLanguage(AppLanguage::English);
    const CardSaleRef sale{"SP3T1", std::string("TN1"), std::nullopt, false};
    auto drive = [](DriverRig& rig, Money amount, ReversalType type, std::optional<CardSaleRef> s,
                    std::vector<std::string>* toasts) {
        rig.driver.setTerminalConfigured([] { return true; });
        rig.driver.setTransportName([] { return std::string("lan"); });
        // Answers at once with the given sale for whatever ticket is asked about; nullopt means
        // that the ticket has no card sale.
        rig.driver.setSaleLookup([s](std::int64_t) -> QCoro::Task<std::optional<CardSaleRef>> {
            return test::ready<std::optional<CardSaleRef>>(s);
        });
        return test::waitFor(rig.driver.driveCardReversal(
                                 rig.host, [toasts](const QString& t) { toasts->push_back(t.toStdString()); }, amount,
                                 "K1", "package_void", 3, type),
                             10000);
    };
    {
        SCOPED_TRACE("nothing to give back");
        DriverRig rig;
        std::vector<std::string> toasts;
        // A sale exists here, so the zero amount alone lets the caller go on without a hold.
        auto d = drive(rig, Money(), ReversalType::voidTxn, sale, &toasts);
        EXPECT_TRUE(d.proceed);
        EXPECT_EQ(d.notice, CardReversalNotice::none);
        EXPECT_FALSE(d.holdKey);
        EXPECT_TRUE(rig.holds->calls.empty());
    }
    {
        SCOPED_TRACE("no card sale on the ticket");
        DriverRig rig;
        std::vector<std::string> toasts;
        // One cent is enough to get past the zero check, so what decides here is the missing sale.
        auto d = drive(rig, Money::fromCents(1), ReversalType::voidTxn, std::nullopt, &toasts);
        EXPECT_TRUE(d.proceed);
        EXPECT_EQ(d.notice, CardReversalNotice::noTerminalOrSale);
        EXPECT_TRUE(rig.holds->calls.empty());
    }
    {
        SCOPED_TRACE("a settled sale is refunded, not voided");
        DriverRig rig;
        std::vector<std::string> toasts;
        CardSaleRef settled = sale;
        // Nothing but this flag differs from the sale above, and it alone turns the requested void
        // into a refund.
        settled.settled = true;
        auto d = drive(rig, Money::fromCents(1500), ReversalType::voidTxn, settled, &toasts);
        EXPECT_TRUE(d.proceed);
        EXPECT_EQ(rig.terminal->reversals, std::vector<std::string>{"refund"});
        ASSERT_TRUE(d.cardReversal);
        EXPECT_EQ((*d.cardReversal)["origMerchantOrderNo"], "SP3T1");
        // The reversal gets an order number of its own beside the sale's. Only its beginning is
        // checked.
        EXPECT_EQ((*d.cardReversal)["merchantOrderNo"].get<std::string>().rfind("RV3T", 0), 0u);
        EXPECT_EQ((*d.cardReversal)["transport"], "lan");
        EXPECT_EQ((*d.cardReversal)["amount"], 15.0);
        // The caller receives the key of the hold that is still in force after the approval.
        EXPECT_EQ(d.holdKey, QString("K1"));
    }
    {
        SCOPED_TRACE("an unknown outcome stops the caller and keeps the hold");
        DriverRig rig;
        rig.terminal->outcome = PaymentOutcome::unknown;
        std::vector<std::string> toasts;
        auto d = drive(rig, Money::fromCents(1500), ReversalType::refund, sale, &toasts);
        // The money may have moved, so the caller is told to stop and gets no reversal to record,
        // and no release is logged.
        EXPECT_FALSE(d.proceed);
        EXPECT_FALSE(d.cardReversal);
        EXPECT_EQ(toasts, std::vector<std::string>{"Could not confirm — check the card processor's merchant portal before retrying"});
        EXPECT_EQ(rig.holds->calls, std::vector<std::string>{"acquire package_void"});
    }
}

// An approved reversal whose record never came (the flow was dropped after the terminal said yes)
// keeps its marker; the next reversal of that sale and amount books that approval instead of giving
// the money back a second time.
TEST(CardReversalDriver, AKeptApprovalIsBookedByTheNextReversalOfThatSale) {
    setActiveLanguage(AppLanguage::English);
    DriverRig rig;
    rig.driver.setTerminalConfigured([] { return true; });
    const CardSaleRef sale{"SP3T1", std::string("T"), std::nullopt, false};
    // The sale is passed in directly, so no lookup is set. The final true asks the driver to leave
    // the approval's marker for the caller to clear.
    auto drive = [&](const char* key) {
        return test::waitFor(rig.driver.driveCardReversal(rig.host, {}, Money::fromCents(1500), key, "card_tx_refund", 3,
                                                          ReversalType::refund, sale, std::nullopt, true),
                             10000);
    };
    const CardReversalDrive first = drive("K1");
    ASSERT_TRUE(first.proceed);
    ASSERT_TRUE(first.cardReversal);
    ASSERT_TRUE(first.keptMarker);
    // A second store over the rig's preferences, so it reads the very marker that the driver
    // wrote.
    PendingSaleStore markers(rig.prefs);
    const auto kept = markers.read();
    ASSERT_TRUE(kept) << "the approval's marker stays until the caller's record is saved";
    EXPECT_EQ(kept->mon, *first.keptMarker);
    EXPECT_EQ(kept->kind, kPendingKindReversal);
    EXPECT_EQ(rig.terminal->reversals, std::vector<std::string>{"refund"});

    // The hold key is new, but sale and amount are the same, and by those the kept approval is
    // found.
    const CardReversalDrive second = drive("K2");
    ASSERT_TRUE(second.proceed);
    ASSERT_TRUE(second.cardReversal);
    EXPECT_EQ((*second.cardReversal)["merchantOrderNo"], (*first.cardReversal)["merchantOrderNo"])
        << "the earlier approval is the one recorded";
    EXPECT_EQ(rig.terminal->reversals, std::vector<std::string>{"refund"}) << "no second refund on the terminal";
    // The caller's half of the arrangement: it clears the marker by its order number once its own
    // record is saved.
    rig.driver.clearKeptMarker(*second.keptMarker);
    EXPECT_FALSE(markers.read());

    // Without keeping it, an approval clears its marker at once, as before.
    const CardReversalDrive plain = test::waitFor(rig.driver.driveCardReversal(
        rig.host, {}, Money::fromCents(900), "K3", "card_tx_refund", 3, ReversalType::refund, sale), 10000);
    ASSERT_TRUE(plain.proceed);
    EXPECT_FALSE(plain.keptMarker);
    EXPECT_FALSE(markers.read());
    // With no marker left, the 900 cents go to the terminal as a refund of their own, the second
    // in the log.
    EXPECT_EQ(rig.terminal->reversals, (std::vector<std::string>{"refund", "refund"}));
}
