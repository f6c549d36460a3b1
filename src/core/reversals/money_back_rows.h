#pragma once

// The rows of money going back over a sale ticket's tenders when a sold item is taken back on its
// own (a package, a gift card): a refund and a negative payment per leg, the card journal row of a
// card leg or of a card payout, and the customer's spend lowered. Runs inside the caller's
// transaction.

#include "core/reversals/refund_allocation.h"
#include "core/reversals/refund_payout.h"
#include "core/reversals/reversal_steps.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

struct MoneyBackRows {
    std::int64_t ticketId = 0;
    std::string kind;                        // the refunds rows' kind
    std::optional<std::int64_t> actorStaffId;
    std::optional<std::int64_t> customerId;  // whose spend goes down
    const std::optional<TerminalReversal>* cardReversal = nullptr;
    const std::vector<GrossUpLeg>* legs = nullptr;
    // On a ticket that took an online deposit the cash legs go out through the payout.
    bool depositPaid = false;
    const RefundPayoutRequest* payout = nullptr;
    db::DateTime time;
    std::int64_t sessionId = 0;
    std::optional<std::string> deviceId;     // the refunds rows' device, when the caller names one
};

// False (nothing written) when the legs come to nothing.
bool recordMoneyBackRows(db::AppDatabase& db, const MoneyBackRows& in);

} // namespace glimmerpad::network
