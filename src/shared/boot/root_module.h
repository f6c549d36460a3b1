#pragma once

namespace glimmerpad::boot {

class AppContext;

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

} // namespace glimmerpad::boot
