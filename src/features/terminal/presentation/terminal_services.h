#pragma once

// The card terminal entry points a screen is given: run a sale, a void or refund, a tip adjustment,
// a refund to any card or a batch close; reverse a card payment under the primary's hold; pay a
// refund out; and the host that shows their dialogs on the root overlay.

#include "core/terminal/pending_refund_payout_store.h"
#include "core/terminal/pending_sale_store.h"
#include "features/terminal/presentation/card_reversal_driver.h"
#include "features/terminal/presentation/refund_payout_driver.h"
#include "features/terminal/presentation/terminal_operations.h"
#include "features/terminal/presentation/terminal_screen_host.h"

#include <memory>

namespace glimmerpad::terminal {

struct TerminalServices {
    std::shared_ptr<TerminalSelector> selector;
    std::shared_ptr<PendingSaleStore> markers;
    std::shared_ptr<PendingRefundPayoutStore> payoutRecords;
    std::shared_ptr<TerminalOperations> operations;
    std::shared_ptr<CardReversalDriver> reversals;
    std::shared_ptr<RefundPayoutDriver> payouts;
    std::shared_ptr<TerminalScreenHost> host;
    // The sign-in notice: looks a leftover operation up and tells the cashier.
    std::function<QCoro::Task<>()> promptRecovery;
};

} // namespace glimmerpad::terminal
