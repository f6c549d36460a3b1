/*
 * Sends the store's refusals of booking requests to the cloud and retries those that fail. A row
 * waits while its cloud_reject_pending_since is set; that mark lives in the database, while
 * attempt counts and retry times live only in this object. A drain runs passes one at a time; each
 * pass checks that sending is allowed, picks the due rows and sends them in small concurrent
 * groups, and the outcome of each attempt decides whether the mark is cleared or a later try is
 * scheduled. Store work goes through the database's run, and coroutines hold a shared alive flag
 * to notice that the queue was destroyed while they were suspended.
 */
#include "core/online_booking/booking_reject_queue.h"

#include "core/cloud/cloud_sync_config.h"
#include "core/cloud_sync/cloud_sync_status.h"
#include "core/database/app_database.h"
#include "core/database/tables/booking_requests_table.h"
#include "core/notifications/notification_service.h"
#include "core/notifications/notification_text.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"
#include "core/online_booking/booking_outbox_client.h"
#include "core/utils/detach.h"
#include "core/utils/english_date_format.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QFuture>
#include <QPromise>

namespace glimmerpad::online_booking {

namespace {

// 24 hours, 86,400,000 ms; a mark must be older than this, not equal to it, to count as stale.
constexpr std::int64_t kStaleMs = 24LL * 3600 * 1000;

// Runs the call; none when the limit passed first (the call then runs on, unheard).
template <class T>
QCoro::Task<std::optional<T>> withinLimit(std::function<QCoro::Task<T>()> call, std::chrono::milliseconds limit,
                                          utils::TimerFactory timers) {
    // Shared by the timer and the call. Whichever comes first sets settled and finishes the
    // promise; the other then finds settled true and does nothing, so the promise is finished
    // once.
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool settled = false;
        QPromise<void> promise;
        std::unique_ptr<utils::Timer> timer;
    };
    auto state = std::make_shared<State>();
    state->promise.start();
    QFuture<void> settled = state->promise.future();
    state->timer = utils::orEventLoopTimers(timers)();
    // The state owns the timer, so a strong pointer in the timer's callback would form a cycle and
    // keep both alive.
    std::weak_ptr<State> weak = state;
    state->timer->start(limit, [weak] {
        if (const auto s = weak.lock(); s && !s->settled) {
            s->settled = true;
            s->promise.finish();
        }
    });
    // Captures nothing on purpose: parameters are copied into the coroutine's frame, while
    // captures would stay in this local lambda, which is gone when a call that overran the limit
    // resumes.
    const auto run = [](std::function<QCoro::Task<T>()> start, std::shared_ptr<State> s) -> QCoro::Task<> {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value = co_await start();
        } catch (...) {
            error = std::current_exception();
        }
        // Past the limit, both a late value and a late exception are dropped here.
        if (s->settled)
            co_return;
        s->settled = true;
        s->value = std::move(value);
        s->error = error;
        s->timer->stop();
        s->promise.finish();
    };
    utils::detach(run(std::move(call), state), [](std::exception_ptr) {});
    co_await settled;
    // An overrunning call may hold the state for long, so the timer is released now. That call
    // returns at its settled test and never touches the empty pointer.
    state->timer.reset();
    if (state->error)
        std::rethrow_exception(state->error);
    co_return std::move(state->value);
}

// Clearing the lowest set bit leaves zero only for a power of two: 8 & 7 is 0, but 6 & 5 is 4.
// Used to report attempts 1, 2, 4, 8 and so on instead of every one.
bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Values copied out of the table row for use after the store call has ended. since and
// requestedStart also serve later to tell whether the row changed during the cloud call; a set
// appointmentId makes the reject one of a reschedule.
struct DueRow {
    std::int64_t id = 0;
    std::string cloudBookingId;
    db::DateTime requestedStart;
    std::string status;
    std::optional<db::DateTime> since;
    std::optional<std::int64_t> appointmentId;
};

} // namespace

