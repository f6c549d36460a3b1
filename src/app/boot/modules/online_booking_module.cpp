/*
 * Pulls bookings and merchant requests from the cloud and gives the local server functions that
 * reach this work from its store thread. Those functions post to the thread that owns uiContext_,
 * and the ones that need an answer await a future. Slots and shared cells let closures handed out
 * early find objects that are built later. The order is buildClients, the server functions,
 * buildLogPruner, buildWorker, then joinCloudTick, which fills the cells and the cloud tick's
 * steps.
 */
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
#include "core/online_booking/merchant_answer_log.h"
#include "core/online_booking/merchant_appointment_handlers.h"
#include "core/online_booking/merchant_request_applier.h"
#include "core/online_booking/merchant_request_client.h"
#include "core/online_booking/merchant_request_worker.h"
#include "core/cloud_sync/cloud_sync_worker.h"
#include "core/device/device_role.h"
#include "core/device/device_preferences.h"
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

// Only a definite Disconnected counts as offline. An unknown state, or no network backend at all,
// counts as online, so a device that cannot tell still tries.
QCoro::Task<bool> connectedNow() {
    if (QNetworkInformation* info = QNetworkInformation::instance())
        co_return info->reachability() != QNetworkInformation::Reachability::Disconnected;
    co_return true;
}

// No store, a read that throws and an empty entry all give no token, which leaves the choice of
// another token to the caller.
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
    // Starts as failed, and a pull that throws ends as failed too.
    BookingPullOutcome outcome = BookingPullOutcome::failed;
    try {
        outcome = co_await pull();
    } catch (...) {
        outcome = BookingPullOutcome::failed;
    }
    // Reached on every path, because the exceptions were caught above. Without a result and finish
    // the coroutine awaiting the future would not resume. The outcome travels as an int and pullOn
    // casts it back.
    promise->addResult(static_cast<int>(outcome));
    promise->finish();
}

// Bridges two threads: the caller makes a promise, posts the pull to the context's thread and is
// suspended, not blocked, until settlePull fulfils the promise.
QCoro::Task<BookingPullOutcome> pullOn(QPointer<QObject> context, std::function<QCoro::Task<BookingPullOutcome>()> pull) {
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    QFuture<int> settled = promise->future();
    if (!context)
        co_return BookingPullOutcome::failed;
    // Queued, so the pull starts from the event loop of the context's thread and not inside the
    // caller. The lambda shares the promise, which keeps it alive until the pull has settled.
    QMetaObject::invokeMethod(
        context.data(), [pull, promise] { utils::detach(settlePull(pull, promise), [](std::exception_ptr) {}); },
        Qt::QueuedConnection);
    const int outcome = co_await settled;
    co_return static_cast<BookingPullOutcome>(outcome);
}

// Runs the refresh on this thread and hands whether it fetched to the waiting store thread.
QCoro::Task<> settleRefresh(std::function<QCoro::Task<bool>()> refresh, std::shared_ptr<QPromise<int>> promise) {
    // Works as settlePull does, with failure meaning that nothing was fetched.
    bool fetched = false;
    try {
        fetched = co_await refresh();
    } catch (...) {
        fetched = false;
    }
    promise->addResult(fetched ? 1 : 0);
    promise->finish();
}

// The counterpart of pullOn for a yes or no. A refresh that returns true adds 1 and gives true
// here; one that returns false or throws adds 0 and gives false.
QCoro::Task<bool> refreshOn(QPointer<QObject> context, std::function<QCoro::Task<bool>()> refresh) {
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    QFuture<int> settled = promise->future();
    if (!context)
        co_return false;
    QMetaObject::invokeMethod(
        context.data(), [refresh, promise] { utils::detach(settleRefresh(refresh, promise), [](std::exception_ptr) {}); },
        Qt::QueuedConnection);
    const int fetched = co_await settled;
    co_return fetched == 1;
}

// A free function and not a capturing lambda: a coroutine keeps copies of its parameters in its
// frame, while a lambda's captures die with the lambda, which may happen before the coroutine
// ends.
QCoro::Task<> merchantPassOf(online_booking::MerchantRequestWorker* worker) {
    co_await worker->runOnce();
}

QCoro::Task<bool> merchantRefreshOf(online_booking::MerchantRequestWorker* worker) {
    const bool fetched = co_await worker->refreshInbox();
    co_return fetched;
}

// The cell is filled by joinCloudTick, after this was bound to the merchant worker. Until then the
// answer is false, so receipts do not count as having reached the cloud.
QCoro::Task<bool> receiptSyncOf(std::shared_ptr<cloudsync::CloudSyncWorker*> sync) {
    if (!*sync)
        co_return false;
    cloudsync::CloudSyncWorker* worker = *sync;
    QCoro::Task<bool> pass = worker->runOnce(true);
    const bool clean = co_await std::move(pass);
    co_return clean;
}

