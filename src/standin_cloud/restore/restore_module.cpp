/*
 * Serves a store's kept rows page by page, takes in late batches, and lets a test bend both
 * through scripts. A page request is checked and its cursor decoded into a page number and a
 * stream place; SyncModule supplies the rows after that place, and the answer carries the cursor
 * of the next page. Late batches go into their own table, which the inspection routes read back.
 * Scripts posted there wait in scripts_, and the two public handlers ask scripted() for a match by
 * store, kind and page or request number. createTables has to run before a late batch is posted or
 * listed.
 */
#include "standin_cloud/restore/restore_module.h"

#include "core/network/http/server_errors.h"
#include "standin_cloud/frame/standin_context.h"
#include "standin_cloud/frame/state_db.h"
#include "standin_cloud/sync/sync_module.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <charconv>

namespace glimmerpad::standin {

using network::HttpError;
using network::HttpRequest;
using network::HttpResponse;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// The URL alphabet without padding keeps '+', '/' and '=' out of the cursor, so it fits a query
// string without escaping.
constexpr auto kBase64Options = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// Invalid UTF-8 is replaced with U+FFFD; the default error handler would throw and fail the
// request.
std::string dumped(const ordered_json& value) {
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// Where a page starts: its number (1 for the first) and the stream place after which its rows come.
struct PagePlace {
    std::int64_t page = 1;
    std::int64_t after = 0;
};

// Page 2 after stream place 9 becomes "p2.9" before encoding. The page number travels along so
// that scripts can match on it; the rows are found by the place alone.
std::string cursorOf(const PagePlace& place) {
    const std::string plain = "p" + std::to_string(place.page) + "." + std::to_string(place.after);
    return QByteArray::fromStdString(plain).toBase64(kBase64Options).toStdString();
}

// Takes the whole text or nothing: "12" gives 12, while "", "12x", "+5", "-5" and a number too
// large for 64 bits give none.
std::optional<std::int64_t> decimal(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// No cursor means page 1 after place 0. The shortest valid text is "p1.0", hence the minimum of 4.
// Since the first character must be 'p', the dot is at index 1 or later and dot - 1 cannot wrap;
// "p.12" leaves an empty page number, which decimal refuses.
PagePlace placeOf(const std::optional<std::string>& cursor) {
    if (!cursor)
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(*cursor), kBase64Options);
    const std::string plain = decoded ? decoded.decoded.toStdString() : std::string();
    const std::size_t dot = plain.find('.');
    if (plain.size() < 4 || plain[0] != 'p' || dot == std::string::npos)
        throw HttpError(400, "invalid_cursor");
    const auto page = decimal(std::string_view(plain).substr(1, dot - 1));
    const auto after = decimal(std::string_view(plain).substr(dot + 1));
    if (!page || !after || *page < 1)
        throw HttpError(400, "invalid_cursor");
    return {*page, *after};
}

// Returns the id it was given, so a handler can check and bind the path parameter in one step.
std::string requireStore(StandinContext& c, const std::string& storeId) {
    if (!c.store(storeId))
        throw HttpError(404, "unknown_store");
    return storeId;
}

// Absent and null both give the fallback. A number written with a fraction, even 2.0, is a float
// to the JSON library and is refused.
std::int64_t integerMember(const json& body, const char* key, std::int64_t fallback) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return fallback;
    if (!it->is_number_integer())
        throw HttpError(400, "invalid_body", {{"field", key}});
    return it->get<std::int64_t>();
}

} // namespace

// A script of this kind that applies to page (or late-batch request) `n`, counted down; its value.
std::optional<std::int64_t> RestoreModule::scripted(const std::string& storeId, const std::string& kind,
                                                    std::int64_t n) {
    // Scripts are tried in the order they were posted and the first match wins, so an earlier
    // script without a page hides a later one of the same kind for a single page. Asking counts as
    // use: a match is counted down here, whatever the caller then does with it.
    for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
        if (it->storeId != storeId || it->kind != kind || (it->at && *it->at != n))
            continue;
        // Copied before the erase, which invalidates the iterator.
        const std::int64_t value = it->value;
        // With times 2, the first match leaves 1 and the second reaches 0 and removes the script.
        // An empty times is not counted and stays until the scripts are cleared.
        if (it->times && --*it->times <= 0)
            scripts_.erase(it);
        return value;
    }
    return std::nullopt;
}