// Built once per pass and shared read-only by its attempts, so all of them use the same endpoint,
// store and token.
struct BookingRejectQueue::Settings {
    std::string endpoint;
    std::string storeId;
    std::optional<std::string> token;
};

BookingRejectQueue::BookingRejectQueue(BookingRejectQueueInputs inputs) : in_(std::move(inputs)) {
    if (!in_.clock)
        in_.clock = db::DateTime::now;
}

// Suspended coroutines own a copy of this pointer, so they can still read the flag after the
// members are gone.
BookingRejectQueue::~BookingRejectQueue() { *alive_ = false; }

void BookingRejectQueue::report(const std::string& type, bool error, const std::string& message,
                                nlohmann::ordered_json context, std::exception_ptr failure) const {
    if (!in_.logger)
        return;
    obs::ObsEventDraft draft;
    draft.type = type;
    draft.severity = error ? obs::ObsSeverity::error : obs::ObsSeverity::warning;
    draft.message = message;
    draft.context = std::move(context);
    draft.error = failure;
    in_.logger->reportError(std::move(draft));
}

// Returns how many rejects were delivered. A call made while another drain runs returns 0 at once
// and makes the running one do a further pass, so passes never overlap. A pass that throws is
// reported and ends the loop, but what earlier passes delivered still counts.
QCoro::Task<int> BookingRejectQueue::drain() {
    if (draining_) {
        rerun_ = true;
        co_return 0;
    }
    const std::shared_ptr<bool> alive = alive_;
    draining_ = true;
    int total = 0;
    do {
        // Cleared before the pass, not after it, so that a request arriving while the pass is
        // suspended is still seen by the loop's test.
        rerun_ = false;
        try {
            auto passing = pass();
            const int sent = co_await std::move(passing);
            total += sent;
        } catch (...) {
            // With the queue gone, neither report nor draining_ may be touched, so the count is
            // returned straight away.
            if (!*alive)
                co_return total;
            const std::exception_ptr failure = std::current_exception();
            const std::string text = obs::failureText(failure);
            qDebug().noquote() << "[BookingRejectQueue] drain failed:" << QString::fromStdString(text);
            report("sync_failure", false, "BookingRejectQueue.drain failed: " + text,
                   {{"kind", obs::errorTypeName(failure)}}, failure);
            break;
        }
        if (!*alive)
            co_return total;
    } while (rerun_);
    draining_ = false;
    co_return total;
}

// Pulls first when a pull is given, for at most kPullLimit. A pull that fails or times out is only
// logged and the drain follows anyway; after a time-out the pull may still be running beside it.
QCoro::Task<int> BookingRejectQueue::drainAfterPull() {
    const std::shared_ptr<bool> alive = alive_;
    if (in_.pullBeforeDrain) {
        try {
            const utils::TimerFactory timers = in_.timers;
            auto limited = withinLimit<network::BookingPullOutcome>(
                in_.pullBeforeDrain, std::chrono::duration_cast<std::chrono::milliseconds>(kPullLimit), timers);
            const auto pulled = co_await std::move(limited);
            if (!pulled)
                qDebug().noquote() << "[BookingRejectQueue] intent pull before drain failed: time-out";
        } catch (...) {
            qDebug().noquote() << "[BookingRejectQueue] intent pull before drain failed:"
                               << QString::fromStdString(obs::failureText(std::current_exception()));
        }
        if (!*alive)
            co_return 0;
    }
    auto draining = drain();
    co_return co_await std::move(draining);
}

