#pragma once

// Where the cloud sync stands, as the screens that show it watch it: the sync module publishes its
// one status notifier under this key.

#include "shared/boot/app_context.h"

namespace glimmerpad::cloudsync {
class CloudSyncStatusNotifier;
}

namespace glimmerpad::boot::providers {
inline constexpr Provider<cloudsync::CloudSyncStatusNotifier*> cloudSyncStatusNotifier{cloudSyncStatus};
} // namespace glimmerpad::boot::providers
