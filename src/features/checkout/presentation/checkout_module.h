#pragma once

#include "shared/boot/app_context.h"

namespace glimmerpad::checkout {
class CheckoutLauncher;
}

// What the checkout publishes.
namespace glimmerpad::boot::providers {
// Shows the checkout dialog of one sale above every screen.
inline constexpr Provider<checkout::CheckoutLauncher*> checkoutLauncher{"checkoutLauncherProvider"};
} // namespace glimmerpad::boot::providers
