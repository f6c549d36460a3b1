/*
 * Takes batches of row changes over HTTP, keeps their result in SQLite tables and answers with the
 * rows it refused. A batch passes the field, device and lease checks, then a lookup of its batch
 * id; after that apply() keeps, removes or refuses its rows one by one, and the answer is stored
 * for a resend. The inspection routes read the same tables and write the leases and refusals that
 * steer how later batches are answered. keptRows() and keepRow() reach the kept rows without HTTP.
 * createTables() has to run first, since the routes and static functions query these tables
 * without checking for them.
 */
#include "standin_cloud/sync/sync_module.h"

#include "core/network/http/server_errors.h"
#include "standin_cloud/frame/standin_context.h"
#include "standin_cloud/frame/state_db.h"

#include <nlohmann/json.hpp>

namespace glimmerpad::standin {

using network::HttpError;
using network::HttpRequest;
using network::HttpResponse;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// The replace handler turns invalid UTF-8 into U+FFFD; with the default handler dump() would throw
// on such a payload and the request would fail. The indent of -1 keeps the text on one line.
std::string dumped(const ordered_json& value) {
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// The reason a scripted refusal gives this row, if one applies (and is counted down).
std::optional<std::string> scriptedRefusal(StandinContext& c, const std::string& storeId, std::int64_t seq,
                                           const std::string& table) {
    // A refusal by table has a NULL seq and one by seq a NULL table_name; "=" is not true for
    // NULL, so each matches on the column it was given. When several match, the one with the
    // lowest id answers and the others keep their count.
    const auto row = c.db().queryOne(
        "SELECT id, reason, times FROM sync_refusals WHERE store_id = ? AND (seq = ? OR table_name = ?) "
        "AND (times IS NULL OR times > 0) ORDER BY id LIMIT 1",
        {storeId, seq, table});
    if (!row)
        return std::nullopt;
    // Counted per matching row, not per batch: with times 2, three matching rows in one batch give
    // two refusals (2, 1, 0) and the third row goes through. A spent refusal stays in the table at
    // 0, where the query passes over it. NULL means no limit, so there is nothing to count down.
    if (!isNull((*row)[2]))
        c.db().execute("UPDATE sync_refusals SET times = times - 1 WHERE id = ?", {intOf((*row)[0])});
    return textOf((*row)[1]);
}

// One envelope row kept or refused; the refusal's reason when refused.
std::optional<std::string> apply(StandinContext& c, const std::string& storeId, const std::string& deviceId,
                                 const ordered_json& row) {
    // The batch route has checked that the row is an object with an integer seq, so seq is read
    // below without a test. A new caller has to check the same first.
    const auto seq = row.find("seq");
    const auto op = row.find("op");
    const auto table = row.find("table");
    const auto pk = row.find("pk");
    // Each end() test stands before the use of its iterator, and the type tests before the get()
    // calls below, which throw on another type. A bad row is refused on its own, and the rest of
    // the batch carries on.
    if (op == row.end() || !op->is_string() || table == row.end() || !table->is_string() || pk == row.end() ||
        !pk->is_string() || (*op != "upsert" && *op != "delete"))
        return std::string("malformed_row");
    const std::int64_t s = seq->get<std::int64_t>();
    const std::string t = table->get<std::string>();
    const std::string key = pk->get<std::string>();
    // Asked before the tables of kept rows are touched, so a refused row leaves the kept one as it
    // was. A row that would be dropped as outdated below can still use up a count here.
    if (auto reason = scriptedRefusal(c, storeId, s, t))
        return reason;
    // A row kept from this device with a later seq stands; another device's row gives way to the
    // newer batch (a new primary's outbox counts from 1 again).
    const auto kept = c.db().queryOne(
        "SELECT seq, device_id FROM sync_rows WHERE store_id = ? AND table_name = ? AND pk = ?", {storeId, t, key});
    // Example: with seq 9 kept from device A, A's seq 7 is dropped, while A's seq 9 sent again or
    // device B's seq 1 goes on and takes effect. A dropped row returns no reason, so the sender
    // sees it as accepted.
    if (kept && textOf((*kept)[1]) == deviceId && intOf((*kept)[0]) > s)
        return std::nullopt;
    // Handled before the payload check, as a delete needs no payload. Deleting a key that is not
    // kept counts as accepted too.
    if (*op == "delete") {
        c.db().execute("DELETE FROM sync_rows WHERE store_id = ? AND table_name = ? AND pk = ?", {storeId, t, key});
        return std::nullopt;
    }
    const auto payload = row.find("payload");
    if (payload == row.end() || !payload->is_object())
        return std::string("malformed_row");
    // Both are optional: a missing or non-integer value is stored as NULL and does not refuse the
    // row.
    const auto version = row.find("version");
    const auto changedAt = row.find("changedAt");
    // The conflict branch updates the row in place, so its rowid stays the same. keptRows() pages
    // by rowid; INSERT OR REPLACE would give the row a new one and move it in the stream.
    c.db().execute(
        "INSERT INTO sync_rows (store_id, table_name, pk, seq, version, changed_at, payload, device_id, received_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(store_id, table_name, pk) DO UPDATE SET seq = excluded.seq, "
        "version = excluded.version, changed_at = excluded.changed_at, payload = excluded.payload, "
        "device_id = excluded.device_id, received_at = excluded.received_at",
        {storeId, t, key, s,
         version != row.end() && version->is_number_integer() ? DbValue(version->get<std::int64_t>()) : DbValue(nullptr),
         changedAt != row.end() && changedAt->is_number_integer() ? DbValue(changedAt->get<std::int64_t>())
                                                                  : DbValue(nullptr),
         dumped(*payload), deviceId, c.nowSeconds()});
    return std::nullopt;
}

// Hands the id back so that a route can check and name the store in one expression.
std::string requireStore(StandinContext& c, const std::string& storeId) {
    if (!c.store(storeId))
        throw HttpError(404, "unknown_store");
    return storeId;
}

} // namespace

// The fallback is worked out at each call and not stored, so it holds until setLeaseHolder()
// writes a row for the store. rowid decides between devices with the same created_at. A store with
// neither a lease nor a device gives nullopt.
std::optional<std::string> SyncModule::leaseHolder(StandinContext& c, const std::string& storeId) {
    if (const auto row = c.db().queryOne("SELECT device_id FROM sync_leases WHERE store_id = ?", {storeId}))
        return textOf((*row)[0]);
    if (const auto row = c.db().queryOne(
            "SELECT id FROM devices WHERE store_id = ? ORDER BY created_at, rowid LIMIT 1", {storeId}))
        return textOf((*row)[0]);
    return std::nullopt;
}

// store_id is the table's primary key, so a new holder replaces the former one. leaseHolder()
// reads the table each time, and the change counts from the next batch on.
void SyncModule::setLeaseHolder(StandinContext& c, const std::string& storeId, const std::string& deviceId) {
    c.db().execute("INSERT INTO sync_leases (store_id, device_id) VALUES (?, ?) "
                   "ON CONFLICT(store_id) DO UPDATE SET device_id = excluded.device_id",
                   {storeId, deviceId});
}

std::vector<SyncModule::KeptRow> SyncModule::keptRows(StandinContext& c, const std::string& storeId,
                                                      std::int64_t after, std::size_t limit) {
    std::vector<KeptRow> out;
    // To page on, pass the order of the last row received as `after`. With rows at 1, 2 and 5 and
    // a limit of 2, after 0 gives 1 and 2, after 2 gives 5, and after 5 gives an empty list; gaps
    // left by deleted rows do no harm.
    for (const auto& row : c.db().query("SELECT rowid, table_name, pk, payload FROM sync_rows WHERE store_id = ? "
                                        "AND rowid > ? ORDER BY rowid LIMIT ?",
                                        {storeId, after, static_cast<std::int64_t>(limit)}))
        out.push_back({intOf(row[0]), textOf(row[1]), textOf(row[2]), textOf(row[3])});
    return out;
}

void SyncModule::keepRow(StandinContext& c, const std::string& storeId, const std::string& table,
                         const std::string& pk, const std::string& payload) {
    // A new row gets seq 0 and a device id of its own, so a batch from a real device replaces it
    // whatever its seq. Over a row already kept, seq and device_id stay, and apply() goes on
    // comparing against them. The payload is stored unchecked and has to be JSON text, because the
    // rows route parses it.
    c.db().execute(
        "INSERT INTO sync_rows (store_id, table_name, pk, seq, version, changed_at, payload, device_id, received_at) "
        "VALUES (?, ?, ?, 0, NULL, NULL, ?, 'standin-loaded', ?) ON CONFLICT(store_id, table_name, pk) DO UPDATE SET "
        "payload = excluded.payload, received_at = excluded.received_at",
        {storeId, table, pk, payload, c.nowSeconds()});
}

void SyncModule::createTables(StateDb& db) {
    // IF NOT EXISTS lets this run again over a database that already holds rows. The primary keys
    // of sync_rows and sync_leases are the conflict targets of the upserts above, so a change to
    // either key has to be made there as well.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS sync_rows (
  store_id TEXT NOT NULL, table_name TEXT NOT NULL, pk TEXT NOT NULL, seq INTEGER NOT NULL, version INTEGER,
  changed_at INTEGER, payload TEXT NOT NULL, device_id TEXT NOT NULL, received_at INTEGER NOT NULL,
  PRIMARY KEY (store_id, table_name, pk));
CREATE TABLE IF NOT EXISTS sync_batches (
  store_id TEXT NOT NULL, batch_id TEXT NOT NULL, device_id TEXT NOT NULL, rows INTEGER NOT NULL,
  rejected INTEGER NOT NULL, reply TEXT NOT NULL, received_at INTEGER NOT NULL, PRIMARY KEY (store_id, batch_id));
CREATE TABLE IF NOT EXISTS sync_leases (store_id TEXT PRIMARY KEY, device_id TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS sync_refusals (
  id INTEGER PRIMARY KEY, store_id TEXT NOT NULL, seq INTEGER, table_name TEXT, reason TEXT NOT NULL, times INTEGER);
)sql");
}

