/*
 * Keeps each job's row results as one JSON text in app_settings, keyed by a prefix plus the job
 * id. Saving replaces the value under that key, listing turns the texts back into records, and
 * removing deletes by key without looking at the value. Listing checks each text on its own, so
 * one bad entry does not hide the others.
 */
#include "core/data_import/import_result_store.h"

#include "core/data_import/import_log.h"
#include "core/database/app_database.h"

#include <cstring>

namespace glimmerpad::dataimport {

namespace {

std::optional<StoredImportResult> readStored(const std::string& jobId, const std::string& text) {
    // With exceptions turned off, broken JSON yields a discarded value, which is not an object and
    // so falls out at the next check.
    const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (!value.is_object())
        return std::nullopt;
    const auto kind = value.find("dataType");
    const auto rows = value.find("rows");
    if (kind == value.end() || !kind->is_string() || rows == value.end() || !rows->is_array())
        return std::nullopt;
    StoredImportResult out{jobId, kind->get<std::string>(), {}};
    try {
        for (const auto& row : *rows)
            out.rows.push_back(ImportRowResult::fromJson(row));
    } catch (const std::invalid_argument&) {
        // One bad row discards the whole result, so a partial list is not passed on as the job's
        // answer.
        return std::nullopt;
    }
    return out;
}

} // namespace

void ImportResultStore::save(const std::string& dataType, const std::string& jobId,
                             const std::vector<ImportRowResult>& rows) {
    const nlohmann::ordered_json value{{"dataType", dataType}, {"rows", rowResultsJson(rows)}};
    // By default dump throws on invalid UTF-8; the replace handler writes U+FFFD instead, so such
    // a text cannot stop the save.
    database_.execute("INSERT INTO app_settings (key, value) VALUES (?, ?) "
                      "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                      {std::string(kImportResultPrefix) + jobId,
                       value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)});
}

std::vector<StoredImportResult> ImportResultStore::pending() {
    std::vector<StoredImportResult> out;
    // This length serves twice: SQL compares the first 18 characters of the key, and key->substr
    // drops them, so "import_job_result:J7" gives the job id "J7".
    const std::size_t prefix = std::strlen(kImportResultPrefix);
    // The prefix compared as it stands: a LIKE pattern would read its "_" as any character.
    for (const auto& row : database_.select("SELECT key, value FROM app_settings WHERE substr(key, 1, ?) = ? ORDER BY key",
                                            {static_cast<std::int64_t>(prefix), std::string(kImportResultPrefix)})) {
        const auto* key = std::get_if<std::string>(&row[0]);
        if (!key)
            continue;
        const auto* text = std::get_if<std::string>(&row[1]);
        std::optional<StoredImportResult> stored = text ? readStored(key->substr(prefix), *text) : std::nullopt;
        if (!stored) {
            qCDebug(lcImport) << "ImportResultStore: skipping an unreadable stored result";
            continue;
        }
        out.push_back(std::move(*stored));
    }
    return out;
}

void ImportResultStore::remove(const std::string& jobId) {
    database_.execute("DELETE FROM app_settings WHERE key = ?", {std::string(kImportResultPrefix) + jobId});
}

} // namespace glimmerpad::dataimport
