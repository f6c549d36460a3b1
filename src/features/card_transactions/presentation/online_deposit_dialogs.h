#pragma once

// What the Online Transactions view asks of the booking feature, whose dialogs and deposit refund
// check it opens: the booking module publishes one of these (card_transactions_module.h).

#include "features/card_transactions/data/online_deposits_repository.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace glimmerpad::card_transactions {

// What the online deposit refund dialog offers.
struct OnlineDepositRefundAsk {
    bool keepAllowed = false;
    std::int64_t refundableCents = 0;
    // The deposit was kept already ("retained"): the dialog refunds a kept deposit.
    bool keptKind = false;
    bool startOnKeep = false;
    bool bookingLive = false;
    std::int64_t refundedCents = 0;
};

struct OnlineDepositDialogs {
    // The cents chosen (0 keeps the deposit), none when cancelled.
    std::function<QCoro::Task<std::optional<std::int64_t>>(OnlineDepositRefundAsk)> askRefundCents;
    // The deposit refund check of a booking (or of the ticket refund that holds its proof): it asks
    // its own right to refund, tells staff the result, and answers true when the list should reload.
    std::function<QCoro::Task<bool>(QString bookingId, std::optional<std::int64_t> proofTicketId,
                                    std::function<bool()> shown, std::function<void()> refreshDepositViews)>
        checkDepositRefund;
    // A failed bill deposit call in staff's words.
    std::function<QString(const DepositBillRefundException&)> billErrorText;
};

// Whether the store uses online deposits, as its booking deposit settings say.
struct OnlineDepositsUse {
    bool depositsEnabled = false;
    // Some booking carries a deposit, whatever the setting says now.
    bool depositsPresent = false;
};

} // namespace glimmerpad::card_transactions