// One round over the marked rows. A running restore, incomplete or disabled cloud settings,
// blocked writes or no network end it with 0 before a row is read, leaving marks and retry times
// as they were.
QCoro::Task<int> BookingRejectQueue::pass() {
    const std::shared_ptr<bool> alive = alive_;
    db::AppDatabase& database = *in_.database;
    if (restoring())
        co_return 0;
    const network::CloudSyncSettings cloud = co_await in_.config->read();
    if (!*alive || !cloud.enabled || !cloud.endpoint || cloud.endpoint->empty() || !cloud.storeId || cloud.storeId->empty())
        co_return 0;
    if (in_.cloudStoreWritesBlocked) {
        auto blocked = in_.cloudStoreWritesBlocked;
        const auto test = [blocked](db::AppDatabase& db) { return blocked(db); };
        auto testing = database.run(test);
        if (co_await std::move(testing))
            co_return 0;
    }
    if (in_.isOnline) {
        auto asking = in_.isOnline();
        const bool online = co_await std::move(asking);
        if (!online)
            co_return 0;
    }
    if (!*alive)
        co_return 0;
    // One instant serves the whole pass: due tests, ages and next retry times are all measured
    // from it, so a retry delay counts from here and not from the moment a call failed.
    const db::DateTime now = in_.clock();
    // Oldest mark first, with the id breaking ties, so the rows that have waited longest get the
    // limited places in a pass.
    const auto readMarked = [](db::AppDatabase& db) {
        std::vector<std::int64_t> ids;
        for (const auto& row : db.select("SELECT id FROM booking_requests WHERE cloud_reject_pending_since IS NOT NULL "
                                         "ORDER BY cloud_reject_pending_since ASC, id ASC"))
            ids.push_back(std::get<std::int64_t>(row[0]));
        return ids;
    };
    auto reading = database.run(readMarked);
    const std::vector<std::int64_t> marked = co_await std::move(reading);
    if (!*alive)
        co_return 0;
    const std::set<std::int64_t> markedSet(marked.begin(), marked.end());
    // Forgets retry state of rows that no longer carry a mark, so a row marked again later starts
    // from its first attempt. erase returns the next iterator, which keeps the loop valid.
    for (auto it = backoff_.begin(); it != backoff_.end();)
        it = markedSet.count(it->first) ? std::next(it) : backoff_.erase(it);
    std::vector<std::int64_t> due;
    for (const std::int64_t id : marked) {
        const auto it = backoff_.find(id);
        // Due when never tried, or when the retry time has been reached; a time equal to now
        // counts as reached.
        if (it == backoff_.end() || !(now < it->second.next))
            due.push_back(id);
        // Only due rows count towards the limit, so rows still waiting for their retry time cannot
        // crowd out the ones behind them.
        if (due.size() == static_cast<std::size_t>(kPerPass))
            break;
    }
    if (due.empty())
        co_return 0;
    auto settings = std::make_shared<Settings>();
    settings->endpoint = *cloud.endpoint;
    settings->storeId = *cloud.storeId;
    if (in_.tokenSource)
        settings->token = co_await in_.tokenSource();
    if (!*alive)
        co_return 0;
    // The configured token stands in only when the token source is missing or gave none.
    if (!settings->token)
        settings->token = cloud.token;

    int delivered = 0;
    // The last group may be shorter: with 10 due rows and a group size of 4, the groups would hold
    // 4, 4 and 2.
    for (std::size_t first = 0; first < due.size(); first += kAtOnce) {
        std::vector<std::int64_t> ids(due.begin() + first,
                                      due.begin() + std::min(due.size(), first + static_cast<std::size_t>(kAtOnce)));
        auto grouped = group(std::move(ids), settings, now);
        const std::vector<Result> results = co_await std::move(grouped);
        if (!*alive)
            co_return delivered;
        bool stop = false;
        // The group's calls have all ended, so every result is counted before stopping. One
        // transient failure keeps later groups from starting; their rows stay marked and due, with
        // no attempt counted. Skipped, slow and permanent results do not stop the pass.
        for (const Result r : results) {
            delivered += r == Result::delivered ? 1 : 0;
            stop = stop || r == Result::transient;
        }
        if (stop)
            break;
    }
    co_return delivered;
}

