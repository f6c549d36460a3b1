#pragma once

#include "core/cloud/accounts_client.h"
#include "core/network/server/local_server.h"
#include "core/utils/timer.h"
#include "shared/boot/late_slot.h"
#include "shared/boot/root_module.h"
#include "shared/boot/root_objects.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace glimmerpad {
class HostBridge;
}
namespace glimmerpad::data {
class DomainBus;
}
namespace glimmerpad::notifications {
class BellChanges;
}
namespace glimmerpad::egift {
class EgiftCardSeal;
class EgiftCloudClient;
class EgiftService;
}
namespace glimmerpad::network {
class ApiServerHost;
class DemoCloudLinker;
}
namespace glimmerpad::platform {
class ExitProgramService;
}

namespace glimmerpad::online_booking {
class BookingDepositsClient;
}

namespace glimmerpad::boot {

// The local API server (built on every device, serving only on a primary), the change stream of
// the primary's bells, the exit of the program that stops serving first, and the reviver that
// rebinds the port when the program comes back to the foreground.
class ServerModule final : public RootModule {
public:
    struct Inputs {
        network::ServerSettings settings;
        // The server's request for a forced cloud push, from its own thread.
        std::function<void()> syncNow;
        // The program's built-in cloud address (GLIMMERPAD_CLOUD_URL); empty: no cloud.
        std::string cloudAddress;
        // Builds what the start-up order puts between the local server and its bells (the cloud
        // push); empty: nothing.
        std::function<void()> afterServer;
        // A pass of the booking outbox pull for the pull route, from the store thread; empty: none.
        std::function<QCoro::Task<network::BookingPullOutcome>()> bookingOutboxPull;
        // A booking request rejected at the desk, from the store thread; empty: none.
        std::function<void(const std::string& cloudBookingId)> onRejectBooking;
        // The cloud's online deposits for the deposit routes; none: not served.
        std::shared_ptr<online_booking::BookingDepositsClient> bookingDeposits;
    };
    struct ExitInputs {
        HostBridge* bridge = nullptr;
        utils::TimerFactory timers;
        std::function<void(int)> endProcess;
        // The exit step "stop-background".
        std::function<QCoro::Task<>()> stopBackground;
    };
    explicit ServerModule(RootObjects& objects)
        : objects_(objects), egiftRestoreRunning_("egiftRestoreRunning", [] { return false; }) {}
    ~ServerModule() override;

    // Over what the device, identity and observability modules published.
    void build(const AppContext& context, const Inputs& in);
    // Starts serving; throws with the cause staff can read when the port cannot be bound.
    void serve();
    void buildExit(const AppContext& context, ExitInputs in);
    // In the background: links the demonstration store to the cloud on this machine when it is not
    // linked yet (see network::DemoCloudLinker), through the onboarding feature's registration: once
    // the feature modules are built. A store linked now is offered its waiting import jobs at once.
    void linkDemonstrationCloud(const AppContext& context);
    // Every open screen reads again after the port was rebound.
    void buildReviver(const AppContext& context);
    void publish(AppContext& context) override;
    void stop() override;

    network::ApiServerHost& host() const { return *host_; }
    network::ApiServerHost* hostOrNull() const { return host_; }
    platform::ExitProgramService* exitService() const { return exit_; }

private:
    RootObjects& objects_;
    network::ServerSettings settings_;
    network::ApiServerHost* host_ = nullptr;
    notifications::BellChanges* bells_ = nullptr;
    platform::ExitProgramService* exit_ = nullptr;
    network::LocalServerReviver* reviver_ = nullptr;
    std::shared_ptr<network::DemoCloudLinker> demoLink_;
    egift::EgiftCardSeal* egiftSeal_ = nullptr;
    egift::EgiftCloudClient* egiftCloud_ = nullptr;
    egift::EgiftService* egiftService_ = nullptr;
    LateSlot<bool()> egiftRestoreRunning_;
    QMetaObject::Connection lifecycle_;
    QMetaObject::Connection stopRequest_;
};

} // namespace glimmerpad::boot
