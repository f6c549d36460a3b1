#include "app/boot/modules/sync_module.h"

#include "app/boot/providers.h"
#include "core/device/device_preferences.h"
#include "core/device/device_role.h"
#include "core/network/lan/device_identity.h"
#include "core/network/lan/roster_store.h"
#include "core/network/providers/api_client_provider.h"
#include "core/network/providers/obs_wiring.h"
#include "core/sync/primary_locator_provider.h"
#include "core/sync/roster_workers.h"
#include "core/sync/sync_buffer_wiring.h"
#include "core/observability/obs_event.h"
#include "core/sync/sync_buffer_service.h"
#include "core/sync/unbooked_card_reporter.h"
#include "core/utils/detach.h"
#include "core/terminal/pending_sale_store.h"
#include "core/utils/redaction.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcStartup)

namespace glimmerpad::boot {

void SyncModule::build(const AppContext& c, std::uint16_t apiPort) {
    network::NetworkProviders* providers = c.read(providers::networkProviders);
    network::ApiClientProvider* api = &providers->apiClientProvider();
    auto client = [api] { return api->client(); };
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    std::function<void(const network::ClientEvent&)> report = obs::clientEventReporter(logger);
    network::RosterStore* roster = c.read(providers::rosterStore);
    db::AppDatabase* database = c.read(providers::database);
    preferences_ = c.read(providers::sharedPreferences);
    primaryAddress_ = c.read(providers::primaryDeviceIp);

    rosterRefresher_ = objects_.keep(std::make_unique<sync::SecondaryRosterRefresher>(client, *roster, report));
    presencePinger_ = objects_.keep(std::make_unique<sync::SecondaryPresencePinger>(client));

    sync::SyncBufferWiring w;
    w.database = database;
    w.clientSource = client;
    w.pingClients = sync::pinnedPingClients([roster] { return roster->primaryCertFingerprint(); }, apiPort);
    sync::PrimaryLocatorInputs locator;
    locator.ownDeviceId = c.read(providers::deviceIdSync);
    locator.apiPort = apiPort;
    locator.keypair = c.read(providers::deviceKeypair);
    locator.roster = roster;
    locator.reportEvent = report;
    w.locator = [locator] { return sync::primaryLocatorProvider(locator); };
    locatorFactory_ = w.locator;
    w.roles = c.read(providers::deviceRole);
    device::PrimaryAddressProvider* address = primaryAddress_;
    w.storedPrimaryAddress = [address] { return address->address(); };
    w.refreshPrimaryAddress = [address] { address->invalidate(); };
    w.epochs = &providers->primaryEpochCache();
    sync::SecondaryRosterRefresher* refresher = rosterRefresher_;
    sync::SecondaryPresencePinger* pinger = presencePinger_;
    w.startRosterRefresher = [refresher]() {
        return [](std::decay_t<decltype(refresher)> refresher) -> QCoro::Task<> {
            co_await refresher->start();
        }(refresher);
    };
    w.startPresencePinger = [pinger] { pinger->start(); };
    w.startLogRelay = c.read(providers::startLogRelay);
    obs::ObsServices* obs = c.read(providers::obsServices);
    w.resetAndWakeUploader = [obs] { obs->resetAndWakeUploader(); };
    w.triggerUnbookedCardReport = [this] { reportUnbookedCharges(); };
    w.reportEvent = report;
    w.maskPath = [](const std::string& path) { return obs::maskSensitivePath(path); };
    buffer_ = objects_.keep(sync::syncBufferServiceProvider(std::move(w)));
    pendingSales_ = objects_.keep(terminal::pendingSaleStoreProvider(*preferences_, logger));
    unbookedReporter_ = objects_.keep(
        sync::unbookedCardReporterProvider(client, *buffer_, pendingSales_, *database, logger,
                                           [changes = unrecordedChanges_] { changes->raise(); }));
    // The network clients' switch to the emergency buffer starts it.
    // A weak hold: the buffer goes with the root's objects, before the slot does.
    const std::weak_ptr<sync::SyncBufferService> buffer = buffer_;
    c.read(providers::startEmergencyBuffer).fill([buffer](const std::string& primary) {
        if (const auto service = buffer.lock())
            service->start(primary);
    });
}

void SyncModule::startRole(RoleStart role) {
    switch (role) {
    case RoleStart::primary:
        // Writes this device buffered while it was not the primary go into its own server.
        buffer_->replayIntoSelf();
        break;
    case RoleStart::secondary:
    case RoleStart::emergencyBuffer: {
        // The roster first, then the presence pings; the screen does not wait for either.
        const std::optional<std::string> address = primaryAddress_->address();
        const bool buffer = role == RoleStart::emergencyBuffer && device::isUsablePrimaryAddress(address);
        [](SyncModule* self, std::shared_ptr<bool> alive, bool buffer, std::string address) -> QCoro::Task<> {
            co_await self->rosterRefresher_->start();
            if (!*alive)
                co_return;
            self->presencePinger_->start();
            if (buffer)
                self->buffer_->start(address);
        }(this, alive_, buffer, address.value_or(std::string()));
        break;
    }
    case RoleStart::none:
        qCWarning(lcStartup).noquote() << "[startup] unknown device role"
                                       << QString::fromStdString(preferences_->get("device_role").value_or(""))
                                       << "; no role work is started";
        break;
    }
}

namespace {

// Stores the refused write and, when it was new, reports the unbooked card charges.
QCoro::Task<> keepRefusedCardWrite(std::shared_ptr<sync::SyncBufferService> buffer,
                                   std::shared_ptr<sync::UnbookedCardReporter> reporter,
                                   std::shared_ptr<sync::UnrecordedCardOpsChanges> changes,
                                   sync::RefusedCardWriteRecord record) {
    const bool stored = co_await buffer->recordRefusedCardWrite(std::move(record));
    if (stored) {
        if (changes)
            changes->raise();
        sync::triggerUnbookedCardReport([reporter] { return reporter; });
    }
}

} // namespace

void SyncModule::reportUnbookedCharges() {
    std::shared_ptr<sync::UnbookedCardReporter> reporter = unbookedReporter_;
    sync::triggerUnbookedCardReport([reporter] { return reporter; });
}

void SyncModule::publish(AppContext& c) {
    c.override(providers::unbookedCardReporter, unbookedReporter_);
    c.override(providers::pendingSaleStore, pendingSales_);
    const std::weak_ptr<sync::SyncBufferService> buffer = buffer_;
    const std::shared_ptr<sync::UnbookedCardReporter> reporter = unbookedReporter_;
    const std::shared_ptr<sync::UnrecordedCardOpsChanges> changes = unrecordedChanges_;
    c.override(providers::syncBufferService, buffer_);
    c.override(providers::unrecordedCardOpsChanges, unrecordedChanges_);
    c.override(providers::recordRefusedCardWrite,
               std::function<void(sync::RefusedCardWriteRecord)>([buffer, reporter, changes](sync::RefusedCardWriteRecord r) {
                   if (const auto service = buffer.lock())
                       utils::detach(keepRefusedCardWrite(service, reporter, changes, std::move(r)), [](std::exception_ptr e) {
                           qCWarning(lcStartup).noquote()
                               << "[SyncModule] a refused card write was not kept:"
                               << QString::fromStdString(obs::failureText(e));
                       });
               }));
    const auto locators = locatorFactory_;
    c.override(providers::primaryLocator, std::function<std::shared_ptr<network::PrimaryLocator>()>(
                                               [locators]() -> std::shared_ptr<network::PrimaryLocator> {
                                                   return locators ? locators() : nullptr;
                                               }));
}

void SyncModule::stop() {
    *alive_ = false;
    if (rosterRefresher_)
        rosterRefresher_->stop();
    if (presencePinger_)
        presencePinger_->stop();
    if (buffer_)
        buffer_->stop();
}

} // namespace glimmerpad::boot
