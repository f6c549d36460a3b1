#pragma once

#include "features/check_in/presentation/walk_in_screen.h"
#include "shared/boot/root_module.h"

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::checkin {

// What the walk-in check-in ("/checkin") is made with.
struct WalkInScreenNeeds {
    WalkInCheckInPorts walkIn;
};

// The walk-in and appointment check-in: it keeps no object of its own (its tickets are the primary's
// and the cart's); it registers the walk-in screen's needs.
class CheckInModule final : public boot::FeatureModule {
public:
    explicit CheckInModule(boot::RootObjects&) {}

    void build(const boot::AppContext&) override {}
    // The booking form's walk-in ticket.
    void publish(boot::AppContext& context) override;
    // "walkIn": the walk-in check-in, the location's customer preselected when one is given.
    void registerScreens(boot::ScreenNeedsRegistry& screens) override;
};

} // namespace glimmerpad::checkin
