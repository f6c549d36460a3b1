#pragma once

#include "core/observability/obs_event.h"
#include "features/card_transactions/data/online_deposits_repository.h"
#include "features/card_transactions/presentation/card_reversal_hold_note.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace glimmerpad {

class AppToast;

// The text staff see for a failed deposit refund of a bill; deposit statuses by their long label.
QString billDepositErrorText(const card_transactions::DepositBillRefundException& failure,
                             const DeviceNameLookup& deviceName = {});

struct DepositRefundCheckPorts {
    std::function<bool()> canRefundOrder;
    // The privilege dialog for refunding: true when granted.
    std::function<QCoro::Task<bool>()> elevate;
    std::function<bool()> mounted;
    std::function<QCoro::Task<card_transactions::BookingDepositResolution>(QString bookingId)> resolveByBooking;
    std::function<QCoro::Task<std::optional<card_transactions::DepositRefundProof>>(std::int64_t ticketId)> resolveTicketRefund;
    // The online deposit and appointment views read again.
    std::function<void()> refreshDepositViews;
    std::function<void(obs::ObsEventDraft)> report;
    DeviceNameLookup deviceName;
    // Where the result is told; none: nowhere.
    QPointer<AppToast> toast;
};

// Asks the primary to settle a deposit refund left open, for the booking or for the ticket refund
// that included it, and tells staff the result. True when the check ran to a result (nothing
// pending included); false when the right to refund was refused or the check failed. Failures
// other than the deposit refund's own reach the caller.
QCoro::Task<bool> checkDepositRefund(DepositRefundCheckPorts ports, QString bookingId,
                                     std::optional<std::int64_t> proofTicketId = std::nullopt);

// Fills the two resolve calls of the ports from the online deposits repository.
DepositRefundCheckPorts withOnlineDeposits(DepositRefundCheckPorts ports,
                                           std::shared_ptr<card_transactions::OnlineDepositsRepository> repository);

} // namespace glimmerpad
