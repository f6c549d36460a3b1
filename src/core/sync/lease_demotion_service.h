#pragma once

// Turns a primary whose cloud lease another device took into a secondary of that device, without
// anyone touching it. It looks for the store's verified primary on the local network while still
// serving; only once one is found does it stop serving and the primary's jobs, mark the rows left in
// its outbox as a former primary's, and connect to it. While none is found, or a step fails, it keeps
// (or resumes) serving and tries again after 5, 10, 20, 40 and 80 s, then every 120 s. Start-up
// builds one and hands `demote` to the cloud sync worker as its lease-lost callback. UI thread.

#include "core/network/lan/primary_discovery.h"
#include "core/observability/obs_event.h"
#include "core/utils/timer.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::sync {

struct LeaseDemotionCallbacks {
    // Stops the local HTTPS server.
    std::function<QCoro::Task<>()> stopServer;
    // Stops the primary's jobs and forgets the LAN presence records.
    std::function<QCoro::Task<>()> stopBackground;
    // The verified primary of this store on the network, or none.
    std::function<QCoro::Task<std::optional<network::VerifiedPrimary>>()> locate;
    // Makes this device a secondary of that primary.
    std::function<QCoro::Task<>(network::VerifiedPrimary)> connect;
    // Marks the rows only this device holds before it hands off; may be empty.
    std::function<QCoro::Task<>()> beforeHandOff;
    // Starts the local server and the primary's jobs again.
    std::function<QCoro::Task<>()> resumeServing;
};

class LeaseDemotionService {
public:
    static constexpr std::chrono::milliseconds kMinDelay{5000};
    static constexpr std::chrono::milliseconds kMaxDelay{120000};

    LeaseDemotionService(LeaseDemotionCallbacks callbacks, std::function<void(obs::ObsEventDraft)> report,
                         utils::TimerFactory timers);
    ~LeaseDemotionService();
    LeaseDemotionService(const LeaseDemotionService&) = delete;
    LeaseDemotionService& operator=(const LeaseDemotionService&) = delete;

    // One attempt; safe to call at any time, nothing once handed off. Never fails its caller: every
    // step's failure is reported, and a failure that leaves the device unconnected arms a retry.
    QCoro::Task<> demote();

    bool handedOff() const { return handedOff_; }
    // The server and the primary's jobs were stopped by this service and not resumed.
    bool stoppedServing() const { return stoppedServing_; }
    // The wait before the retry after the next one is armed.
    std::chrono::milliseconds nextDelay() const { return nextDelay_; }

private:
    void scheduleNextRetry();
    // Stops the server and the primary's jobs, then marks the unsent rows; false when a stop failed.
    QCoro::Task<bool> stopServing(std::shared_ptr<bool> alive);
    void report(const char* step, const char* what, const char* reason, obs::ObsSeverity severity,
                std::exception_ptr failure) const;

    LeaseDemotionCallbacks cb_;
    std::function<void(obs::ObsEventDraft)> report_;
    utils::TimerFactory timers_;
    std::unique_ptr<utils::Timer> retry_;
    std::chrono::milliseconds nextDelay_ = kMinDelay;
    bool stoppedServing_ = false;
    // Both stops went through since the service last stopped serving.
    bool stopsDone_ = false;
    bool handedOff_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::sync
