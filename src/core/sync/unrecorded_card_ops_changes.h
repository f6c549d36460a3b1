#pragma once

// The word that this device's unrecorded card operations changed: a report had charges accepted,
// a refused card write was kept, or a parked sale was dropped. Whoever lists them builds the list
// again.

#include "core/device/change_listeners.h"

#include <functional>

namespace glimmerpad::sync {

class UnrecordedCardOpsChanges {
public:
    void raise() { changed_.notify(); }
    [[nodiscard]] device::Subscription onChanged(std::function<void()> listener) {
        return changed_.add(std::move(listener));
    }

private:
    device::ChangeListeners<> changed_;
};

} // namespace glimmerpad::sync
