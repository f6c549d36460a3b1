/*
 * Keeps the devices enrolled in each store, the primary's certificate claim and its heartbeats,
 * and serves them to devices, accounts and the inspection routes. Who is primary is not decided by
 * the tables here but by the lease in SyncModule: a claim sets it, a heartbeat is checked against
 * it and rosterOf reads it. Changes to the roster or its primary go through raiseVersion after the
 * write, so a reader can tell from the number that something changed. The module has no fields;
 * its state is in the database, which is why its helpers are static and take the context.
 * createTables must run before them.
 */
#include "standin_cloud/roster/roster_module.h"

#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "standin_cloud/frame/standin_context.h"
#include "standin_cloud/frame/state_db.h"
#include "standin_cloud/sync/sync_module.h"

#include <nlohmann/json.hpp>

namespace glimmerpad::standin {

using network::HttpError;
using network::HttpRequest;
using network::HttpResponse;
using nlohmann::ordered_json;

namespace {

// The first change inserts version 1 and later ones add 1 in a single statement. Together with
// version(), which gives 0 when there is no row, a store counts 0, 1, 2. Code that changes what
// rosterOf shows has to call this, or readers that compare versions would miss the change.
void raiseVersion(StandinContext& c, const std::string& storeId) {
    c.db().execute("INSERT INTO roster_versions (store_id, version) VALUES (?, 1) "
                   "ON CONFLICT(store_id) DO UPDATE SET version = version + 1",
                   {storeId});
}

// The roster as a device of the store reads it.
ordered_json rosterOf(StandinContext& c, const std::string& storeId) {
    ordered_json primary = nullptr;
    // Without a lease holder, primary stays null in the answer.
    if (const auto holder = SyncModule::leaseHolder(c, storeId)) {
        // The claim is matched on the device as well as the store. If the lease has passed to
        // another device without a new claim, the former primary's fingerprint is not shown as the
        // new one's; certFingerprint is null instead.
        const auto claim = c.db().queryOne(
            "SELECT cert_fingerprint FROM roster_claims WHERE store_id = ? AND device_id = ?", {storeId, *holder});
        primary = ordered_json{{"deviceId", *holder},
                               {"certFingerprint", claim ? ordered_json(textOf((*claim)[0])) : ordered_json(nullptr)}};
    }
    ordered_json devices = ordered_json::array();
    // Enrolment times are whole seconds, so two devices added in the same second are put in order
    // by rowid.
    for (const auto& row : c.db().query("SELECT device_id, public_key, name, role, last_seen_at FROM roster_devices "
                                        "WHERE store_id = ? ORDER BY added_at, rowid",
                                        {storeId}))
        devices.push_back({{"deviceId", textOf(row[0])},
                           {"publicKey", textOf(row[1])},
                           {"name", textOf(row[2])},
                           {"role", textOf(row[3])},
                           {"lastSeenAt", isNull(row[4]) ? ordered_json(nullptr) : ordered_json(textOf(row[4]))}});
    return ordered_json{{"rosterVersion", RosterModule::version(c, storeId)}, {"primary", primary}, {"devices", devices}};
}

// Gives a 404 for an unknown store, where a plain query would answer with an empty roster at
// version 0.
std::string rosterStore(StandinContext& c, const std::string& storeId) {
    if (!c.store(storeId))
        throw HttpError(404, "unknown_store");
    return storeId;
}

// Refuses an empty text under the name of its key; a device id, public key or fingerprint that is
// present but blank would otherwise be stored as a real one.
std::string nonEmptyText(const network::JsonBody& body, const char* key) {
    const std::string value = body.requiredText(key);
    if (value.empty())
        body.refuse(key);
    return value;
}

} // namespace

// Versions have their own table, so the number lives on when the last device leaves the roster. A
// store has one claim, which a new claim replaces, while heartbeats have their own id and pile up
// as a history.
void RosterModule::createTables(StateDb& db) {
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS roster_devices (
  store_id TEXT NOT NULL, device_id TEXT NOT NULL, public_key TEXT NOT NULL, name TEXT NOT NULL, role TEXT NOT NULL,
  last_seen_at TEXT, added_at INTEGER NOT NULL, PRIMARY KEY (store_id, device_id));
CREATE TABLE IF NOT EXISTS roster_versions (store_id TEXT PRIMARY KEY, version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS roster_claims (
  store_id TEXT PRIMARY KEY, device_id TEXT NOT NULL, cert_fingerprint TEXT NOT NULL, claimed_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS roster_heartbeats (
  id INTEGER PRIMARY KEY, store_id TEXT NOT NULL, device_id TEXT NOT NULL, app_version TEXT, metrics TEXT,
  live_device_ids TEXT, received_at INTEGER NOT NULL);
)sql");
}

std::int64_t RosterModule::version(StandinContext& c, const std::string& storeId) {
    const auto row = c.db().queryOne("SELECT version FROM roster_versions WHERE store_id = ?", {storeId});
    // A store whose roster has never changed has no row and counts as version 0.
    return row ? intOf((*row)[0]) : 0;
}

// If a device on store A is recorded for store B, removeDevice takes it off A and raises A's
// version, then the insert below raises B's. Readers of both rosters see the move.
void RosterModule::recordDevice(StandinContext& c, const std::string& storeId, const std::string& deviceId,
                                const std::string& publicKey, const std::string& name, const std::string& role) {
    // A device belongs to one store: moving it takes it off the roster it was on.
    for (const auto& row : c.db().query("SELECT store_id FROM roster_devices WHERE device_id = ? AND store_id <> ?",
                                        {deviceId, storeId}))
        removeDevice(c, textOf(row[0]), deviceId);
    // On conflict, added_at and last_seen_at are left out of the update, so a device recorded
    // again keeps its place in the list and the time it was last seen.
    c.db().execute("INSERT INTO roster_devices (store_id, device_id, public_key, name, role, added_at) "
                   "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(store_id, device_id) DO UPDATE SET "
                   "public_key = excluded.public_key, name = excluded.name, role = excluded.role",
                   {storeId, deviceId, publicKey, name, role, c.nowSeconds()});
    // Raised even when the entry is written again with the same values.
    raiseVersion(c, storeId);
}

// One row is enough because recordDevice keeps a device on a single store's roster. The caller
// does not need to know which store that is.
std::optional<std::pair<std::string, std::string>> RosterModule::entryOf(StandinContext& c, const std::string& deviceId) {
    const auto row = c.db().queryOne("SELECT public_key, name FROM roster_devices WHERE device_id = ? LIMIT 1", {deviceId});
    if (!row)
        return std::nullopt;
    return std::make_pair(textOf((*row)[0]), textOf((*row)[1]));
}

// The number of deleted rows decides the result, so taking off a device that is not there leaves
// the version as it was. Just the roster entry goes; the claim and the lease are not touched.
bool RosterModule::removeDevice(StandinContext& c, const std::string& storeId, const std::string& deviceId) {
    if (c.db().execute("DELETE FROM roster_devices WHERE store_id = ? AND device_id = ?", {storeId, deviceId}) == 0)
        return false;
    raiseVersion(c, storeId);
    return true;
}

// The handlers hold a plain pointer to the context, which must outlive the router's use of them.
void RosterModule::mount(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    // Read by a device of the store, or by an account that belongs to it (a secondary seeds its
    // roster with the account's token the moment it is enrolled).
    r.get("/v1/stores/<storeId>/devices", [c](HttpRequest& q) {
        const std::string storeId = q.params[0];
        // A request that comes from a device is judged as one and must belong to this store; there
        // is no second try with an account. Without a device, the account must have a membership
        // row for the store, or the answer is 403.
        if (!c->deviceOf(q)) {
            const std::string accountId = c->requireAccount(q);
            if (!c->db().queryOne("SELECT 1 FROM accounts_members WHERE account_id = ? AND store_id = ?",
                                  {accountId, storeId}))
                throw HttpError(403, "not_a_member");
        } else {
            c->requireDevice(q, storeId);
        }
        return HttpResponse::json(200, rosterOf(*c, storeId));
    });
    // The claim of the store's primary certificate: the claiming device is the store's primary from now.
    // A store made without an account claims it at once, before its owner registers.
    r.post("/v1/stores/<storeId>/primary-cert", [c](HttpRequest& q) {
        const std::string storeId = q.params[0];
        // The store is in the path here, so the device is checked before the body is parsed. The
        // heartbeat below has its store in the body and must parse first.
        const std::string deviceId = c->requireDevice(q, storeId, true);
        const network::JsonBody body = network::JsonBody::parseObject(q.body, "invalid_body", "invalid_body");
        const std::string fingerprint = nonEmptyText(body, "certFingerprint");
        // A second claim for the store overwrites the first, whichever device makes it.
        c->db().execute("INSERT INTO roster_claims (store_id, device_id, cert_fingerprint, claimed_at) "
                        "VALUES (?, ?, ?, ?) ON CONFLICT(store_id) DO UPDATE SET device_id = excluded.device_id, "
                        "cert_fingerprint = excluded.cert_fingerprint, claimed_at = excluded.claimed_at",
                        {storeId, deviceId, fingerprint, c->nowSeconds()});
        // The lease must name the device just written to the claim, because rosterOf shows the
        // fingerprint only when the two agree. The version goes up since the primary is part of
        // the roster, and it is read after that, so the answer already includes this change.
        SyncModule::setLeaseHolder(*c, storeId, deviceId);
        raiseVersion(*c, storeId);
        c->console("[stand-in cloud] device " + deviceId + " is the primary of " + storeId);
        return HttpResponse::json(200, ordered_json{{"ok", true}, {"rosterVersion", version(*c, storeId)}});
    });
    // The primary's heartbeat; another device of the store is told it is not the primary.
    r.post("/v1/heartbeat", [c](HttpRequest& q) {
        const network::JsonBody body = network::JsonBody::parseObject(q.body, "invalid_body", "invalid_body");
        const std::string storeId = nonEmptyText(body, "storeId");
        const std::string deviceId = c->requireDevice(q, storeId);
        // A store with no lease holder ends here too, since an empty holder is unequal to any
        // device id.
        if (SyncModule::leaseHolder(*c, storeId) != deviceId)
            throw HttpError(409, "not_primary");
        const nlohmann::json& raw = body.json();
        const auto metrics = raw.find("metrics");
        const auto live = raw.find("liveDeviceIds");
        // Both fields may be left out, but a JSON null counts as present and is refused, being
        // neither an object nor an array.
        if (metrics != raw.end() && !metrics->is_object())
            body.refuse("metrics");
        if (live != raw.end() && !live->is_array())
            body.refuse("liveDeviceIds");
        // Each heartbeat adds a row, and fields left out are stored as NULL. The version is not
        // raised, as nothing rosterOf shows has changed.
        c->db().execute(
            "INSERT INTO roster_heartbeats (store_id, device_id, app_version, metrics, live_device_ids, received_at) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {storeId, deviceId,
             body.optionalText("appVersion") ? DbValue(*body.optionalText("appVersion")) : DbValue(nullptr),
             metrics != raw.end() ? DbValue(metrics->dump()) : DbValue(nullptr),
             live != raw.end() ? DbValue(live->dump()) : DbValue(nullptr), c->nowSeconds()});
        return HttpResponse::json(200, ordered_json{{"ok", true}});
    });
}

void RosterModule::mountInspection(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    r.get("/standin/roster/<storeId>", [c](HttpRequest& q) {
        const std::string storeId = rosterStore(*c, q.params[0]);
        return HttpResponse::json(200, rosterOf(*c, storeId));
    });
    r.get("/standin/roster/<storeId>/heartbeats", [c](HttpRequest& q) {
        const std::string storeId = rosterStore(*c, q.params[0]);
        ordered_json list = ordered_json::array();
        // Ordered by id, which is the order of arrival even within one second. The stored texts
        // were written by dump() in the heartbeat handler, so they are parsed back into JSON
        // values here and not returned as quoted strings.
        for (const auto& row : c->db().query("SELECT device_id, app_version, metrics, live_device_ids, received_at "
                                             "FROM roster_heartbeats WHERE store_id = ? ORDER BY id",
                                             {storeId}))
            list.push_back({{"deviceId", textOf(row[0])},
                            {"appVersion", isNull(row[1]) ? ordered_json(nullptr) : ordered_json(textOf(row[1]))},
                            {"metrics", isNull(row[2]) ? ordered_json(nullptr) : ordered_json::parse(textOf(row[2]))},
                            {"liveDeviceIds",
                             isNull(row[3]) ? ordered_json(nullptr) : ordered_json::parse(textOf(row[3]))},
                            {"receivedAt", intOf(row[4])}});
        return HttpResponse::json(200, ordered_json{{"heartbeats", list}});
    });
    // A roster change: {"deviceId", "publicKey", "name"?, "role"?} puts a device on the roster.
    r.post("/standin/roster/<storeId>/devices", [c](HttpRequest& q) {
        const std::string storeId = rosterStore(*c, q.params[0]);
        const network::JsonBody body = network::JsonBody::parseObject(q.body, "invalid_body", "invalid_body");
        const std::string deviceId = nonEmptyText(body, "deviceId");
        const std::string publicKey = nonEmptyText(body, "publicKey");
        // Leaving out a field is not the same as keeping it: for a device already on the roster, a
        // missing name overwrites the old one with an empty text and a missing role sets it to
        // "secondary".
        recordDevice(*c, storeId, deviceId, publicKey, body.optionalText("name").value_or(""),
                     body.optionalText("role").value_or("secondary"));
        return HttpResponse::json(200, rosterOf(*c, storeId));
    });
    r.del("/standin/roster/<storeId>/devices/<deviceId>", [c](HttpRequest& q) {
        const std::string storeId = rosterStore(*c, q.params[0]);
        // A device that is not on this store's roster gives 404, even if it is on another's.
        // Otherwise the answer is the roster after the removal, with its raised version.
        if (!removeDevice(*c, storeId, q.params[1]))
            throw HttpError(404, "unknown_device");
        return HttpResponse::json(200, rosterOf(*c, storeId));
    });
}

} // namespace glimmerpad::standin
