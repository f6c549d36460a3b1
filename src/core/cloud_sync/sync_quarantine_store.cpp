/*
 * Keeps two JSON documents in the app settings: refusal counts, which tell the caller when to give
 * up on a row, and a bounded log of the rows given up on. Each change loads a whole document,
 * edits it in memory and writes it back, so two changes must not overlap. The documents are
 * independent: logging a row leaves its count alone, and clearing a count leaves the log alone.
 * Exceptions from loading or saving end in report(), except in quarantinedItemsOrThrow, which
 * passes them on.
 */
#include "core/cloud_sync/sync_quarantine_store.h"

#include "core/database/app_database.h"
#include "core/database/ops/app_settings_store.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"

#include <QLoggingCategory>

#include <set>

Q_LOGGING_CATEGORY(lcQuarantine, "glimmerpad.cloudsync.quarantine")

namespace glimmerpad::cloudsync {

namespace {

const db::TextSetting kCounts{"sync_reject_counts"};
const db::TextSetting kLog{"sync_quarantine"};

// The replace handler swaps invalid UTF-8 for the replacement character; the default handler would
// throw, and one odd byte in a pk would then stop the whole document from being saved.
std::string dumped(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

std::string SyncQuarantineStore::key(const std::string& table, const std::string& pk) {
    // An array keeps the border between the parts: ("a,b", "c") and ("a", "b,c") would be the same
    // text if joined with a comma, but here give ["a,b","c"] and ["a","b,c"].
    return dumped(nlohmann::json::array({table, pk}));
}

nlohmann::json SyncQuarantineStore::loadCounts() {
    const auto text = db::AppSettingsStore(database_).get(kCounts);
    if (!text)
        return nlohmann::json::object();
    nlohmann::json counts = nlohmann::json::parse(*text);
    // Throwing, like a parse error above, keeps the callers from reaching saveCounts, so a damaged
    // document is not replaced by a fresh one.
    if (!counts.is_object())
        throw std::runtime_error("sync_reject_counts is not an object");
    return counts;
}

void SyncQuarantineStore::saveCounts(const nlohmann::json& counts) {
    db::AppSettingsStore(database_).set(kCounts, dumped(counts));
}

nlohmann::ordered_json SyncQuarantineStore::loadLog() {
    const auto text = db::AppSettingsStore(database_).get(kLog);
    if (!text)
        return nlohmann::ordered_json{{"count", 0}, {"items", nlohmann::ordered_json::array()}};
    nlohmann::ordered_json log = nlohmann::ordered_json::parse(*text);
    // Only "items" is required. A missing "count" is let through, as recordQuarantined starts it
    // from 0.
    if (!log.is_object() || !log.contains("items") || !log["items"].is_array())
        throw std::runtime_error("sync_quarantine has no items");
    return log;
}

void SyncQuarantineStore::saveLog(const nlohmann::ordered_json& log) {
    db::AppSettingsStore(database_).set(kLog, log.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void SyncQuarantineStore::report(const std::string& debugLine, const std::string& message, std::exception_ptr error) {
    // The failure text is appended as it is, so both strings passed in must end with their own
    // separator. The debug line is written even without a logger.
    const std::string text = obs::failureText(error);
    qCDebug(lcQuarantine).noquote() << QString::fromStdString("[SyncQuarantineStore] " + debugLine + text);
    if (!logger_)
        return;
    obs::ObsEventDraft draft;
    draft.type = "sync_failure";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = message + text;
    draft.context = {{"kind", obs::errorTypeName(error)}};
    draft.error = error;
    logger_->reportError(std::move(draft));
}

bool SyncQuarantineStore::recordRejection(const std::string& table, const std::string& pk) {
    try {
        nlohmann::json counts = loadCounts();
        const std::string k = key(table, pk);
        // A count that is absent or not an integer starts from 0, so this refusal becomes the
        // first.
        const std::int64_t next = (counts.contains(k) && counts[k].is_number_integer() ? counts[k].get<std::int64_t>() : 0) + 1;
        counts[k] = next;
        saveCounts(counts);
        // With 2 stored this call saves 3 and gives true, and further refusals keep giving true
        // until the count is cleared.
        return next >= kQuarantineAfter;
    } catch (...) {
        report("recordRejection(" + table + ", " + pk + ") failed: ",
               "quarantine recordRejection(" + table + ", " + pk + ") failed: ", std::current_exception());
        // A count that could not be kept answers false, so a storage failure does not by itself
        // get a row quarantined.
        return false;
    }
}

void SyncQuarantineStore::clear(const std::string& table, const std::string& pk) {
    try {
        nlohmann::json counts = loadCounts();
        if (counts.erase(key(table, pk)) > 0)
            saveCounts(counts);
    } catch (...) {
        report("clear(" + table + ", " + pk + ") failed: ", "quarantine clear(" + table + ", " + pk + ") failed: ",
               std::current_exception());
    }
}

void SyncQuarantineStore::clearAll(const std::vector<std::pair<std::string, std::string>>& rows) {
    if (rows.empty())
        return;
    try {
        nlohmann::json counts = loadCounts();
        if (counts.empty())
            return;
        std::size_t removed = 0;
        // A row listed twice is harmless: the second erase removes nothing and adds 0.
        for (const auto& [table, pk] : rows)
            removed += counts.erase(key(table, pk));
        if (removed > 0)
            saveCounts(counts);
    } catch (...) {
        report("clear(" + std::to_string(rows.size()) + " rows) failed: ",
               "quarantine clear(" + std::to_string(rows.size()) + " rows) failed: ", std::current_exception());
    }
}

void SyncQuarantineStore::recordQuarantined(const std::string& reason, const std::string& pk, std::int64_t seq,
                                            const std::string& table) {
    try {
        nlohmann::ordered_json log = loadLog();
        nlohmann::ordered_json& items = log["items"];
        items.push_back({{"seq", seq}, {"table", table}, {"pk", pk}, {"reason", reason}});
        // The oldest entries are at the front. With 50 stored, the new one makes 51 and the first
        // is dropped, while "count" still goes up by one.
        while (items.size() > kLogItems)
            items.erase(items.begin());
        const std::int64_t count = log.contains("count") && log["count"].is_number_integer() ? log["count"].get<std::int64_t>() : 0;
        log["count"] = count + 1;
        saveLog(log);
    } catch (...) {
        report("recordQuarantined(seq=" + std::to_string(seq) + ") failed: ",
               "quarantine recordQuarantined(seq=" + std::to_string(seq) + ") failed: ", std::current_exception());
    }
}

void SyncQuarantineStore::resolve(const std::vector<std::pair<std::string, std::string>>& rows) {
    if (rows.empty())
        return;
    try {
        const std::set<std::pair<std::string, std::string>> taken(rows.begin(), rows.end());
        nlohmann::ordered_json log = loadLog();
        nlohmann::ordered_json kept = nlohmann::ordered_json::array();
        // Matching ignores seq, so every entry of a taken row leaves, and "count" stays as the
        // running total. A pk or table of the wrong type makes value() throw, which abandons the
        // change with the stored log as it was.
        for (const auto& item : log["items"])
            if (!taken.count({item.value("table", std::string()), item.value("pk", std::string())}))
                kept.push_back(item);
        if (kept.size() == log["items"].size())
            return;
        log["items"] = std::move(kept);
        saveLog(log);
    } catch (...) {
        report("resolve failed: ", "quarantine resolve failed: ", std::current_exception());
    }
}

std::vector<QuarantinedItem> SyncQuarantineStore::quarantinedItemsOrThrow() {
    const nlohmann::ordered_json log = loadLog();
    std::vector<QuarantinedItem> out;
    for (const auto& item : log["items"]) {
        QuarantinedItem q;
        // A bad seq or table falls back to 0 or empty, whereas a pk or reason that is present but
        // not a string throws from value() below.
        q.seq = item.contains("seq") && item["seq"].is_number_integer() ? item["seq"].get<std::int64_t>() : 0;
        q.table = item.contains("table") && item["table"].is_string() ? item["table"].get<std::string>() : "";
        q.pk = item.value("pk", std::string());
        q.reason = item.value("reason", std::string());
        out.push_back(std::move(q));
    }
    return out;
}

std::vector<QuarantinedItem> SyncQuarantineStore::quarantinedItems() {
    try {
        return quarantinedItemsOrThrow();
    } catch (...) {
        report("quarantinedItems failed: ", "quarantine quarantinedItems failed: ", std::current_exception());
        // An empty list can thus also mean an unreadable log; a caller that must tell the two
        // apart needs quarantinedItemsOrThrow.
        return {};
    }
}

std::map<std::string, int> SyncQuarantineStore::unresolvedByTable() {
    std::map<std::string, int> out;
    for (const auto& item : quarantinedItems())
        ++out[item.table.empty() ? std::string("unknown") : item.table];
    return out;
}

} // namespace glimmerpad::cloudsync
