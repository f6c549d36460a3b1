#pragma once

// The primary's poll of the cloud's diagnostic commands, and the acknowledgement the command
// executor sends back. Both read the cloud address, the store id and the device token at each use
// and ask nothing while one of them is missing.

#include "core/observability/obs_cloud_settings.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::obs {

class CommandExecutor;
class ObsClient;
class ObsLogger;

class CommandPoll {
public:
    struct Inputs {
        std::shared_ptr<ObsClient> client;
        ObsCloudSettings cloud;
        CommandExecutor* executor = nullptr;
        std::shared_ptr<ObsLogger> logger;
    };

    explicit CommandPoll(Inputs inputs);
    ~CommandPoll();
    CommandPoll(const CommandPoll&) = delete;
    CommandPoll& operator=(const CommandPoll&) = delete;

    // One poll: nothing while a poll runs already or once stopped; the pending commands go to the
    // executor, which this waits for. Failures are reported, never thrown.
    QCoro::Task<> run();
    // The same, not awaited.
    void start();
    // No poll starts from now on.
    void stop() { stopped_ = true; }
    bool running() const { return running_; }

private:
    Inputs in_;
    bool running_ = false;
    bool stopped_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Sends one acknowledgement; false without the cloud settings, for an answer the cloud did not
// confirm, and for a failure (reported).
QCoro::Task<bool> acknowledgeCommand(std::shared_ptr<ObsClient> client, ObsCloudSettings cloud,
                                     std::shared_ptr<ObsLogger> logger, std::string commandId, std::string status,
                                     std::optional<std::string> error);

} // namespace glimmerpad::obs
