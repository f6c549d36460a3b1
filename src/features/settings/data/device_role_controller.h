#pragma once

// The device's role work as the settings pages start it, with one state value that the pages show:
// whether an operation runs, the failure of the last one (a code or a failure's text) or its
// outcome. Today it runs the manual cloud sync pass of the cloud sync page; the switches between
// primary and secondary join it here. Created once; UI thread.

#include "core/cloud_sync/cloud_sync_status.h"
#include "core/observability/obs_event.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::settings {

// At most one of `error` and `done` is set. `done`: "sync", "offline", "busy" (and the role
// switches' outcomes).
struct DeviceRoleSwitchState {
    bool busy = false;
    std::optional<std::string> error;
    std::optional<std::string> done;

    bool operator==(const DeviceRoleSwitchState&) const = default;
};

class DeviceRoleController : public QObject {
    Q_OBJECT

public:
    struct Deps {
        // Whether a cloud sync pass runs now.
        std::function<bool()> syncRunning;
        // One pass that skips the back-off wait; a pass refused because another runs just ends.
        std::function<QCoro::Task<>()> runForcedPass;
        // The cloud sync's status after it.
        std::function<cloudsync::CloudSyncStatusState()> status;
        // Files a failure; dropped when empty.
        std::function<void(obs::ObsEventDraft)> report;
    };

    explicit DeviceRoleController(Deps deps, QObject* parent = nullptr);
    ~DeviceRoleController() override;

    const DeviceRoleSwitchState& state() const { return state_; }

    // One forced cloud sync pass: "busy" at once (no busy phase) while a pass runs; otherwise
    // busy, the pass, then by the status: "offline"; the status's last error (or "sync failed")
    // when it ended unauthorized, awaiting activation or in device conflict, or when it failed;
    // else "sync". Never fails its caller.
    QCoro::Task<> syncNow();

signals:
    // Every new state value, also one equal to the last.
    void stateChanged();

private:
    void publish(DeviceRoleSwitchState next);

    Deps deps_;
    DeviceRoleSwitchState state_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
