#pragma once

// Registers this primary's push token with the store's cloud, keeping it until a registration
// succeeds and retrying it from the cloud tick with the cloud's back-off; and the three handlers an
// incoming push message runs at once instead of at the next tick.

#include "core/observability/obs_event.h"
#include "core/push/push_register_client.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::push {

struct BookingPushControllerDeps {
    std::shared_ptr<PushRegisterClient> client;
    // The cloud endpoint and the store id of the configuration, and the device token of the store's
    // link; none when not set.
    using Text = std::function<QCoro::Task<std::optional<std::string>>()>;
    Text endpoint;
    Text storeId;
    Text deviceToken;
    std::string deviceId;
    // An incoming message's work: the booking pull, the booking link refresh and the command poll.
    std::function<QCoro::Task<>()> bookingPull;
    std::function<QCoro::Task<>()> bookingLinkRefresh;
    std::function<void()> commandPoll;
    std::function<QDateTime()> clock;
    std::function<void(obs::ObsEventDraft)> report;
};

class BookingPushController {
public:
    explicit BookingPushController(BookingPushControllerDeps deps) : deps_(std::move(deps)) {}

    // Registers `token` now; it stays pending until a registration succeeds.
    QCoro::Task<> registerToken(std::string token);
    // The cloud tick's retry of a pending token, once its next attempt is due.
    QCoro::Task<> runPeriodic();

    QCoro::Task<> onBookingMessage();
    QCoro::Task<> onBookingLinkMessage();
    void onCommandMessage();

    const std::optional<std::string>& pendingToken() const { return pending_; }
    int failureCount() const { return failures_; }
    const std::optional<QDateTime>& nextAttempt() const { return nextAttempt_; }

private:
    QDateTime now() const;
    void recordFailure();

    BookingPushControllerDeps deps_;
    std::optional<std::string> pending_;
    int failures_ = 0;
    std::optional<QDateTime> nextAttempt_;
    bool failureReported_ = false;
};

} // namespace glimmerpad::push
