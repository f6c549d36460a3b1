/*
 * Builds the write-buffer service from its wiring and supplies the callbacks it runs when a
 * primary is found elsewhere or a reconnect pass is complete. The wiring sits in one shared object
 * that the callbacks hold, and the coroutines take their own copy of it, so a suspended one does
 * not depend on the service still existing. Absent optional callbacks are skipped.
 */
#include "core/sync/sync_buffer_wiring.h"

#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/network/server/command_identity.h"

namespace glimmerpad::sync {

namespace {

// The search goes by store id; without an id, or without a locator, the answer is none and nothing
// is searched.
QCoro::Task<std::optional<network::VerifiedPrimary>> locate(SyncBufferWiring w) {
    std::optional<std::string> storeId;
    if (w.storeId)
        storeId = co_await w.storeId();
    else {
        const auto readStoreId = [](db::AppDatabase& d) { return network::cloudStoreId(d); };
        storeId = co_await w.database->run(readStoreId);
    }
    if (!storeId || !w.locator)
        co_return std::nullopt;
    std::shared_ptr<network::PrimaryLocator> locator = w.locator();
    if (!locator)
        co_return std::nullopt;
    co_return co_await locator->locate(*storeId);
}

// The role changes first. The roster refresher is awaited, so the presence pinger, log relay and
// uploader wait for it and are not started if it throws.
QCoro::Task<> relocated(SyncBufferWiring w, network::VerifiedPrimary primary) {
    if (w.roles)
        w.roles->switchToSecondary(primary.host);
    if (w.refreshPrimaryAddress)
        w.refreshPrimaryAddress();
    if (w.startRosterRefresher)
        co_await w.startRosterRefresher();
    if (w.startPresencePinger)
        w.startPresencePinger();
    if (w.startLogRelay)
        w.startLogRelay();
    if (w.resetAndWakeUploader)
        w.resetAndWakeUploader();
}

QCoro::Task<> reconnected(SyncBufferWiring w) {
    if (w.roles) {
        const std::optional<std::string> stored = w.storedPrimaryAddress ? w.storedPrimaryAddress() : std::nullopt;
        w.roles->switchToSecondary(stored.value_or("0.0.0.0"));
    }
    if (w.resetAndWakeUploader)
        w.resetAndWakeUploader();
    if (w.triggerUnbookedCardReport)
        w.triggerUnbookedCardReport();
    co_return;
}

} // namespace

std::shared_ptr<SyncBufferService> syncBufferServiceProvider(SyncBufferWiring wiring) {
    auto w = std::make_shared<SyncBufferWiring>(std::move(wiring));
    SyncBufferServiceDeps deps;
    deps.database = w->database;
    deps.apiClient = w->clientSource;
    deps.pingClients = w->pingClients;
    deps.tickInterval = w->tickInterval;
    deps.locatePrimary = [w] { return locate(*w); };
    deps.onPrimaryRelocated = [w](network::VerifiedPrimary primary) { return relocated(*w, std::move(primary)); };
    deps.onReconnected = [w] { return reconnected(*w); };
    deps.onRowRejected = [w](const network::BufferedRowRejection& rejection) {
        if (w->reportEvent)
            w->reportEvent(network::emergencyBufferRowRejectedEvent(rejection, w->maskPath));
    };
    deps.onEpochSeen = [w](const std::string& epoch) {
        if (w->epochs)
            w->epochs->update(epoch);
    };
    return std::make_shared<SyncBufferService>(std::move(deps));
}

} // namespace glimmerpad::sync
