#include "features/settings/data/device_role_controller.h"

#include "core/observability/error_summary.h"

#include <QDebug>

namespace glimmerpad::settings {

namespace {

DeviceRoleSwitchState idleWith(std::optional<std::string> error, std::optional<std::string> done) {
    DeviceRoleSwitchState s;
    s.error = std::move(error);
    if (!s.error)
        s.done = std::move(done);
    return s;
}

// What one finished pass comes to, read from the status it left.
DeviceRoleSwitchState syncOutcome(const cloudsync::CloudSyncStatusState& status) {
    if (status.offline)
        return idleWith(std::nullopt, "offline");
    if (status.unauthorized || status.pendingActivation || status.deviceConflict)
        return idleWith(status.lastError.value_or("sync failed"), std::nullopt);
    if (status.consecutiveFailures >= 1 && status.lastError)
        return idleWith(status.lastError, std::nullopt);
    return idleWith(std::nullopt, "sync");
}

// The debug line and the event of a pass that failed; answers the failure's text.
std::string reportSyncNowFailure(const std::function<void(obs::ObsEventDraft)>& report, std::exception_ptr failure) {
    const std::string text = obs::failureText(failure);
    qDebug().noquote() << "[DeviceRoleController] syncNow failed:" << QString::fromStdString(text);
    if (report) {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::error;
        draft.message = "device role: syncNow failed (" + obs::errorTypeName(failure) + ")";
        draft.context = {{"reason", "sync_now_failed"}};
        draft.error = failure;
        report(std::move(draft));
    }
    return text;
}

} // namespace

DeviceRoleController::DeviceRoleController(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

DeviceRoleController::~DeviceRoleController() {
    *alive_ = false;
}

void DeviceRoleController::publish(DeviceRoleSwitchState next) {
    state_ = std::move(next);
    emit stateChanged();
}

QCoro::Task<> DeviceRoleController::syncNow() {
    if (deps_.syncRunning && deps_.syncRunning()) {
        publish(idleWith(std::nullopt, "busy"));
        co_return;
    }
    const std::shared_ptr<bool> alive = alive_;
    DeviceRoleSwitchState busy;
    busy.busy = true;
    publish(busy);
    std::exception_ptr failure;
    try {
        if (!deps_.runForcedPass || !deps_.status)
            throw std::runtime_error("cloud sync is not available on this device");
        co_await deps_.runForcedPass();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        publish(idleWith(reportSyncNowFailure(deps_.report, failure), std::nullopt));
        co_return;
    }
    publish(syncOutcome(deps_.status()));
}

} // namespace glimmerpad::settings
