#pragma once

// What the first backup runs on the cloud sync: one forced pass at a time, and the sync's status
// after it. The sync module publishes them; a program without the cloud sync leaves them out.

#include "shared/boot/app_context.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>

namespace glimmerpad::boot {

struct CloudSyncProgress {
    std::int64_t pendingCount = 0;   // rows still in the sync outbox
    bool offline = false;
    bool unauthorized = false;
    bool pendingActivation = false;
    bool deviceConflict = false;
};

struct FirstBackupPasses {
    // The rows waiting in the sync outbox now.
    std::function<QCoro::Task<std::int64_t>()> backlog;
    // One pass that ignores the back-off wait; a pass refused because another runs just ends.
    std::function<QCoro::Task<>()> runForcedPass;
    std::function<CloudSyncProgress()> status;
};

} // namespace glimmerpad::boot

namespace glimmerpad::boot::providers {
inline constexpr Provider<FirstBackupPasses> firstBackupPasses{"firstBackupPassesProvider"};
} // namespace glimmerpad::boot::providers
