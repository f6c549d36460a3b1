#pragma once

#include "shared/boot/app_context.h"

#include <memory>

namespace glimmerpad::session {
struct SessionScreenServices;
}

// What the cash session feature publishes.
namespace glimmerpad::boot::providers {
// What the cash session screens are given besides the screen services.
inline constexpr Provider<std::shared_ptr<const session::SessionScreenServices>> sessionScreenServices{
    "sessionScreenServicesProvider"};
} // namespace glimmerpad::boot::providers
