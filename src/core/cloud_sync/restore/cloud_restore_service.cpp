/*
 * Gives the flows that take over a store one entry to the cloud restore and to the handling of
 * unsent primary rows. Restoring and uploading first resolve endpoint and token through the same
 * lookup, and stop early without them; the other operations work on the local database alone. Each
 * of those hands its step to the store thread and returns that step's result.
 */
#include "core/cloud_sync/restore/cloud_restore_service.h"

#include "core/cloud/cloud_sync_client.h"
#include "core/cloud/cloud_sync_config.h"
#include "core/cloud_sync/restore/unsent_primary_rows.h"
#include "core/cloud_sync/restore_in_progress.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"

namespace glimmerpad::cloudsync {

namespace {

// The link is captured by value, so the fetch stays valid for as long as the applier pages through
// the copy; only the cursor changes between calls.
RestorePageFetch boundFetch(std::shared_ptr<network::CloudSyncClient> client, std::string endpoint,
                            std::string storeId, std::string token) {
    return [client, endpoint, storeId, token](std::optional<std::string> cursor) {
        return client->getRestoreRows(std::move(cursor), endpoint, storeId, token);
    };
}

} // namespace

QCoro::Task<std::optional<CloudRestoreService::Link>> CloudRestoreService::link() {
    const network::CloudSyncSettings settings = co_await in_.config->read();
    std::optional<std::string> token;
    if (in_.tokenSource)
        token = co_await in_.tokenSource();
    if (!token || token->empty())
        token = settings.token;
    // A missing store id does not fail the lookup: it becomes an empty string, which restore can
    // ignore because it is given its own id, while the upload turns it down.
    if (!settings.endpoint || !token || token->empty())
        co_return std::nullopt;
    Link found;
    found.endpoint = *settings.endpoint;
    found.storeId = settings.storeId.value_or("");
    found.token = *token;
    co_return found;
}

QCoro::Task<RestoreResult> CloudRestoreService::restore(std::string storeId, CloudRestoreOptions options) {
    const std::optional<Link> bound = co_await link();
    if (!bound) {
        RestoreResult refused;
        refused.failed = true;
        refused.reason = "no_cloud_link";
        co_return refused;
    }
    // The scope lives in the coroutine's frame, so the flag stays raised across the awaits and is
    // lowered on return or on an exception. It is raised only after the link is known, so a
    // refused restore does not pause the sync.
    std::optional<RestoreInProgress::Scope> flag;
    if (in_.restoreInProgress)
        flag.emplace(*in_.restoreInProgress);
    // Uses the store id passed in, not the one in the settings, which may name another store or
    // none.
    RestorePageFetch fetch = boundFetch(in_.client, bound->endpoint, storeId, bound->token);
    if (options.retryTransientFailures)
        fetch = withTransientFailureRetry(std::move(fetch));
    RestoreApplier applier(*in_.database, in_.logger, storeId, options.markPartialCopy);
    RestoreResult result = co_await applier.run(std::move(fetch));
    reportRestoreDataBypassed(in_.logger, result);
    co_return result;
}

QCoro::Task<std::int64_t> CloudRestoreService::markUnsentPrimaryRows() {
    const auto mark = [](db::AppDatabase& db) { return markUnsyncedPrimaryRows(db); };
    const std::int64_t count = co_await in_.database->run(mark);
    co_return count;
}

QCoro::Task<std::int64_t> CloudRestoreService::unsentPrimaryRowCount() {
    const auto count = [](db::AppDatabase& db) { return unsyncedPrimaryRowCount(db); };
    const std::int64_t rows = co_await in_.database->run(count);
    co_return rows;
}

QCoro::Task<bool> CloudRestoreService::uploadUnsentPrimaryRows() {
    const std::optional<Link> bound = co_await link();
    // The result is false here as well as when a batch is refused, so a caller cannot tell the two
    // apart by it.
    if (!bound || bound->storeId.empty())
        co_return false;
    const bool sent = co_await quarantineUnsyncedPrimaryRows(in_.client, in_.database, in_.deviceId, bound->endpoint,
                                                             in_.logger, bound->storeId, bound->token);
    co_return sent;
}

QCoro::Task<std::int64_t> CloudRestoreService::discardUnsentPrimaryRows() {
    // The logger is copied into the step, which therefore does not need the service on the store
    // thread.
    const auto discard = [logger = in_.logger](db::AppDatabase& db) { return discardUnsyncedPrimaryRows(db, logger); };
    const std::int64_t gone = co_await in_.database->run(discard);
    co_return gone;
}

QCoro::Task<std::optional<std::string>> CloudRestoreService::clearResidue() {
    const auto clear = [logger = in_.logger](db::AppDatabase& db) { return clearRestoreResidueIfAny(db, logger); };
    std::optional<std::string> wiped = co_await in_.database->run(clear);
    co_return wiped;
}

} // namespace glimmerpad::cloudsync
