#pragma once

// The cloud's diagnostic commands on the primary: upload a device's log, raise the log level for a
// while, switch capture, refresh the roster. Each command is carried to a settled end once per
// device and acknowledged; finished ids are remembered across restarts, and uploads that fail are
// tried again with growing pauses until the executor gives up.

#include "core/observability/obs_client.h"
#include "core/observability/obs_event.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::device {
class DevicePreferences;
}

namespace glimmerpad::obs {

class ObsCaptureSwitch;
class ObsLogLevelStore;
class ObsLogger;
class RemoteLogRequestStore;

// The ids of the commands finished on this device, oldest first, at most `limit` of them, in the
// device preferences.
class ExecutedCommandStore {
public:
    static constexpr const char* kPreferenceKey = "obs_executed_commands";
    static constexpr std::size_t kDefaultLimit = 200;

    explicit ExecutedCommandStore(device::DevicePreferences& preferences, std::size_t limit = kDefaultLimit)
        : preferences_(preferences), limit_(limit) {}

    std::vector<std::string> ids() const;
    bool contains(const std::string& id) const;
    // Appends a new id, dropping the oldest beyond the limit; a known id changes nothing.
    void add(const std::string& id);

private:
    device::DevicePreferences& preferences_;
    std::size_t limit_;
};

class CommandExecutor {
public:
    // (command id, "acked" or "failed", error text): true when the cloud confirmed it.
    using Acknowledge =
        std::function<QCoro::Task<bool>(std::string commandId, std::string status, std::optional<std::string> error)>;
    // The ids of the roster's devices other than the primary; none when no roster is stored.
    using SecondaryIds = std::function<std::optional<std::set<std::string>>()>;
    using RefreshRoster = std::function<QCoro::Task<bool>()>;
    using Upload = std::function<QCoro::Task<bool>(std::string commandId, std::optional<std::int64_t> fromTs)>;
    using UploadPrebuilt =
        std::function<QCoro::Task<bool>(std::string commandId, std::string deviceId, std::optional<std::int64_t> fromTs,
                                        QByteArray gzipBytes, std::optional<std::int64_t> toTs)>;

    static constexpr int kGiveUpAfter = 8;
    static constexpr std::chrono::minutes kLongestPause{60};
    static constexpr std::chrono::seconds kRetryGiveUpAfter{3600};

    struct Inputs {
        Acknowledge acknowledge;
        ObsCaptureSwitch* captureSwitch = nullptr;
        ExecutedCommandStore* executed = nullptr;
        SecondaryIds secondaryIds;
        ObsLogLevelStore* levels = nullptr;
        std::shared_ptr<ObsLogger> logger;
        RemoteLogRequestStore* remoteLogs = nullptr;
        RefreshRoster refreshRoster;
        std::string deviceId;
        Upload upload;
        UploadPrebuilt uploadPrebuilt;
        std::chrono::milliseconds rosterRefreshLimit{15000};
        ObsClock clock = systemNowMs;   // the times of retries
    };

    explicit CommandExecutor(Inputs inputs);
    ~CommandExecutor();

    // Runs a polled batch, one command after another; one command's failure is reported and the
    // batch goes on.
    QCoro::Task<> dispatch(std::vector<ObsCommand> commands);

    // Failures of an upload so far and the earliest time of its next try (none: no record).
    struct FailureRecord {
        int count = 0;
        std::int64_t nextTryMs = 0;
    };
    std::optional<FailureRecord> failureOf(const std::string& commandId) const;

private:
    QCoro::Task<> run(ObsCommand command);
    QCoro::Task<> runOwnUpload(ObsCommand command);
    QCoro::Task<> runSetLogLevel(ObsCommand command);
    QCoro::Task<> runSetCapture(ObsCommand command);
    QCoro::Task<> runRosterChanged(ObsCommand command);
    QCoro::Task<> runUnknown(ObsCommand command);
    QCoro::Task<> runRemoteUpload(ObsCommand command, std::string deviceId, std::optional<std::int64_t> fromTs,
                                  std::optional<std::int64_t> toTs);
    QCoro::Task<bool> tracked(ObsCommand command, std::function<QCoro::Task<bool>()> action, bool remote);
    QCoro::Task<> recordFailure(ObsCommand command, bool remote);
    QCoro::Task<> giveUp(ObsCommand command, bool remote);
    // Refreshes the roster within its limit; a time-out leaves a breadcrumb, a failure is swallowed.
    QCoro::Task<> refreshRosterWithinLimit();
    // The acknowledgement; when confirmed the id counts as finished.
    QCoro::Task<bool> acknowledge(std::string commandId, std::string status, std::optional<std::string> error);
    void note(const std::string& note, const std::string& text);
    void reportFailure(const ObsCommand& command, std::exception_ptr failure);

    Inputs in_;
    std::set<std::string> running_;
    std::map<std::string, FailureRecord> failures_;
};

} // namespace glimmerpad::obs
