#include "core/online_booking/merchant_request_worker.h"

#include "core/cloud/cloud_sync_config.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"
#include "core/online_booking/customer_reschedule_inbox.h"
#include "core/online_booking/merchant_answer_log.h"

#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QTimer>

#include <typeinfo>

namespace glimmerpad::online_booking {

namespace {

using Clock = std::chrono::system_clock;

const char* reasonText(std::optional<MerchantRequestSkip> skip) {
    if (!skip)
        return "processing";
    switch (*skip) {
    case MerchantRequestSkip::notPrimary: return "not_primary";
    case MerchantRequestSkip::stopped: return "stopped";
    case MerchantRequestSkip::restoreInProgress: return "restore_in_progress";
    case MerchantRequestSkip::offline: return "offline";
    case MerchantRequestSkip::syncDisabled: return "sync_disabled";
    case MerchantRequestSkip::notConfigured: return "not_configured";
    case MerchantRequestSkip::storeWritesBlocked: return "store_writes_blocked";
    }
    return "processing";
}

bool reportedAtOnce(MerchantRequestSkip skip) {
    return skip == MerchantRequestSkip::syncDisabled || skip == MerchantRequestSkip::notConfigured ||
           skip == MerchantRequestSkip::storeWritesBlocked;
}

bool reportedWhenStuck(MerchantRequestSkip skip) {
    return skip != MerchantRequestSkip::notPrimary && !reportedAtOnce(skip);
}

// Event contexts, built outside the coroutines.
nlohmann::ordered_json failureContext(const std::exception& e) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["kind"] = typeid(e).name();
    return out;
}
nlohmann::ordered_json requestFailureContext(const std::string& requestId, const std::exception& e) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["requestId"] = requestId;
    out["kind"] = typeid(e).name();
    return out;
}
nlohmann::ordered_json reasonContext(const std::string& reason) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["reason"] = reason;
    return out;
}

bool powerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

QCoro::Task<> merchantPause(std::chrono::milliseconds delay) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await qCoro(timer).waitForTimeout();
}

struct LogRow {
    std::string requestId;
    std::string outcome;
    std::optional<std::string> code;
};

std::string textOr(const db::SqlValue& v, std::string fallback = {}) {
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    return fallback;
}

} // namespace

MerchantRequestWorker::MerchantRequestWorker(MerchantRequestWorkerInputs inputs) : in_(std::move(inputs)) {}

MerchantRequestWorker::~MerchantRequestWorker() { *alive_ = false; }

std::chrono::seconds MerchantRequestWorker::backoffDelay(int attempts) {
    if (attempts <= 0)
        return std::chrono::seconds(0);
    if (attempts >= 5)
        return std::chrono::seconds(300);
    return std::chrono::seconds(30 << (attempts - 1));
}

void MerchantRequestWorker::report(std::string type, std::string message, nlohmann::ordered_json context,
                                   bool error) const {
    qDebug().noquote() << "[MerchantRequestWorker]" << QString::fromStdString(message);
    if (!in_.logger)
        return;
    obs::ObsEventDraft draft;
    draft.type = std::move(type);
    draft.severity = error ? obs::ObsSeverity::error : obs::ObsSeverity::warning;
    draft.message = std::move(message);
    draft.context = std::move(context);
    in_.logger->reportError(std::move(draft));
}

bool MerchantRequestWorker::roleOpen() const {
    if (stopped_)
        return false;
    if (in_.isPrimary && !in_.isPrimary())
        return false;
    return !(in_.restoreInProgress && in_.restoreInProgress());
}

