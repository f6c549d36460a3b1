/*
 * Sends the outbox to the cloud in rounds and keeps the sync status and the bridge in step with
 * each answer. A run enters through a guard against overlap, which also turns an escaping
 * exception into a recorded failure. The pass behind it goes through its gates in order
 * (checkpoint, settings, blocked writes, capture activation, backoff, network), then repeats
 * collect, post and settle. Database work goes to the store thread in lambdas that own what they
 * use. After an await the coroutine checks a shared alive flag before it touches a member, since
 * the worker may be gone by then.
 */
#include "core/cloud_sync/cloud_sync_worker.h"

#include "core/cloud/cloud_sync_client.h"
#include "core/cloud/cloud_sync_config.h"
#include "core/cloud_sync/cloud_sync_status.h"
#include "core/cloud_sync/restore_in_progress.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/database/ops/app_settings_store.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"
#include "core/observability/obs_metrics.h"

#include <QLoggingCategory>

#include <chrono>
#include <unordered_map>

Q_LOGGING_CATEGORY(lcSync, "glimmerpad.cloudsync")

namespace glimmerpad::cloudsync {

namespace {

// The table and key of a row sent, "unknown" where the row has none.
struct RowKey {
    std::string table;
    std::string pk;
};

// A member of another type, such as a number, counts as absent too, so the conversion to a string
// cannot throw.
std::string textMember(const nlohmann::ordered_json& row, const char* key) {
    const auto it = row.find(key);
    return it != row.end() && it->is_string() ? it->get<std::string>() : std::string("unknown");
}

// What the store thread hands back after an acknowledged batch.
struct SettleOutcome {
    // Accepted rows plus newly quarantined ones; zero tells the pass that the round took nothing
    // off the outbox.
    std::size_t deleted = 0;
    std::int64_t outboxCount = 0;
    std::map<std::string, int> unresolved;
};

void reportWarning(const std::shared_ptr<obs::ObsLogger>& logger, std::string message, std::string reason,
                   std::exception_ptr error) {
    // The logger is optional; without one the warning is dropped.
    if (!logger)
        return;
    obs::ObsEventDraft draft;
    draft.type = "sync_failure";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = std::move(message);
    draft.context = {{"reason", std::move(reason)}};
    draft.error = error;
    logger->reportError(std::move(draft));
}

} // namespace

// The inputs are moved into in_ first because the collector and the quarantine store are built
// from it. The database pointer is dereferenced here, so it must be set.
CloudSyncWorker::CloudSyncWorker(CloudSyncWorkerInputs inputs)
    : in_(std::move(inputs)), collector_(std::make_shared<CloudSyncCollector>(*in_.database)),
      quarantine_(std::make_shared<SyncQuarantineStore>(*in_.database, in_.logger)) {}

// Suspended coroutines hold their own reference to this flag, so it outlives the worker and they
// can still read it. It is a plain bool: destruction and resumption belong on the same thread.
CloudSyncWorker::~CloudSyncWorker() {
    *alive_ = false;
}

std::int64_t CloudSyncWorker::now() const {
    if (in_.nowMs)
        return in_.nowMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

QCoro::Task<bool> CloudSyncWorker::runOnce(bool force) {
    // No await stands between this test and the assignment below, so two calls on the UI thread
    // cannot both get through. A call turned away here also leaves the running pass's refusal
    // count alone.
    if (running_)
        co_return false;
    running_ = true;
    rejectedInLastRun_ = 0;
    const std::shared_ptr<bool> alive = alive_;
    bool result = false;
    try {
        result = co_await pass(force);
    } catch (...) {
        // The pass may have thrown after the worker was destroyed; the status and the bridge are
        // then out of reach through in_.
        if (!*alive)
            co_return false;
        const std::exception_ptr error = std::current_exception();
        const std::string text = obs::failureText(error);
        qCDebug(lcSync).noquote() << "[CloudSyncWorker] pass failed:" << QString::fromStdString(text);
        // Any other outcome breaks a run of 401 answers: a 401, an exception and another 401 leave
        // the counter at 1, so the lease does not count as lost.
        consecutiveUnauthorized_ = 0;
        // Recorded before the bridge is told, because the bridge is handed the failure count read
        // back from the status.
        in_.status->recordFailure(text, now());
        if (in_.bridge) {
            in_.bridge->onCloudFailure();
            in_.bridge->onSyncFailure(in_.status->consecutiveFailures(), text);
        }
        result = false;
    }
    if (*alive)
        running_ = false;
    co_return result;
}

// Returns true once a batch has been settled with rows removed, even if a later round fails. Exits
// before the first round return false, which therefore does not by itself mean a failure.
QCoro::Task<bool> CloudSyncWorker::pass(bool force) {
    const std::shared_ptr<bool> alive = alive_;
    db::AppDatabase& database = *in_.database;
    const bool restoring = in_.restoreInProgress && in_.restoreInProgress->isSet();

    // The rebooking checkpoint; its failure does not stop the push.
    if (!restoring && in_.rebookingCheckpoint) {
        const std::int64_t seconds = now() / 1000;
        // The step is copied so that the lambda on the store thread does not reach into the
        // worker.
        auto step = in_.rebookingCheckpoint;
        const auto checkpoint = [step, seconds](db::AppDatabase& db) { step(db, seconds); };
        try {
            auto checking = database.run(checkpoint);
            co_await std::move(checking);
            // A success arms the report again: of the outcomes fail, fail, success, fail, the
            // first and the fourth are logged as warnings.
            checkpointFailureReported_ = false;
        } catch (...) {
            if (!*alive)
                co_return false;
            const std::string text = obs::failureText(std::current_exception());
            qCDebug(lcSync).noquote() << "[CloudSyncWorker] rebooking checkpoint failed:" << QString::fromStdString(text);
            if (!checkpointFailureReported_) {
                checkpointFailureReported_ = true;
                reportWarning(in_.logger, "rebooking checkpoint failed: " + text, "rebooking_checkpoint",
                              std::current_exception());
            }
        }
        if (!*alive)
            co_return false;
    }

    // Settings are read anew in each pass, so a changed link or batch size counts from the next
    // one. Sync that is disabled or has no endpoint or store id ends quietly, with no failure
    // recorded.
    const network::CloudSyncSettings settings = co_await in_.config->read();
    if (!*alive || !settings.enabled || !settings.endpoint || !settings.storeId)
        co_return false;
    const std::string endpoint = *settings.endpoint;
    const std::string storeId = *settings.storeId;
    // Asked before the capture is activated and before anything is sent. An exception from this
    // test is not caught here; it ends the pass as a failure in runOnce.
    if (in_.cloudStoreWritesBlocked) {
        auto blocked = in_.cloudStoreWritesBlocked;
        const auto test = [blocked](db::AppDatabase& db) { return blocked(db); };
        if (co_await database.run(test))
            co_return false;
        if (!*alive)
            co_return false;
    }
    // Handles its own database errors, so a failed activation does not hold back the push.
    QCoro::Task<> activation = activateRebookingCapture(storeId);
    co_await std::move(activation);
    if (!*alive)
        co_return false;

    in_.status->setConnection(endpoint, storeId);
    struct Start {
        std::int64_t pending;
        std::map<std::string, int> unresolved;
    };
    // Coalescing comes before the count, so the pending number describes the outbox as it will be
    // sent. The shared pointers keep both stores alive should the worker go first.
    const auto prepare = [collector = collector_, quarantine = quarantine_](db::AppDatabase&) {
        collector->coalesce();
        return Start{collector->outboxCount(), quarantine->unresolvedByTable()};
    };
    auto starting = database.run(prepare);
    const Start start = co_await std::move(starting);
    if (!*alive)
        co_return false;
    in_.status->setPending(start.pending);
    in_.status->setRejectedRows(start.unresolved);

    // Checked only after the counts are published, so screens stay current during a backoff, yet
    // before the network and token lookups, which are then spared.
    if (!force && in_.status->isBackingOff(now()))
        co_return false;
    // Not in a conditional expression: GCC 12 mishandles a co_await inside one.
    bool online = true;
    if (in_.isOnline)
        online = co_await in_.isOnline();
    if (!*alive)
        co_return false;
    if (!online) {
        consecutiveUnauthorized_ = 0;
        in_.status->setOffline();
        co_return false;
    }
    in_.status->clearOffline();

    std::optional<std::string> token;
    if (in_.tokenSource)
        token = co_await in_.tokenSource();
    if (!*alive)
        co_return false;
    // A missing token and an empty one both fall back to the one in the settings. That one may be
    // absent too; the client receives the optional as it is.
    if (!token || token->empty())
        token = settings.token;
    const int limit = settings.batchSize;
    // A refused row that is not yet quarantined stays in the outbox and can come up again in a
    // later round. This set makes it count once per pass: seq 7 refused in rounds 1 and 2 adds one
    // strike, not two.
    std::set<std::int64_t> refusedThisPass;
    bool result = false;

    // Bounds a single pass even while new rows keep arriving; what is left waits for the next
    // pass.
    for (int round = 0; round < kMaxRounds; ++round) {
        const auto collect = [collector = collector_, limit](db::AppDatabase&) { return collector->collectBatch(limit); };
        auto collecting = database.run(collect);
        CloudSyncBatch batch = co_await std::move(collecting);
        if (!*alive)
            co_return false;
        // An empty outbox is recorded as a success, but result stays as it was, so a pass that
        // found nothing to send returns false.
        if (batch.seqs.empty()) {
            in_.status->recordSuccess(now(), 0);
            break;
        }
        // Entries with no row to send are deleted without a call to the cloud; left in place, they
        // could be collected again in the next round. This uses up one of the rounds.
        if (batch.rows.empty()) {
            const auto drop = [collector = collector_, seqs = batch.seqs](db::AppDatabase&) {
                collector->deleteSeqs(seqs);
                return collector->outboxCount();
            };
            auto dropping = database.run(drop);
            const std::int64_t left = co_await std::move(dropping);
            if (!*alive)
                co_return false;
            in_.status->setPending(left);
            continue;
        }

        // What settling needs of each row; the rows themselves go to the client.
        std::unordered_map<std::int64_t, RowKey> keys;
        // The keys must be taken now, because the rows are moved into the client below and
        // settling still needs table and pk for each seq.
        keys.reserve(batch.rows.size());
        for (const auto& row : batch.rows)
            keys.emplace(row["seq"].get<std::int64_t>(), RowKey{textMember(row, "table"), textMember(row, "pk")});
        // The call is made in a statement of its own: GCC 12 destroys the temporaries of a co_await
        // expression twice.
        QCoro::Task<network::CloudSyncBatchResult> post =
            in_.client->postBatch(in_.deviceId, endpoint, std::move(batch.rows), storeId, token);
        const network::CloudSyncBatchResult answer = co_await std::move(post);
        if (!*alive)
            co_return false;
        // In this and the next four branches nothing is deleted, so the batch stays in the outbox
        // for a later pass. They return result rather than false: if round 1 was settled and round
        // 2 finds no network, the pass still reports true.
        if (answer.offline) {
            consecutiveUnauthorized_ = 0;
            in_.status->setOffline();
            if (in_.bridge)
                in_.bridge->resetFailureState();
            co_return result;
        }
        if (answer.pendingActivation) {
            consecutiveUnauthorized_ = 0;
            in_.status->setPendingActivation(now());
            if (in_.bridge)
                in_.bridge->resetFailureState();
            co_return result;
        }
        if (answer.unauthorized) {
            in_.status->setUnauthorized(now());
            // The pass ends in this branch, so it can add at most one, and a count of 2 means two
            // passes.
            ++consecutiveUnauthorized_;
            if (in_.bridge)
                in_.bridge->resetFailureState();
            if (consecutiveUnauthorized_ >= 2) {
                in_.status->setLeaseLost();
                // The status is marked on each further refusal, the callback runs once in the
                // worker's life: the flag is not cleared by a later success.
                if (!leaseLossSignalled_) {
                    leaseLossSignalled_ = true;
                    qCDebug(lcSync) << "[CloudSyncWorker] the cloud refused two passes in a row: lease lost";
                    if (in_.onLeaseLost)
                        in_.onLeaseLost();
                }
            }
            co_return result;
        }
        if (answer.deviceConflict) {
            consecutiveUnauthorized_ = 0;
            in_.status->setDeviceConflict(now());
            if (in_.bridge)
                in_.bridge->resetFailureState();
            co_return result;
        }
        if (!answer.acked) {
            consecutiveUnauthorized_ = 0;
            in_.status->recordFailure("batch not acked", now());
            if (in_.bridge)
                in_.bridge->onSyncFailure(in_.status->consecutiveFailures(), "batch not acked");
            co_return result;
        }
        consecutiveUnauthorized_ = 0;

        // Refusals new in this pass, in seq order, with their reasons.
        std::vector<std::pair<std::int64_t, std::string>> newRefusals;
        for (const std::int64_t seq : answer.rejected) {
            if (!refusedThisPass.insert(seq).second)
                continue;
            const auto reason = answer.rejectionReasons.find(seq);
            newRefusals.emplace_back(seq, reason == answer.rejectionReasons.end() ? "unknown" : reason->second);
        }
        // Summed over the rounds of the pass; runOnce sets it back to zero.
        rejectedInLastRun_ += static_cast<int>(newRefusals.size());
        if (!newRefusals.empty() && in_.bridge)
            in_.bridge->onRowsRejected(newRefusals);

        // Copies for the store thread's step: it may outlive this pass.
        auto settle = [collector = collector_, quarantine = quarantine_, seqs = std::move(batch.seqs),
                       keys = std::move(keys), rejected = answer.rejected, newRefusals](db::AppDatabase& db) {
            std::vector<std::int64_t> accepted;
            std::vector<std::pair<std::string, std::string>> acceptedRows;
            // Whatever the answer does not name as rejected counts as accepted. That includes seqs
            // for which no row was sent: they have no key, so they are deleted without touching
            // the quarantine.
            for (const std::int64_t seq : seqs) {
                if (rejected.count(seq))
                    continue;
                accepted.push_back(seq);
                if (const auto it = keys.find(seq); it != keys.end())
                    acceptedRows.emplace_back(it->second.table, it->second.pk);
            }
            SettleOutcome out;
            // Strikes, quarantine records and deletions share one transaction, so that a row does
            // not leave the outbox without its quarantine record.
            db.transaction([&] {
                // Strikes of accepted rows are cleared before new refusals are counted, so this
                // cannot wipe a strike added below.
                quarantine->clearAll(acceptedRows);
                std::vector<std::int64_t> quarantined;
                // Goes over the new refusals only. A row refused again in the same pass is neither
                // accepted nor struck, and just stays in the outbox.
                for (const auto& [seq, reason] : newRefusals) {
                    const auto it = keys.find(seq);
                    const std::string table = it == keys.end() ? std::string("unknown") : it->second.table;
                    const std::string pk = it == keys.end() ? std::string("unknown") : it->second.pk;
                    // True when this strike is the one that quarantines the row. With the limit of
                    // three passes, the first two refusals leave it in the outbox; the third
                    // records it, clears its strikes and lets its seq be deleted.
                    if (quarantine->recordRejection(table, pk)) {
                        quarantined.push_back(seq);
                        quarantine->recordQuarantined(reason, pk, seq, table);
                        quarantine->clear(table, pk);
                    }
                }
                // Acceptance also settles earlier quarantine entries of the same row, so the
                // counts by table are read after this.
                quarantine->resolve(acceptedRows);
                out.unresolved = quarantine->unresolvedByTable();
                std::vector<std::int64_t> gone = accepted;
                gone.insert(gone.end(), quarantined.begin(), quarantined.end());
                collector->deleteSeqs(gone);
                out.deleted = gone.size();
            });
            out.outboxCount = collector->outboxCount();
            return out;
        };
        auto settling = database.run(std::move(settle));
        const SettleOutcome settled = co_await std::move(settling);
        if (!*alive)
            co_return false;
        in_.status->setRejectedRows(settled.unresolved);
        // Ten rows all refused for the first time give 0 and a failure; one accepted among them
        // gives 1 and a success, as does one newly quarantined. Stopping here avoids sending the
        // same refused rows round after round.
        if (settled.deleted == 0) {
            in_.status->recordFailure("entire batch rejected", now());
            if (in_.bridge)
                in_.bridge->onSyncFailure(in_.status->consecutiveFailures(), "entire batch rejected");
            break;
        }
        in_.status->recordSuccess(now(), settled.outboxCount);
        if (in_.bridge) {
            in_.bridge->resetFailureState();
            in_.bridge->onBacklog(settled.outboxCount);
        }
        result = true;
        qCDebug(lcSync) << "[CloudSyncWorker] pushed a batch," << settled.outboxCount << "left";
        if (settled.outboxCount == 0)
            break;
    }
    co_return result;
}

// The store id is taken by value because the coroutine suspends and must not depend on the
// caller's string.
QCoro::Task<> CloudSyncWorker::activateRebookingCapture(std::string storeId) {
    if (!in_.bootstrapRebookingCapture)
        co_return;
    // An unset isPrimary counts as primary. The restore flag is read again here because a restore
    // may have begun during the awaits since the pass started.
    if ((in_.restoreInProgress && in_.restoreInProgress->isSet()) || (in_.isPrimary && !in_.isPrimary()))
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    auto step = in_.bootstrapRebookingCapture;
    const std::int64_t seconds = now() / 1000;
    const auto activate = [step, seconds, storeId](db::AppDatabase& db) {
        // Before onboarding is complete the step is skipped without an error, and the next pass
        // asks again.
        if (db::AppSettingsStore(db).get(db::TextSetting{"onboarding_complete"}) != "true")
            return;
        step(db, seconds, storeId);
    };
    try {
        auto activating = in_.database->run(activate);
        co_await std::move(activating);
        if (*alive)
            activationFailureReported_ = false;
    } catch (...) {
        if (!*alive)
            co_return;
        const std::string text = obs::failureText(std::current_exception());
        qCDebug(lcSync).noquote() << "[CloudSyncWorker] rebooking capture activation failed:" << QString::fromStdString(text);
        // Only the first failure of a streak is reported; the activation itself is tried again in
        // each pass.
        if (!activationFailureReported_) {
            activationFailureReported_ = true;
            reportWarning(in_.logger, "rebooking capture activation failed: " + text, "rebooking_capture_activation",
                          std::current_exception());
        }
    }
}

} // namespace glimmerpad::cloudsync
