/*
 * Starts sales, reversals, tip adjustments, unreferenced refunds and batch closes on the card
 * terminal. All but the batch close take the same path: find the configured terminal, let the
 * recovery settle what an earlier operation left in the marker store, check that the host is still
 * mounted, then run a flow inside a dialog. An empty answer means that no new operation was
 * started. An answer from the recovery can take the place of the new operation, so callers may
 * receive an earlier operation's result.
 */
#include "features/terminal/presentation/terminal_operations.h"

#include "core/utils/money_format.h"
#include "features/terminal/presentation/terminal_messages.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::terminal {

namespace {

using Texts = TerminalOperationViewModel::Texts;

// Only a refund on a Dejavoo terminal asks for the card; a void is worded the same for both values
// of the flag. The texts are functions, so they follow the language in use when they are read.
Texts reversalTexts(ReversalType type, bool dejavoo) {
    Texts t;
    if (type == ReversalType::voidTxn) {
        t.title = [] { return tr3("Void", "作廢", "作废"); };
        t.prompt = [] { return tr3("Voiding…", "作廢中…", "作废中…"); };
    } else {
        t.title = [] { return tr3("Refund", "退款", "退款"); };
        if (dejavoo) {
            t.prompt = [] {
                return tr3("Refunding — ask the customer to present their card on the terminal",
                          "退款中 — 請客人把卡片放在刷卡機上", "退款中 — 请客人把卡片放在刷卡机上");
            };
        } else {
            t.prompt = [] { return tr3("Refunding…", "退款中…", "退款中…"); };
        }
    }
    t.unknownText = merchantPortalText;
    return t;
}

// The recovery answered instead of the new operation.
bool stopsTipAdjust(const std::optional<PaymentResult>& answer) {
    // The adjustment stops only for a failure reason other than approvalNotRecorded. No answer, or
    // an earlier result without a reason, lets it go on, while a sale or refund ends on any
    // answer.
    return answer && answer->failureReason && *answer->failureReason != TerminalFailureReason::approvalNotRecorded;
}

} // namespace

// Made anew for each operation with the drop callback set at that moment, so a callback set later
// does not reach a recovery already under way.
PendingSaleRecovery TerminalOperations::recovery() const {
    // Copied to a local so that the closure holds the selector itself and does not depend on this
    // object.
    auto selector = services_.selector;
    return PendingSaleRecovery(
        services_.store, services_.primary,
        [selector](const std::optional<std::string>& address) { return selector->cardTerminalAt(address); },
        services_.logger, saleDropped_);
}

// Owns the view-model for the whole life of the dialog. The host only borrows it, so it has to be
// closed before this frame ends.
QCoro::Task<PaymentResult> TerminalOperations::inDialog(std::shared_ptr<TerminalDialogHost> host, Texts texts,
                                                        std::chrono::milliseconds ceiling, bool skipResultDwell,
                                                        TerminalOperationViewModel::RunFunction run,
                                                        std::function<void()> onGiveUp) {
    auto vm = std::make_unique<TerminalOperationViewModel>(std::move(texts), ceiling, skipResultDwell, services_.logger);
    vm->setOnGiveUp(std::move(onGiveUp));
    host->open(*vm);
    // An exception from the operation comes back as an unknown result, so the close below is still
    // reached.
    auto result = co_await vm->run(std::move(run));
    host->close(*vm);
    co_return result;
}

QCoro::Task<std::optional<PaymentResult>> TerminalOperations::runTerminalSale(std::shared_ptr<TerminalDialogHost> host,
                                                                              Money amount, std::int64_t ticketId,
                                                                              bool egift, bool keepEgiftMarkerOnReuse,
                                                                              bool keepMarkerOnApproval,
                                                                              std::set<std::string>* reused, Money tip) {
    // Without a terminal the caller gets none, which differs from a declined or unknown result.
    auto terminal = services_.selector->paymentTerminal();
    if (!terminal) {
        co_return std::nullopt;
    }
    RecoveryRequest request;
    request.newKind = kPendingKindSale;
    // The charge in cents, so 12.50 is expected as 1250. The tip is not added; it goes to the flow
    // separately.
    request.expectedAmountCents = amount.cents();
    request.expectedTicketId = ticketId;
    request.keepEgiftMarkerOnReuse = keepEgiftMarkerOnReuse;
    // The caller's own set, passed as a pointer, so it must stay alive until the sale has ended.
    request.reusedThisCheckout = reused;
    auto settle = recovery();
    auto prompter = host->recoveryPrompter();
    auto earlier = co_await settle.resolveBeforeNewOp(request, terminal, prompter);
    // Any answer about the earlier operation ends this one, so the card is not charged on top of
    // it.
    if (earlier) {
        co_return earlier;
    }
    // The recovery may have waited on the cashier for a long time, and the screen may have closed
    // or the user signed out meanwhile.
    if (!host->mounted()) {
        co_return std::nullopt;
    }
    // Shared because the run closure goes with the operation, which can outlast the dialog; the
    // flow must live until the terminal has answered.
    auto flow = std::make_shared<TerminalSaleFlow>(terminal, services_.store, services_.selector->dejavooTerminalIp(),
                                                   services_.logger, services_.clock);
    Texts texts{[] { return tr3("Card Payment", "信用卡付款", "信用卡付款"); },
                [] { return tr3("Follow the prompts on the terminal", "請依終端機畫面操作", "请依终端机画面操作"); },
                couldNotConfirmText};
    TerminalOperationViewModel::RunFunction run = [flow, amount, ticketId, tip, egift, keepMarkerOnApproval] {
        return flow->run(amount, ticketId, tip, egift, keepMarkerOnApproval);
    };
    // Tells the flow that the dialog stopped waiting, so a later answer has no one to receive it.
    std::function<void()> giveUp = [flow] { flow->audience().giveUp(); };
    auto ceiling = services_.ceiling;
    // The false keeps the dwell, so the cashier sees the outcome of every sale before the dialog
    // closes.
    co_return co_await inDialog(host, std::move(texts), ceiling, false, std::move(run), std::move(giveUp));
}

