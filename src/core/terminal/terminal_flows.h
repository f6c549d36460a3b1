#pragma once

// One card terminal operation each: mark on disk, send once, on an unknown outcome look it up once
// and never send again, and remove the marker only when the outcome is known and handled.

#include "core/terminal/payment_terminal.h"
#include "core/terminal/pending_sale_store.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::terminal {

using EpochClock = std::function<std::int64_t()>;

// "SP"/"RV" + ticket id + "T" + epoch milliseconds.
std::string saleOrderNo(std::int64_t ticketId, std::int64_t epochMs);
std::string reversalOrderNo(std::int64_t ticketId, std::int64_t epochMs);

// Shared by the flows: whether whoever started the flow still waits for its answer. A flow whose
// caller gave up (the dialog's ceiling passed) must not drop the only record of money that moved.
class FlowAudience {
public:
    void giveUp() { gaveUp_ = true; }
    bool gaveUp() const { return gaveUp_; }

private:
    bool gaveUp_ = false;
};

class TerminalSaleFlow : public std::enable_shared_from_this<TerminalSaleFlow> {
public:
    TerminalSaleFlow(std::shared_ptr<PaymentTerminal> terminal, std::shared_ptr<PendingSaleStore> store,
                     std::optional<std::string> terminalIp, std::shared_ptr<obs::ObsLogger> logger,
                     EpochClock clock = epochMs);

    QCoro::Task<PaymentResult> run(Money amount, std::int64_t ticketId, Money tip = Money(), bool egift = false,
                                   bool keepMarkerOnApproval = false);
    FlowAudience& audience() { return audience_; }

private:
    std::shared_ptr<PaymentTerminal> terminal_;
    std::shared_ptr<PendingSaleStore> store_;
    std::optional<std::string> terminalIp_;
    std::shared_ptr<obs::ObsLogger> logger_;
    EpochClock clock_;
    FlowAudience audience_;
};

class TerminalReversalFlow : public std::enable_shared_from_this<TerminalReversalFlow> {
public:
    TerminalReversalFlow(std::shared_ptr<PaymentTerminal> terminal, std::shared_ptr<PendingSaleStore> store,
                         std::optional<std::string> terminalIp, std::shared_ptr<obs::ObsLogger> logger,
                         EpochClock clock = epochMs);

    // `keepMarkerOnApproval`: an approval leaves the marker for the caller, which clears it once its
    // record of the reversal is saved; until then a later reversal of the same sale, amount and type
    // takes that approval instead of moving money again.
    QCoro::Task<PaymentResult> run(Money amount, std::string origMerchantOrderNo,
                                   std::optional<std::string> origTransNo, std::int64_t ticketId, ReversalType type,
                                   bool keepMarkerOnApproval = false);
    FlowAudience& audience() { return audience_; }

private:
    std::shared_ptr<PaymentTerminal> terminal_;
    std::shared_ptr<PendingSaleStore> store_;
    std::optional<std::string> terminalIp_;
    std::shared_ptr<obs::ObsLogger> logger_;
    EpochClock clock_;
    FlowAudience audience_;
};

class TerminalTipAdjustFlow : public std::enable_shared_from_this<TerminalTipAdjustFlow> {
public:
    TerminalTipAdjustFlow(std::shared_ptr<PaymentTerminal> terminal, std::shared_ptr<obs::ObsLogger> logger);
    QCoro::Task<PaymentResult> run(std::string merchantOrderNo, Money cardAmount, Money tipAmount,
                                   std::optional<std::string> transNo);

private:
    std::shared_ptr<PaymentTerminal> terminal_;
    std::shared_ptr<obs::ObsLogger> logger_;
};

class TerminalUnreferencedRefundFlow : public std::enable_shared_from_this<TerminalUnreferencedRefundFlow> {
public:
    // Records an approved refund on the primary; the marker stays until it has succeeded.
    using OnApproved = std::function<QCoro::Task<void>(PaymentResult)>;

    TerminalUnreferencedRefundFlow(std::shared_ptr<PaymentTerminal> terminal, std::shared_ptr<PendingSaleStore> store,
                                   std::optional<std::string> terminalIp, std::shared_ptr<obs::ObsLogger> logger,
                                   EpochClock clock = epochMs);

    QCoro::Task<PaymentResult> run(Money amount, OnApproved onApproved, std::int64_t ticketId);
    // "UR" + ticket id + "T" + n, n strictly increasing within the process.
    std::string nextOrderNo(std::int64_t ticketId);
    static bool inFlight();

private:
    std::shared_ptr<PaymentTerminal> terminal_;
    std::shared_ptr<PendingSaleStore> store_;
    std::optional<std::string> terminalIp_;
    std::shared_ptr<obs::ObsLogger> logger_;
    EpochClock clock_;
};

class TerminalBatchCloseFlow : public std::enable_shared_from_this<TerminalBatchCloseFlow> {
public:
    TerminalBatchCloseFlow(std::shared_ptr<PaymentTerminal> terminal, std::shared_ptr<obs::ObsLogger> logger);
    QCoro::Task<PaymentResult> run();

private:
    std::shared_ptr<PaymentTerminal> terminal_;
    std::shared_ptr<obs::ObsLogger> logger_;
};

} // namespace glimmerpad::terminal
