#pragma once

// The five ways a screen starts a card operation: pick the terminal, settle what an earlier
// operation left unresolved, run the flow inside the operation dialog, answer its result.

#include "core/terminal/pending_sale_recovery.h"
#include "core/terminal/terminal_config.h"
#include "core/terminal/terminal_flows.h"
#include "features/terminal/presentation/terminal_operation_view_model.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace glimmerpad::terminal {

// Where the operation dialog is shown: the screen that started the operation.
class TerminalDialogHost {
public:
    virtual ~TerminalDialogHost() = default;
    // False once the screen has gone; nothing is shown then.
    virtual bool mounted() const = 0;
    virtual void open(TerminalOperationViewModel& vm) = 0;
    virtual void close(TerminalOperationViewModel& vm) = 0;
    // The recovery notices of the same screen.
    virtual std::shared_ptr<RecoveryPrompter> recoveryPrompter() = 0;
};

struct TerminalOperationServices {
    std::shared_ptr<TerminalSelector> selector;
    std::shared_ptr<PendingSaleStore> store;
    std::shared_ptr<PrimarySaleLookup> primary;
    std::shared_ptr<obs::ObsLogger> logger;
    EpochClock clock = epochMs;
    std::chrono::milliseconds ceiling{180000};
    std::chrono::milliseconds batchCeiling{660000};
};

class TerminalOperations {
public:
    explicit TerminalOperations(TerminalOperationServices services) : services_(std::move(services)) {}
    // Called after the recovery before an operation dropped an earlier sale's copy.
    void setOnSaleDropped(std::function<void()> dropped) { saleDropped_ = std::move(dropped); }

    QCoro::Task<std::optional<PaymentResult>> runTerminalSale(std::shared_ptr<TerminalDialogHost> host, Money amount,
                                                              std::int64_t ticketId, bool egift = false,
                                                              bool keepEgiftMarkerOnReuse = false,
                                                              bool keepMarkerOnApproval = false,
                                                              std::set<std::string>* reusedThisCheckout = nullptr,
                                                              Money tip = Money());
    QCoro::Task<std::optional<PaymentResult>> runTerminalReversal(std::shared_ptr<TerminalDialogHost> host, Money amount,
                                                                  std::string origMerchantOrderNo,
                                                                  std::optional<std::string> saleTerminalIp,
                                                                  std::optional<std::string> origTransNo,
                                                                  bool skipResultDwell, std::int64_t ticketId,
                                                                  ReversalType type, bool keepMarkerOnApproval = false);
    // Clears the in-flight marker when it is still that of the operation with this order number.
    void clearMarkerOf(const std::string& merchantOrderNo);
    QCoro::Task<std::optional<PaymentResult>> runTerminalTipAdjust(std::shared_ptr<TerminalDialogHost> host,
                                                                   std::string merchantOrderNo,
                                                                   std::optional<std::string> saleTerminalIp,
                                                                   Money cardAmount, Money tipAmount,
                                                                   std::optional<std::string> transNo);
    QCoro::Task<std::optional<PaymentResult>> runTerminalUnreferencedRefund(
        std::shared_ptr<TerminalDialogHost> host, Money amount, TerminalUnreferencedRefundFlow::OnApproved onApproved,
        std::int64_t ticketId);
    QCoro::Task<std::optional<PaymentResult>> runTerminalBatchClose(std::shared_ptr<TerminalDialogHost> host);

private:
    QCoro::Task<PaymentResult> inDialog(std::shared_ptr<TerminalDialogHost> host, TerminalOperationViewModel::Texts texts,
                                        std::chrono::milliseconds ceiling, bool skipResultDwell,
                                        TerminalOperationViewModel::RunFunction run, std::function<void()> onGiveUp);
    PendingSaleRecovery recovery() const;

    TerminalOperationServices services_;
    std::function<void()> saleDropped_;
};

} // namespace glimmerpad::terminal