void SyncModule::mount(network::Router& r, StandinContext& context) {
    // The handlers outlive this call and hold the context as a plain pointer, so the context has
    // to live as long as the router can call them.
    StandinContext* c = &context;
    c->limitBody("/v1/sync/batch", kBatchBodyLimit);
    r.post("/v1/sync/batch", [c](HttpRequest& q) {
        const ordered_json body = ordered_json(StandinContext::jsonBody(q));
        // Missing, not a string and empty all give the same 400, which names the field.
        const auto text = [&body](const char* key) {
            const auto it = body.find(key);
            if (it == body.end() || !it->is_string() || it->get<std::string>().empty())
                throw HttpError(400, "invalid_body", {{"field", key}});
            return it->get<std::string>();
        };
        const std::string storeId = text("storeId");
        const std::string deviceId = c->requireDevice(q, storeId);
        // The holder is an optional, and an empty one differs from any device id, so a store
        // without a holder refuses as well. The check stands before the batch lookup: a device
        // that lost the lease gets 401 even for a batch already answered.
        if (leaseHolder(*c, storeId) != deviceId)
            throw HttpError(401, "not_primary");
        const std::string batchId = text("batchId");
        const auto rows = body.find("rows");
        if (rows == body.end() || !rows->is_array())
            throw HttpError(400, "invalid_body", {{"field", "rows"}});
        // A resend gets the stored answer, and its rows are not looked at, so it uses up no
        // scripted refusal and changed rows under the same id have no effect. Ids count per store;
        // two stores may use the same one.
        if (const auto seen = c->db().queryOne("SELECT reply FROM sync_batches WHERE store_id = ? AND batch_id = ?",
                                               {storeId, batchId}))
            return HttpResponse::json(200, ordered_json::parse(textOf((*seen)[0])));
        ordered_json rejected = ordered_json::array();
        for (const auto& row : *rows) {
            // The order matters: row is const, and operator[] on a const value requires the key to
            // exist, so contains() has to come first.
            const bool hasSeq = row.is_object() && row.contains("seq") && row["seq"].is_number_integer();
            // Refusals are reported by seq, so a row without one could not be named in the answer;
            // the whole request fails instead.
            if (!hasSeq)
                throw HttpError(400, "invalid_body", {{"field", "rows"}});
            if (auto reason = apply(*c, storeId, deviceId, row))
                rejected.push_back({{"seq", row["seq"]}, {"reason", *reason}});
        }
        // ok stays true even when rows were refused, so a sender has to read the list, as in
        // {"ok":true,"rejected":[{"seq":4,"reason":"malformed_row"}]}.
        const ordered_json reply{{"ok", true}, {"rejected", rejected}};
        // The rows column counts all rows sent, refused ones included: five sent with two refused
        // is stored as 5 and 2.
        c->db().execute("INSERT INTO sync_batches (store_id, batch_id, device_id, rows, rejected, reply, received_at) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?)",
                        {storeId, batchId, deviceId, static_cast<std::int64_t>(rows->size()),
                         static_cast<std::int64_t>(rejected.size()), dumped(reply), c->nowSeconds()});
        return HttpResponse::json(200, reply);
    });
}

