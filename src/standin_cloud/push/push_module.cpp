/*
 * Keeps one push token for each pair of store and device in the state database, written by one
 * route and read back by an inspection route. Registration takes the store from the body, checks
 * the caller against it and then writes the row. Both routes need the table from createTables and
 * hold a pointer to the context, which must outlive them.
 */
#include "standin_cloud/push/push_module.h"

#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "standin_cloud/frame/standin_context.h"
#include "standin_cloud/frame/state_db.h"

#include <nlohmann/json.hpp>

namespace glimmerpad::standin {

using network::HttpError;
using network::HttpRequest;
using network::HttpResponse;
using nlohmann::ordered_json;

void PushModule::createTables(StateDb& db) {
    // The registration's ON CONFLICT names this key; without it the upsert has no constraint to
    // match and the statement fails.
    db.exec("CREATE TABLE IF NOT EXISTS push_tokens (store_id TEXT NOT NULL, device_id TEXT NOT NULL, "
            "token TEXT NOT NULL, platform TEXT NOT NULL, registered_at INTEGER NOT NULL, "
            "PRIMARY KEY (store_id, device_id))");
}

void PushModule::mount(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    r.post("/v1/push/register", [c](HttpRequest& q) {
        const network::JsonBody body = network::JsonBody::parseObject(q.body, "invalid_body", "invalid_body");
        const std::string storeId = body.requiredText("storeId");
        const std::string deviceId = body.requiredText("deviceId");
        const std::string token = body.requiredText("fcmToken");
        const std::string platform = body.requiredText("platform");
        if (storeId.empty())
            body.refuse("storeId");
        if (deviceId.empty())
            body.refuse("deviceId");
        if (token.empty())
            body.refuse("fcmToken");
        // The store is known only from the body, so the device check follows the body's checks,
        // and it must stand before the write.
        c->requireDevice(q, storeId);
        // A second registration of the same device in the same store overwrites token, platform
        // and time instead of adding a row.
        c->db().execute("INSERT INTO push_tokens (store_id, device_id, token, platform, registered_at) "
                        "VALUES (?, ?, ?, ?, ?) ON CONFLICT(store_id, device_id) DO UPDATE SET "
                        "token = excluded.token, platform = excluded.platform, registered_at = excluded.registered_at",
                        {storeId, deviceId, token, platform, c->nowSeconds()});
        return HttpResponse::json(200, ordered_json{{"ok", true}});
    });
}

void PushModule::mountInspection(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    r.get("/standin/push/<storeId>", [c](HttpRequest& q) {
        // An unknown store gets 404, a known one without registrations an empty list.
        if (!c->store(q.params[0]))
            throw HttpError(404, "unknown_store");
        ordered_json devices = ordered_json::array();
        for (const auto& row : c->db().query("SELECT device_id, token, platform, registered_at FROM push_tokens "
                                             "WHERE store_id = ? ORDER BY device_id",
                                             {q.params[0]}))
            devices.push_back({{"deviceId", textOf(row[0])}, {"token", textOf(row[1])}, {"platform", textOf(row[2])},
                               {"registeredAt", intOf(row[3])}});
        return HttpResponse::json(200, ordered_json{{"storeId", q.params[0]}, {"devices", devices}});
    });
}

} // namespace glimmerpad::standin
