// The check in front of every card operation, when nothing is left over: no marker, no parked sale.
// It must make no terminal call and stay far below what a cashier could notice (goal: under 5 ms).

#include "core/device/device_preferences.h"
#include "core/terminal/pending_sale_recovery.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

using namespace glimmerpad::terminal;

// Any call is a fault here: recovery with nothing left over asks no terminal.
struct RefusingTerminal : PaymentTerminal {
    [[noreturn]] static void asked() { throw std::logic_error("the terminal was asked"); }
    QCoro::Task<PaymentResult> sale(PaymentSaleRequest) override { asked(); }
    QCoro::Task<PaymentResult> unreferencedRefund(UnreferencedRefundRequest) override { asked(); }
    QCoro::Task<PaymentResult> queryUnreferencedRefund(std::string) override { asked(); }
    QCoro::Task<PaymentResult> voidTxn(PaymentReversalRequest) override { asked(); }
    QCoro::Task<PaymentResult> refund(PaymentReversalRequest) override { asked(); }
    QCoro::Task<PaymentResult> tipAdjust(PaymentTipAdjustRequest) override { asked(); }
    QCoro::Task<PaymentResult> query(std::string) override { asked(); }
    QCoro::Task<PaymentResult> queryReversal(ReversalQuery) override { asked(); }
    QCoro::Task<PaymentResult> batchClose() override { asked(); }
};

// Nothing awaits anything slow on this path, so the check completes before the call returns.
QCoro::Task<> check(PendingSaleRecovery& recovery, std::shared_ptr<PaymentTerminal> terminal, bool& answered) {
    RecoveryRequest request;
    request.newKind = kPendingKindSale;
    request.expectedAmountCents = 5000;
    request.expectedTicketId = 12;
    auto answer = co_await recovery.resolveBeforeNewOp(request, terminal, nullptr);
    answered = !answer.has_value();
}

void BM_RecoveryWithNothingLeftOver(benchmark::State& state) {
    glimmerpad::device::InMemoryDevicePreferences prefs;
    auto store = std::make_shared<PendingSaleStore>(prefs);
    std::shared_ptr<PaymentTerminal> terminal = std::make_shared<RefusingTerminal>();
    PendingSaleRecovery recovery(store, nullptr, [terminal](const std::optional<std::string>&) { return terminal; });
    for (auto _ : state) {
        bool answered = false;
        auto task = check(recovery, terminal, answered);
        if (!answered) {
            state.SkipWithError("the check did not let the new operation go ahead at once");
            break;
        }
    }
}
BENCHMARK(BM_RecoveryWithNothingLeftOver)->Unit(benchmark::kMicrosecond);

} // namespace
