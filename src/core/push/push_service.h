#pragma once

// The primary's use of the push messaging platform: started when the device becomes primary,
// stopped with the primary's background work. This platform has no push messaging, so getting its
// application fails: start and registerNow tell so in a warning, and no token reaches the
// controller.

#include "core/observability/obs_event.h"
#include "core/push/booking_push_controller.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace glimmerpad::push {

// The push messaging platform of the device.
class PushPlatform {
public:
    virtual ~PushPlatform() = default;
    // Subscribes the controller to the platform's token and message events; throws when the
    // platform's application is not available. Each subscription is cancelled at stop.
    virtual std::vector<std::function<QCoro::Task<>()>> start(BookingPushController& controller) = 0;
    // The platform's current push token; throws when its messaging is not available.
    virtual QCoro::Task<std::string> currentToken() = 0;
};

// This device's platform: no push messaging was set up, so it has no application to give.
class NoPushPlatform final : public PushPlatform {
public:
    std::vector<std::function<QCoro::Task<>()>> start(BookingPushController& controller) override;
    QCoro::Task<std::string> currentToken() override;
};

class PushService {
public:
    PushService(std::shared_ptr<BookingPushController> controller, std::shared_ptr<PushPlatform> platform,
                std::function<void(obs::ObsEventDraft)> report);

    // Once until stop.
    void start();
    // Asks the platform for its token and registers it.
    QCoro::Task<> registerNow();
    QCoro::Task<> stop();

    bool started() const { return started_; }
    BookingPushController& controller() { return *controller_; }

private:
    void warn(const char* step, const char* reason, std::exception_ptr failure);

    std::shared_ptr<BookingPushController> controller_;
    std::shared_ptr<PushPlatform> platform_;
    std::function<void(obs::ObsEventDraft)> report_;
    bool started_ = false;
    std::vector<std::function<QCoro::Task<>()>> subscriptions_;
};

} // namespace glimmerpad::push