// Drops the worker's outcome, since the tick step only waits for the pass to end.
QCoro::Task<> tickPull(online_booking::BookingOutboxWorker* worker) {
    co_await worker->runOnce();
}

// Unlike tickPull, passes the outcome on, because the server's pull route answers with it.
QCoro::Task<BookingPullOutcome> settleOf(online_booking::BookingOutboxWorker* worker) {
    const BookingPullOutcome outcome = co_await worker->pullAndSettle();
    co_return outcome;
}

// Starts a drain and lets it run; what it throws is only noted.
void startDrain(online_booking::BookingRejectQueue* queue, bool pullFirst) {
    // A kick function made before buildClients carries a null queue and ends here.
    if (!queue)
        return;
    // The lambdas capture nothing and take the queue as a parameter, so the coroutine's frame has
    // its own copy once the temporary lambda is gone.
    utils::detach(pullFirst ? [](online_booking::BookingRejectQueue* q) -> QCoro::Task<> { co_await q->drainAfterPull(); }(queue)
                            : [](online_booking::BookingRejectQueue* q) -> QCoro::Task<> { co_await q->drain(); }(queue),
                  [](std::exception_ptr) { qDebug() << "[BookingRejectQueue] drain failed"; });
}

} // namespace

// The scheduler functions can outlive the module. They share this flag and test it before touching
// any member.
OnlineBookingModule::~OnlineBookingModule() {
    *alive_ = false;
}

// Has to run before serverRejectKick, which copies the queue pointer, and before buildWorker,
// which copies client_.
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
    // The worker does not exist yet. Through the reader the queue gets failed as the pull's
    // outcome until buildWorker fills the slot, and the worker's real outcome after that.
    q.pullBeforeDrain = pull_.reader();
    // Two levels of pointer: the outer cell is shared now, the inner one is set by joinCloudTick.
    // While the inner one is null, no restore counts as running.
    q.restoreInProgress = [restore = restore_] { return *restore && (*restore)->isSet(); };
    rejects_ = objects_.keep(std::make_unique<online_booking::BookingRejectQueue>(std::move(q)));
}

// The string argument is ignored, since a drain works on the whole queue. The context is tested
// before posting, so a kick after the module is gone does nothing.
std::function<void(const std::string&)> OnlineBookingModule::serverRejectKick() {
    const QPointer<QObject> context(uiContext_.get());
    online_booking::BookingRejectQueue* queue = rejects_;
    return [context, queue](const std::string&) {
        if (!context)
            return;
        QMetaObject::invokeMethod(context.data(), [queue] { startDrain(queue, true); }, Qt::QueuedConnection);
    };
}

// Starts the drain directly on the calling thread, without the queued call the server's kick uses,
// so call it on the thread that owns the queue.
void OnlineBookingModule::afterServing() {
    startDrain(rejects_, true);
}

// Can be handed out before buildWorker: until the slot is filled, the posted pass is an empty
// function.
std::function<void()> OnlineBookingModule::serverCustomerRequestAnswered() {
    const QPointer<QObject> context(uiContext_.get());
    auto pass = merchantPass_.reader();
    return [context, pass] {
        if (context)
            QMetaObject::invokeMethod(context.data(), [pass] { pass(); }, Qt::QueuedConnection);
    };
}

// The closure holds a reader and a guarded pointer but not the module, so the server may keep it
// longer than the module lives.
std::function<QCoro::Task<bool>()> OnlineBookingModule::serverRefreshCustomerRequests() {
    const QPointer<QObject> context(uiContext_.get());
    auto refresh = refresh_.reader();
    return [context, refresh] { return refreshOn(context, refresh); };
}

// The same function serves before and after buildWorker. At first the slot's default answers
// failed; once filled, the same call reaches settleOf and returns what the worker's pass gave.
OnlineBookingModule::Pull OnlineBookingModule::serverPull() {
    const QPointer<QObject> context(uiContext_.get());
    auto pull = pull_.reader();
    return [context, pull] { return pullOn(context, pull); };
}

// Has to run before joinCloudTick, which adds the prune step only if the pruner exists.
void OnlineBookingModule::buildLogPruner(const AppContext& c) {
    logPruner_ = objects_.keep(
        std::make_unique<online_booking::MerchantRequestLogPruner>(*c.read(providers::database), c.read(providers::obsLogger)));
}

// merchant_ is read at the call, so this can be given to the scheduler before buildWorker. The
// flag is tested first, because the module behind this may already be gone.
std::function<void()> OnlineBookingModule::schedulerStarted() {
    return [this, alive = alive_] {
        if (*alive && merchant_)
            merchant_->resume();
    };
}

// Has the same guards as schedulerStarted, and does nothing if the scheduler stops before the
// merchant worker was built.
std::function<void()> OnlineBookingModule::schedulerStopped() {
    return [this, alive = alive_] {
        if (*alive && merchant_)
            merchant_->stop();
    };
}

