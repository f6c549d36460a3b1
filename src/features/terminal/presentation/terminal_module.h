#pragma once

#include "shared/boot/app_context.h"

#include <memory>

namespace glimmerpad::terminal {
struct TerminalServices;
}

// What the card terminal feature publishes.
namespace glimmerpad::boot::providers {
// The card terminal's entry points and the host of their dialogs.
inline constexpr Provider<std::shared_ptr<const terminal::TerminalServices>> terminalServices{
    "terminalServicesProvider"};
} // namespace glimmerpad::boot::providers
