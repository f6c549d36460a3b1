// The terminal entry points: no terminal, no dialog; a sale through recovery, flow and dialog.

#include "core/device/device_preferences.h"
#include "features/terminal/presentation/terminal_operations.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::terminal;
using namespace std::chrono_literals;

namespace {

// Approves every operation and notes its name in calls, so a test can check which operations ran,
// how often and in what order.
struct ApprovingTerminal : PaymentTerminal {
    std::vector<std::string> calls;
    // Echoes the order number it was given, which lets a test see the number the caller generated.
    PaymentResult ok(std::string op, std::string mon) {
        calls.push_back(op);
        PaymentResult r;
        r.outcome = PaymentOutcome::approved;
        r.merchantOrderNo = std::move(mon);
        return r;
    }
    // The requests are taken by value, so each coroutine frame owns its copy.
    QCoro::Task<PaymentResult> sale(PaymentSaleRequest r) override { co_return ok("sale", r.merchantOrderNo); }
    QCoro::Task<PaymentResult> unreferencedRefund(UnreferencedRefundRequest r) override { co_return ok("ur", r.merchantOrderNo); }
    QCoro::Task<PaymentResult> queryUnreferencedRefund(std::string m) override { co_return ok("qur", m); }
    QCoro::Task<PaymentResult> voidTxn(PaymentReversalRequest r) override { co_return ok("void", r.merchantOrderNo); }
    QCoro::Task<PaymentResult> refund(PaymentReversalRequest r) override { co_return ok("refund", r.merchantOrderNo); }
    QCoro::Task<PaymentResult> tipAdjust(PaymentTipAdjustRequest r) override { co_return ok("tip", r.merchantOrderNo); }
    QCoro::Task<PaymentResult> query(std::string m) override { co_return ok("query", m); }
    QCoro::Task<PaymentResult> queryReversal(ReversalQuery q) override { co_return ok("qrev", q.merchantOrderNo); }
    QCoro::Task<PaymentResult> batchClose() override { co_return ok("batch", "batch"); }
};

// Completes at once, so recovery never waits for a cashier.
struct NoPrompts : RecoveryPrompter {
    bool mounted() const override { return true; }
    QCoro::Task<void> show(RecoveryMode, PendingSale) override { co_return; }
};

// Stands in for the screen by logging instead of drawing. It notes the title on opening and the
// current text on closing, so the log also shows which outcome was displayed when the dialog
// closed.
struct Host : TerminalDialogHost {
    std::vector<std::string> seen;
    bool mounted() const override { return true; }
    void open(TerminalOperationViewModel& vm) override { seen.push_back("open " + vm.title().toStdString()); }
    void close(TerminalOperationViewModel& vm) override { seen.push_back("close " + vm.text().toStdString()); }
    std::shared_ptr<RecoveryPrompter> recoveryPrompter() override { return std::make_shared<NoPrompts>(); }
};

// Member order matters: store and ops are built from the members above them, and destruction runs
// the other way round. The factory lambda captures this, so a Rig must stay where it was made.
struct Rig {
    device::InMemoryDevicePreferences prefs;
    std::shared_ptr<ApprovingTerminal> dejavoo = std::make_shared<ApprovingTerminal>();
    std::shared_ptr<PendingSaleStore> store = std::make_shared<PendingSaleStore>(prefs);
    std::shared_ptr<Host> host = std::make_shared<Host>();
    // Only one terminal factory is filled in, and the clock is fixed so that order numbers can be
    // predicted.
    TerminalOperations ops{TerminalOperationServices{
        std::make_shared<TerminalSelector>(
            prefs, TerminalFactories{{}, {}, {}, {}, [this](const std::string&) { return dejavoo; }, [] { return false; }}),
        store, nullptr, nullptr, [] { return std::int64_t{1700000000000}; }, 5000ms, 5000ms}};
};

} // namespace

TEST(TerminalOperations, NoTerminalNoDialog) {
    Rig rig;
    // No terminal configuration has been written, so both calls return an empty result and the
    // host is never asked to open anything.
    EXPECT_FALSE(test::waitFor(rig.ops.runTerminalSale(rig.host, Money::fromCents(100), 1)));
    EXPECT_FALSE(test::waitFor(rig.ops.runTerminalBatchClose(rig.host)));
    EXPECT_TRUE(rig.host->seen.empty());
}

TEST(TerminalOperations, ASaleRunsInTheDialogAndLeavesNoMarker) {
    setActiveLanguage(AppLanguage::English);
    Rig rig;
    // Written after the Rig is built but before the sale, so the selector has to pick up the
    // configuration at the time of the call. The brand leads to the one factory that is filled in.
    TerminalConfig::write(rig.prefs, {TerminalTransport::lan, "10.0.0.8", TerminalBrand::dejavoo});
    auto r = test::waitFor(rig.ops.runTerminalSale(rig.host, Money::fromCents(2500), 7), 5000);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->approved());
    // The number is SP, the 7 passed to the sale, T, and the fixed clock value.
    EXPECT_EQ(r->merchantOrderNo, "SP7T1700000000000");
    // Exactly one call: with no earlier sale pending, recovery sends no query first.
    EXPECT_EQ(rig.dejavoo->calls, std::vector<std::string>{"sale"});
    EXPECT_EQ(rig.host->seen, (std::vector<std::string>{"open Card Payment", "close Approved"}));
    // An approved sale leaves nothing in the store, so the next sale has nothing to recover.
    EXPECT_FALSE(rig.store->read());
}
