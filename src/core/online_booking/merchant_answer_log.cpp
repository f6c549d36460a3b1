/*
 * Writes the answers to relayed requests into the database and later removes the ones already
 * reported. recordMerchantAnswer decides which appointment id counts, then calls the log writer
 * and, for an applied answer, the receipt writer inside one transaction. The two writers open no
 * transaction themselves, so a caller using them directly has to supply one if both rows must
 * stand or fall together. The pruner works on the same log table and relies on the reported flag
 * and the created_at seconds that the log writer stores.
 */
#include "core/online_booking/merchant_answer_log.h"

#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/database/tables/idempotency_keys_table.h"
#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"

#include <QCoro/QCoroTask>
#include <QDebug>

#include <nlohmann/json.hpp>

namespace glimmerpad::online_booking {

namespace {

// An absent value is bound as SQL NULL, so the log can tell "no appointment" from an id of 0.
db::SqlValue logInt(const std::optional<std::int64_t>& v) { return v ? db::SqlValue(*v) : db::SqlValue(nullptr); }
db::SqlValue logText(const std::optional<std::string>& v) { return v ? db::SqlValue(*v) : db::SqlValue(nullptr); }

} // namespace

std::string receiptKey(const std::string& requestId) { return kReceiptKeyPrefix + requestId; }

std::optional<std::string> merchantStoreId(db::AppDatabase& db) {
    // A missing row and a value that is not text both end as nullopt.
    const auto value = db.selectValue("SELECT value FROM app_settings WHERE key = ?", {std::string(kStoreIdSetting)});
    if (value && std::holds_alternative<std::string>(*value))
        return std::get<std::string>(*value);
    return std::nullopt;
}

void writeMerchantLog(db::AppDatabase& db, std::optional<std::int64_t> appointmentId, const std::string& kind,
                      const db::DateTime& at, const std::string& requestId, const MerchantRequestResult& answer) {
    // reported starts at 0, which keeps the row out of the pruner's delete until it is set to 1.
    // created_at is in seconds, the unit of the pruner's cutoff.
    db.execute("INSERT INTO merchant_request_log (request_id, kind, appointment_id, outcome, code, reported, created_at) "
               "VALUES (?, ?, ?, ?, ?, 0, ?)",
               {requestId, kind, logInt(appointmentId), answer.status, logText(answer.resultCode),
                at.storedSeconds()});
}

void writeMerchantReceipt(db::AppDatabase& db, std::optional<std::int64_t> appointmentId, const db::DateTime& at,
                          const std::string& requestId, const MerchantRequestResult& answer,
                          const std::optional<std::string>& storeId) {
    // The ordered type keeps the keys in the order they are added, and absent values are written
    // as null, for example {"status":"applied","code":null,"appointmentId":12}.
    nlohmann::ordered_json response;
    response["status"] = answer.status;
    response["code"] = answer.resultCode ? nlohmann::ordered_json(*answer.resultCode) : nlohmann::ordered_json(nullptr);
    response["appointmentId"] = appointmentId ? nlohmann::ordered_json(*appointmentId) : nlohmann::ordered_json(nullptr);
    auto row = db::IdempotencyKeysCompanion::insert(receiptKey(requestId), at);
    row.outcome = answer.status;
    row.responseJson = response.dump();
    if (storeId)
        row.storeId = *storeId;
    db.idempotencyKeys().insert(row);
}

void recordMerchantAnswer(db::AppDatabase& db, std::optional<std::int64_t> appointmentId, const db::DateTime& at,
                          const std::string& requestId, const MerchantRequestResult& result,
                          const std::optional<std::string>& storeId) {
    db.transaction([&] {
        // The id in the result wins over the caller's: with 7 passed in and 9 in the result, both
        // rows get 9.
        const std::optional<std::int64_t> appt = result.appointmentId ? result.appointmentId : appointmentId;
        writeMerchantLog(db, appt, "reschedule", at, requestId, result);
        if (result.status == "applied")
            writeMerchantReceipt(db, appt, at, requestId, result, storeId);
    });
}

} // namespace glimmerpad::online_booking

namespace glimmerpad::online_booking {

MerchantRequestLogPruner::MerchantRequestLogPruner(db::AppDatabase& db, std::shared_ptr<obs::ObsLogger> logger,
                                                   network::Clock clock, std::chrono::seconds maxAge,
                                                   std::chrono::seconds period)
    : db_(db), logger_(std::move(logger)), clock_(std::move(clock)), maxAge_(maxAge), period_(period) {}

QCoro::Task<> MerchantRequestLogPruner::runPeriodic() {
    // With the default period, a run at 10:00:00 makes a call at 10:59:59 return and one at
    // 11:00:00 prune.
    if (lastRun_ && clock_() - *lastRun_ < period_)
        co_return;
    co_await runOnce();
}

QCoro::Task<> MerchantRequestLogPruner::runOnce() {
    const auto now = clock_();
    // Set before the delete, so a failed prune also waits a full period before runPeriodic tries
    // again.
    lastRun_ = now;
    // A row aged exactly maxAge is kept, as the delete compares with a strict "<".
    const std::int64_t cutoff = std::chrono::duration_cast<std::chrono::seconds>((now - maxAge_).time_since_epoch()).count();
    try {
        auto prune = db_.run([cutoff](db::AppDatabase& db) {
            return db.execute("DELETE FROM merchant_request_log WHERE reported = 1 AND created_at < ?", {cutoff});
        });
        co_await std::move(prune);
    } catch (const std::exception& e) {
        // The failure ends here, so the awaiting caller goes on; the event is reported only when a
        // logger was given.
        qDebug().noquote() << "[MerchantRequestLogPruner] prune failed:" << e.what();
        if (logger_) {
            obs::ObsEventDraft draft;
            draft.type = "merchant_request_log_prune_failed";
            draft.severity = obs::ObsSeverity::warning;
            draft.message = std::string("prune failed: ") + e.what();
            draft.context = {{"error", e.what()}};
            logger_->reportError(std::move(draft));
        }
    }
}

} // namespace glimmerpad::online_booking
