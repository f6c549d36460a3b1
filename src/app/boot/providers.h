#pragma once

// The providers whose values are types of the application's shell, beside the container's own
// (shared/boot/app_context.h), in the same namespace. Each feature declares its own in its module's
// header (features/<f>/presentation/<f>_module.h).

#include "shared/boot/app_context.h"

#include <memory>

namespace glimmerpad::platform {
class ExitProgramService;
}
namespace glimmerpad::router {
class AppRouter;
class OnboardingState;
}

namespace glimmerpad::boot::providers {
inline constexpr Provider<router::OnboardingState*> onboardingComplete{"onboardingCompleteProvider"};
inline constexpr Provider<platform::ExitProgramService*> exitProgramService{"exitProgramServiceProvider"};
inline constexpr Provider<router::AppRouter*> appRouter{"appRouterProvider"};
} // namespace glimmerpad::boot::providers
