#include "app/boot/modules/sync_module.h"

#include "app/boot/modules/device_module.h"
#include "app/boot/modules/identity_module.h"
#include "app/boot/modules/network_module.h"
#include "app/boot/modules/observability_module.h"
#include "core/device/device_preferences.h"
#include "core/device/device_role.h"
#include "core/network/lan/roster_store.h"
#include "core/network/providers/api_client_provider.h"
#include "core/network/providers/obs_wiring.h"
#include "core/sync/primary_locator_provider.h"
#include "core/sync/roster_workers.h"
#include "core/sync/sync_buffer_wiring.h"
#include "core/sync/unbooked_card_reporter.h"
#include "core/terminal/pending_sale_store.h"
#include "core/utils/redaction.h"
#include "shared/boot/app_context.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcStartup)

namespace glimmerpad::boot {

void SyncModule::build(std::uint16_t apiPort, DeviceModule& device, IdentityModule& identity, ObservabilityModule& obs,
                       NetworkModule& network) {
    network::ApiClientProvider* api = &network.providers().apiClientProvider();
    auto client = [api] { return api->client(); };
    std::function<void(const network::ClientEvent&)> report = obs::clientEventReporter(obs.logger());

    rosterRefresher_ = objects_.keep(std::make_unique<sync::SecondaryRosterRefresher>(client, identity.roster(), report));
    presencePinger_ = objects_.keep(std::make_unique<sync::SecondaryPresencePinger>(client));

    sync::SyncBufferWiring w;
    w.database = &device.database();
    w.clientSource = client;
    network::RosterStore* roster = &identity.roster();
    w.pingClients = sync::pinnedPingClients([roster] { return roster->primaryCertFingerprint(); }, apiPort);
    sync::PrimaryLocatorInputs locator;
    locator.ownDeviceId = device.deviceId();
    locator.apiPort = apiPort;
    locator.keypair = &identity.keypair();
    locator.roster = roster;
    locator.reportEvent = report;
    w.locator = [locator] { return sync::primaryLocatorProvider(locator); };
    locatorFactory_ = w.locator;
    w.roles = &device.roles();
    device::PrimaryAddressProvider* address = &device.primaryAddress();
    w.storedPrimaryAddress = [address] { return address->address(); };
    w.refreshPrimaryAddress = [address] { address->invalidate(); };
    w.epochs = &network.providers().primaryEpochCache();
    sync::SecondaryRosterRefresher* refresher = rosterRefresher_;
    sync::SecondaryPresencePinger* pinger = presencePinger_;
    ObservabilityModule* o = &obs;
    w.startRosterRefresher = [refresher]() -> QCoro::Task<> { co_await refresher->start(); };
    w.startPresencePinger = [pinger] { pinger->start(); };
    w.startLogRelay = [o] {
        if (o->relay())
            o->relay()->start();
    };
    w.resetAndWakeUploader = [o] { o->services().resetAndWakeUploader(); };
    w.triggerUnbookedCardReport = [this] { reportUnbookedCharges(); };
    w.reportEvent = report;
    w.maskPath = [](const std::string& path) { return obs::maskSensitivePath(path); };
    buffer_ = objects_.keep(sync::syncBufferServiceProvider(std::move(w)));
    std::shared_ptr<obs::ObsLogger> logger = obs.logger();
    pendingSales_ = objects_.keep(terminal::pendingSaleStoreProvider(device.preferences(), logger));
    unbookedReporter_ = objects_.keep(
        sync::unbookedCardReporterProvider(client, *buffer_, pendingSales_, device.database(), logger, {}));
}

std::shared_ptr<network::PrimaryLocator> SyncModule::locator() const {
    return locatorFactory_ ? locatorFactory_() : nullptr;
}

void SyncModule::startRole(RoleStart role, DeviceModule& device) {
    switch (role) {
    case RoleStart::primary:
        // Writes this device buffered while it was not the primary go into its own server.
        buffer_->replayIntoSelf();
        break;
    case RoleStart::secondary:
    case RoleStart::emergencyBuffer: {
        // The roster first, then the presence pings; the screen does not wait for either.
        const std::optional<std::string> address = device.primaryAddress().address();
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
                                       << QString::fromStdString(device.preferences().get("device_role").value_or(""))
                                       << "; no role work is started";
        break;
    }
}

void SyncModule::reportUnbookedCharges() {
    std::shared_ptr<sync::UnbookedCardReporter> reporter = unbookedReporter_;
    sync::triggerUnbookedCardReport([reporter] { return reporter; });
}

void SyncModule::publish(AppContext& c) {
    c.override(providers::unbookedCardReporter, unbookedReporter_);
    c.override(providers::pendingSaleStore, pendingSales_);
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
