#pragma once

// Forgets that the welcome tour was offered on this device, so that the next sign-in offers it
// again (after the store was wiped or filled with the demonstration data). The tours' module
// publishes it; a program without the guided tours leaves it out.

#include "shared/boot/app_context.h"

#include <functional>

namespace glimmerpad::boot::providers {
inline constexpr Provider<std::function<void()>> resetWelcomePrompt{"resetWelcomePromptProvider"};
} // namespace glimmerpad::boot::providers
