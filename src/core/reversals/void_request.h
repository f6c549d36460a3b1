#pragma once

// What a device asks of a void or a reopen, read member by member. A member of the wrong type is 400
// with its path; a reason that is no text reads as none, and a deposit decision that cannot be read is
// kept for the void's own refusal.

#include "core/network/http/json_body.h"
#include "core/reversals/reversal_steps.h"

#include <cstdint>
#include <optional>
#include <string>

namespace glimmerpad::network {

struct VoidRequest {
    explicit VoidRequest(JsonBody whole) : body(std::move(whole)) {}

    std::string reason; // trimmed; empty when none
    std::optional<TerminalReversal> cardReversal;
    std::optional<std::int64_t> depositDecision; // cents to refund, 0 to keep
    bool depositDecisionInvalid = false;
    // The whole body, for the payout choice it may carry.
    JsonBody body;
};

// An empty body reads as {}; JSON that is no object is 400 "invalid_body".
VoidRequest readVoidRequest(const std::string& text);

} // namespace glimmerpad::network