// Starts an attempt for each id at once and resumes when the last has ended; results keep the
// order of the ids. ids must not be empty, since the promise is finished only by an attempt; the
// pass's loop guarantees at least one.
QCoro::Task<std::vector<BookingRejectQueue::Result>> BookingRejectQueue::group(std::vector<std::int64_t> ids,
                                                                               std::shared_ptr<const Settings> settings,
                                                                               db::DateTime now) {
    struct State {
        std::vector<Result> results;
        std::exception_ptr error;
        std::size_t left = 0;
        QPromise<void> promise;
    };
    auto state = std::make_shared<State>();
    state->results.assign(ids.size(), Result::skipped);
    // Set to the full count before any attempt starts, so one that ends immediately cannot bring
    // it to zero early.
    state->left = ids.size();
    state->promise.start();
    QFuture<void> done = state->promise.future();
    // Takes all it needs as parameters, which live in its own frame. The alive flag is passed
    // separately because the queue pointer may be dangling by the time it runs.
    const auto one = [](BookingRejectQueue* queue, std::int64_t id, std::shared_ptr<const Settings> s, db::DateTime at,
                        std::shared_ptr<State> st, std::size_t index, std::shared_ptr<bool> alive) -> QCoro::Task<> {
        try {
            if (*alive) {
                auto attempting = queue->attempt(id, s, at);
                st->results[index] = co_await std::move(attempting);
            }
        } catch (...) {
            // Only the first exception is kept, and it is rethrown after all attempts have ended.
            // A failed attempt still lowers the counter below; otherwise the group would wait for
            // ever.
            if (!st->error)
                st->error = std::current_exception();
        }
        if (--st->left == 0)
            st->promise.finish();
    };
    for (std::size_t i = 0; i < ids.size(); ++i)
        utils::detach(one(this, ids[i], settings, now, state, i, alive_), [](std::exception_ptr) {});
    co_await done;
    if (state->error)
        std::rethrow_exception(state->error);
    co_return state->results;
}

