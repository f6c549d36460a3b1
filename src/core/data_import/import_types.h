#pragma once

// What travels between the store's cloud and the primary for a data import: the jobs the cloud
// holds for the store, a job's payload of numbered rows, the result of each row, and the records the
// import client answers with (a failure is a record, never a throw).

#include "core/models/json_view.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmerpad::dataimport {

// The kinds the primary applies; the cloud may hold others, which stay with it.
inline constexpr const char* kImportKinds[] = {"menu", "customers", "appointments", "giftcards"};
bool isImportKind(const std::string& kind);

struct ImportPendingJob {
    std::string jobId;
    std::string dataType;
    bool operator==(const ImportPendingJob&) const = default;
};

// A downloaded job. The rows are views into the downloaded text, which the payload keeps.
struct ImportPayload {
    std::string jobId;
    std::string dataType;
    std::int64_t schemaVersion = 0;
    std::shared_ptr<const models::JsonDocument> document;
    std::vector<models::JsonView> rows;

    // The payload of an answer's text: an object with the text members "jobId" and "dataType", the
    // number "schemaVersion" and the list "rows" of objects. None for anything else.
    static std::optional<ImportPayload> parse(std::string_view text);
};

enum class ImportOutcome { created, skippedExists, skippedPast, failed };
const char* wireName(ImportOutcome outcome);
// The outcome of a wire name; an unknown name throws std::invalid_argument.
ImportOutcome outcomeFromWire(const std::string& name);

struct ImportRowResult {
    std::int64_t row = 0;
    ImportOutcome outcome = ImportOutcome::created;
    std::optional<std::string> reason; // a snake_case code, for a failed row
    bool operator==(const ImportRowResult&) const = default;

    // {"row", "outcome"} and "reason" only when there is one.
    nlohmann::ordered_json toJson() const;
    // The reverse; anything else throws std::invalid_argument.
    static ImportRowResult fromJson(const nlohmann::json& value);
};
nlohmann::ordered_json rowResultsJson(const std::vector<ImportRowResult>& rows);

// A payload the applier must not apply (a schema version or a kind it does not know).
class ImportUnsupportedException : public std::runtime_error {
public:
    explicit ImportUnsupportedException(const std::string& message)
        : std::runtime_error("ImportUnsupportedException: " + message), message_(message) {}
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

struct ImportPendingResult {
    std::optional<std::vector<ImportPendingJob>> jobs; // none when the call failed
    bool unauthorized = false;
};

struct ImportPayloadResult {
    std::optional<ImportPayload> payload;
    bool unauthorized = false;
    bool notFound = false;
    bool alreadyDone = false;
    bool unreachable = false;
};

struct ImportPostResult {
    bool accepted = false;
    bool alreadyApplied = false;
    bool notFound = false;
    bool unauthorized = false;
    bool rejected = false;
    bool notDelivered = false;
    std::optional<std::string> errorCode;
    // The cloud holds the result (or no longer knows the job): the stored copy may go.
    bool settled() const { return accepted || alreadyApplied || notFound; }
};

enum class ImportJobPhase { queued, downloading, applying, reporting, success, jobFailed };

struct ImportJobRunResult {
    std::vector<ImportRowResult> rows;
    bool failed = false;
    std::optional<std::string> reason; // "unauthorized", "network", "not_found", "download", "unsupported", "apply"
    // The tables the job's writes committed, for the screens that show them; `tablesUnknown` when
    // they cannot be told apart.
    std::set<std::string, std::less<>> changedTables;
    bool tablesUnknown = false;

    static ImportJobRunResult failure(std::string reason) {
        ImportJobRunResult r;
        r.failed = true;
        r.reason = std::move(reason);
        return r;
    }
};

struct StoredImportResult {
    std::string jobId;
    std::string dataType;
    std::vector<ImportRowResult> rows;
};

// The rows and what they wrote, as the applier answers them.
struct ImportApplied {
    std::vector<ImportRowResult> rows;
    std::set<std::string, std::less<>> changedTables;
    bool tablesUnknown = false;
};

} // namespace glimmerpad::dataimport
