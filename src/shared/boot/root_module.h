#pragma once

namespace glimmerpad::boot {

class AppContext;
class ScreenNeedsRegistry;

// One module of the composition root: a subsystem's long-lived objects. Each module builds its
// objects into the root's one object list (which owns them and destroys them in reverse build order)
// with a build step of its own, publishes what screens and other modules read into the container,
// and stops its workers before anything is destroyed.
class RootModule {
public:
    virtual ~RootModule() = default;
    // Puts what the screens and the other modules read into the container, in the order readers
    // expect.
    virtual void publish(AppContext& context) { (void)context; }
    // Stops its workers and cancels its requests, keeping every object: a cancelled request still
    // finishes through the objects it was sent with, on a later turn of the event loop. Called once,
    // in reverse build order, before the objects go.
    virtual void stop() {}
};

// A feature's module (src/features/<f>/presentation/<f>_module.h). The root runs the feature modules
// in a fixed order, each one whole before the next: build, publish, register its screens. What a
// module takes from another it reads from the container, where every module before it published;
// what it needs of one built later reaches it through a LateSlot that the earlier one publishes and
// the later one fills. What it needs of the shell comes through the shell's interfaces beside the
// container (ShellNavigation, PrivilegePrompt, ShellDialogs, the StaffSessionGate).
class FeatureModule : public RootModule {
public:
    // Builds the feature's long-lived objects from what the container holds: a required service is
    // read with read(), so a missing one stops start-up with the message that names it.
    virtual void build(const AppContext& context) = 0;
    // Registers the needs of the feature's screens under the keys its route rows name.
    virtual void registerScreens(ScreenNeedsRegistry& screens) { (void)screens; }
};

} // namespace glimmerpad::boot