QCoro::Task<std::optional<PaymentResult>> TerminalOperations::runTerminalReversal(
    std::shared_ptr<TerminalDialogHost> host, Money amount, std::string origMon, std::optional<std::string> saleTerminalIp,
    std::optional<std::string> origTransNo, bool skipResultDwell, std::int64_t ticketId, ReversalType type,
    bool keepMarkerOnApproval) {
    auto configured = services_.selector->paymentTerminal();
    if (!configured) {
        co_return std::nullopt;
    }
    RecoveryRequest request;
    request.newKind = kPendingKindReversal;
    request.expectedAmountCents = amount.cents();
    request.expectedTicketId = ticketId;
    // Names the original order and the type, so the recovery can tell this reversal from another
    // one, such as a refund from a void of the same sale.
    request.expectedReversal = ExpectedReversal{origMon, type};
    auto settle = recovery();
    auto prompter = host->recoveryPrompter();
    // Read before the recovery runs, because the recovery may clear the marker and its details are
    // needed below.
    const std::optional<PendingSale> kept = services_.store->read();
    auto earlier = co_await settle.resolveBeforeNewOp(request, configured, prompter);
    if (earlier) {
        // The earlier approval of this same reversal stands for it; its marker stays until the
        // caller's record is saved, as a fresh approval's would.
        if (keepMarkerOnApproval && earlier->approved() && kept && kept->kind == kPendingKindReversal &&
            kept->mon == earlier->merchantOrderNo && !services_.store->read()) {
            // Reached only if the earlier marker was a reversal with the approved order number and
            // the store is empty now, so no other operation's marker is overwritten.
            services_.store->mark(kept->amountCents, kept->kind, kept->mon, kept->terminalIp, kept->ticketId, false,
                                  kept->origMon, kept->origTransNo, kept->reversalType);
        }
        co_return earlier;
    }
    if (!host->mounted()) {
        co_return std::nullopt;
    }
    // A void goes to the terminal that took the sale; a refund to the configured one.
    auto terminal = configured;
    // Starts as the configured terminal's address and changes together with the terminal, so that
    // the address given to the flow names the machine actually used.
    auto recordedIp = services_.selector->dejavooTerminalIp();
    // A void without a recorded address, or with an empty one, stays on the configured terminal.
    if (type == ReversalType::voidTxn && saleTerminalIp && !saleTerminalIp->empty()) {
        terminal = services_.selector->cardTerminalAt(saleTerminalIp);
        recordedIp = saleTerminalIp;
    }
    auto flow = std::make_shared<TerminalReversalFlow>(terminal, services_.store, recordedIp, services_.logger,
                                                       services_.clock);
    // Taken from the configuration even when a void goes to another terminal; the brand changes
    // only the refund wording.
    const bool dejavoo = services_.selector->config().brand == TerminalBrand::dejavoo;
    Texts texts = reversalTexts(type, dejavoo);
    TerminalOperationViewModel::RunFunction run = [flow, amount, origMon, origTransNo, ticketId, type,
                                                   keepMarkerOnApproval] {
        return flow->run(amount, origMon, origTransNo, ticketId, type, keepMarkerOnApproval);
    };
    std::function<void()> giveUp = [flow] { flow->audience().giveUp(); };
    auto ceiling = services_.ceiling;
    co_return co_await inDialog(host, std::move(texts), ceiling, skipResultDwell, std::move(run), std::move(giveUp));
}

// Clears the marker only if it carries this order number. An empty store or another operation's
// marker is left as it is.
void TerminalOperations::clearMarkerOf(const std::string& merchantOrderNo) {
    const auto marker = services_.store->read();
    if (marker && marker->mon == merchantOrderNo)
        services_.store->clear();
}

