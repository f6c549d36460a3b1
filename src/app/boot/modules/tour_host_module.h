#pragma once

#include "shared/boot/root_module.h"
#include "shared/boot/root_objects.h"

#include <QPointer>

#include <memory>

namespace glimmerpad::tour {
class TourRunner;
class TourSandboxController;
class TourSandboxPort;
}

namespace glimmerpad::boot {

// What the guided tours stand on outside their feature: the one sample-data sandbox (on every device;
// it starts only on a primary), and the layer above every screen as the tours reach it (whether the
// root overlay is on screen, the router's go, the closing of the top dialog).
class TourHostModule final : public RootModule {
public:
    explicit TourHostModule(RootObjects& objects) : objects_(objects) {}

    // Over the device's role, the staff session, the store, the network clients and the event
    // logger, and what the local API server shares with a tour's second server.
    void buildSandbox(const AppContext& context);
    void publish(AppContext& context) override;
    // Once the shell's dialogs and navigation are there: the root context and the engine's runner,
    // and the environment's stand-in for the sandbox when it gives one.
    void publishRootContext(AppContext& context, QPointer<tour::TourRunner> runner,
                            tour::TourSandboxPort* sandboxStandIn);

    tour::TourSandboxController* sandbox() const { return sandbox_; }

private:
    RootObjects& objects_;
    tour::TourSandboxController* sandbox_ = nullptr;
};

} // namespace glimmerpad::boot
