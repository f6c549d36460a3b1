#include "core/push/booking_push_controller.h"

#include "core/cloud_sync/cloud_sync_status.h"

namespace glimmerpad::push {

QDateTime BookingPushController::now() const {
    return deps_.clock ? deps_.clock() : QDateTime::currentDateTime();
}

void BookingPushController::recordFailure() {
    ++failures_;
    nextAttempt_ = now().addSecs(cloudsync::backoffDelay(failures_).count());
}

QCoro::Task<> BookingPushController::registerToken(std::string token) {
    pending_ = token;
    try {
        std::optional<std::string> endpoint;
        std::optional<std::string> storeId;
        std::optional<std::string> deviceToken;
        if (deps_.endpoint)
            endpoint = co_await deps_.endpoint();
        if (deps_.storeId)
            storeId = co_await deps_.storeId();
        if (deps_.deviceToken)
            deviceToken = co_await deps_.deviceToken();
        if (!endpoint || endpoint->empty() || !storeId || storeId->empty() || !deviceToken || deviceToken->empty()) {
            recordFailure();
            co_return;
        }
        PushRegistration registration{deps_.deviceId, *endpoint, std::move(token), *storeId, *deviceToken};
        const PushRegisterResult result = co_await deps_.client->registerToken(std::move(registration));
        if (result.registered) {
            pending_.reset();
            failures_ = 0;
            nextAttempt_.reset();
            failureReported_ = false;
            co_return;
        }
        recordFailure();
    } catch (...) {
        if (!failureReported_ && deps_.report) {
            failureReported_ = true;
            obs::ObsEventDraft d;
            d.type = "error";
            d.severity = obs::ObsSeverity::warning;
            d.message = "push token registration failed: " + obs::failureText(std::current_exception());
            d.context["reason"] = "push_register_failed";
            d.error = std::current_exception();
            deps_.report(std::move(d));
        }
        recordFailure();
    }
}

QCoro::Task<> BookingPushController::runPeriodic() {
    if (!pending_ || (nextAttempt_ && now() < *nextAttempt_))
        co_return;
    std::string token = *pending_;
    co_await registerToken(std::move(token));
}

QCoro::Task<> BookingPushController::onBookingMessage() {
    if (deps_.bookingPull)
        co_await deps_.bookingPull();
}

QCoro::Task<> BookingPushController::onBookingLinkMessage() {
    if (deps_.bookingLinkRefresh)
        co_await deps_.bookingLinkRefresh();
}

void BookingPushController::onCommandMessage() {
    if (deps_.commandPoll)
        deps_.commandPoll();
}

} // namespace glimmerpad::push
