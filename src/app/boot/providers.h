#pragma once

// The providers whose values are types of the application's shell, beside the container's own
// (shared/boot/app_context.h), in the same namespace. Each feature declares its own in its module's
// header (features/<f>/presentation/<f>_module.h).

#include "shared/boot/app_context.h"

#include <memory>

namespace glimmerpad::network {
class PrimaryConnectionMonitor;
}
namespace glimmerpad::platform {
class ExitProgramService;
}
namespace glimmerpad::router {
class AppRouter;
class DialogHost;
class OnboardingState;
}

namespace glimmerpad::boot {
class LateShellNavigation;
}

namespace glimmerpad::boot::providers {
inline constexpr Provider<router::OnboardingState*> onboardingComplete{"onboardingCompleteProvider"};
inline constexpr Provider<platform::ExitProgramService*> exitProgramService{"exitProgramServiceProvider"};
inline constexpr Provider<router::AppRouter*> appRouter{"appRouterProvider"};
// The root overlay's dialogs, as the shell keeps count of them.
inline constexpr Provider<router::DialogHost*> dialogHost{"dialogHostProvider"};
// The navigation the features were given, which the router module lends the router once built.
inline constexpr Provider<LateShellNavigation*> lateNavigation{"lateNavigationProvider"};
// The watch on the link to the primary, which the main scaffold's banner follows.
inline constexpr Provider<network::PrimaryConnectionMonitor*> primaryLink{"primaryLinkProvider"};
} // namespace glimmerpad::boot::providers