// Builds the booking worker and the merchant request worker and fills the three slots, which
// brings to life the functions handed out earlier. It needs client_ from buildClients.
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
    // Without a logger the quarantine goes unreported. The logger is captured by value, so it
    // lives as long as the worker holds this callback.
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
    // From here on the server's pull and the reject queue's pull before a drain both run this
    // worker.
    pull_.fill([worker] { return settleOf(worker); });

    // The cloud's merchant requests: answered once through the appointment book, reported after
    // their receipts reached the cloud.
    const std::string deviceId = c.read(providers::deviceIdSync);
    merchantHandlers_ = objects_.keep(std::make_shared<online_booking::MerchantAppointmentHandlers>(*database, deviceId));
    online_booking::MerchantRequestApplier::ApplyFailed failed = [logger](const online_booking::MerchantRequest& r,
                                                                          const std::exception& e) {
        if (!logger)
            return;
        obs::ObsEventDraft draft;
        draft.type = "merchant_request_apply_failed";
        draft.severity = obs::ObsSeverity::error;
        draft.message = "merchant request " + r.kind + " " + r.requestId + " threw: " + e.what();
        // typeid on the reference gives the type that was really thrown, not std::exception. The
        // spelling of its name depends on the compiler.
        draft.context = {{"requestId", r.requestId}, {"kind", r.kind}, {"errorType", typeid(e).name()}};
        logger->reportError(std::move(draft));
    };
    online_booking::MerchantHandlerTable table;
    for (const auto& [kind, handler] : merchantHandlers_->handlers())
        table[kind] = handler;
    device::DevicePreferences* preferences = c.read(providers::sharedPreferences);
    online_booking::MerchantRequestWorkerInputs m;
    m.database = database;
    m.config = c.read(providers::cloudSyncConfig);
    m.client = std::make_shared<online_booking::MerchantRequestClient>(
        std::make_shared<network::CloudHttpClient>(c.read(providers::cloudTrust)));
    m.applier = std::make_shared<online_booking::MerchantRequestApplier>(*database, std::move(table), std::move(failed));
    m.tokenSource = [secrets] { return storedDeviceToken(secrets); };
    m.isOnline = connectedNow;
    // Resolved from the stored preferences at each call, so a role change is noticed without
    // rebuilding the worker. No preferences or no resolvable role counts as primary; any resolved
    // role other than primary gives false.
    m.isPrimary = [preferences] {
        if (!preferences)
            return true;
        const auto role =
            device::resolveBootRoleString(preferences->get("device_role"), preferences->get("primary_device_ip"));
        return !role || *role == "primary";
    };
    m.restoreInProgress = [restore = restore_] { return *restore && (*restore)->isSet(); };
    m.logger = logger;
    // Captures the cell and not the sync worker, which joinCloudTick puts there later.
    m.syncReceipts = [sync = cloudSync_] { return receiptSyncOf(sync); };
    merchant_ = objects_.keep(std::make_unique<online_booking::MerchantRequestWorker>(std::move(m)));
    online_booking::MerchantRequestWorker* merchant = merchant_;
    // Starts the pass and returns at once. Whatever the pass throws is dropped here.
    merchantPass_.fill([merchant] { utils::detach(merchantPassOf(merchant), [](std::exception_ptr) {}); });
    refresh_.fill([merchant] { return merchantRefreshOf(merchant); });
}

// Runs after buildWorker and after the cloud sync has published its objects. Without a worker it
// returns early and leaves both cells empty.
void OnlineBookingModule::joinCloudTick(const AppContext& c) {
    if (!worker_)
        return;
    *restore_ = c.read(providers::restoreInProgress);
    const std::shared_ptr<cloudsync::CloudTickSteps> steps = c.read(providers::cloudTickSteps);
    online_booking::BookingOutboxWorker* worker = worker_;
    // Without tick steps nothing is added to the tick, but the sync worker's cell is still filled
    // below.
    if (steps) {
        // Returns the task, so the tick can wait for the pull to end. The drain below is started
        // and left to run.
        steps->bookingOutboxPull = [worker] { return tickPull(worker); };
        online_booking::BookingRejectQueue* queue = rejects_;
        // No pull first, because the tick has a pull step of its own.
        steps->bookingRejectDrain = [queue] { startDrain(queue, false); };
        // The reader starts a pass without waiting for it, through the same slot the server's hook
        // uses.
        if (merchant_)
            steps->merchantRequestPass = merchantPass_.reader();
        if (online_booking::MerchantRequestLogPruner* pruner = logPruner_)
            steps->merchantLogPrune = [pruner] { return pruner->runPeriodic(); };
    }
    *cloudSync_ = c.read(providers::cloudSyncWorkerObject);
}

// Puts nothing into the context: other modules reach the parts through the accessors and the
// functions above.
void OnlineBookingModule::publish(AppContext&) {}

// Clears the flag, so the scheduler functions no longer reach the merchant worker. The objects
// themselves stay with RootObjects.
void OnlineBookingModule::stop() {
    *alive_ = false;
}

} // namespace glimmerpad::boot
