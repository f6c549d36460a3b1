#pragma once

// What a switch of this device between primary and secondary runs, one function per step: the
// store's own steps on the store thread (the outbox, the marked rows of a former primary, the
// onboarding flag), the cloud's (the primary claim, the restore), the local server, the role and the
// client that follows it, the write buffer, and the jobs each role runs. The sync module publishes
// them once everything they reach is built; a program without the cloud sync leaves them out.
// UI thread; every step reports its failure to its caller.

#include "shared/boot/app_context.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace glimmerpad::boot {

// What a restore of the store from the cloud came to.
struct RoleRestoreOutcome {
    bool schemaTooNew = false;                 // the cloud holds data of a newer schema; nothing written
    bool failed = false;
    bool network = false;                      // failed for lack of a network
    std::optional<std::string> reason;         // why it failed, when it says
};

// The /health answer of a device asked to be this device's primary.
struct ProbedPrimary {
    std::string role;
    std::string deviceId;
    std::optional<std::string> storeId;
};

struct DeviceRoleSteps {
    // This device.
    std::string ownDeviceId;
    std::function<bool()> isPrimaryRole;
    // The cloud link and the store's flags (app settings, secure store).
    std::function<QCoro::Task<std::optional<std::string>>()> storeId;
    std::function<QCoro::Task<std::optional<std::string>>()> deviceToken;
    std::function<QCoro::Task<bool>()> cloudSyncEnabled;
    std::function<QCoro::Task<bool>()> onboardingComplete;
    // Stores "onboarding_complete" = "true" and tells the router.
    std::function<QCoro::Task<>()> markOnboardingComplete;

    // The sync outbox, on the store thread.
    std::function<QCoro::Task<std::int64_t>()> outboxCount;
    std::function<QCoro::Task<std::optional<std::int64_t>>()> outboxHighestSeq;
    std::function<QCoro::Task<std::int64_t>(std::int64_t seq)> outboxRowsUpTo;
    // Deletes every outbox row; how many went.
    std::function<QCoro::Task<std::int64_t>()> deleteOutbox;
    // A former primary's rows: counted, marked, discarded or sent to the cloud's review area.
    std::function<QCoro::Task<std::int64_t>()> unsyncedPrimaryRows;
    std::function<QCoro::Task<std::int64_t>()> markUnsyncedPrimaryRows;
    std::function<QCoro::Task<std::int64_t>()> discardUnsyncedPrimaryRows;
    std::function<QCoro::Task<bool>()> uploadUnsyncedPrimaryRows;
    // E-gift work only this device sends is unfinished.
    std::function<QCoro::Task<bool>()> egiftUnfinishedWork;

    // The cloud: this device's claim of the primary role, and the restore of the store's copy.
    std::function<QCoro::Task<bool>()> claimPrimary;
    std::function<QCoro::Task<RoleRestoreOutcome>(std::string storeId)> restore;
    // The process-wide flag that holds the other cloud workers back while a restore runs.
    std::function<void(bool)> setRestoreInProgress;

    // The local HTTPS server.
    std::function<QCoro::Task<>()> startServing;
    std::function<QCoro::Task<>()> stopServing;
    // The stored role and address; the API client follows (its own server, or the new primary).
    std::function<QCoro::Task<>()> switchToPrimary;
    std::function<QCoro::Task<>(std::string primaryIp)> switchToSecondary;
    // GET /api/settings through the API client.
    std::function<QCoro::Task<>()> selfCheck;
    // GET /health of a device on the API port; none when it does not answer.
    std::function<QCoro::Task<std::optional<ProbedPrimary>>(std::string host)> probePrimary;
    // Forgets which secondaries were seen.
    std::function<void()> clearPresence;

    // The emergency write buffer.
    std::function<void()> stopBuffer;
    std::function<void(std::string primaryIp)> startBuffer;
    std::function<QCoro::Task<bool>()> bufferHasPending;
    std::function<QCoro::Task<>()> replayBufferIntoSelf;

    // The primary's jobs.
    std::function<QCoro::Task<>()> startCloudSync;
    std::function<QCoro::Task<>()> stopCloudSync;
    std::function<QCoro::Task<>()> startPush;
    std::function<QCoro::Task<>()> stopPush;
    std::function<void()> startCloudDevices;   // the heartbeat, then the cloud roster pulls
    std::function<void()> stopCloudDevices;
    // The secondary's jobs.
    std::function<QCoro::Task<>()> startRosterRefresher;   // refreshes once at once
    std::function<void()> stopRosterRefresher;
    std::function<void()> startPresencePinger;
    std::function<void()> stopPresencePinger;
    std::function<void()> startLogRelay;
};

} // namespace glimmerpad::boot

namespace glimmerpad::boot::providers {
inline constexpr Provider<DeviceRoleSteps> deviceRoleSteps{"deviceRoleStepsProvider"};
} // namespace glimmerpad::boot::providers