// The rows are kept as one JSON text per batch. The key on store and batch id is what the insert's
// ON CONFLICT clause relies on, so the same batch id may occur in two stores.
void RestoreModule::createTables(StateDb& db) {
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS restore_late_batches (
  store_id TEXT NOT NULL, batch_id TEXT NOT NULL, device_id TEXT NOT NULL, reason TEXT NOT NULL,
  schema_version INTEGER, rows TEXT NOT NULL, row_count INTEGER NOT NULL, received_at INTEGER NOT NULL,
  PRIMARY KEY (store_id, batch_id));
)sql");
}

// The handlers keep plain pointers to this module and the context, so both must outlive the
// router's use of them.
void RestoreModule::mount(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    RestoreModule* self = this;
    r.get("/v1/restore/rows", [c, self](HttpRequest& q) {
        const std::string storeId = StandinContext::queryValue(q, "storeId").value_or("");
        if (storeId.empty())
            throw HttpError(400, "invalid_query", {{"field", "storeId"}});
        c->requireDevice(q, storeId);
        std::int64_t limit = kPageLimit;
        if (const auto text = StandinContext::queryValue(q, "limit")) {
            // A limit of 0 or a text that is not a number is refused, while one above the maximum
            // is cut: 900 becomes 500.
            const auto parsed = decimal(*text);
            if (!parsed || *parsed < 1)
                throw HttpError(400, "invalid_query", {{"field", "limit"}});
            limit = std::min<std::int64_t>(*parsed, kPageLimit);
        }
        const std::optional<std::string> cursor = StandinContext::queryValue(q, "cursor");
        const PagePlace place = placeOf(cursor);
        // Asked before the rows are read and before the other kinds, so a page that fails by
        // script does not use up a malformed, cursor or version script meant for the same page.
        if (const auto status = self->scripted(storeId, "status", place.page))
            throw HttpError(static_cast<int>(*status), *status == 401 ? "unauthorized" : "scripted_failure");

        // One row more than the page holds tells whether another page follows.
        std::vector<SyncModule::KeptRow> kept =
            SyncModule::keptRows(*c, storeId, place.after, static_cast<std::size_t>(limit) + 1);
        // With limit 2 and kept places 5, 9 and 12, three rows came back: 12 is dropped and the
        // next cursor is "p2.9". The drop must come before the cursor is built from kept.back(),
        // or the row at 12 would be skipped.
        const bool more = kept.size() > static_cast<std::size_t>(limit);
        if (more)
            kept.pop_back();
        ordered_json rows = ordered_json::array();
        for (const SyncModule::KeptRow& row : kept)
            rows.push_back({{"op", "upsert"},
                            {"table", row.table},
                            {"pk", row.pk},
                            {"payload", ordered_json::parse(row.payload, nullptr, false)}});
        // The bad entries follow the real rows and may take the page past its limit. A count of 3
        // adds 42, "not a row" and 42.
        if (const auto count = self->scripted(storeId, "malformed_rows", place.page))
            for (std::int64_t i = 0; i < *count; ++i)
                rows.push_back(i % 2 == 0 ? ordered_json(42) : ordered_json("not a row"));

        // A repeated cursor wins over the real next one, even on the last page. A first page asked
        // for without a cursor has none to repeat, so it gets the encoded "p1.0", which placeOf
        // reads as that same page.
        ordered_json next = nullptr;
        if (self->scripted(storeId, "repeat_cursor", place.page))
            next = cursor ? ordered_json(*cursor) : ordered_json(cursorOf({1, 0}));
        else if (more)
            next = cursorOf({place.page + 1, kept.back().order});
        const std::int64_t version = self->scripted(storeId, "schema_version", place.page).value_or(kSchemaVersion);
        return HttpResponse::json(200,
                                  ordered_json{{"rows", rows}, {"nextCursor", next}, {"schemaVersion", version}});
    });

    c->limitBody("/v1/sync/late-batch", kLateBatchBodyLimit);
    r.post("/v1/sync/late-batch", [c, self](HttpRequest& q) {
        const ordered_json body = ordered_json(StandinContext::jsonBody(q));
        const auto text = [&body](const char* key) {
            const auto it = body.find(key);
            if (it == body.end() || !it->is_string() || it->get<std::string>().empty())
                throw HttpError(400, "invalid_body", {{"field", key}});
            return it->get<std::string>();
        };
        const std::string storeId = text("storeId");
        // The device is checked against the store named in the body, so storeId has to be read
        // first; the other fields are looked at after the device has passed.
        const std::string deviceId = c->requireDevice(q, storeId);
        const std::string batchId = text("batchId");
        const auto rows = body.find("rows");
        if (rows == body.end() || !rows->is_array())
            throw HttpError(400, "invalid_body", {{"field", "rows"}});
        // Counted before the script is asked, so a request that fails by script still takes a
        // number. A store's first request gets 1, because the map starts a new entry at 0.
        const std::int64_t ordinal = ++self->lateRequests_[storeId];
        if (const auto status = self->scripted(storeId, "late_batch_status", ordinal))
            throw HttpError(static_cast<int>(*status), "scripted_failure");
        const auto reason = body.find("reason");
        const auto version = body.find("schemaVersion");
        // A batch id already kept changes nothing, even if the rows differ this time, and the
        // sender gets the same answer. A reason that is not text is stored as empty and a version
        // that is not an integer as NULL, rather than refusing the batch.
        c->db().execute(
            "INSERT INTO restore_late_batches (store_id, batch_id, device_id, reason, schema_version, rows, row_count, "
            "received_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(store_id, batch_id) DO NOTHING",
            {storeId, batchId, deviceId,
             reason != body.end() && reason->is_string() ? reason->get<std::string>() : std::string(),
             version != body.end() && version->is_number_integer() ? DbValue(version->get<std::int64_t>())
                                                                   : DbValue(nullptr),
             dumped(*rows), static_cast<std::int64_t>(rows->size()), c->nowSeconds()});
        return HttpResponse::json(200, ordered_json{{"ok", true}, {"batchId", batchId}});
    });
}

