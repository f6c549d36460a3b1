#include "core/observability/command_poll.h"

#include "core/observability/command_executor.h"
#include "core/observability/obs_client.h"
#include "core/observability/obs_logger.h"
#include "core/utils/detach.h"

#include <QDebug>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCommandPoll, "glimmerpad.obs.poll")

namespace glimmerpad::obs {

namespace {

void reportFailure(const std::shared_ptr<ObsLogger>& logger, const std::string& message, std::exception_ptr failure) {
    qCDebug(lcCommandPoll).noquote() << QString::fromStdString("[obs] " + message);
    if (logger)
        logger->reportError(failureEvent(message, failure));
}

std::vector<ObsCommandAck> oneAck(std::string commandId, std::string status, std::optional<std::string> error) {
    return {ObsCommandAck{std::move(commandId), std::move(status), std::move(error)}};
}

} // namespace

CommandPoll::CommandPoll(Inputs inputs) : in_(std::move(inputs)) {}

CommandPoll::~CommandPoll() { *alive_ = false; }

QCoro::Task<> CommandPoll::run() {
    if (running_ || stopped_)
        co_return;
    running_ = true;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ObsClient> client = in_.client;
    const std::shared_ptr<ObsLogger> logger = in_.logger;
    std::exception_ptr failure;
    try {
        const std::optional<ObsCloudTarget> target = co_await readCloudTarget(in_.cloud);
        if (target && *alive) {
            std::vector<ObsCommand> commands =
                co_await client->pollCommands(target->deviceToken, target->endpoint, target->storeId);
            if (!commands.empty() && *alive && !stopped_)
                co_await in_.executor->dispatch(std::move(commands));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        reportFailure(logger, "command poll failed: " + failureText(failure), failure);
    if (*alive)
        running_ = false;
}

void CommandPoll::start() {
    utils::detach(run(), {});
}

QCoro::Task<bool> acknowledgeCommand(std::shared_ptr<ObsClient> client, ObsCloudSettings cloud,
                                     std::shared_ptr<ObsLogger> logger, std::string commandId, std::string status,
                                     std::optional<std::string> error) {
    bool confirmed = false;
    std::exception_ptr failure;
    try {
        const std::optional<ObsCloudTarget> target = co_await readCloudTarget(cloud);
        if (!target)
            co_return false;
        std::vector<ObsCommandAck> acks = oneAck(commandId, status, error);
        confirmed = co_await client->ackCommands(std::move(acks), target->deviceToken, target->endpoint, target->storeId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        reportFailure(logger, "ackCommand(" + commandId + ") failed: " + failureText(failure), failure);
        co_return false;
    }
    co_return confirmed;
}

} // namespace glimmerpad::obs
