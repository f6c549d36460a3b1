/*
 * Keeps one public slug per store in a single table and answers it over HTTP. Inspection writes
 * the slug, and the demonstration start fills it in when it is absent. A device reads it through
 * the booking route, which answers only after the device check. Both writers go through the same
 * upsert, so a store's newer slug replaces its older one.
 */
#include "standin_cloud/booking_link/booking_link_module.h"

#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/utils/demo_cloud_link.h"
#include "standin_cloud/frame/standin_context.h"
#include "standin_cloud/frame/state_db.h"

#include <nlohmann/json.hpp>

namespace glimmerpad::standin {

using network::HttpError;
using network::HttpRequest;
using network::HttpResponse;
using nlohmann::ordered_json;

namespace {

// The store id is the table's primary key, so a second call for the same store meets the conflict
// clause and overwrites the slug instead of failing or adding a row.
void setSlug(StandinContext& c, const std::string& storeId, const std::string& slug) {
    c.db().execute("INSERT INTO booking_link_slugs (store_id, slug) VALUES (?, ?) "
                   "ON CONFLICT(store_id) DO UPDATE SET slug = excluded.slug",
                   {storeId, slug});
}

// Empty when the store has no row. The device route turns that into a 404, and the demonstration
// start takes it as leave to write.
std::optional<std::string> slugOf(StandinContext& c, const std::string& storeId) {
    const auto row = c.db().queryOne("SELECT slug FROM booking_link_slugs WHERE store_id = ?", {storeId});
    if (!row)
        return std::nullopt;
    return textOf((*row)[0]);
}

} // namespace

void BookingLinkModule::createTables(StateDb& db) {
    db.exec("CREATE TABLE IF NOT EXISTS booking_link_slugs (store_id TEXT PRIMARY KEY, slug TEXT NOT NULL)");
}

void BookingLinkModule::mount(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    r.get("/v1/booking/slug", [c](HttpRequest& q) {
        const std::string storeId = StandinContext::queryValue(q, "storeId").value_or("");
        if (storeId.empty())
            throw HttpError(400, "store_id_required");
        // The device is checked against the store before the lookup, so a caller that fails the
        // check does not learn whether the store has a slug.
        c->requireDevice(q, storeId);
        const auto slug = slugOf(*c, storeId);
        if (!slug)
            throw HttpError(404, "no_booking_link");
        return HttpResponse::json(200, ordered_json{{"storeId", storeId}, {"slug", *slug}});
    });
}

void BookingLinkModule::mountInspection(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    r.get("/standin/booking-link", [c](HttpRequest&) {
        ordered_json list = ordered_json::array();
        for (const auto& row : c->db().query("SELECT store_id, slug FROM booking_link_slugs ORDER BY store_id"))
            list.push_back({{"storeId", textOf(row[0])}, {"slug", textOf(row[1])}});
        return HttpResponse::json(200, ordered_json{{"slugs", list}});
    });
    // {"slug"}: the store's booking link from now on.
    r.post("/standin/booking-link/<storeId>", [c](HttpRequest& q) {
        if (!c->store(q.params[0]))
            throw HttpError(404, "unknown_store");
        const network::JsonBody body = network::JsonBody::parseObject(q.body, "invalid_body", "invalid_body");
        const std::string slug = body.requiredText("slug");
        // A slug is not empty and holds no slash: "salon-one" is kept, "salon/one" is refused
        // naming the field.
        if (slug.empty() || slug.find('/') != std::string::npos)
            body.refuse("slug");
        setSlug(*c, q.params[0], slug);
        return HttpResponse::json(200, ordered_json{{"storeId", q.params[0]}, {"slug", slug}});
    });
}

void BookingLinkModule::startDemonstration(const StoreRow& demo, StandinContext& context) {
    // Written only when the store has none, so a slug set by inspection outlives the next
    // demonstration start.
    if (!slugOf(context, demo.id))
        setSlug(context, demo.id, utils::kDemoBookingSlug);
}

} // namespace glimmerpad::standin