void MerchantRequestWorker::skip(std::optional<MerchantRequestSkip> next) {
    const auto now = in_.clock();
    if (firstSkipRecorded_ && next == lastSkip_) {
        if (next && reportedWhenStuck(*next) && !stuckReported_ && now - skipStart_ >= kStuckAfter) {
            stuckReported_ = true;
            const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(now - skipStart_).count();
            report("merchant_request_skipped",
                   "merchant requests not processed for " + std::to_string(minutes) + " min: " + reasonText(next),
                   {{"reason", reasonText(next)}, {"ageMinutes", minutes}});
        }
        return;
    }
    const std::string previous = reasonText(lastSkip_);
    firstSkipRecorded_ = true;
    lastSkip_ = next;
    skipStart_ = now;
    stuckReported_ = false;
    if (in_.logger)
        in_.logger->breadcrumb("merchant_request", {{"reason", reasonText(next)}, {"previous", previous}});
    if (next && reportedAtOnce(*next))
        report("merchant_request_skipped", std::string("merchant requests not processed: ") + reasonText(next),
               {{"reason", reasonText(next)}});
}

QCoro::Task<std::optional<MerchantRequestWorker::Target>> MerchantRequestWorker::target(bool recordSkip) {
    std::optional<MerchantRequestSkip> why;
    Target out;
    if (in_.isPrimary && !in_.isPrimary())
        why = MerchantRequestSkip::notPrimary;
    else if (stopped_)
        why = MerchantRequestSkip::stopped;
    else if (in_.restoreInProgress && in_.restoreInProgress())
        why = MerchantRequestSkip::restoreInProgress;
    std::optional<network::CloudSyncSettings> settings;
    if (!why) {
        settings = co_await in_.config->read();
        if (!settings->enabled)
            why = MerchantRequestSkip::syncDisabled;
        else if (!settings->endpoint || !settings->storeId)
            why = MerchantRequestSkip::notConfigured;
    }
    if (!why && in_.cloudStoreWritesBlocked) {
        auto blocked = in_.cloudStoreWritesBlocked;
        const auto test = [blocked](db::AppDatabase& db) { return blocked(db); };
        const bool isBlocked = co_await in_.database->run(test);
        if (isBlocked)
            why = MerchantRequestSkip::storeWritesBlocked;
    }
    if (!why && in_.isOnline) {
        const bool online = co_await in_.isOnline();
        if (!online)
            why = MerchantRequestSkip::offline;
    }
    if (recordSkip)
        skip(why);
    if (why)
        co_return std::nullopt;
    out.endpoint = *settings->endpoint;
    out.storeId = *settings->storeId;
    if (in_.tokenSource)
        out.token = co_await in_.tokenSource();
    if (!out.token)
        out.token = settings->token;
    co_return out;
}

QCoro::Task<> MerchantRequestWorker::isolateStore(std::string storeId) {
    const network::Clock clock = in_.clock;
    const auto isolate = [storeId, clock](db::AppDatabase& db) {
        return db.transaction([&] {
            if (merchantStoreId(db) == storeId)
                return false;
            // Another store's answers, inbox and lists: none of it is this store's to report.
            db.execute("DELETE FROM merchant_request_log");
            CustomerRescheduleInbox(db, clock).clear();
            db.execute("DELETE FROM app_settings WHERE key LIKE 'merchant\\_request\\_gave\\_up:%' ESCAPE '\\'");
            db.execute("INSERT OR REPLACE INTO app_settings (key, value) VALUES (?, ?)", {std::string(kStoreIdSetting), storeId});
            return true;
        });
    };
    const bool changed = co_await in_.database->run(isolate);
    if (changed || loadedFor_ != storeId) {
        backoff_.clear();
        heldFlushes_ = 0;
        if (changed) {
            fetchFailures_ = 0;
            nextFetch_ = {};
        }
        const auto load = [storeId](db::AppDatabase& db) {
            std::deque<std::string> out;
            const auto value = db.selectValue("SELECT value FROM app_settings WHERE key = ?",
                                              {std::string(kGaveUpSettingPrefix) + storeId});
            if (!value || !std::holds_alternative<std::string>(*value))
                return out;
            const auto list = nlohmann::json::parse(std::get<std::string>(*value), nullptr, false);
            if (list.is_array())
                for (const auto& id : list)
                    if (id.is_string())
                        out.push_back(id.get<std::string>());
            return out;
        };
        gaveUp_ = co_await in_.database->run(load);
        loadedFor_ = storeId;
    }
}

