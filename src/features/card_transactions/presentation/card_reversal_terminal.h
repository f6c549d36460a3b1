#pragma once

// What the void and refund of the card transactions screen need of the card terminal feature, which
// fills it: whether a terminal is configured, its transport, the void or refund under the primary's
// card reversal hold, the clear of an approval's kept marker, and the sentence staff read for an
// operation that did not go through.

#include "core/terminal/payment_terminal.h"
#include "core/utils/money.h"
#include "shared/boot/app_context.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace glimmerpad {

using terminal::ReversalType;

// How the terminal step under the hold ended: the hold's refusal (shown as it is), or the terminal's
// result; neither when the terminal was never asked (the screen had gone).
struct CardReversalStepResult {
    std::optional<QString> refusal;
    std::optional<terminal::PaymentResult> result;
};

// The card terminal's side, as the terminal feature fills it.
struct CardReversalTerminal {
    std::function<bool()> hasTerminal;
    // "none", "onTerminal" or "lan".
    std::function<std::string()> transport;
    // Takes the hold, runs the void or refund and keeps an approval's marker for the record.
    std::function<QCoro::Task<CardReversalStepResult>(Money amount, QString holdKey, std::string origMerchantOrderNo,
                                                       std::optional<std::string> terminalIp,
                                                       std::optional<std::string> transNo, QString purpose,
                                                       std::int64_t ticketId, ReversalType type)>
        reverse;
    // Clears the kept marker of the approved reversal with this order number.
    std::function<void(const std::string& merchantOrderNo)> clearKeptMarker;
    std::function<QString(const terminal::PaymentResult&)> failureText;
    // The manager who approves settling a card operation by hand: the signed-in staff member when
    // they hold settleCardBatch, else whoever the PIN dialog elevates for it; none when refused.
    std::function<QCoro::Task<std::optional<std::int64_t>>()> payoutManager;
};

} // namespace glimmerpad

namespace glimmerpad::boot::providers {
inline constexpr Provider<CardReversalTerminal> cardReversalTerminal{"cardReversalTerminalProvider"};
} // namespace glimmerpad::boot::providers
