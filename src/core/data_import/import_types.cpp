/*
 * Converts import data between its wire form and the records the other import code uses. Row
 * results go both ways, with outcomes mapped through one table of names, so what toJson writes
 * fromJson can read back. Payloads are only read: parse checks the shape, settles the schema
 * version and hands out row views together with the document that backs them. Malformed row
 * results throw, while a malformed payload gives none.
 */
#include "core/data_import/import_types.h"

#include <cmath>
#include <cstring>

namespace glimmerpad::dataimport {

// Compares text, not pointers, and exactly: "menu" is a known kind, "Menu" is not.
bool isImportKind(const std::string& kind) {
    for (const char* k : kImportKinds)
        if (kind == k)
            return true;
    return false;
}

// The switch has no default; the last return covers a value outside the enumeration.
const char* wireName(ImportOutcome outcome) {
    switch (outcome) {
    case ImportOutcome::created:
        return "created";
    case ImportOutcome::skippedExists:
        return "skipped_exists";
    case ImportOutcome::skippedPast:
        return "skipped_past";
    case ImportOutcome::failed:
        return "failed";
    }
    return "failed";
}

// Searches through wireName, so each spelling stands in one place. A new outcome must also join
// this list, or its name can be written but not read back.
ImportOutcome outcomeFromWire(const std::string& name) {
    for (ImportOutcome o : {ImportOutcome::created, ImportOutcome::skippedExists, ImportOutcome::skippedPast,
                            ImportOutcome::failed})
        if (name == wireName(o))
            return o;
    throw std::invalid_argument("unknown import outcome " + name);
}

nlohmann::ordered_json ImportRowResult::toJson() const {
    nlohmann::ordered_json out{{"row", row}, {"outcome", wireName(outcome)}};
    if (reason)
        out["reason"] = *reason;
    return out;
}

ImportRowResult ImportRowResult::fromJson(const nlohmann::json& value) {
    if (!value.is_object())
        throw std::invalid_argument("a row result is not an object");
    const auto row = value.find("row");
    const auto outcome = value.find("outcome");
    // A row number written as 1.0 is refused, since only JSON integers pass. Checking types before
    // get keeps its type_error out, so callers need to catch only invalid_argument.
    if (row == value.end() || !row->is_number_integer() || outcome == value.end() || !outcome->is_string())
        throw std::invalid_argument("a row result lacks its row or outcome");
    ImportRowResult out;
    out.row = row->get<std::int64_t>();
    out.outcome = outcomeFromWire(outcome->get<std::string>());
    // A null reason reads the same as a missing one.
    if (const auto reason = value.find("reason"); reason != value.end() && !reason->is_null()) {
        if (!reason->is_string())
            throw std::invalid_argument("a row result's reason is not a text");
        out.reason = reason->get<std::string>();
    }
    return out;
}

nlohmann::ordered_json rowResultsJson(const std::vector<ImportRowResult>& rows) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const ImportRowResult& r : rows)
        out.push_back(r.toJson());
    return out;
}

std::optional<ImportPayload> ImportPayload::parse(std::string_view text) {
    auto parsed = models::JsonDocument::tryParse(text);
    if (!parsed)
        return std::nullopt;
    // The views below point into the document where it stays.
    auto document = std::make_shared<const models::JsonDocument>(std::move(*parsed));
    const models::JsonView root = document->root();
    if (!root.isObject())
        return std::nullopt;
    const auto jobId = root.find("jobId");
    const auto dataType = root.find("dataType");
    const auto version = root.find("schemaVersion");
    const auto rows = root.find("rows");
    if (!jobId || !jobId->isText() || !dataType || !dataType->isText() || !version || !version->isNumber() || !rows ||
        !rows->isList())
        return std::nullopt;
    ImportPayload out;
    out.jobId = std::string(jobId->asText());
    out.dataType = std::string(dataType->asText());
    // A plain signed integer is taken directly; other numbers go through a double, so 1.0 becomes
    // 1 while 1.5 and 1e300 become -1.
    if (version->isInteger() && !version->isUnsigned()) {
        out.schemaVersion = version->asInt64();
    } else {
        // A version written as 1.0 is 1; any other fraction is a version no applier knows.
        // Too large to be a whole number here (or not finite) is as unknown.
        const double v = version->asDouble();
        // The bound lies below 2^53, where a double still holds each whole number exactly, and it
        // keeps the cast to int64 in range.
        const bool whole = std::isfinite(v) && std::abs(v) <= 9.0e15 && v == std::trunc(v);
        out.schemaVersion = whole ? static_cast<std::int64_t>(v) : -1;
    }
    for (const models::JsonView row : rows->elements()) {
        // One entry that is not an object rejects the whole payload; an empty list is accepted.
        if (!row.isObject())
            return std::nullopt;
        out.rows.push_back(row);
    }
    // Moving the shared pointer leaves the document at its address, so the row views collected
    // above remain valid.
    out.document = std::move(document);
    return out;
}

} // namespace glimmerpad::dataimport