QCoro::Task<std::optional<PaymentResult>> TerminalOperations::runTerminalTipAdjust(
    std::shared_ptr<TerminalDialogHost> host, std::string mon, std::optional<std::string> saleTerminalIp, Money cardAmount,
    Money tipAmount, std::optional<std::string> transNo) {
    auto configured = services_.selector->paymentTerminal();
    if (!configured) {
        co_return std::nullopt;
    }
    RecoveryRequest request;
    // Only the kind is given: without an amount, ticket or original order, there is nothing to
    // match an earlier operation against.
    request.newKind = "tip_adjust";
    auto settle = recovery();
    auto prompter = host->recoveryPrompter();
    auto earlier = co_await settle.resolveBeforeNewOp(request, configured, prompter);
    if (stopsTipAdjust(earlier)) {
        co_return earlier;
    }
    if (!host->mounted()) {
        co_return std::nullopt;
    }
    // As with a void, the terminal that took the sale is preferred and the configured one is the
    // fallback.
    auto terminal = saleTerminalIp && !saleTerminalIp->empty() ? services_.selector->cardTerminalAt(saleTerminalIp)
                                                               : configured;
    // Receives no marker store, unlike the sale and reversal flows, so this flow is given nothing
    // to record a pending operation in.
    auto flow = std::make_shared<TerminalTipAdjustFlow>(terminal, services_.logger);
    Texts texts{[] { return tr3("Adjust Tip", "調整小費", "调整小费"); },
                [] { return tr3("Adjusting tip…", "調整小費中…", "调整小费中…"); }, merchantPortalText};
    TerminalOperationViewModel::RunFunction run = [flow, mon, cardAmount, tipAmount, transNo] {
        return flow->run(mon, cardAmount, tipAmount, transNo);
    };
    // Left empty on purpose of the call below; the view-model tests the function before calling it
    // when the ceiling passes.
    std::function<void()> giveUp;
    auto ceiling = services_.ceiling;
    // The true closes the dialog as soon as the result is in, except for an unknown result without
    // a reason, which is still shown.
    co_return co_await inDialog(host, std::move(texts), ceiling, true, std::move(run), std::move(giveUp));
}

QCoro::Task<std::optional<PaymentResult>> TerminalOperations::runTerminalUnreferencedRefund(
    std::shared_ptr<TerminalDialogHost> host, Money amount, TerminalUnreferencedRefundFlow::OnApproved onApproved,
    std::int64_t ticketId) {
    auto terminal = services_.selector->paymentTerminal();
    if (!terminal) {
        co_return std::nullopt;
    }
    RecoveryRequest request;
    request.newKind = kPendingKindRefundPayout;
    request.expectedAmountCents = amount.cents();
    request.expectedTicketId = ticketId;
    auto settle = recovery();
    auto prompter = host->recoveryPrompter();
    auto earlier = co_await settle.resolveBeforeNewOp(request, terminal, prompter);
    // As with a sale, any answer from the recovery ends the call before money is paid out.
    if (earlier) {
        co_return earlier;
    }
    if (!host->mounted()) {
        co_return std::nullopt;
    }
    auto flow = std::make_shared<TerminalUnreferencedRefundFlow>(
        terminal, services_.store, services_.selector->dejavooTerminalIp(), services_.logger, services_.clock);
    // Taken out as a plain number so the prompt can format it anew on each read; the amount sent
    // to the terminal remains the Money value.
    const double dollars = amount.dollars();
    Texts texts{[] { return tr3("Card Refund", "刷卡退款", "刷卡退款"); },
                [dollars] {
                    return tr3("Ask the guest to tap, insert or swipe a card to receive ", "請客人感應、插入或刷卡以收到 ",
                              "请客人感应、插入或刷卡以收到 ") +
                           utils::formatMoney(dollars);
                },
                [] { return tr3("Card refund not confirmed", "刷卡退款未確認", "刷卡退款未确认"); }};
    // onApproved is copied into the closure and so stays available to an operation that ends after
    // the ceiling.
    TerminalOperationViewModel::RunFunction run = [flow, amount, onApproved, ticketId] {
        return flow->run(amount, onApproved, ticketId);
    };
    std::function<void()> giveUp;
    auto ceiling = services_.ceiling;
    co_return co_await inDialog(host, std::move(texts), ceiling, true, std::move(run), std::move(giveUp));
}

QCoro::Task<std::optional<PaymentResult>> TerminalOperations::runTerminalBatchClose(
    std::shared_ptr<TerminalDialogHost> host) {
    // Nothing is awaited before this point, so the terminal and the host are tested together. No
    // recovery runs, and the markers are neither read nor changed here.
    auto terminal = services_.selector->paymentTerminal();
    if (!terminal || !host->mounted()) {
        co_return std::nullopt;
    }
    auto flow = std::make_shared<TerminalBatchCloseFlow>(terminal, services_.logger);
    Texts texts{[] { return tr3("Settle Batch", "結算批次", "结算批次"); },
                [] { return tr3("Closing batch…", "正在結算批次…", "正在结算批次…"); }, merchantPortalText};
    TerminalOperationViewModel::RunFunction run = [flow] { return flow->run(); };
    std::function<void()> giveUp;
    // A batch close has a ceiling of its own, separate from the one the other operations share.
    auto ceiling = services_.batchCeiling;
    co_return co_await inDialog(host, std::move(texts), ceiling, true, std::move(run), std::move(giveUp));
}

} // namespace glimmerpad::terminal