void RestoreModule::mountInspection(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    RestoreModule* self = this;
    r.get("/standin/restore/<storeId>/late-batches", [c](HttpRequest& q) {
        const std::string storeId = requireStore(*c, q.params[0]);
        ordered_json batches = ordered_json::array();
        // The rowid order is the order in which batches were first kept; a batch sent again keeps
        // its place.
        for (const auto& row :
             c->db().query("SELECT batch_id, device_id, reason, schema_version, rows, row_count, received_at "
                           "FROM restore_late_batches WHERE store_id = ? ORDER BY rowid",
                           {storeId}))
            batches.push_back({{"batchId", textOf(row[0])},
                               {"deviceId", textOf(row[1])},
                               {"reason", textOf(row[2])},
                               {"schemaVersion", isNull(row[3]) ? ordered_json(nullptr) : ordered_json(intOf(row[3]))},
                               {"rowCount", intOf(row[5])},
                               {"receivedAt", intOf(row[6])},
                               {"rows", ordered_json::parse(textOf(row[4]), nullptr, false)}});
        return HttpResponse::json(200, ordered_json{{"batches", batches}});
    });
    // {"rows": [{"table", "pk", "payload"}]}: rows the restore stream hands out from now on, as if the
    // store's primary had pushed them (rows of an older release, for example).
    r.post("/standin/restore/<storeId>/rows", [c](HttpRequest& q) {
        const std::string storeId = requireStore(*c, q.params[0]);
        const json body = StandinContext::jsonBody(q);
        const auto rows = body.find("rows");
        if (rows == body.end() || !rows->is_array())
            throw HttpError(400, "invalid_body", {{"field", "rows"}});
        // The whole list is checked before the first row is kept, so one bad entry refuses the
        // request with nothing loaded. The contains calls must precede the lookups, since
        // operator[] on a const object must not be given a missing key.
        for (const auto& row : *rows) {
            const bool good = row.is_object() && row.contains("table") && row["table"].is_string() &&
                              row.contains("pk") && row["pk"].is_string() && row.contains("payload") &&
                              row["payload"].is_object();
            if (!good)
                throw HttpError(400, "invalid_body", {{"field", "rows"}});
        }
        for (const auto& row : *rows)
            SyncModule::keepRow(*c, storeId, row["table"].get<std::string>(), row["pk"].get<std::string>(),
                                ordered_json(row["payload"]).dump(-1, ' ', false, json::error_handler_t::replace));
        return HttpResponse::json(200, ordered_json{{"loaded", rows->size()}});
    });
    // One of {"schemaVersion": n}, {"repeatCursorOnPage": n}, {"malformedOnPage": n, "count"?: k},
    // {"status": s, "onPage": n}, {"lateBatchStatus": s, "onBatch": n (of those to come)}; with
    // "times": n (default 1) or "always". Without a page, every page.
    r.post("/standin/restore/<storeId>/scripts", [c, self](HttpRequest& q) {
        const std::string storeId = requireStore(*c, q.params[0]);
        const json body = StandinContext::jsonBody(q);
        std::optional<std::int64_t> times = 1;
        // An explicit null is neither "always" nor an integer and is refused, unlike a null in the
        // fields read through integerMember.
        if (const auto it = body.find("times"); it != body.end()) {
            if (it->is_string() && it->get<std::string>() == "always")
                times.reset();
            else if (it->is_number_integer() && it->get<std::int64_t>() >= 1)
                times = it->get<std::int64_t>();
            else
                throw HttpError(400, "invalid_body", {{"field", "times"}});
        }
        std::string kind;
        std::optional<std::int64_t> at;
        std::int64_t value = 0;
        // Zero, null and an absent key all give no page, which scripted() takes as a match for any
        // page.
        const auto page = [&body](const char* key) -> std::optional<std::int64_t> {
            const std::int64_t n = integerMember(body, key, 0);
            if (n < 0)
                throw HttpError(400, "invalid_body", {{"field", key}});
            return n == 0 ? std::nullopt : std::optional<std::int64_t>(n);
        };
        // One request makes one script: the first key found in this order decides the kind, so a
        // body with both schemaVersion and status scripts the version.
        if (body.contains("schemaVersion")) {
            kind = "schema_version";
            value = integerMember(body, "schemaVersion", kSchemaVersion);
            at = page("onPage");
            // Unlike the other kinds, a version script without times stays in force until the
            // scripts are cleared.
            if (!body.contains("times"))
                times.reset();
        } else if (body.contains("repeatCursorOnPage")) {
            kind = "repeat_cursor";
            at = page("repeatCursorOnPage");
            // The stream handler tests just whether a script matched, so this value is a
            // placeholder.
            value = 1;
        } else if (body.contains("malformedOnPage")) {
            kind = "malformed_rows";
            at = page("malformedOnPage");
            value = integerMember(body, "count", 1);
        } else if (body.contains("lateBatchStatus")) {
            kind = "late_batch_status";
            value = integerMember(body, "lateBatchStatus", 503);
            // Turned into an absolute request number: after 3 requests, onBatch 2 gives 5, and the
            // fifth request fails.
            at = self->lateRequests_[storeId] + integerMember(body, "onBatch", 1);
        } else if (body.contains("status")) {
            kind = "status";
            value = integerMember(body, "status", 503);
            at = page("onPage");
        } else {
            throw HttpError(400, "invalid_body", {{"field", "kind"}});
        }
        // Allows 400, 401 and 500 to 599, so 404 is refused. The range also keeps the value within
        // int for the casts in mount.
        if (kind == "status" || kind == "late_batch_status")
            if (value != 400 && value != 401 && (value < 500 || value > 599))
                throw HttpError(400, "invalid_body", {{"field", "status"}});
        self->scripts_.push_back({storeId, kind, at, value, times});
        return HttpResponse::json(200, ordered_json{{"ok", true}});
    });
    // The late-batch counter is left alone, so a later onBatch still counts on from the requests
    // already seen.
    r.del("/standin/restore/<storeId>/scripts", [c, self](HttpRequest& q) {
        const std::string storeId = requireStore(*c, q.params[0]);
        const auto cleared = std::erase_if(self->scripts_, [&storeId](const Script& s) { return s.storeId == storeId; });
        return HttpResponse::json(200, ordered_json{{"cleared", cleared}});
    });
}

} // namespace glimmerpad::standin
