#pragma once

// Makes this device a secondary of the primary at an IPv4 address through the device role
// controller (nothing settled about rows never uploaded: a primary that still holds some stays as
// it is); true once it is one. The settings feature publishes it; the PIN screen's connection
// repair calls it.

#include "shared/boot/app_context.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <string>

namespace glimmerpad::boot::providers {
inline constexpr Provider<std::function<QCoro::Task<bool>(std::string primaryIp)>> becomeSecondary{
    "becomeSecondaryProvider"};
} // namespace glimmerpad::boot::providers
