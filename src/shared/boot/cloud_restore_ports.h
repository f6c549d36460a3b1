#pragma once

// What the account sign-in's restore runs on this device's own store, which only the sync module
// holds: the mark of an unfinished restore copy, the store the device is bound to, the restore of
// the cloud's copy over a page source, the cloud tick's suspension and the process-wide flag that
// keeps the other cloud workers out of the store while it is emptied and refilled. The sync module
// publishes them; a program without the cloud sync leaves them out, and the sign-in then offers no
// restore.

#include "core/cloud_sync/restore/restore_applier.h"
#include "shared/boot/app_context.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace glimmerpad::boot {

struct CloudRestorePorts {
    // Marks the store as holding a partial copy of that cloud store.
    std::function<QCoro::Task<>(std::string storeId)> markPartialCopy;
    // The app setting store_id, none when missing or empty.
    std::function<QCoro::Task<std::optional<std::string>>()> boundStoreId;
    // The full restore of that store from the pages, the partial copy marked again on a fresh start
    // and cleared once every page is in; never throws once paging has begun.
    std::function<QCoro::Task<cloudsync::RestoreResult>(std::string storeId, cloudsync::RestorePageFetch pages)>
        applyRestore;
    std::function<void(bool suspended)> suspendCloudSync;
    std::function<void(bool running)> setRestoreInProgress;
};

} // namespace glimmerpad::boot

namespace glimmerpad::boot::providers {
inline constexpr Provider<CloudRestorePorts> cloudRestorePorts{"cloudRestorePortsProvider"};
} // namespace glimmerpad::boot::providers
