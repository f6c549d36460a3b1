#pragma once

// The providers whose values are types of the application or of a feature, beside the container's
// own (shared/boot/app_context.h), in the same namespace.

#include "shared/boot/app_context.h"

#include <memory>

namespace glimmerpad::checkin {
class CartNotifier;
class CartPanelViewModel;
class AppendPrivilegeNotifier;
}
namespace glimmerpad::customers {
class CustomerDialogPorts;
}
namespace glimmerpad::platform {
class ExitProgramService;
}
namespace glimmerpad::router {
class AppRouter;
class OnboardingState;
class StaffSessionGate;
}
namespace glimmerpad::session {
struct SessionScreenServices;
}
namespace glimmerpad::staff {
class StaffSessionModel;
struct StaffScreenServices;
}
namespace glimmerpad::terminal {
struct TerminalServices;
}

namespace glimmerpad::boot::providers {
inline constexpr Provider<router::OnboardingState*> onboardingComplete{"onboardingCompleteProvider"};
inline constexpr Provider<platform::ExitProgramService*> exitProgramService{"exitProgramServiceProvider"};
inline constexpr Provider<router::AppRouter*> appRouter{"appRouterProvider"};
inline constexpr Provider<router::StaffSessionGate*> staffSession{"staffSessionProvider"};
// The shared customer dialogs (add customer, same phone, the alert chain).
inline constexpr Provider<customers::CustomerDialogPorts*> customerDialogs{"customerDialogsProvider"};
// The cart of the front desk and its panel.
inline constexpr Provider<checkin::CartNotifier*> cart{"cartProvider"};
inline constexpr Provider<checkin::CartPanelViewModel*> cartPanel{"cartPanelProvider"};
// The elevation the cart keeps while it adds to the ticket it was asked for.
inline constexpr Provider<checkin::AppendPrivilegeNotifier*> appendPrivilege{"appendPrivilegeProvider"};
// The card terminal's entry points and the host of their dialogs.
inline constexpr Provider<std::shared_ptr<const terminal::TerminalServices>> terminalServices{"terminalServicesProvider"};
// What the staff screens are given besides the screen services.
inline constexpr Provider<std::shared_ptr<const staff::StaffScreenServices>> staffScreenServices{"staffScreenServicesProvider"};
inline constexpr Provider<staff::StaffSessionModel*> staffSessionModel{"staffSessionModelProvider"};
// What the cash session screens are given besides.
inline constexpr Provider<std::shared_ptr<const session::SessionScreenServices>> sessionScreenServices{"sessionScreenServicesProvider"};
} // namespace glimmerpad::boot::providers
