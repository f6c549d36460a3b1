#pragma once

#include "shared/boot/app_context.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace glimmerpad {

class KitDialogs;

// What the exit flow of the settings menu needs from the screen that starts it.
struct ExitProgramFlow {
    // Runs the action under the privilege to switch the device's role: at once when the session
    // holds it, else after a PIN that holds it; not at all when the PIN is refused.
    std::function<QCoro::Task<>(std::function<QCoro::Task<>()> action)> withSwitchDeviceRole;
    KitDialogs* dialogs = nullptr;
    // Whether this device is the store's primary (its peers lose their link when it ends).
    std::function<bool()> isPrimary;
    // Whether the screen that started the flow is still shown.
    std::function<bool()> mounted;
    // Ends the program (the exit service's steps, then the window closes).
    std::function<QCoro::Task<>()> exit;
};

// The privilege, then "Exit the program?" (on the primary with the note that the other devices lose
// their connection), then the exit on confirmation; each step only while the screen is still shown.
// Cancelling does nothing.
QCoro::Task<> runExitProgramFlow(ExitProgramFlow flow);

} // namespace glimmerpad

namespace glimmerpad::boot::providers {
// Starts the program's orderly exit (the exit service's steps, then the window closes).
inline constexpr Provider<std::function<void()>> exitProgram{"exitProgramProvider"};
} // namespace glimmerpad::boot::providers
