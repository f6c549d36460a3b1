#pragma once

// What a feature may ask of the layer above every screen besides opening dialogs on it
// (shared/boot/shell_dialogs.h): whether anything is open there now. The shell fills it from the
// dialog host that counts the root overlay's dialogs and sheets.

#include "shared/boot/app_context.h"

#include <functional>

namespace glimmerpad::boot::providers {
inline constexpr Provider<std::function<bool()>> rootDialogsOpen{"rootDialogsOpenProvider"};
} // namespace glimmerpad::boot::providers
