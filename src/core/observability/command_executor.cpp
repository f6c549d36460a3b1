/*
 * Runs the commands the cloud sends to this device, one after another, and settles each with an
 * acknowledgement or an upload. `dispatch` skips what is done, paused or already running, and
 * `run` picks the handler by type. Settled ids go to the ExecutedCommandStore, so a command
 * delivered again is not repeated; one that is not settled is left for a later delivery. Uploads
 * go through `tracked`, which counts failures in `failures_`, spaces the tries further and further
 * apart, and gives up at a limit.
 */
#include "core/observability/command_executor.h"

#include "core/device/device_preferences.h"
#include "core/observability/capture_switch.h"
#include "core/observability/obs_log_level_store.h"
#include "core/observability/obs_logger.h"
#include "core/observability/remote_log_request_store.h"
#include "core/utils/detach.h"
#include "core/utils/wake_timer.h"

#include <QCoro/QCoroSignal>

#include <QDebug>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcCommands, "glimmerpad.obs.commands")

namespace glimmerpad::obs {

using nlohmann::ordered_json;

namespace {

std::optional<std::int64_t> intParam(const ordered_json& params, const char* key) {
    // A value of the wrong type reads as missing, and so does everything when the parameters are
    // no object.
    const auto it = params.find(key);
    if (it == params.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<std::int64_t>();
}

std::optional<std::string> textParam(const ordered_json& params, const char* key) {
    const auto it = params.find(key);
    if (it == params.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

std::optional<bool> boolParam(const ordered_json& params, const char* key) {
    const auto it = params.find(key);
    if (it == params.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

// 1, 2, 4, ... 32 minutes, then 60, after the first to the seventh failure.
std::int64_t pauseMsAfter(int failuresSoFar) {
    // The exponent stops at 6, so a high count cannot overflow the shift. 0 earlier failures give
    // 1 minute, 3 give 8, and 6 give 64, which the longest pause cuts down.
    const std::int64_t minutes = std::min<std::int64_t>(std::int64_t(1) << std::min(failuresSoFar, 6),
                                                        CommandExecutor::kLongestPause.count());
    return minutes * 60 * 1000;
}

// Whether a roster refresh ended before its limit.
struct RefreshRace {
    // Shared by the waiter and the refresh, because the refresh may still be running after the
    // waiter has given up on it.
    bool done = false;
    utils::WakeTimer timer;
};

QCoro::Task<> refreshInto(std::shared_ptr<RefreshRace> race, CommandExecutor::RefreshRoster refresh) {
    try {
        co_await refresh();
    } catch (...) {
        // A failed refresh counts as over; the roster is read again either way.
    }
    // Set before the timer is restarted, so the waiter finds it true when it wakes and does not
    // report a timeout.
    race->done = true;
    race->timer.start(0);
}

} // namespace

std::vector<std::string> ExecutedCommandStore::ids() const {
    std::vector<std::string> out;
    const auto stored = preferences_.get(kPreferenceKey);
    if (!stored)
        return out;
    // Parsing without exceptions: broken text gives a value that is no array and so reads as an
    // empty list.
    const auto list = nlohmann::json::parse(*stored, nullptr, false);
    if (!list.is_array())
        return out;
    for (const auto& item : list)
        if (item.is_string())
            out.push_back(item.get<std::string>());
    return out;
}

bool ExecutedCommandStore::contains(const std::string& id) const {
    const auto list = ids();
    return std::find(list.begin(), list.end(), id) != list.end();
}

void ExecutedCommandStore::add(const std::string& id) {
    std::vector<std::string> list = ids();
    if (std::find(list.begin(), list.end(), id) != list.end())
        return;
    list.push_back(id);
    // The oldest ids sit at the front and go first: with a limit of 3, adding a fourth id drops
    // the first. An id already in the list returned above and keeps its place.
    if (list.size() > limit_)
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - limit_));
    preferences_.set(kPreferenceKey, nlohmann::json(list).dump());
}

CommandExecutor::CommandExecutor(Inputs inputs) : in_(std::move(inputs)) {}

CommandExecutor::~CommandExecutor() = default;

std::optional<CommandExecutor::FailureRecord> CommandExecutor::failureOf(const std::string& commandId) const {
    const auto it = failures_.find(commandId);
    if (it == failures_.end())
        return std::nullopt;
    return it->second;
}

void CommandExecutor::note(const std::string& note, const std::string& text) {
    if (in_.logger)
        in_.logger->breadcrumb("obs", ordered_json{{"note", note}}, text);
}

void CommandExecutor::reportFailure(const ObsCommand& command, std::exception_ptr failure) {
    const std::string message =
        "command " + command.commandId + " (" + command.type + ") failed: " + failureText(failure);
    qCDebug(lcCommands).noquote() << QStringLiteral("[CommandExecutor] %1").arg(QString::fromStdString(message));
    if (in_.logger)
        in_.logger->reportError(failureEvent(message, failure));
}

QCoro::Task<> CommandExecutor::dispatch(std::vector<ObsCommand> commands) {
    for (const ObsCommand& each : commands) {
        const ObsCommand command = each;
        const std::string id = command.commandId;
        // Checked when a command's turn comes, not once for the whole list, since earlier commands
        // may have taken long and another dispatch may have settled this one meanwhile.
        if (in_.executed->contains(id))
            continue;
        // Still in its pause after a failed upload; it is tried again by the first dispatch after
        // that time.
        if (const auto record = failureOf(id); record && record->nextTryMs > in_.clock())
            continue;
        // While a command waits on the network, another dispatch may start with the same list; the
        // id in `running_` keeps it from running twice at once.
        if (!running_.insert(id).second)
            continue;
        // The exception is kept, so the id leaves `running_` on both paths and one failing command
        // does not stop those after it.
        std::exception_ptr failure;
        try {
            co_await run(command);
        } catch (...) {
            failure = std::current_exception();
        }
        running_.erase(id);
        if (failure)
            reportFailure(command, failure);
    }
}

QCoro::Task<> CommandExecutor::run(ObsCommand command) {
    if (command.type == "upload_logs") {
        const std::optional<std::string> device = textParam(command.params, "deviceId");
        // A missing or empty device id, or this device's own, means its own log.
        if (device && !device->empty() && *device != in_.deviceId) {
            const std::optional<std::int64_t> fromTs = intParam(command.params, "fromTs");
            const std::optional<std::int64_t> toTs = intParam(command.params, "toTs");
            co_await runRemoteUpload(command, *device, fromTs, toTs);
        } else {
            co_await runOwnUpload(command);
        }
    } else if (command.type == "set_log_level") {
        co_await runSetLogLevel(command);
    } else if (command.type == "set_obs_capture") {
        co_await runSetCapture(command);
    } else if (command.type == "roster_changed") {
        co_await runRosterChanged(command);
    } else {
        co_await runUnknown(command);
    }
}

QCoro::Task<bool> CommandExecutor::acknowledge(std::string commandId, std::string status,
                                               std::optional<std::string> error) {
    const bool confirmed = co_await in_.acknowledge(commandId, status, error);
    // Recorded only once the cloud has confirmed. Without that the id stays unknown and the
    // command runs again when it is next delivered.
    if (confirmed)
        in_.executed->add(commandId);
    co_return confirmed;
}

QCoro::Task<> CommandExecutor::runOwnUpload(ObsCommand command) {
    // The command's end time does not limit this device's own bundle. No acknowledgement: the
    // uploaded bundle names the command, which settles it at the cloud.
    const Upload upload = in_.upload;
    const std::string id = command.commandId;
    const std::optional<std::int64_t> fromTs = intParam(command.params, "fromTs");
    // The action owns copies of all it needs and lives in the frame of `tracked`, so it does not
    // depend on this function's variables while the upload is under way.
    std::function<QCoro::Task<bool>()> action = [upload, id, fromTs] { return upload(id, fromTs); };
    const bool uploaded = co_await tracked(command, std::move(action), false);
    if (uploaded)
        in_.executed->add(id);
}

QCoro::Task<> CommandExecutor::runSetLogLevel(ObsCommand command) {
    const std::optional<std::string> level = textParam(command.params, "level");
    // Fails when the level is missing, when there is no level store, or when the store turns the
    // level down; all three are answered as an unsupported level. The end time may be absent.
    const bool applied = level && in_.levels && in_.levels->apply(*level, intParam(command.params, "untilTs"));
    if (applied) {
        co_await acknowledge(command.commandId, "acked", std::nullopt);
    } else {
        co_await acknowledge(command.commandId, "failed", std::string("unsupported level"));
    }
}

QCoro::Task<> CommandExecutor::runSetCapture(ObsCommand command) {
    const std::optional<bool> enabled = boolParam(command.params, "enabled");
    if (!enabled) {
        co_await acknowledge(command.commandId, "failed", std::string("invalid_params"));
        co_return;
    }
    // A command asking for the present state changes nothing and leaves no note, but is still
    // acknowledged, as it is when there is no switch.
    if (in_.captureSwitch && in_.captureSwitch->enabled() != *enabled) {
        in_.captureSwitch->set(*enabled);
        note("capture_switch_changed", *enabled ? "Capture turned on" : "Capture turned off");
    }
    co_await acknowledge(command.commandId, "acked", std::nullopt);
}

QCoro::Task<> CommandExecutor::runRosterChanged(ObsCommand command) {
    const bool refreshed = co_await in_.refreshRoster();
    if (!refreshed)
        co_return;   // nothing recorded: a later poll runs it again
    // Asked directly, not through `acknowledge`: the id is recorded below even when the answer is
    // no, so a roster once refreshed is not fetched again for this command.
    co_await in_.acknowledge(command.commandId, "acked", std::nullopt);
    in_.executed->add(command.commandId);
}

QCoro::Task<> CommandExecutor::runUnknown(ObsCommand command) {
    // Answered as failed, so that once confirmed the command is not run at each delivery.
    co_await acknowledge(command.commandId, "failed", std::string("unsupported command type"));
}

QCoro::Task<bool> CommandExecutor::tracked(ObsCommand command, std::function<QCoro::Task<bool>()> action, bool remote) {
    // The limit was reached earlier but the cloud did not confirm it. The upload is not tried
    // again, only the final acknowledgement is.
    if (const auto record = failureOf(command.commandId); record && record->count >= kGiveUpAfter) {
        co_await giveUp(command, remote);
        co_return false;
    }
    bool done = false;
    // A catch block may not contain co_await, so the exception is carried out of it and the
    // failure is recorded afterwards.
    std::exception_ptr failure;
    try {
        done = co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await recordFailure(command, remote);
        // An upload that threw is counted and then passed on to `dispatch`, which reports it; one
        // that merely returned false is counted without a report.
        std::rethrow_exception(failure);
    }
    if (done) {
        failures_.erase(command.commandId);
        co_return true;
    }
    co_await recordFailure(command, remote);
    co_return false;
}

QCoro::Task<> CommandExecutor::recordFailure(ObsCommand command, bool remote) {
    const std::optional<FailureRecord> record = failureOf(command.commandId);
    const int soFar = record ? record->count : 0;
    // The first failure stores a count of 1 and a pause of 1 minute, the second a count of 2 and 2
    // minutes.
    failures_[command.commandId] = FailureRecord{soFar + 1, in_.clock() + pauseMsAfter(soFar)};
    if (soFar + 1 >= kGiveUpAfter)
        co_await giveUp(command, remote);
}

QCoro::Task<> CommandExecutor::giveUp(ObsCommand command, bool remote) {
    const std::string id = command.commandId;
    const std::optional<FailureRecord> record = failureOf(id);
    // Read before the record is erased, for the note at the end.
    const int count = record ? record->count : kGiveUpAfter;
    const bool confirmed = co_await acknowledge(id, "failed", std::string("upload_failed"));
    if (!confirmed) {
        // The next due poll gives up again.
        const std::int64_t later = in_.clock() + std::chrono::milliseconds(kRetryGiveUpAfter).count();
        failures_[id] = FailureRecord{count, later};
        co_return;
    }
    // From here the executed store keeps the command from coming back, so neither the count nor a
    // stored request for another device's log is needed.
    failures_.erase(id);
    if (remote && in_.remoteLogs)
        in_.remoteLogs->remove(id);
    note("upload_gave_up",
         "Gave up uploading logs for command " + id + " after " + std::to_string(count) + " failures");
}

QCoro::Task<> CommandExecutor::refreshRosterWithinLimit() {
    auto race = std::make_shared<RefreshRace>();
    // Runs on by itself and is not cancelled at the limit; a late end only touches the shared
    // state.
    utils::detach(refreshInto(race, in_.refreshRoster), {});
    // The refresh may finish without ever waiting. Its wake-up is then already past, so waiting
    // for the timer now would last the full limit and end in a false timeout check.
    if (race->done)
        co_return;
    race->timer.start(static_cast<int>(in_.rosterRefreshLimit.count()));
    co_await qCoro(&race->timer, &utils::WakeTimer::fired);
    if (!race->done)
        note("roster_refresh_timeout", "Roster refresh timed out");
}

QCoro::Task<> CommandExecutor::runRemoteUpload(ObsCommand command, std::string deviceId,
                                               std::optional<std::int64_t> fromTs, std::optional<std::int64_t> toTs) {
    RemoteLogRequestStore* requests = in_.remoteLogs;
    const std::string id = command.commandId;
    // A request moves one stage per poll: registered at first, uploaded once the device's log has
    // arrived, or given up when it expires. Between these stages nothing is done and the command
    // stays unacknowledged.
    const std::optional<RemoteLogRequest> request = requests->find(id);
    if (!request) {
        std::optional<std::set<std::string>> secondaries = in_.secondaryIds();
        // An unknown id may belong to a device added since the last refresh, so the roster is
        // fetched once more before it is judged. No roster at all is not the same as a roster
        // without the device: only the latter leads to a rejection.
        if (!secondaries || !secondaries->count(deviceId)) {
            co_await refreshRosterWithinLimit();
            secondaries = in_.secondaryIds();
        }
        if (!secondaries)
            co_return;   // still no roster at all: the next poll tries again
        if (secondaries->count(deviceId)) {
            requests->registerRequest(id, deviceId, fromTs, toTs);
            note("remote_log_requested", "Requested the log of device " + deviceId);
            co_return;
        }
        const bool rejected = co_await acknowledge(id, "failed", std::string("unknown_device"));
        if (rejected)
            note("remote_log_rejected", "Device " + deviceId + " is not in the roster, log request rejected");
        co_return;
    }
    if (request->received) {
        const std::optional<QByteArray> bytes = requests->readBytes(id);
        if (!bytes) {
            requests->reopen(id);   // the device is asked again
            co_return;
        }
        const UploadPrebuilt upload = in_.uploadPrebuilt;
        const std::string device = request->deviceId;
        // Each end of the range prefers what the log really covers. Asked for 100 to 200, with an
        // actual start of 150 and no actual end, the upload is labelled 150 to 200.
        const std::optional<std::int64_t> first = request->actualFromTs ? request->actualFromTs : request->fromTs;
        const std::optional<std::int64_t> last = request->actualToTs ? request->actualToTs : request->toTs;
        const QByteArray gzip = *bytes;
        std::function<QCoro::Task<bool>()> action = [upload, id, device, first, gzip, last] {
            return upload(id, device, first, gzip, last);
        };
        const bool uploaded = co_await tracked(command, std::move(action), true);
        if (uploaded) {
            // Recorded before the request is removed. The other way round, a stop in between would
            // leave the command looking new, and the device would be asked for its log again.
            in_.executed->add(id);
            requests->remove(id);
            note("remote_log_uploaded", "Uploaded device " + device + "'s log");
        }
        co_return;
    }
    if (requests->isExpired(*request)) {
        const bool expired = co_await acknowledge(id, "failed", std::string("device_did_not_respond"));
        // The request is kept until the cloud confirms, so the next poll finds it expired and
        // sends the failure again.
        if (expired) {
            requests->remove(id);
            note("remote_log_expired", "Device " + request->deviceId + " did not respond to the log request");
        }
    }
}

} // namespace glimmerpad::obs
