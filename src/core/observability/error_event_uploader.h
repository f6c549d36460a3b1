#pragma once

#include "core/network/lan/api_address.h"
#include "core/observability/obs_cloud_settings.h"
#include "core/observability/obs_event.h"
#include "core/utils/timer.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::obs {

class ObsClient;
class PendingEventQueue;

// What became of one batch. skipped: nothing was sent because the destination is not available
// now; that is not a failure.
struct SinkResult {
    bool ok = false;
    std::set<std::string> rejectedIds;
    std::optional<int> retryAfterSeconds;
    bool skipped = false;

    static SinkResult skippedResult() { return SinkResult{false, {}, std::nullopt, true}; }
    static SinkResult failed() { return SinkResult{}; }
};

// A destination for batches of event records made by one source device.
class ObsEventSink {
public:
    virtual ~ObsEventSink() = default;
    virtual QCoro::Task<SinkResult> send(std::vector<nlohmann::ordered_json> events, std::string sourceDeviceId) = 0;
};

// Sends to the store's cloud with this device's token.
class CloudEventSink : public ObsEventSink {
public:
    CloudEventSink(std::shared_ptr<ObsClient> client, ObsCloudSettings settings)
        : client_(std::move(client)), settings_(std::move(settings)) {}
    QCoro::Task<SinkResult> send(std::vector<nlohmann::ordered_json> events, std::string sourceDeviceId) override;

private:
    std::shared_ptr<ObsClient> client_;
    ObsCloudSettings settings_;
};

// Forwards a secondary's events to its primary over the store network.
class PrimaryForwardSink : public ObsEventSink {
public:
    struct Sources {
        TextSource primaryAddress;                                   // the primary_device_ip preference
        TextSource primaryFingerprint;                               // the primary's certificate pin from the roster
        std::function<std::shared_ptr<network::ApiClient>()> lanClient;   // none until the app has one
        std::function<bool()> primaryAcceptsEvents;
        std::uint16_t apiPort = network::kDefaultApiPort; // the configured port of the primary
    };
    explicit PrimaryForwardSink(Sources sources) : sources_(std::move(sources)) {}
    QCoro::Task<SinkResult> send(std::vector<nlohmann::ordered_json> events, std::string sourceDeviceId) override;

private:
    std::shared_ptr<network::ApiClient> dedicatedClient(const std::string& address, const std::string& pin);

    Sources sources_;
    std::string dedicatedKey_;
    std::shared_ptr<network::ApiClient> dedicated_;
};

// Chooses the destination by the device role: the cloud on the primary, the primary on a
// secondary; the emergency buffer keeps its events.
class RoleAwareSink : public ObsEventSink {
public:
    RoleAwareSink(TextSource deviceRole, std::shared_ptr<ObsEventSink> cloud, std::shared_ptr<ObsEventSink> primary)
        : role_(std::move(deviceRole)), cloud_(std::move(cloud)), primary_(std::move(primary)) {}
    QCoro::Task<SinkResult> send(std::vector<nlohmann::ordered_json> events, std::string sourceDeviceId) override;

private:
    TextSource role_;
    std::shared_ptr<ObsEventSink> cloud_;
    std::shared_ptr<ObsEventSink> primary_;
};

// Delay after n consecutive failed sends: 60 s doubling up to 960 s, then 1920 s.
std::chrono::seconds obsBackoffDelay(int failures);

// Drains the pending event queue into the sink in batches of one source device, every 300 s and
// 5 s after the last of a burst of new events, backing off after failures.
class ErrorEventUploader : public QObject {
    Q_OBJECT
public:
    struct Options {
        int batchEvents = 100;
        std::size_t batchChars = 716800;
        int batchesPerDrain = 10;
        std::chrono::milliseconds period{300000};
        std::chrono::milliseconds pokeDelay{5000};
        utils::TimerFactory timers;   // the event loop's timers when empty
    };

    ErrorEventUploader(std::shared_ptr<PendingEventQueue> queue, std::shared_ptr<ObsEventSink> sink,
                       ObsClock clock = systemNowMs, QObject* parent = nullptr);
    ErrorEventUploader(std::shared_ptr<PendingEventQueue> queue, std::shared_ptr<ObsEventSink> sink, Options options,
                       ObsClock clock = systemNowMs, QObject* parent = nullptr);
    ~ErrorEventUploader() override;

    // Starts the periodic drain and drains once at once.
    void start();
    // (Re)arms the one-shot drain after the poke delay. Callable from any thread.
    void poke();
    // Clears the failure count and the retry-not-before time. Callable from any thread.
    void resetBackoff();
    // True when at least one batch was delivered.
    QCoro::Task<bool> drainOnce();

    int failures() const { return failures_; }
    std::optional<std::int64_t> notBefore() const { return notBefore_; }
    bool draining() const { return draining_; }

signals:
    // After every drain, with whether something was delivered.
    void drained(bool delivered);

private:
    void fail(std::optional<int> retryAfterSeconds);
    void runDrain();

    std::shared_ptr<PendingEventQueue> queue_;
    std::shared_ptr<ObsEventSink> sink_;
    Options options_;
    ObsClock clock_;
    int failures_ = 0;
    std::optional<std::int64_t> notBefore_;
    bool draining_ = false;
    std::unique_ptr<utils::Timer> periodic_;
    std::unique_ptr<utils::Timer> pokeTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::obs
