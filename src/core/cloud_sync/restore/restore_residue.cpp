/*
 * Holds the stored state and the rules that let an interrupted restore resume or be discarded. The
 * cursor and the partial-copy marker are rows of app_settings, read through one helper that treats
 * an empty value as missing. The marker drives two decisions: together with the onboarding flag it
 * blocks cloud writes, and its presence is the condition for wiping the copy. The retry touches no
 * database: it wraps a page fetch in a coroutine that repeats the same cursor until the page is
 * final or its time runs out.
 */
#include "core/cloud_sync/restore/restore_residue.h"

#include "core/database/app_database.h"
#include "core/database/ops/app_settings_store.h"
#include "core/database/ops/rebooking_capture.h"
#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"

#include <QCoro/QCoroTimer>

namespace glimmerpad::cloudsync {

namespace {

// Counted from before a page's first fetch, so time spent fetching uses it up as well as the
// waits; each page starts a new budget.
constexpr auto kPageBudget = std::chrono::seconds(20);

// A missing row, a value that is not text and an empty text all give none, so callers need only
// one check.
std::optional<std::string> textSetting(db::AppDatabase& database, const std::string& key) {
    const auto value = database.selectValue("SELECT value FROM app_settings WHERE key = ?", {key});
    if (!value)
        return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&*value); text && !text->empty())
        return *text;
    return std::nullopt;
}

void writeSetting(db::AppDatabase& database, const std::string& key, const std::string& value) {
    database.execute("INSERT INTO app_settings (key, value) VALUES (?, ?) "
                     "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                     {key, value});
}

QCoro::Task<> timerDelay(std::chrono::milliseconds wait) {
    co_await QCoro::sleepFor(wait);
}

// The parameters are taken by value so that the suspended coroutine owns its copies and does not
// depend on the wrapper's captures staying alive.
QCoro::Task<network::RestoreRowsPage> retrying(RestorePageFetch fetch, RetryOptions options,
                                               std::optional<std::string> cursor) {
    const auto start = options.clock();
    int attempts = 0;
    while (true) {
        network::RestoreRowsPage page = co_await fetch(cursor);
        if (!options.transient(page))
            co_return page;
        ++attempts;
        const std::chrono::milliseconds wait = options.backoff(attempts);
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(options.clock() - start);
        // The wait is checked before it is slept. With the default backoff and instant fetches,
        // the waits 500, 1000, 2000, 4000 and 8000 ms add up to 15.5 s; the next 16 s would pass
        // 20 s, so the sixth failed page is returned.
        if (spent + wait >= kPageBudget)
            co_return page;
        co_await options.delay(wait);
    }
}

} // namespace

std::optional<std::string> RestoreStateStore::cursor() const {
    return textSetting(*db_, key_);
}

void RestoreStateStore::setCursor(const std::optional<std::string>& cursor) {
    if (cursor && !cursor->empty())
        writeSetting(*db_, key_, *cursor);
    else
        clear();
}

void RestoreStateStore::clear() {
    db_->execute("DELETE FROM app_settings WHERE key = ?", {key_});
}

std::chrono::milliseconds defaultBackoff(int attempt) {
    const int exponent = attempt - 1;
    // Keeps the shift below within a valid range. Attempt 1 gives 500 ms and attempt 4 gives 4000
    // ms; attempt 0 or less also gives 500 ms.
    if (exponent > 63 || exponent < 0)
        return std::chrono::milliseconds(exponent < 0 ? 500 : 0);
    // Beyond about 2^44 the product leaves the range of milliseconds the budget cares about.
    if (exponent > 40)
        return std::chrono::milliseconds(std::int64_t{500} << 40);
    return std::chrono::milliseconds(std::int64_t{500} << exponent);
}

bool isTransient(const network::RestoreRowsPage& page) {
    // Tested first, so a 401 is retried whatever the other flags say.
    if (page.unauthorized)
        return true;
    if (page.ok || page.badRequest)
        return false;
    return !page.network;
}

