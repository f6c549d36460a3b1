#pragma once

#include "core/device/change_listeners.h"
#include "core/device/device_role.h"
#include "core/network/client/api_client.h"
#include "core/network/lan/api_address.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QTimer;

namespace glimmerpad::network {

enum class PrimaryLink { connected, disconnected };
const char* primaryLinkName(PrimaryLink link);

struct PrimaryHealth {
    std::optional<std::string> settingsRevision;
};

// The last health summary the link watch read from the primary; its listeners hear of each new one.
class PrimaryHealthLog {
public:
    void record(PrimaryHealth health) {
        last_ = std::move(health);
        const PrimaryHealth recorded = *last_;
        recorded_.notify(recorded);
    }
    const std::optional<PrimaryHealth>& last() const { return last_; }
    [[nodiscard]] device::Subscription onRecorded(std::function<void(const PrimaryHealth&)> listener) {
        return recorded_.add(std::move(listener));
    }

private:
    std::optional<PrimaryHealth> last_;
    device::ChangeListeners<const PrimaryHealth&> recorded_;
};

// A /health reply read as a health summary: any 2xx reply is one; its revision only when the body
// is an object holding "settingsRevision" as text.
PrimaryHealth primaryHealthOf(const ApiReply& reply);
// GET /health of the primary's API (address and port) through the LAN probe client, sending and
// receiving within `limit`; none when no usable address is stored or on any failure.
QCoro::Task<std::optional<PrimaryHealth>> probePrimaryHealth(std::shared_ptr<ApiClient> probeClient,
                                                             std::optional<std::string> primaryAddress,
                                                             std::uint16_t port, std::chrono::milliseconds limit);

// Bounds a probe: false when it fails, throws or does not answer within the limit.
QCoro::Task<bool> withinLimit(std::function<QCoro::Task<bool>()> probe, std::chrono::milliseconds limit);

// Watches the link from a non-primary device to its primary: down after two failed probes in a row
// (or at once when a money request found the primary unreachable), up after one success.
class PrimaryConnectionMonitor {
public:
    struct Options {
        std::chrono::milliseconds interval{10000};
        std::chrono::milliseconds probeLimit{3000};
        std::function<QCoro::Task<bool>()> customProbe;   // replaces the health probe when set
        std::function<std::optional<std::string>()> primaryAddress;
        std::uint16_t apiPort = kDefaultApiPort; // the configured port of the primary
        // The LAN probe client the health probe goes through; a fresh one when unset.
        std::function<std::shared_ptr<ApiClient>()> probeClient;
    };

    PrimaryConnectionMonitor(std::function<device::DeviceRole()> role, Options options,
                             std::shared_ptr<PrimaryHealthLog> healthLog = {},
                             std::function<void(const nlohmann::json&)> breadcrumb = {});
    ~PrimaryConnectionMonitor();

    // (Re)builds the watch: fresh count, state connected, a periodic probe unless primary.
    void start();
    void dispose();
    QCoro::Task<> tick();
    void markUnreachable();

    PrimaryLink link() const { return state_->link; }
    int failures() const { return state_->failures; }
    std::function<void(PrimaryLink)> onChanged;
    // Further listeners of the link state, after onChanged.
    [[nodiscard]] device::Subscription onLinkChanged(std::function<void(PrimaryLink)> listener) {
        return linkListeners_.add(std::move(listener));
    }
    const std::shared_ptr<PrimaryHealthLog>& healthLog() const { return healthLog_; }

private:
    struct State {
        PrimaryLink link = PrimaryLink::connected;
        int failures = 0;
        bool inFlight = false;
        bool disposed = false;
        int generation = 0;
    };
    void setLink(PrimaryLink link);
    static QCoro::Task<> runTick(PrimaryConnectionMonitor* self, std::shared_ptr<State> state);

    std::function<device::DeviceRole()> role_;
    Options options_;
    std::shared_ptr<PrimaryHealthLog> healthLog_;
    std::function<void(const nlohmann::json&)> breadcrumb_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::unique_ptr<QTimer> timer_;
    device::ChangeListeners<PrimaryLink> linkListeners_;
};

} // namespace glimmerpad::network
