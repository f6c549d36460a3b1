#include "core/network/providers/obs_wiring.h"

#include "core/cloud/cloud_sync_config.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/device/device_preferences.h"
#include "core/device/device_role.h"
#include "core/network/providers/api_client_provider.h"
#include "core/network/client/money_failure.h"
#include "core/observability/obs_client.h"
#include "core/observability/obs_log_level_store.h"
#include "core/observability/obs_seq.h"
#include "core/observability/ring_buffer_store.h"
#include "core/observability/pending_event_queue.h"
#include "core/observability/secondary_log_relay.h"

#include "core/storage/secure_credential_store.h"
#include "core/utils/type_label.h"

#include <QDebug>
#include <QLoggingCategory>

namespace glimmerpad::obs {

ObsServices::ObsServices(ObsServicesInputs inputs) : in_(std::move(inputs)) {
    device::DevicePreferences& prefs = *in_.preferences;
    capture_ = std::make_unique<ObsCaptureSwitch>(prefs);
    // Until the uploader exists a confirmed primary has nothing to wake.
    capability_ = std::make_unique<ObsPrimaryCapability>([this] {
        if (uploader_)
            uploader_->poke();
    });
    metrics_ = std::make_unique<ObsMetrics>(prefs);
    logger_ = ObsLogger::open(in_.dataDirectory, prefs, in_.deviceId, in_.clock);
    PendingEventQueue::compactOnStartup(logger_->queue());
    ObsMetrics* metrics = metrics_.get();
    logger_->setErrorCounterHook([metrics] { metrics->incErrorCount(); });

    client_ = std::make_shared<ObsClient>();
    lanClient_ = std::make_shared<std::function<std::shared_ptr<network::ApiClient>()>>();
    auto cloud = std::make_shared<CloudEventSink>(client_, in_.cloud);
    cloudSink_ = cloud;
    PrimaryForwardSink::Sources forward;
    forward.primaryAddress = in_.primaryAddress;
    forward.primaryFingerprint = in_.primaryFingerprint;
    forward.apiPort = in_.apiPort;
    forward.lanClient = [lan = lanClient_]() -> std::shared_ptr<network::ApiClient> { return *lan ? (*lan)() : nullptr; };
    forward.primaryAcceptsEvents = [capability = capability_.get()] { return capability->isSupported(); };
    auto primary = std::make_shared<PrimaryForwardSink>(std::move(forward));
    primarySink_ = primary;
    // The emergency buffer keeps its events until it is a secondary or the primary again.
    TextSource role = [&prefs]() -> std::optional<std::string> { return prefs.get("device_role"); };
    auto sink = std::make_shared<RoleAwareSink>(std::move(role), std::move(cloud), std::move(primary));
    roleSink_ = sink;
    uploader_ = std::make_unique<ErrorEventUploader>(logger_->queue(), std::move(sink), in_.clock);
    ErrorEventUploader* uploader = uploader_.get();
    logger_->setUploadHook([uploader] { uploader->poke(); });
    uploader_->start();
}

ObsServices::~ObsServices() {
    // Hooks first: nothing may poke an uploader that is going away.
    logger_->setUploadHook({});
    logger_->setErrorCounterHook({});
    logger_->flush();
}

std::vector<std::string> ObsServices::parts() const {
    using utils::typeLabel;
    std::vector<std::string> out;
    const auto add = [&out](const std::string& label, const void* object) {
        if (object)
            out.push_back(label);
    };
    add(typeLabel<ObsLogLevelStore>(), logger_->logLevelStore());
    add(typeLabel<ObsCaptureSwitch>(), capture_.get());
    add(typeLabel<ObsPrimaryCapability>(), capability_.get());
    add(typeLabel<ObsMetrics>(), metrics_.get());
    add(typeLabel<RingBufferStore>(), logger_->ringStore().get());
    add(typeLabel<PendingEventQueue>(), logger_->queue().get());
    add(typeLabel<ObsSeq>(), logger_->seq().get());
    add(typeLabel<ObsLogger>(), logger_.get());
    add(typeLabel<ObsClient>(), client_.get());
    add(typeLabel<CloudEventSink>(), cloudSink_.get());
    add(typeLabel<PrimaryForwardSink>(), primarySink_.get());
    add(typeLabel<RoleAwareSink>(), roleSink_.get());
    add(typeLabel<ErrorEventUploader>(), uploader_.get());
    return out;
}

void ObsServices::setLanClientSource(std::function<std::shared_ptr<network::ApiClient>()> source) {
    *lanClient_ = std::move(source);
}

void ObsServices::resetAndWakeUploader() {
    uploader_->resetBackoff();
    uploader_->poke();
}

namespace {

Q_LOGGING_CATEGORY(lcObsSettings, "glimmerpad.obs.settings")

// A cloud setting; none when absent, empty or unreadable.
QCoro::Task<std::optional<std::string>> guardedSetting(std::shared_ptr<const network::CloudSyncConfig> config,
                                                       std::optional<std::string> (network::CloudSyncConfig::*getter)() const) {
    try {
        // Named, not a temporary in the co_await: GCC 12 destroys captured temporaries there twice.
        const auto read = [config, getter](db::AppDatabase&) { return ((*config).*getter)(); };
        auto reading = config->database().run(read);
        co_return co_await std::move(reading);
    } catch (const std::exception& e) {
        qCWarning(lcObsSettings) << "[ObsServices] a cloud setting is unreadable:" << e.what();
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<std::string>> deviceToken(std::shared_ptr<const network::CloudSyncConfig> config,
                                                    storage::SecureCredentialStore* secrets) {
    if (secrets) {
        try {
            if (auto token = secrets->deviceToken(); token && !token->empty())
                co_return token;
        } catch (const std::exception&) {
            // An unreadable keyring falls back to the store's own token.
        }
    }
    QCoro::Task<std::optional<std::string>> read = guardedSetting(config, &network::CloudSyncConfig::tokenNow);
    co_return co_await std::move(read);
}

} // namespace

ObsCloudSettings cloudSettingsFromConfig(std::shared_ptr<const network::CloudSyncConfig> config,
                                         storage::SecureCredentialStore* secrets) {
    ObsCloudSettings settings;
    settings.endpoint = [config] { return guardedSetting(config, &network::CloudSyncConfig::endpointNow); };
    settings.storeId = [config] { return guardedSetting(config, &network::CloudSyncConfig::storeIdNow); };
    settings.deviceToken = [config, secrets] { return deviceToken(config, secrets); };
    return settings;
}

ObsCloudSettings cloudSettingsFromStore(db::AppDatabase& database, storage::SecureCredentialStore* secrets) {
    return cloudSettingsFromConfig(std::make_shared<const network::CloudSyncConfig>(database, std::string()), secrets);
}

ObsEventDraft draftFromClientEvent(const network::ClientEvent& event) {
    ObsEventDraft draft;
    draft.type = event.type;
    draft.severity = event.severity == "fatal"     ? ObsSeverity::fatal
                     : event.severity == "warning" ? ObsSeverity::warning
                                                   : ObsSeverity::error;
    draft.message = event.message;
    if (event.context.is_object())
        for (auto it = event.context.begin(); it != event.context.end(); ++it)
            draft.context[it.key()] = it.value();
    return draft;
}

std::function<void(const network::ClientEvent&)> clientEventReporter(std::shared_ptr<ObsLogger> logger) {
    return [logger = std::move(logger)](const network::ClientEvent& event) {
        if (logger)
            logger->reportError(draftFromClientEvent(event));
    };
}

SecondaryLogRelayKeeper::SecondaryLogRelayKeeper(ObsServices& services, network::ClientBundleProvider& relayClient,
                                                 device::DeviceRoleNotifier& roles, RelayFactory factory)
    : services_(services), relayClient_(relayClient), roles_(roles), factory_(std::move(factory)) {
    if (!factory_) {
        factory_ = [this](std::shared_ptr<network::ApiClient> client) {
            return std::make_unique<SecondaryLogRelay>(&services_.primaryCapability(), &services_.captureSwitch(),
                                                       std::move(client), services_.logger(),
                                                       services_.logger()->ringStore());
        };
    }
    watch_ = relayClient_.onInvalidated([this] { rebuild(); });
    rebuild();
}

SecondaryLogRelayKeeper::~SecondaryLogRelayKeeper() {
    if (relay_)
        relay_->stop();
}

void SecondaryLogRelayKeeper::rebuild() {
    if (relay_)
        relay_->stop();
    running_ = false;
    // A secondary that moved to another primary forwards nothing until the new one confirms it.
    services_.primaryCapability().reset();
    relay_ = factory_(relayClient_.client());
    if (roles_.role() != device::DeviceRole::primary)
        start();
}

void SecondaryLogRelayKeeper::start() {
    if (!relay_ || roles_.role() == device::DeviceRole::primary)
        return;
    relay_->start();
    running_ = true;
}

} // namespace glimmerpad::obs
