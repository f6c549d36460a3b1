#pragma once

// The device's half of the store cloud's report dashboard: whether the primary offers it, and a
// one-time launch address for one of its views, asked of the primary (which holds the cloud's
// credentials) and checked again here against the device's own dashboard origin.

#include "core/observability/obs_event.h"
#include "core/utils/cloud_report_links.h"
#include "core/utils/timer.h"

#include <QCoro/QCoroTask>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::reporting {

enum class CloudReportsFailure {
    deviceUnauthorized, // this device may not open the cloud reports
    storeInactive,      // the store's cloud account is inactive
    unavailable,        // the reports service is down for a while
    network,            // the reports service or the primary cannot be reached
    primaryOutdated,    // the primary does not know the launch yet
    notAvailable,       // cloud reports are not set up for this store
    launchFailed,       // anything else, a launch address that fails its checks included
    webSessionBusy      // another web session of the store is open
};

// "deviceUnauthorized", ...
const char* cloudReportsFailureName(CloudReportsFailure failure);

class CloudReportsLaunchException : public std::runtime_error {
public:
    explicit CloudReportsLaunchException(CloudReportsFailure failure);
    CloudReportsFailure failure() const { return failure_; }

private:
    CloudReportsFailure failure_;
};

struct CloudLaunch {
    QUrl launchUrl; // passed validatedLaunchUri
};

class CloudReportsRepository {
public:
    using Reporter = std::function<void(obs::ObsEventDraft)>;
    static constexpr std::chrono::seconds kLaunchReceiveLimit{16};
    // The whole launch, connection and answer included: past it the launch is the network's failure.
    static constexpr std::chrono::seconds kLaunchLimit{18};

    // `timers` times the launch's overall limit (the event loop's when empty).
    CloudReportsRepository(std::shared_ptr<network::ApiClient> client, std::optional<utils::DashboardOrigin> origin,
                           Reporter report = {}, utils::TimerFactory timers = {});

    // Raises CloudReportsLaunchException; each failure is reported first.
    QCoro::Task<CloudLaunch> launch(utils::CloudReportView view, std::string locale);
    // True only for a 200 answer whose "cloud" is true; any failure is false (reported when `report`).
    QCoro::Task<bool> fetchCloudMode(bool report = true);

private:
    [[noreturn]] void fail(CloudReportsFailure failure) const;

    std::shared_ptr<network::ApiClient> client_;
    std::optional<utils::DashboardOrigin> origin_;
    Reporter report_;
    utils::TimerFactory timers_;
};

} // namespace glimmerpad::reporting
