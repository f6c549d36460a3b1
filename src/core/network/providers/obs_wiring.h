#pragma once

#include "core/device/change_listeners.h"
#include "core/observability/capture_switch.h"
#include "core/observability/error_event_uploader.h"
#include "core/observability/obs_logger.h"
#include "core/observability/obs_metrics.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::storage {
class SecureCredentialStore;
}
namespace glimmerpad::device {
class DevicePreferences;
class DeviceRoleNotifier;
}
namespace glimmerpad::network {
class ApiClient;
class CloudSyncConfig;
struct ClientEvent;
class ClientBundleProvider;
}

namespace glimmerpad::obs {

class ObsClient;
class SecondaryLogRelay;

struct ObsServicesInputs {
    QString dataDirectory;                          // the ring files and the upload queue live under <dir>/obs
    device::DevicePreferences* preferences = nullptr;   // required; outlives the services
    std::string deviceId;
    ObsCloudSettings cloud;                         // read at each upload
    TextSource primaryAddress;                      // the stored primary address
    TextSource primaryFingerprint;                  // the primary's certificate pin from the roster
    std::uint16_t apiPort = network::kDefaultApiPort; // the configured port of the primary
    ObsClock clock = systemNowMs;
};

// The observability objects of the process, assembled once at start-up in dependency order: level
// store and capture switch, primary capability, counters, logger over the ring files and the upload
// queue, the cloud client, the sinks and the uploader (started at once). Everything lives until the
// program ends.
class ObsServices {
public:
    explicit ObsServices(ObsServicesInputs inputs);
    ~ObsServices();
    ObsServices(const ObsServices&) = delete;
    ObsServices& operator=(const ObsServices&) = delete;

    const std::shared_ptr<ObsLogger>& logger() const { return logger_; }
    ObsMetrics& metrics() { return *metrics_; }
    ErrorEventUploader& uploader() { return *uploader_; }
    ObsPrimaryCapability& primaryCapability() { return *capability_; }
    ObsCaptureSwitch& captureSwitch() { return *capture_; }
    // The cloud client of the event uploads, which the log bundles and the commands share.
    const std::shared_ptr<ObsClient>& client() const { return client_; }

    // The client a secondary forwards its events through; read at each forward. Set once the
    // network clients exist.
    void setLanClientSource(std::function<std::shared_ptr<network::ApiClient>()> source);
    // The uploader's reset-and-wake after the primary was found again.
    void resetAndWakeUploader();
    // What it built, each by its own type's name, in the order it built them.
    std::vector<std::string> parts() const;

private:
    ObsServicesInputs in_;
    std::unique_ptr<ObsCaptureSwitch> capture_;
    std::unique_ptr<ObsPrimaryCapability> capability_;
    std::unique_ptr<ObsMetrics> metrics_;
    std::shared_ptr<ObsLogger> logger_;
    std::shared_ptr<ObsClient> client_;
    std::shared_ptr<CloudEventSink> cloudSink_;
    std::shared_ptr<PrimaryForwardSink> primarySink_;
    std::shared_ptr<RoleAwareSink> roleSink_;
    std::shared_ptr<std::function<std::shared_ptr<network::ApiClient>()>> lanClient_;
    std::unique_ptr<ErrorEventUploader> uploader_;
};

// The cloud settings of the store: the endpoint and the store id from its app settings, the device
// token from the secure store, or the store's own sync token when the secure store has none. Each
// read goes to the store thread and arrives later; the caller never waits on the store. Both
// objects outlive the settings.
ObsCloudSettings cloudSettingsFromStore(db::AppDatabase& database, storage::SecureCredentialStore* secrets);
// The same through the one cloud configuration of the program.
ObsCloudSettings cloudSettingsFromConfig(std::shared_ptr<const network::CloudSyncConfig> config,
                                         storage::SecureCredentialStore* secrets);

// The event the network layer reports, filed through the logger.
ObsEventDraft draftFromClientEvent(const network::ClientEvent& event);
std::function<void(const network::ClientEvent&)> clientEventReporter(std::shared_ptr<ObsLogger> logger);

// Keeps one secondary log relay for the life of the program: built anew (the old one stopped, the
// primary capability back to unknown) whenever the relay client is rebuilt, which happens on every
// change of the device role or the primary's address; started unless the device is the primary.
class SecondaryLogRelayKeeper {
public:
    using RelayFactory = std::function<std::unique_ptr<SecondaryLogRelay>(std::shared_ptr<network::ApiClient>)>;

    SecondaryLogRelayKeeper(ObsServices& services, network::ClientBundleProvider& relayClient,
                            device::DeviceRoleNotifier& roles, RelayFactory factory = {});
    ~SecondaryLogRelayKeeper();

    SecondaryLogRelay* relay() const { return relay_.get(); }
    bool running() const { return running_; }
    // Starts the relay again after an emergency-buffer period (it is not started on a primary).
    void start();

private:
    void rebuild();

    ObsServices& services_;
    network::ClientBundleProvider& relayClient_;
    device::DeviceRoleNotifier& roles_;
    RelayFactory factory_;
    std::unique_ptr<SecondaryLogRelay> relay_;
    bool running_ = false;
    device::Subscription watch_;
};

} // namespace glimmerpad::obs
