#pragma once

#include "shared/boot/app_context.h"

namespace glimmerpad::customers {
class CustomerDialogPorts;
}

// What the customers feature publishes.
namespace glimmerpad::boot::providers {
// The shared customer dialogs (add customer, same phone, the alert chain).
inline constexpr Provider<customers::CustomerDialogPorts*> customerDialogs{"customerDialogsProvider"};
} // namespace glimmerpad::boot::providers
