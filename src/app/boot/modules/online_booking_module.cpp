#include "app/boot/modules/online_booking_module.h"

#include "app/boot/providers.h"
#include "core/cloud/cloud_sync_config.h"
#include "core/cloud_sync/cloud_tick.h"
#include "core/cloud_sync/restore_in_progress.h"
#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"
#include "core/online_booking/booking_deposits_client.h"
#include "core/online_booking/booking_intent_applier.h"
#include "core/online_booking/booking_outbox_client.h"
#include "core/online_booking/booking_outbox_worker.h"
#include "core/online_booking/booking_reject_queue.h"
#include "core/storage/secure_credential_store.h"
#include "core/utils/detach.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QMetaObject>
#include <QNetworkInformation>
#include <QPointer>
#include <QPromise>

namespace glimmerpad::boot {

namespace {

using network::BookingPullOutcome;

QCoro::Task<bool> connectedNow() {
    if (QNetworkInformation* info = QNetworkInformation::instance())
        co_return info->reachability() != QNetworkInformation::Reachability::Disconnected;
    co_return true;
}

QCoro::Task<std::optional<std::string>> storedDeviceToken(storage::SecureCredentialStore* secrets) {
    std::optional<std::string> token;
    if (secrets) {
        try {
            token = secrets->read("device_token");
        } catch (const std::exception&) {
            // An unreadable keyring falls back to the store's own token.
        }
    }
    if (token && token->empty())
        token.reset();
    co_return token;
}

// Runs the pull on this thread and hands its outcome to the waiting store thread.
QCoro::Task<> settlePull(std::function<QCoro::Task<BookingPullOutcome>()> pull, std::shared_ptr<QPromise<int>> promise) {
    BookingPullOutcome outcome = BookingPullOutcome::failed;
    try {
        outcome = co_await pull();
    } catch (...) {
        outcome = BookingPullOutcome::failed;
    }
    promise->addResult(static_cast<int>(outcome));
    promise->finish();
}

QCoro::Task<BookingPullOutcome> pullOn(QPointer<QObject> context, std::function<QCoro::Task<BookingPullOutcome>()> pull) {
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    QFuture<int> settled = promise->future();
    if (!context)
        co_return BookingPullOutcome::failed;
    QMetaObject::invokeMethod(
        context.data(), [pull, promise] { utils::detach(settlePull(pull, promise), [](std::exception_ptr) {}); },
        Qt::QueuedConnection);
    const int outcome = co_await settled;
    co_return static_cast<BookingPullOutcome>(outcome);
}

QCoro::Task<> tickPull(online_booking::BookingOutboxWorker* worker) {
    co_await worker->runOnce();
}

QCoro::Task<BookingPullOutcome> settleOf(online_booking::BookingOutboxWorker* worker) {
    const BookingPullOutcome outcome = co_await worker->pullAndSettle();
    co_return outcome;
}

// Starts a drain and lets it run; what it throws is only noted.
void startDrain(online_booking::BookingRejectQueue* queue, bool pullFirst) {
    if (!queue)
        return;
    utils::detach(pullFirst ? [](online_booking::BookingRejectQueue* q) -> QCoro::Task<> { co_await q->drainAfterPull(); }(queue)
                            : [](online_booking::BookingRejectQueue* q) -> QCoro::Task<> { co_await q->drain(); }(queue),
                  [](std::exception_ptr) { qDebug() << "[BookingRejectQueue] drain failed"; });
}

} // namespace

OnlineBookingModule::~OnlineBookingModule() {
    *alive_ = false;
}

void OnlineBookingModule::buildClients(const AppContext& c) {
    client_ = objects_.keep(std::make_shared<online_booking::BookingOutboxClient>(c.read(providers::cloudTrust)));
    deposits_ = objects_.keep(std::make_shared<online_booking::BookingDepositsClient>(
        std::make_shared<network::CloudHttpClient>(c.read(providers::cloudTrust))));
    // The reject queue has a client of its own; its pull is the worker's once that is built.
    storage::SecureCredentialStore* secrets = c.read(providers::secureStore);
    online_booking::BookingRejectQueueInputs q;
    q.database = c.read(providers::database);
    q.config = c.read(providers::cloudSyncConfig);
    q.client = std::make_shared<online_booking::BookingOutboxClient>(c.read(providers::cloudTrust));
    q.tokenSource = [secrets] { return storedDeviceToken(secrets); };
    q.isOnline = connectedNow;
    q.logger = c.read(providers::obsLogger);
    q.pullBeforeDrain = pull_.reader();
    q.restoreInProgress = [restore = restore_] { return *restore && (*restore)->isSet(); };
    rejects_ = objects_.keep(std::make_unique<online_booking::BookingRejectQueue>(std::move(q)));
}

std::function<void(const std::string&)> OnlineBookingModule::serverRejectKick() {
    const QPointer<QObject> context(uiContext_.get());
    online_booking::BookingRejectQueue* queue = rejects_;
    return [context, queue](const std::string&) {
        if (!context)
            return;
        QMetaObject::invokeMethod(context.data(), [queue] { startDrain(queue, true); }, Qt::QueuedConnection);
    };
}

void OnlineBookingModule::afterServing() {
    startDrain(rejects_, true);
}

OnlineBookingModule::Pull OnlineBookingModule::serverPull() {
    const QPointer<QObject> context(uiContext_.get());
    auto pull = pull_.reader();
    return [context, pull] { return pullOn(context, pull); };
}

void OnlineBookingModule::buildWorker(const AppContext& c) {
    db::AppDatabase* database = c.read(providers::database);
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    storage::SecureCredentialStore* secrets = c.read(providers::secureStore);
    online_booking::BookingOutboxWorkerInputs w;
    w.database = database;
    w.config = c.read(providers::cloudSyncConfig);
    w.client = client_;
    w.applier = std::make_shared<online_booking::BookingIntentApplier>(c.read(providers::deviceIdSync), logger);
    w.isOnline = connectedNow;
    w.tokenSource = [secrets] { return storedDeviceToken(secrets); };
    w.onQuarantine = [logger](const online_booking::QuarantinedIntent& q) {
        if (!logger)
            return;
        obs::ObsEventDraft draft;
        draft.type = "booking_quarantine";
        draft.severity = obs::ObsSeverity::error;
        draft.message = "booking intent quarantined: " + q.intent + " " + q.bookingId + ": " + q.error;
        draft.context = {{"seq", q.seq}, {"bookingId", q.bookingId}, {"intent", q.intent}};
        logger->reportError(std::move(draft));
    };
    w.logger = logger;
    w.restoreInProgress = [restore = restore_] { return *restore && (*restore)->isSet(); };
    worker_ = objects_.keep(std::make_unique<online_booking::BookingOutboxWorker>(std::move(w)));
    online_booking::BookingOutboxWorker* worker = worker_;
    pull_.fill([worker] { return settleOf(worker); });
}

void OnlineBookingModule::joinCloudTick(const AppContext& c) {
    if (!worker_)
        return;
    *restore_ = c.read(providers::restoreInProgress);
    const std::shared_ptr<cloudsync::CloudTickSteps> steps = c.read(providers::cloudTickSteps);
    online_booking::BookingOutboxWorker* worker = worker_;
    if (steps) {
        steps->bookingOutboxPull = [worker] { return tickPull(worker); };
        online_booking::BookingRejectQueue* queue = rejects_;
        steps->bookingRejectDrain = [queue] { startDrain(queue, false); };
    }
}

void OnlineBookingModule::publish(AppContext&) {}

void OnlineBookingModule::stop() {
    *alive_ = false;
}

} // namespace glimmerpad::boot
