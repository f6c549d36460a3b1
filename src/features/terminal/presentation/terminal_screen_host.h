#pragma once

// The running program's side of the terminal features: the operation dialog, the recovery notice,
// the payout dialogs and toasts open on the root overlay through the kit's dialogs.

#include "core/terminal/pending_refund_payout_store.h"
#include "core/terminal/pending_sale_recovery.h"
#include "features/terminal/presentation/refund_payout_ports.h"
#include "features/terminal/presentation/terminal_operations.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace glimmerpad {
class AppToast;
class KitDialogs;
}

namespace glimmerpad::terminal {

class TerminalScreenHost final : public TerminalDialogHost,
                                 public RecoveryPrompter,
                                 public RefundPayoutUi,
                                 public std::enable_shared_from_this<TerminalScreenHost> {
public:
    struct Parts {
        std::function<KitDialogs*()> dialogs;
        std::function<AppToast*()> toast;
        std::shared_ptr<PendingSaleStore> markers;
        std::shared_ptr<PendingRefundPayoutStore> records;
        std::shared_ptr<PayoutStaff> staff;
        // The ticket's order number for the notices; they name the ticket by its id until it arrives.
        std::function<QCoro::Task<std::optional<std::int64_t>>(std::int64_t ticketId)> orderNumberOf;
        // False while no screen can show a dialog (signed out, shutting down).
        std::function<bool()> mounted;
    };
    explicit TerminalScreenHost(Parts parts) : p_(std::move(parts)) {}

    // TerminalDialogHost and RecoveryPrompter
    bool mounted() const override { return p_.mounted ? p_.mounted() : true; }
    void open(TerminalOperationViewModel& vm) override;
    void close(TerminalOperationViewModel&) override {}
    std::shared_ptr<RecoveryPrompter> recoveryPrompter() override { return shared_from_this(); }
    QCoro::Task<void> show(RecoveryMode mode, PendingSale sale) override;

    // RefundPayoutUi
    void errorToast(const QString& text) override;
    void successToast(const QString& text) override;
    QCoro::Task<> alert(QString text) override;
    QCoro::Task<DeclinedChoice> askDeclined(QString text, bool offerRetry) override;
    QCoro::Task<bool> askRecordNow(QString text) override;
    QCoro::Task<> showGate(PayoutGateViewModel& gate) override;
    QCoro::Task<> showPayoutDialog(RefundPayoutDialogViewModel& dialog) override;
    std::shared_ptr<TerminalDialogHost> terminalHost() override { return shared_from_this(); }

private:
    QCoro::Task<QVariant> message(QString title, QString text, QVariantList buttons, bool dismissible);

    Parts p_;
};

} // namespace glimmerpad::terminal
