#pragma once

// What a device asks of a refund, read member by member. A member of the wrong type is 400 with its
// path (an amount's and a quantity's with their own codes, "invalid_amount" and "invalid_quantity");
// the kind, the target and the lines are judged by the refund's rules.

#include "core/network/http/json_body.h"
#include "core/reversals/reversal_plan.h"
#include "core/reversals/reversal_steps.h"

#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {

struct RefundRequest {
    explicit RefundRequest(JsonBody whole) : body(std::move(whole)) {}

    std::string kind = "line";
    std::string target = "original";
    std::optional<std::string> reason;
    Money amount; // 0 when missing or null
    std::optional<std::vector<RefundRequestLine>> lines;
    std::optional<TerminalReversal> cardReversal;
    // The whole body, for the payout choice it may carry.
    JsonBody body;
};

// An empty body reads as {}.
RefundRequest readRefundRequest(const std::string& text);

} // namespace glimmerpad::network
