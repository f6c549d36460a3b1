#pragma once

// The primary's cloud-side device workers: the roster service that keeps the store's device roster
// from the cloud in the roster cache (at start, then about every 300 s, and whenever an unknown
// device knocks), and the heartbeat that tells the cloud about every 30 minutes that the primary is
// alive, which devices are live and how its diagnostics counters stand.

#include "core/cloud/accounts_client.h"
#include "core/network/client/money_failure.h"
#include "core/network/lan/roster_store.h"
#include "core/utils/timer.h"

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::sync {

// A cloud setting or credential read at each use; none when it is not there.
using CloudTextSource = std::function<QCoro::Task<std::optional<std::string>>()>;
using CloudEventReport = std::function<void(const network::ClientEvent&)>;

// How one roster pull ended: a roster with another version saved, the stored one confirmed, or no
// roster read at all (no cloud settings, no answer, a refusal or an unreadable reply).
enum class RosterPull { saved, unchanged, failed };

class RosterService {
public:
    struct Inputs {
        std::shared_ptr<network::AccountsClient> accounts;
        network::RosterStore* roster = nullptr;
        CloudTextSource storeId;
        CloudTextSource deviceToken;
        CloudTextSource endpoint;
        CloudEventReport report;
        std::chrono::milliseconds period{300000};
        std::function<double()> jitter;   // uniform in [0, 1); a seeded generator when empty
        utils::TimerFactory timers;       // the event loop's timers when empty
    };
    explicit RosterService(Inputs inputs);
    ~RosterService();

    // Starts one pull without waiting for it and schedules the next; a second start restarts cleanly.
    void start();
    // A pass under way finishes but schedules nothing.
    void stop();
    // True when a roster with another version was saved. Never throws.
    QCoro::Task<bool> pullOnce();
    // The same pull, telling an unchanged roster from one that could not be read. Never throws.
    QCoro::Task<RosterPull> pull();
    bool scheduled() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

class HeartbeatScheduler {
public:
    struct Inputs {
        std::shared_ptr<network::AccountsClient> accounts;
        CloudTextSource storeId;
        CloudTextSource deviceToken;
        CloudTextSource endpoint;
        // The metrics object (none: the heartbeat goes without), and the commit of what it reported.
        std::function<QCoro::Task<std::optional<nlohmann::ordered_json>>()> buildMetrics;
        std::function<void()> commitMetrics;
        std::function<QCoro::Task<std::vector<std::string>>()> liveDeviceIds;
        // A heartbeat that got no answer, or an answer of 500 or more.
        std::function<void()> onFailure;
        CloudEventReport report;
        std::chrono::milliseconds period{1800000};
        std::function<double()> jitter;
        utils::TimerFactory timers;
    };
    explicit HeartbeatScheduler(Inputs inputs);
    ~HeartbeatScheduler();

    void start();
    void stop();
    // True when the cloud took the heartbeat (200). Never throws.
    QCoro::Task<bool> tick();
    bool scheduled() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace glimmerpad::sync