// Handles one request from a fresh read of its row to its outcome. A 2xx or 400 answer clears the
// mark; other answers, time-outs and exceptions from the call keep it and schedule a retry. Store
// errors outside the bell are not caught here and end the pass through group and drain.
QCoro::Task<BookingRejectQueue::Result> BookingRejectQueue::attempt(std::int64_t requestId,
                                                                    std::shared_ptr<const Settings> settings,
                                                                    db::DateTime now) {
    const std::shared_ptr<bool> alive = alive_;
    db::AppDatabase& database = *in_.database;
    const auto readRow = [requestId](db::AppDatabase& db) -> std::optional<DueRow> {
        const auto found = db.bookingRequests().selectOne(db::Where("id = ?", {requestId}));
        if (!found)
            return std::nullopt;
        return DueRow{found->id,     found->cloudBookingId,          found->requestedStart,
                      found->status, found->cloudRejectPendingSince, found->rescheduleOfAppointmentId};
    };
    auto readingRow = database.run(readRow);
    const std::optional<DueRow> row = co_await std::move(readingRow);
    // The id came from an earlier read, so the row may since have been deleted, unmarked or given
    // another status; such a row is not sent.
    if (!*alive || !row || !row->since || (row->status != "rejected" && row->status != "superseded"))
        co_return Result::skipped;
    const bool reschedule = row->appointmentId.has_value();
    if (reschedule) {
        // The appointment's own change goes to the cloud first.
        const std::string key = std::to_string(*row->appointmentId);
        // While a change of this appointment still waits in sync_outbox, the reject is skipped
        // without counting an attempt or setting a retry time, so the next pass looks again.
        const auto upload = [key](db::AppDatabase& db) {
            return db.selectValue("SELECT 1 FROM sync_outbox WHERE table_name = 'appointments' AND row_pk = ? LIMIT 1",
                                  {key})
                .has_value();
        };
        auto asking = database.run(upload);
        const bool waiting = co_await std::move(asking);
        if (waiting || !*alive)
            co_return Result::skipped;
    }
    int attempts = 0;
    if (const auto it = backoff_.find(requestId); it != backoff_.end())
        attempts = it->second.attempts;

    BookingRejectResult result;
    try {
        std::shared_ptr<BookingOutboxClient> client = in_.client;
        // Scope and start time go together and only for a reschedule; a plain reject sends
        // neither.
        const std::optional<std::string> scope = reschedule ? std::optional<std::string>("reschedule") : std::nullopt;
        const std::optional<std::int64_t> startMs =
            reschedule ? std::optional<std::int64_t>(row->requestedStart.msSinceEpoch()) : std::nullopt;
        const std::string cloudId = row->cloudBookingId;
        const auto s = settings;
        // Named, not a temporary of the awaited expression: the call outlives this frame's suspension.
        std::function<QCoro::Task<BookingRejectResult>()> call = [client, s, cloudId, scope, startMs] {
            return client->reject(s->endpoint, s->storeId, cloudId, scope, startMs, s->token);
        };
        const utils::TimerFactory timers = in_.timers;
        auto limited = withinLimit<BookingRejectResult>(std::move(call),
                                                        std::chrono::duration_cast<std::chrono::milliseconds>(kCallLimit),
                                                        timers);
        const auto answered = co_await std::move(limited);
        if (answered) {
            result = *answered;
        } else {
            // A time-out counts as a network error although the abandoned call may still reach the
            // cloud, so the same reject can arrive there twice.
            result.networkError = true;
        }
    } catch (...) {
        result = BookingRejectResult{};
    }
    if (!*alive)
        co_return Result::skipped;
    ++attempts;
    // Age runs from the mark, not from the first attempt, and minutes are rounded down: 150,000 ms
    // gives 2.
    const std::int64_t ageMs = now.msSinceEpoch() - row->since->msSinceEpoch();
    const std::int64_t ageMinutes = ageMs / 60000;
    const int status = result.statusCode.value_or(0);
    const bool accepted = status >= 200 && status < 300;
    if (accepted || status == 400) {
        // A restore may have begun while the call was out. Nothing is written then: the mark
        // stays, the reject is sent again later, and transient stops the pass.
        if (restoring())
            co_return Result::transient;
        const DueRow read = *row;
        // Clears only the mark that was sent. If the row was marked anew or its start moved during
        // the call, the stored values differ, the update matches nothing and the newer mark stays
        // to be sent.
        const auto clear = [read](db::AppDatabase& db) {
            db.execute("UPDATE booking_requests SET cloud_reject_pending_since = NULL WHERE id = ? AND "
                       "cloud_reject_pending_since = ? AND requested_start = ?",
                       {read.id, read.since->storedSeconds(), read.requestedStart.storedSeconds()});
        };
        auto clearing = database.run(clear);
        co_await std::move(clearing);
        if (!*alive)
            co_return Result::skipped;
        // Dropped even if the update matched no row, so a newer mark is due at once and begins at
        // attempt 1.
        backoff_.erase(requestId);
        staleReported_.erase(requestId);
        if (status == 400) {
            qDebug().noquote() << QString::fromStdString("[BookingRejectQueue] cloud refused " + row->cloudBookingId + " (" +
                                                         std::to_string(status) + "); not retrying");
            report("booking_reject_dropped", true, "booking reject refused by cloud: " + std::to_string(status),
                   {{"bookingId", row->cloudBookingId}, {"statusCode", status}, {"attempts", attempts}});
            co_return Result::permanent;
        }
        const std::string outcome = result.outcome ? *result.outcome : result.ok ? "ok" : "unparsed";
        qDebug().noquote() << QString::fromStdString("[BookingRejectQueue] delivered " + row->cloudBookingId +
                                                     " outcome=" + outcome + " attempts=" + std::to_string(attempts));
        // A delivery at the first try leaves only the breadcrumb; this report closes a series that
        // had failures.
        if (attempts > 1)
            report("booking_reject_delivered", false, "booking reject delivered after " + std::to_string(attempts) + " attempts",
                   {{"bookingId", row->cloudBookingId}, {"attempts", attempts}, {"ageMinutes", ageMinutes}, {"outcome", outcome}});
        if (in_.logger)
            in_.logger->breadcrumb("booking_reject", {{"outcome", outcome}, {"attempts", attempts}, {"status", status}});
        // Any other outcome, a missing one included, is taken as the whole booking being declined.
        if (reschedule && result.outcome != std::optional<std::string>("reschedule_declined") &&
            result.outcome != std::optional<std::string>("noop")) {
            // The cloud declined the whole booking, not only the new time.
            report("booking_reject_cloud_declined", true,
                   "reschedule reject answered outcome=" + result.outcome.value_or("none") +
                       ": the cloud declined the whole booking",
                   {{"bookingId", row->cloudBookingId}, {"appointmentId", *row->appointmentId},
                    {"outcome", result.outcome.value_or("none")}});
            const DueRow read = *row;
            const auto clock = in_.clock;
            // The reject is already delivered and its mark cleared, so a failing bell is only
            // logged; letting it escape would end the pass with an error.
            try {
                const auto bell = [read, clock](db::AppDatabase& db) {
                    // The body shows local time with no leading zeros in the date, so 7 March
                    // begins 3/7.
                    const QDateTime local = read.requestedStart.toLocalTime();
                    const QString body = QStringLiteral("%1/%2 %3")
                                             .arg(local.date().month())
                                             .arg(local.date().day())
                                             .arg(utils::formatEnglishTime(local));
                    notifications::NotificationService(db, clock)
                        .createForAppointment(*read.appointmentId, read.cloudBookingId,
                                              "The cloud declined the whole booking; contact the customer or cancel the "
                                              "appointment",
                                              "booking_reschedule_cloud_declined", body.toStdString(),
                                              read.cloudBookingId + ":cloud_declined:" +
                                                  notifications::bellIsoUtc(read.requestedStart));
                };
                auto ringing = database.run(bell);
                co_await std::move(ringing);
            } catch (...) {
                qDebug().noquote() << "[BookingRejectQueue] cloud-declined bell failed:"
                                   << QString::fromStdString(obs::failureText(std::current_exception()));
            }
        }
        co_return Result::delivered;
    }

    // A slow failure waits the fixed kSlowRetry, others a delay worked out from the attempt count.
    // Both kinds raise that count.
    const bool slow = result.slowRetry();
    const std::chrono::seconds delay = slow ? kSlowRetry : cloudsync::backoffDelay(attempts);
    backoff_[requestId] = Backoff{attempts, db::DateTime::fromMsSinceEpoch(now.msSinceEpoch() + delay.count() * 1000)};
    // A network error takes precedence over a status; a 503 answer gives http_503, and neither
    // gives unknown.
    const std::string reason =
        result.networkError ? "networkError" : result.statusCode ? "http_" + std::to_string(*result.statusCode) : "unknown";
    qDebug().noquote() << QString::fromStdString("[BookingRejectQueue] " + row->cloudBookingId + " attempt " +
                                                 std::to_string(attempts) + " failed: " + reason);
    const nlohmann::ordered_json context = {{"bookingId", row->cloudBookingId},
                                            {"statusCode", result.statusCode ? nlohmann::ordered_json(*result.statusCode)
                                                                             : nlohmann::ordered_json(nullptr)},
                                            {"reason", reason},
                                            {"attempts", attempts},
                                            {"ageMinutes", ageMinutes}};
    if (isPowerOfTwo(attempts))
        report("booking_reject_failed", false, "booking reject attempt failed: " + reason, context);
    // The insert is reached only past the stale limit and succeeds once, so a request is reported
    // stale a single time until a final answer removes it from the set. An age of 90,000,000 ms
    // reads as 25 h.
    if (ageMs > kStaleMs && staleReported_.insert(requestId).second)
        report("booking_reject_stale", true, "booking reject still unsent after " + std::to_string(ageMs / 3600000) + " h",
               context);
    co_return slow ? Result::slow : Result::transient;
}

} // namespace glimmerpad::online_booking
