#pragma once

#include "core/observability/log_bundle.h"
#include "core/observability/obs_event.h"
#include "core/utils/timer.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::obs {

class ObsCaptureSwitch;
class ObsLogger;
class ObsPrimaryCapability;
class RingBufferStore;

struct SecondaryLogRelayOptions {
    std::chrono::milliseconds firstPoll{5000};
    std::chrono::milliseconds pollInterval{60000};
    // While the primary answers that it has no log requests to offer.
    std::chrono::milliseconds unsupportedPollInterval{1800000};
    // A failure streak is reported once it has lasted this long.
    std::chrono::milliseconds failureReportAfter{600000};
    std::size_t maxBundleBytes = kMaxLogBundleBytes;
    std::function<double()> random;          // uniform in [0, 1); the system's generator when empty
    ObsClock clock;                           // systemNowMs when empty
    std::unique_ptr<utils::Timer> timer;      // the event loop's timer when empty
};

// On a device that is not the primary: asks the primary about once a minute whether the cloud
// wants this device's log, uploads a bundle for each pending request, and copies the primary's
// capture switch into this device's. Lives on the event loop's thread; never throws.
class SecondaryLogRelay {
public:
    // The capability and the capture switch are optional; all pointed-to objects outlive the relay.
    SecondaryLogRelay(ObsPrimaryCapability* capability, ObsCaptureSwitch* captureSwitch,
                      std::shared_ptr<network::ApiClient> client, std::shared_ptr<ObsLogger> logger,
                      std::shared_ptr<RingBufferStore> ring, SecondaryLogRelayOptions options = {});
    ~SecondaryLogRelay();
    SecondaryLogRelay(const SecondaryLogRelay&) = delete;
    SecondaryLogRelay& operator=(const SecondaryLogRelay&) = delete;

    // (Re)starts polling: the first poll comes after the first-poll delay.
    void start();
    // Ends polling; a poll under way finishes but schedules nothing more.
    void stop();
    // One poll with its answers.
    QCoro::Task<> pollOnce();

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace glimmerpad::obs