void SyncModule::mountInspection(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    // Every store with rows: its lease holder and its rows per table.
    const auto summary = [c](const std::string& storeId) {
        // Starts as an object so that a store without rows answers {} and not null.
        ordered_json counts = ordered_json::object();
        for (const auto& row : c->db().query("SELECT table_name, COUNT(*) FROM sync_rows WHERE store_id = ? "
                                             "GROUP BY table_name ORDER BY table_name",
                                             {storeId}))
            counts[textOf(row[0])] = intOf(row[1]);
        const auto batches = c->db().queryOne("SELECT COUNT(*) FROM sync_batches WHERE store_id = ?", {storeId});
        const auto holder = leaseHolder(*c, storeId);
        return ordered_json{{"storeId", storeId},
                            {"leaseHolder", holder ? ordered_json(*holder) : ordered_json(nullptr)},
                            {"counts", counts},
                            {"batches", batches ? intOf((*batches)[0]) : 0}};
    };
    // Goes through the context's stores, so one without rows is listed too, with empty counts.
    r.get("/standin/sync", [c, summary](HttpRequest&) {
        ordered_json stores = ordered_json::array();
        for (const auto& store : c->stores())
            stores.push_back(summary(store.id));
        return HttpResponse::json(200, ordered_json{{"stores", stores}});
    });
    // summary is captured by copy, because the local one is gone when this function returns.
    r.get("/standin/sync/<storeId>", [c, summary](HttpRequest& q) {
        return HttpResponse::json(200, summary(requireStore(*c, q.params[0])));
    });
    r.get("/standin/sync/<storeId>/rows", [c](HttpRequest& q) {
        const std::string storeId = requireStore(*c, q.params[0]);
        const auto table = StandinContext::queryValue(q, "table");
        ordered_json rows = ordered_json::array();
        // Both queries select the same columns in the same order, since the code below reads them
        // by position. A table name without rows gives an empty list, not an error.
        for (const auto& row :
             table ? c->db().query("SELECT table_name, pk, seq, version, changed_at, payload, device_id FROM sync_rows "
                                   "WHERE store_id = ? AND table_name = ? ORDER BY table_name, seq",
                                   {storeId, *table})
                   : c->db().query("SELECT table_name, pk, seq, version, changed_at, payload, device_id FROM sync_rows "
                                   "WHERE store_id = ? ORDER BY table_name, seq",
                                   {storeId}))
            rows.push_back({{"table", textOf(row[0])},
                            {"pk", textOf(row[1])},
                            {"seq", intOf(row[2])},
                            {"version", isNull(row[3]) ? ordered_json(nullptr) : ordered_json(intOf(row[3]))},
                            {"changedAt", isNull(row[4]) ? ordered_json(nullptr) : ordered_json(intOf(row[4]))},
                            {"payload", ordered_json::parse(textOf(row[5]))},
                            {"deviceId", textOf(row[6])}});
        return HttpResponse::json(200, ordered_json{{"rows", rows}});
    });
    r.get("/standin/sync/<storeId>/batches", [c](HttpRequest& q) {
        const std::string storeId = requireStore(*c, q.params[0]);
        ordered_json batches = ordered_json::array();
        // rowid follows the order of insertion, so the oldest batch comes first. A resent batch
        // was stored once and shows once.
        for (const auto& row : c->db().query("SELECT batch_id, device_id, rows, rejected, received_at FROM sync_batches "
                                             "WHERE store_id = ? ORDER BY rowid",
                                             {storeId}))
            batches.push_back({{"batchId", textOf(row[0])},
                               {"deviceId", textOf(row[1])},
                               {"rows", intOf(row[2])},
                               {"rejected", intOf(row[3])},
                               {"receivedAt", intOf(row[4])}});
        return HttpResponse::json(200, ordered_json{{"batches", batches}});
    });
    // {"deviceId"}: that device of the store holds the lease from now on.
    r.post("/standin/sync/<storeId>/lease", [c](HttpRequest& q) {
        const std::string storeId = requireStore(*c, q.params[0]);
        const json body = StandinContext::jsonBody(q);
        const auto device = body.find("deviceId");
        if (device == body.end() || !device->is_string() || device->get<std::string>().empty())
            throw HttpError(400, "invalid_body", {{"field", "deviceId"}});
        // From here on the former holder's batches are answered with 401 not_primary.
        setLeaseHolder(*c, storeId, device->get<std::string>());
        return HttpResponse::json(200, ordered_json{{"storeId", storeId}, {"leaseHolder", device->get<std::string>()}});
    });
    // {"seq" | "table", "reason"?, "times"?: n (none: always)}: rows refused in the answers to come.
    r.post("/standin/sync/<storeId>/refusals", [c](HttpRequest& q) {
        const std::string storeId = requireStore(*c, q.params[0]);
        const json body = StandinContext::jsonBody(q);
        const auto seq = body.find("seq");
        const auto table = body.find("table");
        const bool bySeq = seq != body.end() && seq->is_number_integer();
        const bool byTable = table != body.end() && table->is_string() && !table->get<std::string>().empty();
        // Equal means both or neither was given, and a refusal needs exactly one. A value of the
        // wrong type counts as not given: {"seq":"4"} alone is turned down.
        if (bySeq == byTable)
            throw HttpError(400, "invalid_body", {{"field", "seq"}});
        const auto reason = body.find("reason");
        const auto times = body.find("times");
        // A count of 0 is turned down because the lookup asks for times > 0 and such a refusal
        // would never apply. null is taken like a missing value: no limit.
        if (times != body.end() && !times->is_null() && (!times->is_number_integer() || times->get<std::int64_t>() < 1))
            throw HttpError(400, "invalid_body", {{"field", "times"}});
        c->db().execute("INSERT INTO sync_refusals (store_id, seq, table_name, reason, times) VALUES (?, ?, ?, ?, ?)",
                        {storeId, bySeq ? DbValue(seq->get<std::int64_t>()) : DbValue(nullptr),
                         byTable ? DbValue(table->get<std::string>()) : DbValue(nullptr),
                         reason != body.end() && reason->is_string() ? reason->get<std::string>()
                                                                     : std::string("refused"),
                         times != body.end() && times->is_number_integer() ? DbValue(times->get<std::int64_t>())
                                                                           : DbValue(nullptr)});
        return HttpResponse::json(200, ordered_json{{"ok", true}});
    });
    r.del("/standin/sync/<storeId>/refusals", [c](HttpRequest& q) {
        const std::string storeId = requireStore(*c, q.params[0]);
        // Goes by store alone, so refusals already counted down to 0 are removed as well.
        const auto cleared = c->db().execute("DELETE FROM sync_refusals WHERE store_id = ?", {storeId});
        return HttpResponse::json(200, ordered_json{{"cleared", cleared}});
    });
}

} // namespace glimmerpad::standin
