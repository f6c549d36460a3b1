#pragma once

// The texts of a refused package or certificate redemption on a ticket line.

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace glimmerpad::ticket {

// The text of a package refusal code; none for a code it does not know.
std::optional<QString> packageRefusalText(const std::string& code, bool partyTicket);

// What the panel shows when a redemption toggle was refused.
QString redemptionErrorMessage(const std::exception_ptr& failure, bool partyTicket);

} // namespace glimmerpad::ticket
