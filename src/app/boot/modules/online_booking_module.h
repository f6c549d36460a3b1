#pragma once

// The primary's online booking intake: the cloud outbox client (before the local server), the pull
// worker (after the cloud push), the local server's pull route reaching the worker, the merchant
// request chain with its log pruner, and their cloud tick steps. Built on a primary only.

#include "core/network/server/route_deps.h"
#include "shared/boot/late_slot.h"
#include "shared/boot/root_module.h"
#include "shared/boot/root_objects.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>

namespace glimmerpad::online_booking {
class BookingDepositsClient;
class BookingOutboxClient;
class BookingOutboxWorker;
class BookingRejectQueue;
class MerchantAppointmentHandlers;
class MerchantRequestLogPruner;
class MerchantRequestWorker;
}
namespace glimmerpad::cloudsync {
class CloudSyncWorker;
class RestoreInProgress;
}

namespace glimmerpad::boot {

class OnlineBookingModule final : public RootModule {
public:
    using Pull = std::function<QCoro::Task<network::BookingPullOutcome>()>;

    explicit OnlineBookingModule(RootObjects& objects) : objects_(objects) {}
    ~OnlineBookingModule() override;

    // The clients, before the local server.
    void buildClients(const AppContext& context);
    // The local server's pull: callable on the store thread, it runs the worker's pass on this thread
    // (answering failed until the worker exists).
    Pull serverPull();
    // The reject route's kick: callable on the store thread, it starts the reject queue's drain
    // after a pull on this thread without waiting.
    std::function<void(const std::string&)> serverRejectKick();
    // The customer reschedule routes' hooks, callable on the store thread: a merchant request pass
    // started on this thread without waiting, and the inbox refresh an accept waits for (false until
    // the worker exists).
    std::function<void()> serverCustomerRequestAnswered();
    std::function<QCoro::Task<bool>()> serverRefreshCustomerRequests();
    // The merchant request log's pruner, between the cloud push's idempotency-key pruner and its worker.
    void buildLogPruner(const AppContext& context);
    // The worker, after the cloud push.
    void buildWorker(const AppContext& context);
    // What the cloud tick's scheduler runs as it starts and stops: the merchant request worker
    // resumes and stops with it.
    std::function<void()> schedulerStarted();
    std::function<void()> schedulerStopped();
    // The server is serving: the reject queue drains once.
    void afterServing();
    // The cloud tick's step 1 and the restore flag, once the cloud sync has published them.
    void joinCloudTick(const AppContext& context);
    void publish(AppContext& context) override;
    void stop() override;

    online_booking::BookingOutboxWorker* worker() const { return worker_; }
    online_booking::BookingRejectQueue* rejectQueue() const { return rejects_; }
    // The cloud's online deposits, for the server's deposit routes.
    std::shared_ptr<online_booking::BookingDepositsClient> depositsClient() const { return deposits_; }

private:
    RootObjects& objects_;
    std::shared_ptr<online_booking::BookingOutboxClient> client_;
    std::shared_ptr<online_booking::BookingDepositsClient> deposits_;
    online_booking::BookingOutboxWorker* worker_ = nullptr;
    online_booking::BookingRejectQueue* rejects_ = nullptr;
    std::shared_ptr<online_booking::MerchantAppointmentHandlers> merchantHandlers_;
    online_booking::MerchantRequestWorker* merchant_ = nullptr;
    online_booking::MerchantRequestLogPruner* logPruner_ = nullptr;
    // The cloud sync worker whose forced pass carries the receipts, once the sync module built it.
    std::shared_ptr<cloudsync::CloudSyncWorker*> cloudSync_ = std::make_shared<cloudsync::CloudSyncWorker*>(nullptr);
    LateSlot<QCoro::Task<bool>()> refresh_{"merchantInboxRefresh", []() -> QCoro::Task<bool> { co_return false; }};
    LateSlot<void()> merchantPass_{"merchantRequestPass", [] {}};
    // Where the server's pull runs its pass: this (the UI) thread.
    std::unique_ptr<QObject> uiContext_ = std::make_unique<QObject>();
    LateSlot<QCoro::Task<network::BookingPullOutcome>()> pull_{
        "bookingOutboxPull", []() -> QCoro::Task<network::BookingPullOutcome> { co_return network::BookingPullOutcome::failed; }};
    std::shared_ptr<std::shared_ptr<cloudsync::RestoreInProgress>> restore_ =
        std::make_shared<std::shared_ptr<cloudsync::RestoreInProgress>>();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::boot
