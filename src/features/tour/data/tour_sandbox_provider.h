#pragma once

#include "features/tour/data/tour_sandbox_port.h"
#include "shared/boot/app_context.h"

namespace glimmerpad::boot::providers {
// The one tour sandbox of the program, as the composition root made it (on every device: off a
// primary its start ends in phase "error").
inline constexpr Provider<tour::TourSandboxPort*> tourSandbox{"tourSandboxProvider"};
} // namespace glimmerpad::boot::providers
