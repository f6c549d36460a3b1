#pragma once

// The one way the card screens file a failed card action: every event has the same type, message
// shape and context keys, so the failures of tip adjustment, settling, void and refund read alike.

#include "core/observability/obs_event.h"
#include "core/terminal/payment_terminal.h"
#include "core/utils/detach.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace glimmerpad {

struct CardActionFailure {
    std::string action;  // "tip_adjust", "settle_batch", "void", "refund", ...
    std::string reason;  // a snake_case code
    std::optional<std::string> batchNo;
    std::optional<double> cardAmount;  // dollars
    std::optional<std::int64_t> cardTransactionId;
    std::exception_ptr error;
    std::optional<std::string> merchantOrderNo;
    // A terminal may have moved money that the primary did not record.
    bool moneyRisk = false;
    std::optional<terminal::PaymentResult> result;
    obs::ObsSeverity severity = obs::ObsSeverity::error;
    std::optional<std::int64_t> ticketId;
    std::optional<std::int64_t> tipAmountCents;
};

// The event of a failed card action ("card_terminal_failure").
obs::ObsEventDraft cardActionFailureEvent(const CardActionFailure& failure);

// Files it; never fails the caller (an empty reporter drops it).
void reportCardActionFailure(const std::function<void(obs::ObsEventDraft)>& report, const CardActionFailure& failure);

// What a card action started from the screen does not catch: printed as "Uncaught zone error: "
// with the error and filed as a "crash" event (fatal) with it. The action has ended; the program
// goes on.
utils::DetachedFailure uncaughtCardActionFailure(std::function<void(obs::ObsEventDraft)> report);

} // namespace glimmerpad
