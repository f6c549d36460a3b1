#pragma once

// Asks the push service to register this device with the cloud now: after a new store's finish and
// after a sign-in. The sync module publishes it; a program without the push service leaves it out.

#include "shared/boot/app_context.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace glimmerpad::boot::providers {
inline constexpr Provider<std::function<QCoro::Task<>()>> registerPushNow{"registerPushNowProvider"};
} // namespace glimmerpad::boot::providers
