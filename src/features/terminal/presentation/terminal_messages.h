#pragma once

// The sentences a cashier reads for a card operation that did not go through.

#include "core/terminal/payment_terminal.h"

#include <QString>

#include <optional>

namespace glimmerpad::terminal {

// Never empty.
QString terminalFailureMessage(const PaymentResult& result);
// None when there is no cloud failure.
std::optional<QString> cloudFailureMessage(std::optional<CloudFailure> failure);

// Texts the operation dialog shares with its callers.
QString terminalUnreachableText();
QString cloudUnreachableText();
QString couldNotConfirmText();
QString merchantPortalText();

} // namespace glimmerpad::terminal
