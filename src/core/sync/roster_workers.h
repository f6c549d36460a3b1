#pragma once

#include "core/network/client/api_client.h"
#include "core/network/client/money_failure.h"
#include "core/network/lan/roster_store.h"
#include "core/utils/timer.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace glimmerpad::sync {

using LanClientSource = std::function<std::shared_ptr<network::ApiClient>()>;

// The delay before a jittered worker's next pass: round((0.9 + 0.2 × u) × period), u in [0, 1).
std::chrono::milliseconds jitteredDelay(std::chrono::milliseconds period, double u);


// On a secondary: copies the primary's cached device roster over the LAN, once at start and then
// about every 180 s (90 % to 110 % of the period).
class SecondaryRosterRefresher {
public:
    struct Options {
        std::chrono::milliseconds period{180000};
        std::function<double()> jitter;   // uniform in [0, 1); a seeded generator when empty
        utils::TimerFactory timers;       // the event loop's timers when empty
    };
    SecondaryRosterRefresher(LanClientSource client, network::RosterStore& roster,
                             std::function<void(const network::ClientEvent&)> reportEvent = {});
    SecondaryRosterRefresher(LanClientSource client, network::RosterStore& roster,
                             std::function<void(const network::ClientEvent&)> reportEvent, Options options);
    ~SecondaryRosterRefresher();

    // Refreshes once, then schedules the next pass; a second start restarts cleanly.
    QCoro::Task<> start();
    void stop();
    // True when a roster was saved. Never throws.
    QCoro::Task<bool> refreshOnce();

    bool scheduled() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// On a secondary: tells the primary it is alive, at start and then every 300 s.
class SecondaryPresencePinger {
public:
    explicit SecondaryPresencePinger(LanClientSource client, std::chrono::milliseconds period = std::chrono::seconds(300),
                                     utils::TimerFactory timers = {});
    ~SecondaryPresencePinger();

    void start();
    void stop();
    // True when the primary answered 200. Never throws.
    QCoro::Task<bool> pingOnce();

    bool scheduled() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace glimmerpad::sync
