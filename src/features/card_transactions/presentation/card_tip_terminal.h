#pragma once

// What the tip adjustment of the card transactions screen needs of the card terminal feature,
// which fills it: whether a terminal is configured, its transport, the tip adjustment behind its
// progress dialog, and the sentence staff read for an operation that did not go through.

#include "core/terminal/payment_terminal.h"
#include "core/utils/money.h"
#include "shared/boot/app_context.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace glimmerpad {

struct CardTipTerminalPort {
    std::function<bool()> hasTerminal;
    // "none", "onTerminal" or "lan".
    std::function<std::string()> transport;
    // None when no terminal ran it.
    std::function<QCoro::Task<std::optional<terminal::PaymentResult>>(
        std::string merchantOrderNo, std::optional<std::string> saleTerminalIp, Money cardAmount, Money tip,
        std::optional<std::string> transNo)>
        tipAdjust;
    std::function<QString(const terminal::PaymentResult&)> failureMessage;
};

} // namespace glimmerpad

namespace glimmerpad::boot::providers {
inline constexpr Provider<CardTipTerminalPort> cardTipTerminal{"cardTipTerminalProvider"};
} // namespace glimmerpad::boot::providers
