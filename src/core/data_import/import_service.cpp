/*
 * Carries import jobs from the cloud to the database and their row results back. A job runs
 * through credentials, a look for an earlier stored result, download, apply and post; a stored
 * result short-cuts this straight to the post. Database work is handed to AppDatabase::run, while
 * the network calls are awaited here. Both the job run and the repost pass send results through
 * post(), which drops the stored copy only on a settled answer. The public operations turn
 * exceptions into a report and a plain return value.
 */
#include "core/data_import/import_service.h"

#include "core/cloud/cloud_sync_config.h"
#include "core/data_import/import_applier.h"
#include "core/data_import/import_client.h"
#include "core/data_import/import_log.h"
#include "core/data_import/import_result_store.h"
#include "core/database/app_database_run.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_logger.h"

namespace glimmerpad::dataimport {

namespace {

QString typeName(const std::exception_ptr& error) { return QString::fromStdString(obs::errorTypeName(error)); }

// The closure holds its own shared pointer, so the result store outlives the queued work. The
// database is a plain pointer and must outlive the task.
QCoro::Task<std::vector<StoredImportResult>> storedResults(db::AppDatabase* database,
                                                           std::shared_ptr<ImportResultStore> results) {
    return database->run([results](db::AppDatabase&) { return results->pending(); });
}

QCoro::Task<> removeStored(db::AppDatabase* database, std::shared_ptr<ImportResultStore> results, std::string jobId) {
    return database->run([results, jobId](db::AppDatabase&) { results->remove(jobId); });
}

// The payload moves into the closure together with the document its row views point into, so the
// views stay valid while the applier reads them.
QCoro::Task<ImportApplied> applyOnStore(db::AppDatabase* database, std::shared_ptr<ImportApplier> applier,
                                        ImportPayload payload) {
    return database->run([applier, payload = std::move(payload)](db::AppDatabase&) { return applier->apply(payload); });
}

void tell(const PhaseCallback& onPhase, ImportJobPhase phase) {
    if (onPhase)
        onPhase(phase);
}

} // namespace

ImportService::ImportService(ImportServiceInputs inputs) : in_(std::move(inputs)) {}

// An empty text counts as missing. The device token is asked for first and the configured token
// only fills in when that gives nothing; without an endpoint or store id no token is requested at
// all.
QCoro::Task<std::optional<ImportService::Auth>> ImportService::auth() {
    const std::optional<std::string> endpoint = co_await in_.config->endpoint();
    const std::optional<std::string> storeId = co_await in_.config->storeId();
    if (!endpoint || endpoint->empty() || !storeId || storeId->empty())
        co_return std::nullopt;
    std::optional<std::string> token;
    if (in_.deviceToken)
        token = co_await in_.deviceToken();
    if (!token || token->empty())
        token = co_await in_.config->token();
    if (!token || token->empty())
        co_return std::nullopt;
    co_return Auth{*endpoint, *storeId, *token};
}

// The message ends in the error's type name, while the exception itself travels in the draft. The
// reason is a fixed code that tells the failing operations apart.
void ImportService::report(const std::string& message, const char* reason, std::exception_ptr error, bool severe) {
    if (!in_.logger)
        return;
    obs::ObsEventDraft draft;
    draft.type = "sync_failure";
    draft.severity = severe ? obs::ObsSeverity::error : obs::ObsSeverity::warning;
    draft.message = message + obs::errorTypeName(error);
    draft.context["reason"] = reason;
    draft.error = std::move(error);
    in_.logger->reportError(std::move(draft));
}

void ImportService::logRejected(const std::string& jobId, const ImportPostResult& post) {
    if (post.rejected || post.notDelivered)
        qCDebug(lcImport).noquote() << "ImportService: result post rejected (job" << QString::fromStdString(jobId) + "):"
                                    << QString::fromStdString(post.errorCode.value_or("unknown"));
}

// Removal comes after the answer: if the run stops in between, the copy remains and is posted
// again, and an alreadyApplied answer then settles it.
QCoro::Task<ImportPostResult> ImportService::post(Auth a, std::string jobId, std::vector<ImportRowResult> rows) {
    const ImportPostResult answer = co_await in_.client->postResult(a.endpoint, jobId, std::move(rows), a.storeId, a.token);
    logRejected(jobId, answer);
    // The cloud holds the result now (or no longer knows the job); any other answer leaves it stored
    // for the next pass.
    if (answer.settled())
        co_await removeStored(in_.database, in_.results, jobId);
    co_return answer;
}

// None means the list could not be had; an empty list means the cloud answered but held no job of
// a known kind.
QCoro::Task<std::optional<std::vector<ImportPendingJob>>> ImportService::fetchPending() {
    std::exception_ptr failure;
    try {
        const std::optional<Auth> credentials = co_await auth();
        if (!credentials)
            co_return std::nullopt;
        const ImportPendingResult listed =
            co_await in_.client->pending(credentials->endpoint, credentials->storeId, credentials->token);
        if (!listed.jobs)
            co_return std::nullopt;
        std::vector<ImportPendingJob> jobs;
        for (const ImportPendingJob& job : *listed.jobs)
            if (isImportKind(job.dataType))
                jobs.push_back(job);
        co_return jobs;
    } catch (...) {
        failure = std::current_exception();
    }
    qCDebug(lcImport).noquote() << "ImportService.fetchPending error:" << typeName(failure);
    report("import pending fetch failed: ", "import_fetch_pending_failed", failure, false);
    co_return std::nullopt;
}

// Catches what runJob lets through, such as a throw from the credentials, the stored-result lookup
// or the post. All of these end with the reason "apply", even when the apply itself had finished.
QCoro::Task<ImportJobRunResult> ImportService::processJob(ImportPendingJob job, PhaseCallback onPhase) {
    std::exception_ptr failure;
    try {
        ImportJobRunResult result = co_await runJob(std::move(job), std::move(onPhase));
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    qCDebug(lcImport).noquote() << "ImportService.processJob error:" << typeName(failure);
    report("import job failed: ", "import_process_job_failed", failure, true);
    co_return ImportJobRunResult::failure("apply");
}

// Failures are told only through the returned record: no phase is sent for them, so a caller that
// follows onPhase must also check the result.
QCoro::Task<ImportJobRunResult> ImportService::runJob(ImportPendingJob job, PhaseCallback onPhase) {
    const std::optional<Auth> credentials = co_await auth();
    if (!credentials)
        co_return ImportJobRunResult::failure("unauthorized");
    const Auth a = *credentials;

    // Applied before but never accepted: the stored result is posted, nothing is applied again.
    const std::vector<StoredImportResult> stored = co_await storedResults(in_.database, in_.results);
    for (const StoredImportResult& earlier : stored) {
        if (earlier.jobId != job.jobId)
            continue;
        tell(onPhase, ImportJobPhase::reporting);
        // The answer is not looked at: if the cloud did not settle the result, the stored copy
        // stays for repostStoredResults and the job still counts as done here.
        co_await post(a, job.jobId, earlier.rows);
        tell(onPhase, ImportJobPhase::success);
        // changedTables stays empty because this run wrote no rows.
        ImportJobRunResult done;
        done.rows = earlier.rows;
        co_return done;
    }

    tell(onPhase, ImportJobPhase::downloading);
    ImportPayloadResult downloaded = co_await in_.client->payload(a.endpoint, job.jobId, a.storeId, a.token);
    if (downloaded.alreadyDone) {
        // The lookup above passes over unreadable entries; removing by key clears such a leftover
        // too.
        co_await removeStored(in_.database, in_.results, job.jobId);
        tell(onPhase, ImportJobPhase::success);
        co_return ImportJobRunResult();
    }
    // The post below uses job.jobId, so applying a payload with another id would report one job's
    // rows under a different job.
    if (downloaded.payload && downloaded.payload->jobId != job.jobId)
        co_return ImportJobRunResult::failure("download");
    if (!downloaded.payload) {
        // The first flag that is set wins, in this order; with none set, the reason is the general
        // "download".
        const char* reason = downloaded.unreachable    ? "network"
                             : downloaded.unauthorized ? "unauthorized"
                             : downloaded.notFound     ? "not_found"
                                                       : "download";
        co_return ImportJobRunResult::failure(reason);
    }

    tell(onPhase, ImportJobPhase::applying);
    ImportApplied applied;
    std::exception_ptr failure;
    bool unsupported = false;
    try {
        applied = co_await applyOnStore(in_.database, in_.applier, std::move(*downloaded.payload));
    } catch (const ImportUnsupportedException&) {
        // An unsupported payload is an expected outcome, so unlike other exceptions it is not
        // reported to the logger.
        unsupported = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (unsupported)
        co_return ImportJobRunResult::failure("unsupported");
    if (failure) {
        qCDebug(lcImport).noquote() << "ImportService apply failed:" << typeName(failure);
        report("import apply failed: ", "import_apply_failed", failure, true);
        co_return ImportJobRunResult::failure("apply");
    }

    tell(onPhase, ImportJobPhase::reporting);
    // The rows are copied into the post because the result record below still takes them; moving
    // them here would return an empty list.
    co_await post(a, job.jobId, applied.rows);
    tell(onPhase, ImportJobPhase::success);
    ImportJobRunResult done;
    done.rows = std::move(applied.rows);
    done.changedTables = std::move(applied.changedTables);
    done.tablesUnknown = applied.tablesUnknown;
    co_return done;
}

// Credentials are read once for the whole pass and the results go out one after another. A throw
// ends the pass, and the rest wait for a later one.
QCoro::Task<int> ImportService::repostStoredResults() {
    int accepted = 0;
    std::exception_ptr failure;
    try {
        const std::optional<Auth> credentials = co_await auth();
        if (!credentials)
            co_return 0;
        const Auth a = *credentials;
        const std::vector<StoredImportResult> stored = co_await storedResults(in_.database, in_.results);
        for (const StoredImportResult& result : stored) {
            const ImportPostResult answer = co_await post(a, result.jobId, result.rows);
            // A notFound answer also drops the stored copy in post(), but is not counted. The
            // counter lives outside the try, so a throw on the second of three posts still returns
            // 1 if the first was accepted.
            if (answer.accepted || answer.alreadyApplied)
                ++accepted;
        }
        co_return accepted;
    } catch (...) {
        failure = std::current_exception();
    }
    qCDebug(lcImport).noquote() << "ImportService.repostStoredResults error:" << typeName(failure);
    report("import result repost failed: ", "import_repost_failed", failure, false);
    co_return accepted;
}

} // namespace glimmerpad::dataimport