RestorePageFetch withTransientFailureRetry(RestorePageFetch fetch, RetryOptions options) {
    // The empty hooks are filled before the capture, because the retry loop calls all four without
    // checking them.
    if (!options.clock)
        options.clock = [] { return std::chrono::steady_clock::now(); };
    if (!options.delay)
        options.delay = timerDelay;
    if (!options.backoff)
        options.backoff = defaultBackoff;
    if (!options.transient)
        options.transient = isTransient;
    return [fetch = std::move(fetch), options = std::move(options)](std::optional<std::string> cursor) {
        return retrying(fetch, options, std::move(cursor));
    };
}

void markRestorePartialCopy(db::AppDatabase& database, const std::string& storeId) {
    writeSetting(database, kRestorePartialStoreKey, storeId);
}

std::optional<std::string> restorePartialCopyStoreId(db::AppDatabase& database) {
    return textSetting(database, kRestorePartialStoreKey);
}

void clearRestorePartialCopyMarker(db::AppDatabase& database) {
    database.execute("DELETE FROM app_settings WHERE key = ?", {std::string(kRestorePartialStoreKey)});
}

bool cloudStoreWritesBlocked(db::AppDatabase& database) {
    if (!restorePartialCopyStoreId(database))
        return false;
    const auto onboarded = database.selectValue("SELECT value FROM app_settings WHERE key = 'onboarding_complete'");
    const auto* text = onboarded ? std::get_if<std::string>(&*onboarded) : nullptr;
    // A missing or non-text onboarding value counts as unfinished and keeps the block.
    return !text || *text != "true";
}

std::optional<std::string> clearRestoreResidueIfAny(db::AppDatabase& database,
                                                    const std::shared_ptr<obs::ObsLogger>& logger) {
    const std::optional<std::string> storeId = restorePartialCopyStoreId(database);
    if (!storeId)
        return std::nullopt;
    std::int64_t outbox = 0;
    database.transaction([&] {
        // The triggers go before the rows, so that they cannot fire on the deletes below.
        for (const std::string& drop : db::buildRebookingSourceTriggerDropStatements())
            database.execute(drop);
        // Counted before the outbox is emptied, for the report after the transaction.
        const auto counted = database.selectValue("SELECT COUNT(*) FROM sync_outbox");
        outbox = counted ? std::get<std::int64_t>(*counted) : 0;
        for (const db::TableInfo* table : db::AppDatabase::syncedTableInfos())
            database.execute("DELETE FROM " + std::string(table->sqlName));
        database.execute("DELETE FROM rebooking_capture_state");
        database.execute("DELETE FROM sync_outbox");
        // The marker goes in the same transaction as the data: if that rolls back, the marker
        // remains and the next call wipes again. Cursors of every store go, not just the marked
        // one. The key names repeat the header's constants and must change with them.
        database.execute("DELETE FROM app_settings WHERE key LIKE 'cloud_restore_cursor:%' OR key LIKE "
                         "'cloud_restore_run:%' OR key IN ('cloud_restore_partial_store', 'store_id', 'store_code', "
                         "'booking_outbox_cursor')");
    });
    if (logger) {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::warning;
        draft.message = "restore residue cleared before binding a new store";
        draft.context = nlohmann::ordered_json::object();
        draft.context["reason"] = "restore_residue_cleared";
        draft.context["residueStoreId"] = *storeId;
        draft.context["outboxCleared"] = outbox;
        logger->reportError(std::move(draft));
    }
    return storeId;
}

ClearedCharges clearUnbookedCardChargesOfOtherStore(db::AppDatabase& database, const std::string& storeId) {
    const std::optional<std::string> owner = textSetting(database, "unbooked_card_charges_store_id");
    // Without a recorded owner the charges are kept. With owner "A" and storeId "B" they are
    // deleted, and "A" is still returned because it was read beforehand.
    if (owner && *owner != storeId) {
        const int deleted = database.execute("DELETE FROM unbooked_card_charges");
        database.execute("DELETE FROM app_settings WHERE key = 'unbooked_card_charges_store_id'");
        return {deleted, owner};
    }
    return {0, owner};
}

} // namespace glimmerpad::cloudsync
