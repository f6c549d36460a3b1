#pragma once

// The one place that turns the running device into the store's primary or into a secondary of
// another device, and that runs a forced cloud sync pass on demand, with one state value that the
// pages show: whether an operation runs, the failure of the last one (a code or a failure's text)
// or its outcome. A switch settles the rows only this device holds, claims the primary role in the
// cloud (and restores the store from it) or leaves it, starts or stops the local server and each
// role's jobs, and stores the new role. Created once; UI thread.

#include "core/cloud_sync/cloud_sync_status.h"
#include "core/observability/obs_event.h"
#include "core/utils/timer.h"
#include "shared/boot/device_role_steps.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::settings {

// At most one of `error` and `done` is set. `done`: "primary", "secondary", "sync", "offline",
// "busy". `error`: "unsynced_rows_pending", "primary_claim_failed", "unsynced_upload_failed",
// "restore_blocked_schema_too_new", "restore_failed_network", "restore_failed",
// "primary_unreachable" (no primary of this store answers at the address given; nothing changed),
// a failed pass's last error, or the text of an unexpected failure.
struct DeviceRoleSwitchState {
    bool busy = false;
    std::optional<std::string> error;
    std::optional<std::string> done;

    bool operator==(const DeviceRoleSwitchState&) const = default;
};

// The owner's decision about rows this device holds that never reached the cloud.
enum class UnsyncedRowsChoice { upload, discard };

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
        // The steps of the role switches (empty ones: a switch fails saying what is missing).
        boot::DeviceRoleSteps steps;
        // For the time limits of the switches' steps and the upload drain's waits.
        utils::TimerFactory timers;
    };

    explicit DeviceRoleController(Deps deps, QObject* parent = nullptr);
    ~DeviceRoleController() override;

    const DeviceRoleSwitchState& state() const { return state_; }

    // One forced cloud sync pass: "busy" at once (no busy phase) while a pass runs; otherwise
    // busy, the pass, then by the status: "offline"; the status's last error (or "sync failed")
    // when it ended unauthorized, awaiting activation or in device conflict, or when it failed;
    // else "sync". Never fails its caller.
    QCoro::Task<> syncNow();

    // Makes this device the store's primary: settles a former primary's unsent rows (by `choice`;
    // none while there are any ends with "unsynced_rows_pending"), claims the role in the cloud and
    // restores the store from it (when the device has a store id and a device token), serves, stores
    // the role and starts the primary's jobs. The outcome is the published state.
    QCoro::Task<> becomePrimary(std::optional<UnsyncedRowsChoice> choice = std::nullopt);
    // Makes this device a secondary of the primary at `primaryIp` (an IPv4 address): asks it first
    // and changes nothing unless a primary of this store answers there ("primary_unreachable");
    // settles the unsent outbox of a live primary (by `unsynced`), stops serving and the primary's
    // jobs, stores the role and starts the secondary's. True on success; never fails its caller.
    QCoro::Task<bool> becomeSecondary(std::string primaryIp, std::optional<UnsyncedRowsChoice> unsynced = std::nullopt);
    // How many rows the coming switch would have to upload or discard (becoming primary: a former
    // primary's marked rows; becoming secondary: a live primary's whole outbox).
    QCoro::Task<std::int64_t> pendingUnsyncedRows(bool forPrimary);
    // E-gift work only this device sends is unfinished (asked before a primary becomes secondary).
    QCoro::Task<bool> egiftUnfinishedWork();

signals:
    // Every new state value, also one equal to the last.
    void stateChanged();

private:
    void publish(DeviceRoleSwitchState next);
    void publishBusy();

    Deps deps_;
    DeviceRoleSwitchState state_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
