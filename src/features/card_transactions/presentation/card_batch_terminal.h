#pragma once

// What the card transactions screen needs of this device's card terminal for a batch close, as the
// terminal feature publishes it (that feature builds on this one, so the screen names no type of it).

#include "core/terminal/payment_terminal.h"
#include "shared/boot/app_context.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace glimmerpad::card_transactions {

struct CardBatchTerminal {
    // The terminal's batch close behind its progress dialog; none when the device has no terminal.
    std::function<QCoro::Task<std::optional<terminal::PaymentResult>>()> close;
    // The scope of a batch close: the Dejavoo terminal's address, or empty text.
    std::function<QString()> scope;
    // The staff's words for a result that did not go through.
    std::function<QString(const terminal::PaymentResult&)> failureMessage;
};

} // namespace glimmerpad::card_transactions

namespace glimmerpad::boot::providers {
inline constexpr Provider<card_transactions::CardBatchTerminal> cardBatchTerminal{"cardBatchTerminalProvider"};
} // namespace glimmerpad::boot::providers
