/*
 * Settles the outbox rows of a former primary with one number in app_settings as the border
 * between old rows and new ones. Marking writes it, counting and both ways of settling read it
 * back, and settling removes it at the end. Discarding is a single transaction, while quarantining
 * alternates database tasks with network posts, so it advances batch by batch and can be called
 * again after a refusal.
 */
#include "core/cloud_sync/restore/unsent_primary_rows.h"

#include "core/cloud/cloud_sync_client.h"
#include "core/cloud_sync/cloud_sync_collector.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"

#include <QUuid>

#include <charconv>

namespace glimmerpad::cloudsync {

namespace {

// A marker that is missing, empty or not wholly a number gives nullopt, and the callers then act
// as if there were none.
std::optional<std::int64_t> markerSeq(db::AppDatabase& database) {
    const auto value =
        database.selectValue("SELECT value FROM app_settings WHERE key = ?", {std::string(kUnsyncedPrimaryMaxSeqKey)});
    const auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
    if (!text || text->empty())
        return std::nullopt;
    std::int64_t seq = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), seq);
    // from_chars stops at the first character it can't use without calling that an error: "412x"
    // yields 412 with end on the x, so the comparison is what rejects it. Overflow arrives through
    // error.
    if (error != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return seq;
}

void clearMarker(db::AppDatabase& database) {
    database.execute("DELETE FROM app_settings WHERE key = ?", {std::string(kUnsyncedPrimaryMaxSeqKey)});
}

void reportCount(const std::shared_ptr<obs::ObsLogger>& logger, std::string message, const char* reason,
                 std::int64_t count) {
    if (!logger)
        return;
    obs::ObsEventDraft draft;
    draft.type = "sync_failure";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = std::move(message);
    draft.context = nlohmann::ordered_json::object();
    draft.context["reason"] = reason;
    draft.context["count"] = count;
    logger->reportError(std::move(draft));
}

} // namespace

std::int64_t unsyncedPrimaryRowCount(db::AppDatabase& database) {
    const auto marker = markerSeq(database);
    if (!marker)
        return 0;
    const auto count = database.selectValue("SELECT COUNT(*) FROM sync_outbox WHERE seq <= ?", {*marker});
    return count ? std::get<std::int64_t>(*count) : 0;
}

std::int64_t markUnsyncedPrimaryRows(db::AppDatabase& database) {
    const auto highest = database.selectValue("SELECT MAX(seq) FROM sync_outbox");
    // MAX over an empty table still gives a row, holding NULL, so the type test and not the
    // presence of a value shows that the outbox is empty.
    const auto* top = highest ? std::get_if<std::int64_t>(&*highest) : nullptr;
    if (!top)
        return 0;
    // With an old marker of 40, a highest seq of 25 keeps 40 and one of 55 raises it to 55.
    const std::int64_t marker = std::max(*top, markerSeq(database).value_or(0));
    database.execute("INSERT OR REPLACE INTO app_settings (key, value) VALUES (?, ?)",
                     {std::string(kUnsyncedPrimaryMaxSeqKey), std::to_string(marker)});
    return unsyncedPrimaryRowCount(database);
}

std::int64_t discardUnsyncedPrimaryRows(db::AppDatabase& database, const std::shared_ptr<obs::ObsLogger>& logger) {
    const auto marker = markerSeq(database);
    if (!marker)
        return 0;
    std::int64_t deleted = 0;
    database.transaction([&] {
        deleted = database.execute("DELETE FROM sync_outbox WHERE seq <= ?", {*marker});
        clearMarker(database);
    });
    reportCount(logger, "discarded " + std::to_string(deleted) + " unsent row(s) of a former Primary",
                "unsynced_primary_rows_discarded", deleted);
    return deleted;
}

std::string lateBatchId(const std::string& storeId, const std::string& deviceId, std::int64_t firstSeq,
                        std::int64_t lastSeq) {
    static const QUuid urlNamespace(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
    // Seqs 5 to 204 of store s1 and device d1 give "salon-late-batch:s1:d1:5:204". If this text
    // changed, a batch sent again would carry a new id and could no longer be matched with its
    // first sending.
    const std::string name = "salon-late-batch:" + storeId + ":" + deviceId + ":" + std::to_string(firstSeq) + ":" +
                             std::to_string(lastSeq);
    return QUuid::createUuidV5(urlNamespace, QByteArray::fromStdString(name))
        .toString(QUuid::WithoutBraces)
        .toStdString();
}

// The strings and shared pointers are taken by value because the coroutine can outlive the call
// that starts it; database is a bare pointer and must stay valid until the task ends.
QCoro::Task<bool> quarantineUnsyncedPrimaryRows(std::shared_ptr<network::CloudSyncClient> client,
                                                db::AppDatabase* database, std::string deviceId, std::string endpoint,
                                                std::shared_ptr<obs::ObsLogger> logger, std::string storeId,
                                                std::string token) {
    const auto readMarker = [](db::AppDatabase& db) { return markerSeq(db); };
    const std::optional<std::int64_t> marker = co_await database->run(readMarker);
    if (!marker)
        co_return true;
    const std::int64_t highest = *marker;
    std::int64_t sent = 0;
    while (true) {
        const auto collect = [highest](db::AppDatabase& db) {
            return CloudSyncCollector(db).collectBatch(kLateBatchSize, highest);
        };
        CloudSyncBatch batch = co_await database->run(collect);
        if (batch.seqs.empty())
            break;
        // Seqs without rows need no post but are still deleted below, or the next pass would
        // collect them again and the loop would not end.
        if (!batch.rows.empty()) {
            const std::string batchId = lateBatchId(storeId, deviceId, batch.seqs.front(), batch.seqs.back());
            const std::int64_t count = static_cast<std::int64_t>(batch.rows.size());
            QCoro::Task<bool> posting =
                client->postLateBatch(batchId, deviceId, endpoint, std::move(batch.rows), storeId, token);
            const bool accepted = co_await std::move(posting);
            if (!accepted)
                co_return false;
            sent += count;
        }
        // Deleting only after acceptance means that a stop between the two repeats a batch instead
        // of losing it.
        const auto drop = [seqs = batch.seqs](db::AppDatabase& db) { CloudSyncCollector(db).deleteSeqs(seqs); };
        co_await database->run(drop);
    }
    const auto clear = [](db::AppDatabase& db) { clearMarker(db); };
    co_await database->run(clear);
    reportCount(logger, "sent " + std::to_string(sent) + " unsent row(s) of a former Primary to review",
                "unsynced_primary_rows_quarantined", sent);
    co_return true;
}

} // namespace glimmerpad::cloudsync