QCoro::Task<int> MerchantRequestWorker::apply(const MerchantRequestPage& page, std::string storeId) {
    int answered = 0;
    if (page.skipped > 0)
        report("merchant_request_malformed", std::to_string(page.skipped) + " merchant request(s) without a usable id",
               {{"skipped", page.skipped}});
    const std::shared_ptr<MerchantRequestApplier> applier = in_.applier;
    for (const InvalidMerchantRequest& invalid : page.invalid) {
        report("merchant_request_malformed", "merchant request " + invalid.requestId + " is malformed: " + invalid.reason,
               {{"requestId", invalid.requestId},
                {"kind", invalid.kind ? nlohmann::ordered_json(*invalid.kind) : nlohmann::ordered_json(nullptr)},
                {"reason", invalid.reason}});
        try {
            const auto refuse = [applier, invalid](db::AppDatabase&) { applier->rejectMalformed(invalid); };
            co_await in_.database->run(refuse);
            ++answered;
        } catch (const std::exception& e) {
            report("merchant_request_failed", "request " + invalid.requestId + " failed: " + e.what(),
                   requestFailureContext(invalid.requestId, e), true);
        }
    }
    const std::set<std::string> gaveUp(gaveUp_.begin(), gaveUp_.end());
    std::set<std::string> listed;
    for (const MerchantRequest& request : page.requests) {
        listed.insert(request.requestId);
        if (!roleOpen())
            break;
        try {
            const bool keepReported = gaveUp.count(request.requestId) > 0;
            const auto handle = [applier, request, storeId, keepReported](db::AppDatabase& db) {
                const MerchantRequestResult answer = applier->handle(request, storeId);
                // Listed again after the cloud took its report: report it again, unless given up.
                if (!keepReported)
                    db.execute("UPDATE merchant_request_log SET reported = 0 WHERE request_id = ?", {request.requestId});
                return answer;
            };
            const MerchantRequestResult answer = co_await in_.database->run(handle);
            if (answer.status != "deferred")
                ++answered;
        } catch (const std::exception& e) {
            report("merchant_request_failed", "request " + request.requestId + " failed: " + e.what(),
                   requestFailureContext(request.requestId, e), true);
        }
    }
    const std::size_t total = page.requests.size() + page.invalid.size() + static_cast<std::size_t>(page.skipped);
    if (total < static_cast<std::size_t>(kPruneBelow)) {
        const network::Clock clock = in_.clock;
        const auto prune = [listed, clock](db::AppDatabase& db) { CustomerRescheduleInbox(db, clock).retainListed(listed); };
        co_await in_.database->run(prune);
    }
    co_return answered;
}

QCoro::Task<std::set<std::string>> MerchantRequestWorker::unackedReceipts() {
    const auto read = [](db::AppDatabase& db) {
        std::set<std::string> out;
        for (const auto& row : db.select("SELECT l.request_id FROM merchant_request_log l WHERE l.reported = 0 AND "
                                         "l.outcome = 'applied' AND EXISTS (SELECT 1 FROM sync_outbox o WHERE "
                                         "o.table_name = 'idempotency_keys' AND o.row_pk = ? || l.request_id)",
                                         {std::string(kReceiptKeyPrefix)}))
            out.insert(textOr(row[0]));
        // A receipt the sync set aside never reaches the cloud: its answer stays held.
        const auto log = db.selectValue("SELECT value FROM app_settings WHERE key = 'sync_quarantine'");
        if (log && std::holds_alternative<std::string>(*log)) {
            const auto parsed = nlohmann::json::parse(std::get<std::string>(*log), nullptr, false);
            if (parsed.is_object() && parsed.contains("items") && parsed["items"].is_array())
                for (const auto& item : parsed["items"]) {
                    if (!item.is_object() || item.value("table", std::string()) != "idempotency_keys")
                        continue;
                    const std::string pk = item.value("pk", std::string());
                    if (pk.starts_with(kReceiptKeyPrefix))
                        out.insert(pk.substr(std::string(kReceiptKeyPrefix).size()));
                }
        }
        return out;
    };
    const std::set<std::string> held = co_await in_.database->run(read);
    co_return held;
}

