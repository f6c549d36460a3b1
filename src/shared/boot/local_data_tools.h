#pragma once

// What the backup page's data tools run on this device itself, beside the primary's routes: the
// wipe of this device's own store (on the store thread, no request to any server) and the cloud
// sync's suspension while a tool empties or fills the tables. The sync module publishes them; a
// program without the cloud sync leaves them out, and the page then offers no tool.

#include "shared/boot/app_context.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace glimmerpad::boot {

struct LocalDataTools {
    // Deletes every row of every table of this device's store, then empties its sync outbox, so
    // that none of the deletions reaches the cloud. Failures reach the caller.
    std::function<QCoro::Task<>()> resetLocalStore;
    // Sets or clears the cloud tick's suspension: while set, every tick does nothing.
    std::function<void(bool suspended)> suspendCloudSync;
};

} // namespace glimmerpad::boot

namespace glimmerpad::boot::providers {
inline constexpr Provider<LocalDataTools> localDataTools{"localDataToolsProvider"};
// Marks this device as not onboarded for the router (after its store was wiped); the device
// module publishes it beside markOnboarded.
inline constexpr Provider<std::function<void()>> markNotOnboarded{"markNotOnboardedProvider"};
} // namespace glimmerpad::boot::providers
