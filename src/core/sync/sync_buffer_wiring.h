#pragma once

#include "core/device/device_role.h"
#include "core/network/client/client_state.h"
#include "core/network/client/money_failure.h"
#include "core/network/lan/primary_discovery.h"
#include "core/sync/sync_buffer_service.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::sync {

// What the write-buffer service is built from at start-up. Every callback is optional unless noted.
struct SyncBufferWiring {
    db::AppDatabase* database = nullptr;                                   // required
    std::function<std::shared_ptr<network::ApiClient>()> clientSource;    // required: every replay goes through it
    PingClientSource pingClients;                                          // required
    // The store id of the cloud sync settings; none when the store is not linked. Without it the
    // app setting "store_id" of the database is read.
    std::function<QCoro::Task<std::optional<std::string>>()> storeId;
    std::function<std::shared_ptr<network::PrimaryLocator>()> locator;
    device::DeviceRoleNotifier* roles = nullptr;
    std::function<std::optional<std::string>()> storedPrimaryAddress;
    std::function<void()> refreshPrimaryAddress;
    network::PrimaryEpochCache* epochs = nullptr;
    std::function<QCoro::Task<>()> startRosterRefresher;
    std::function<void()> startPresencePinger;
    std::function<void()> startLogRelay;
    std::function<void()> resetAndWakeUploader;
    std::function<void()> triggerUnbookedCardReport;
    std::function<void(const network::ClientEvent&)> reportEvent;
    std::function<std::string(const std::string&)> maskPath;
    std::chrono::milliseconds tickInterval{30000};
};

// The process's write-buffer service with its callbacks: relocation and reconnection return the
// device to the secondary role and restart the secondary's workers, refused rows are filed as
// events, and every epoch the primary names reaches the API client's epoch cache. Destroying the
// service stops it.
std::shared_ptr<SyncBufferService> syncBufferServiceProvider(SyncBufferWiring wiring);

} // namespace glimmerpad::sync