QCoro::Task<> MerchantRequestWorker::flushReports(Target target) {
    const auto readRows = [](db::AppDatabase& db) {
        std::vector<LogRow> rows;
        for (const auto& row : db.select("SELECT request_id, outcome, code FROM merchant_request_log WHERE reported = 0 "
                                         "ORDER BY created_at ASC, request_id ASC"))
            rows.push_back({textOr(row[0]), textOr(row[1]),
                            std::holds_alternative<std::string>(row[2]) ? std::optional(textOr(row[2])) : std::nullopt});
        return rows;
    };
    const std::vector<LogRow> rows = co_await in_.database->run(readRows);
    if (rows.empty()) {
        heldFlushes_ = 0;
        co_return;
    }
    std::set<std::string> held;
    bool unreadable = false;
    try {
        held = co_await unackedReceipts();
        for (int attempt = 0; !held.empty() && !receiptSyncGaveUp_ && in_.syncReceipts && attempt < kSyncAttempts;
             ++attempt) {
            bool clean = false;
            try {
                clean = co_await in_.syncReceipts();
            } catch (const std::exception& e) {
                report("merchant_request_receipt_sync_failed",
                       std::string("receipt sync failed (the next sync tick retries): ") + e.what(),
                       failureContext(e));
            }
            held = co_await unackedReceipts();
            if (!clean) {
                receiptSyncGaveUp_ = true;
                break;
            }
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "[MerchantRequestWorker] receipt state unreadable:" << e.what();
        unreadable = true;
    }
    std::vector<std::string> heldIds;
    for (const LogRow& row : rows)
        if (unreadable || held.count(row.requestId))
            heldIds.push_back(row.requestId);
    if (heldIds.empty()) {
        heldFlushes_ = 0;
    } else if (powerOfTwo(++heldFlushes_)) {
        const std::string cause = unreadable ? "the receipt state could not be read" : "the receipt has not reached the cloud";
        report("merchant_request_report_held",
               std::to_string(heldIds.size()) + " merchant request answer(s) held back: " + cause +
                   " (retried on the next tick; a quarantined receipt stays held)",
               {{"requestIds", heldIds}, {"reason", unreadable ? "receipt_state_unreadable" : "receipt_unacked"}});
    }
    if (unreadable)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    for (const LogRow& row : rows) {
        if (held.count(row.requestId))
            continue;
        const auto backoff = backoff_.find(row.requestId);
        if (backoff != backoff_.end() && backoff->second.next > in_.clock())
            continue;
        if (!roleOpen())
            co_return;
        QCoro::Task<MerchantReportResult> sending =
            in_.client->report(target.endpoint, row.requestId, row.code, row.outcome, target.storeId, target.token);
        const MerchantReportResult r = co_await std::move(sending);
        if (!*alive)
            co_return;
        const bool taken = r.statusCode && *r.statusCode >= 200 && *r.statusCode <= 299;
        const bool final = taken || r.alreadyResolved || r.notFound || r.statusCode == 400;
        if (final) {
            std::deque<std::string> copy = gaveUp_;
            if (!taken) {
                copy.push_back(row.requestId);
                while (copy.size() > static_cast<std::size_t>(kGaveUpCap))
                    copy.pop_front();
            }
            const std::string storeId = target.storeId;
            const std::string id = row.requestId;
            const nlohmann::json list(std::vector<std::string>(copy.begin(), copy.end()));
            const auto mark = [storeId, id, taken, list](db::AppDatabase& db) {
                db.transaction([&] {
                    db.execute("UPDATE merchant_request_log SET reported = 1 WHERE request_id = ?", {id});
                    if (!taken)
                        db.execute("INSERT OR REPLACE INTO app_settings (key, value) VALUES (?, ?)",
                                   {std::string(kGaveUpSettingPrefix) + storeId, list.dump()});
                });
            };
            co_await in_.database->run(mark);
            gaveUp_ = std::move(copy);
            backoff_.erase(row.requestId);
            if (!taken) {
                const std::string label = r.alreadyResolved ? "already_resolved"
                                          : r.notFound      ? "not_found"
                                                            : std::to_string(*r.statusCode);
                report("merchant_request_report_dropped", "merchant request report not delivered: " + label,
                       {{"requestId", row.requestId}, {"statusCode", *r.statusCode}, {"alreadyResolved", r.alreadyResolved}},
                       !r.alreadyResolved);
            }
            continue;
        }
        Backoff& b = backoff_[row.requestId];
        b.attempts += 1;
        b.next = in_.clock() + backoffDelay(b.attempts);
        const std::string cause = r.networkError ? "networkError"
                                  : !r.statusCode ? "unknown"
                                                  : "http_" + std::to_string(*r.statusCode);
        qDebug().noquote() << "[MerchantRequestWorker] report" << QString::fromStdString(row.requestId) << "attempt"
                           << b.attempts << "failed:" << QString::fromStdString(cause);
        if (powerOfTwo(b.attempts))
            report("merchant_request_report_failed", "merchant request report failed: " + cause,
                   {{"requestId", row.requestId}, {"reason", cause}, {"attempts", b.attempts}});
        co_return;
    }
}

QCoro::Task<int> MerchantRequestWorker::pass() {
    const std::optional<Target> t = co_await target(true);
    if (!t)
        co_return 0;
    co_await isolateStore(t->storeId);
    receiptSyncGaveUp_ = false;
    const network::Clock clock = in_.clock;
    const auto settle = [clock](db::AppDatabase& db) { CustomerRescheduleInbox(db, clock).settle(); };
    co_await in_.database->run(settle);
    int answered = 0;
    bool flush = true;
    if (in_.clock() >= nextFetch_) {
        QCoro::Task<MerchantRequestPage> fetching = in_.client->fetchPending(t->endpoint, t->storeId, t->token);
        const MerchantRequestPage page = co_await std::move(fetching);
        if (!page.fetched) {
            const std::string cause = page.protocolError  ? "protocol_error"
                                      : page.unauthorized ? "unauthorized"
                                      : page.networkError ? "networkError"
                                                          : "unknown";
            report("merchant_request_fetch_failed", "fetch failed: " + cause, reasonContext(cause));
            ++fetchFailures_;
            nextFetch_ = in_.clock() + backoffDelay(fetchFailures_);
            flush = !page.networkError;
        } else {
            fetchFailures_ = 0;
            nextFetch_ = {};
            answered = co_await apply(page, t->storeId);
        }
    }
    if (flush)
        co_await flushReports(*t);
    co_return answered;
}

QCoro::Task<int> MerchantRequestWorker::runOnce() {
    if (running_)
        co_return 0;
    running_ = true;
    const std::shared_ptr<bool> alive = alive_;
    int answered = 0;
    try {
        answered = co_await pass();
    } catch (const std::exception& e) {
        answered = 0;
        report("merchant_request_failed", std::string("pass failed: ") + e.what(), failureContext(e));
    }
    if (*alive)
        running_ = false;
    co_return answered;
}

QCoro::Task<bool> MerchantRequestWorker::refreshInbox() {
    const auto deadline = Clock::now() + kRefreshBudget;
    const std::shared_ptr<bool> alive = alive_;
    while (running_) {
        if (Clock::now() >= deadline)
            co_return false;
        co_await merchantPause(std::chrono::milliseconds(50));
        if (!*alive)
            co_return false;
    }
    if (!roleOpen())
        co_return false;
    running_ = true;
    bool fetched = false;
    try {
        const std::optional<Target> t = co_await target(false);
        if (t) {
            co_await isolateStore(t->storeId);
            QCoro::Task<MerchantRequestPage> fetching = in_.client->fetchPending(t->endpoint, t->storeId, t->token);
            const MerchantRequestPage page = co_await std::move(fetching);
            if (page.fetched) {
                co_await apply(page, t->storeId);
                fetched = true;
            } else {
                report("merchant_request_fetch_failed", "fetch failed: inbox refresh", reasonContext("refresh"));
            }
        }
    } catch (const std::exception& e) {
        report("merchant_request_failed", std::string("pass failed: ") + e.what(), failureContext(e));
    }
    if (*alive)
        running_ = false;
    co_return fetched;
}

} // namespace glimmerpad::online_booking
