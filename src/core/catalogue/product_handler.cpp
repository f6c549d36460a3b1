/*
 * Serves the HTTP routes for products and categories: mount binds paths to methods, and failed
 * checks leave as HttpError with a status and a code. Writes require the accessSettings permission
 * before they read or check the request. Product writes are also wrapped in synced with syncNow_,
 * while category writes are not. Deactivating flips a flag and deletes nothing, and SKUs are
 * compared among active products only, so activate has to check them again. Lists follow
 * sort_order, which the reorder routes rewrite.
 */
#include "core/catalogue/product_handler.h"

#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/categories_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/services_table.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/command_identity.h"
#include "core/catalogue/catalog_rules.h"
#include "core/network/server/route_deps.h"
#include "core/network/server/request_values.h"

#include <map>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

ordered_json productJson(const db::Product& p) {
    ordered_json j;
    j["id"] = p.id;
    j["name"] = p.name;
    j["nameAlt"] = nullable(p.nameAlt);
    j["categoryId"] = p.categoryId;
    j["price"] = p.price;
    j["sku"] = nullable(p.sku);
    j["stock"] = p.stock;
    j["costPrice"] = nullable(p.costPrice);
    j["isActive"] = p.isActive;
    j["trackInventory"] = p.trackInventory;
    j["sortOrder"] = p.sortOrder;
    j["priceType"] = p.priceType;
    return j;
}

// The category row holds no count, so the caller supplies itemCount: list passes the totals it
// worked out, get and create pass 0.
ordered_json categoryJson(const db::Category& c, std::int64_t itemCount) {
    ordered_json j;
    j["id"] = c.id;
    j["name"] = c.name;
    j["nameAlt"] = nullable(c.nameAlt);
    j["type"] = c.type;
    j["sortOrder"] = c.sortOrder;
    j["isActive"] = c.isActive;
    j["itemCount"] = itemCount;
    return j;
}

// Rows of `table` per category, for the listed categories; one grouped query.
std::map<std::int64_t, std::int64_t> countByCategory(db::AppDatabase& db, const char* table,
                                                     const std::vector<std::int64_t>& ids) {
    std::map<std::int64_t, std::int64_t> out;
    if (ids.empty())
        return out;
    std::string placeholders;
    std::vector<db::SqlValue> binds;
    for (auto id : ids) {
        placeholders += placeholders.empty() ? "?" : ", ?";
        binds.emplace_back(id);
    }
    // The table name is joined into the SQL because a placeholder can only stand for a value, so
    // pass a fixed name and never request text. GROUP BY returns no row for a category without
    // items, so the caller must read a missing key as 0. Inactive rows count too.
    for (const auto& row : db.select(std::string("SELECT category_id, COUNT(*) FROM ") + table +
                                         " WHERE category_id IN (" + placeholders + ") GROUP BY category_id",
                                     binds))
        out[std::get<std::int64_t>(row[0])] = std::get<std::int64_t>(row[1]);
    return out;
}

// Turns a member function into a route handler that runs inside guarded. The lambda keeps the bare
// self pointer, so the handler object has to outlive the routes made from it.
template <class Handler> auto routeOf(Handler* self, HttpResponse (Handler::*op)(HttpRequest&)) {
    return network::Handler([self, op](HttpRequest& q) { return guarded(q, [&] { return (self->*op)(q); }); });
}

} // namespace

// ---- products ----

ProductHandler::ProductHandler(const RouteDeps& deps)
    : db_(*deps.database), tokens_(*deps.actionTokens), syncNow_(deps.syncNow),
      now_([clock = deps.clock] { return instantOf(clock); }) {}

void ProductHandler::mount(Router& r) {
    r.get("/api/products", routeOf(this, &ProductHandler::list));
    r.get("/api/products/<id>", routeOf(this, &ProductHandler::get));
    r.post("/api/products", synced(routeOf(this, &ProductHandler::create), syncNow_));
    // This path fits the pattern "/api/products/<id>" as well, so the literal route is registered
    // ahead of it.
    r.patch("/api/products/reorder", synced(routeOf(this, &ProductHandler::reorder), syncNow_));
    r.patch("/api/products/<id>/deactivate", synced(routeOf(this, &ProductHandler::deactivate), syncNow_));
    r.patch("/api/products/<id>/activate", synced(routeOf(this, &ProductHandler::activate), syncNow_));
    r.patch("/api/products/<id>", synced(routeOf(this, &ProductHandler::update), syncNow_));
}

// A deactivated product leaves its SKU free for another. exceptId leaves out the product being
// changed; without it, sending a product's own SKU back would be a conflict. Empty text is never
// taken, so several products may hold it.
bool ProductHandler::skuTaken(const std::string& sku, std::optional<std::int64_t> exceptId) {
    if (sku.empty())
        return false;
    db::Where where("is_active = 1 AND sku = ?", {sku});
    if (exceptId)
        where = where && db::Where("id <> ?", {*exceptId});
    return db_.products().countWhere(where) > 0;
}

HttpResponse ProductHandler::list(HttpRequest& q) {
    db::Where where = db::Where::all();
    if (const auto categoryId = queryInt(q, "categoryId"))
        where = where && db::Where("category_id = ?", {*categoryId});
    // Only the exact text "true" lifts the filter; a missing value or "1" still lists active
    // products alone.
    if (queryValue(q, "includeInactive") != "true")
        where = where && db::Where("is_active = 1");
    ordered_json out = ordered_json::array();
    for (const auto& p : db_.products().select(where, "ORDER BY sort_order, id"))
        out.push_back(productJson(p));
    return HttpResponse::json(200, out);
}

HttpResponse ProductHandler::get(HttpRequest& q) {
    const auto row = db_.products().selectOne(db::Where("id = ?", {pathId(q)}));
    if (!row)
        throw HttpError(404, "not_found");
    return HttpResponse::json(200, productJson(*row));
}

// Reads the body's members before the first query, so a malformed one is refused before a taken
// SKU or a wrong category is reported.
HttpResponse ProductHandler::create(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    const JsonBody body = JsonBody::parseObject(q.body);
    const std::string name = body.requiredText("name");
    const auto nameAlt = body.optionalText("nameAlt");
    const std::int64_t categoryId = body.requiredId("categoryId");
    const double price = catalogPrice(body);
    const auto sku = body.optionalText("sku");
    const auto stock = body.optionalInt("stock");
    const auto costPrice = optionalDollarsOf(body.optionalMoney("costPrice"));
    const auto trackInventory = body.optionalBool("trackInventory");
    const std::string priceType = body.optionalText("priceType").value_or("fixed");

    if (sku && skuTaken(*sku, std::nullopt))
        throw HttpError(409, "duplicate_sku");
    requirePriceType(priceType);
    const auto category = db_.categories().selectOne(db::Where("id = ?", {categoryId}));
    // A category of type "service" is refused like a missing one, which keeps new products out of
    // service categories.
    if (!category || category->type != "product")
        throw HttpError(400, "invalid_category");

    const db::DateTime now = now_();
    auto row = db::ProductsCompanion::insert(name, categoryId, price);
    row.nameAlt = db::Value<std::string>(nameAlt);
    row.sku = db::Value<std::string>(sku);
    row.stock = stock.value_or(0);
    row.costPrice = db::Value<double>(costPrice);
    row.trackInventory = trackInventory.value_or(false);
    row.priceType = priceType;
    // MAX is null for a category with no products, and COALESCE turns that into -1, so the
    // position after it is 0. The query does not filter on is_active, so inactive products keep
    // their places.
    row.sortOrder =
        nextSortOrder(db_, "SELECT COALESCE(MAX(sort_order), -1) FROM products WHERE category_id = ?", {categoryId});
    row.createdAt = now;
    row.updatedAt = now;
    return HttpResponse::json(201, productJson(db_.products().insertReturning(row)));
}

HttpResponse ProductHandler::update(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    const std::int64_t id = pathId(q);
    const JsonBody body = JsonBody::parseObject(q.body);
    // Each block below fills a column only when the body sent that member, and the rest of the row
    // stays as it is. For sku, nameAlt and costPrice a sent null differs from a missing member: it
    // clears the column.
    db::ProductsCompanion change;
    if (sentInBody(body, "priceType")) {
        const std::string priceType = body.requiredText("priceType");
        requirePriceType(priceType);
        change.priceType = priceType;
    }
    if (sentInBody(body, "sku")) {
        const auto sku = body.optionalText("sku");
        if (sku && skuTaken(*sku, id))
            throw HttpError(409, "duplicate_sku");
        change.sku = db::Value<std::string>(sku);
    }
    if (sentInBody(body, "name"))
        change.name = body.requiredText("name");
    if (sentInBody(body, "nameAlt"))
        change.nameAlt = db::Value<std::string>(body.optionalText("nameAlt"));
    if (sentInBody(body, "categoryId"))
        change.categoryId = body.requiredId("categoryId");
    if (sentInBody(body, "price"))
        change.price = catalogPrice(body);
    if (sentInBody(body, "stock"))
        change.stock = body.requiredInt("stock");
    if (sentInBody(body, "costPrice"))
        change.costPrice = db::Value<double>(optionalDollarsOf(body.optionalMoney("costPrice")));
    if (sentInBody(body, "trackInventory"))
        change.trackInventory = body.requiredBool("trackInventory");
    change.updatedAt = now_();
    db_.products().update(change, db::Where("id = ?", {id}));
    return okReply();
}

// The SKU may have been taken while the product was inactive: product 5 with SKU "A1" is
// deactivated, product 8 is created with "A1", and activating 5 then answers 409. The transaction
// holds the read, the check and the write together. An id with no row skips the check and updates
// nothing.
HttpResponse ProductHandler::activate(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    const std::int64_t id = pathId(q);
    return db_.transaction([&] {
        const auto row = db_.products().selectOne(db::Where("id = ?", {id}));
        if (row && row->sku && skuTaken(*row->sku, id))
            throw HttpError(409, "duplicate_sku");
        db::ProductsCompanion on;
        on.isActive = true;
        on.updatedAt = now_();
        db_.products().update(on, db::Where("id = ?", {id}));
        return okReply();
    });
}

// The row remains readable through get, drops out of the default list, and stops holding its SKU
// in skuTaken.
HttpResponse ProductHandler::deactivate(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    db::ProductsCompanion off;
    off.isActive = false;
    off.updatedAt = now_();
    db_.products().update(off, db::Where("id = ?", {pathId(q)}));
    return okReply();
}

HttpResponse ProductHandler::reorder(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    writeSortOrders(db_, db_.products(), readReorderBody(q.body), now_());
    return okReply();
}

// ---- categories ----

CategoryHandler::CategoryHandler(const RouteDeps& deps)
    : db_(*deps.database), tokens_(*deps.actionTokens), now_([clock = deps.clock] { return instantOf(clock); }) {}

void CategoryHandler::mount(Router& r) {
    r.get("/api/categories", routeOf(this, &CategoryHandler::list));
    r.get("/api/categories/<id>", routeOf(this, &CategoryHandler::get));
    r.post("/api/categories", routeOf(this, &CategoryHandler::create));
    r.patch("/api/categories/reorder", routeOf(this, &CategoryHandler::reorder));
    // setActive takes an extra flag and does not fit the signature routeOf accepts, so its two
    // routes wrap it in guarded themselves.
    r.patch("/api/categories/<id>/deactivate",
            [this](HttpRequest& q) { return guarded(q, [&] { return setActive(q, false); }); });
    r.patch("/api/categories/<id>/activate",
            [this](HttpRequest& q) { return guarded(q, [&] { return setActive(q, true); }); });
    r.patch("/api/categories/<id>", routeOf(this, &CategoryHandler::update));
}

HttpResponse CategoryHandler::list(HttpRequest& q) {
    db::Where where = db::Where::all();
    if (const auto type = queryValue(q, "type"))
        where = where && db::Where("type = ?", {*type});
    if (queryValue(q, "includeInactive") != "true")
        where = where && db::Where("is_active = 1");
    const auto rows = db_.categories().select(where, "ORDER BY sort_order, id");
    std::vector<std::int64_t> ids;
    for (const auto& c : rows)
        ids.push_back(c.id);
    // One grouped query per table covers the whole list, however many categories it has. The two
    // counts are added without looking at the category's type: 3 services and no products give 3.
    const auto services = countByCategory(db_, "services", ids);
    const auto products = countByCategory(db_, "products", ids);
    ordered_json out = ordered_json::array();
    for (const auto& c : rows) {
        const auto s = services.find(c.id);
        const auto p = products.find(c.id);
        out.push_back(categoryJson(c, (s == services.end() ? 0 : s->second) + (p == products.end() ? 0 : p->second)));
    }
    return HttpResponse::json(200, out);
}

HttpResponse CategoryHandler::get(HttpRequest& q) {
    const auto row = db_.categories().selectOne(db::Where("id = ?", {pathId(q)}));
    if (!row)
        throw HttpError(404, "not_found");
    return HttpResponse::json(200, categoryJson(*row, 0));
}

HttpResponse CategoryHandler::create(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    const JsonBody body = JsonBody::parseObject(q.body);
    const std::string type = body.requiredText("type");
    const std::string name = body.requiredText("name");
    const auto nameAlt = body.optionalText("nameAlt");
    if (type != "service" && type != "product")
        throw HttpError(400, "invalid_type");
    const std::int64_t id = db::createCategoryRow(db_, name, type, nameAlt);
    // The row is read back so the reply shows what was stored, including columns not passed in
    // here. The dereference relies on the row just written being there.
    return HttpResponse::json(201, categoryJson(*db_.categories().selectOne(db::Where("id = ?", {id})), 0));
}

HttpResponse CategoryHandler::update(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    const std::int64_t id = pathId(q);
    const JsonBody body = JsonBody::parseObject(q.body);
    db::CategoriesCompanion change;
    if (sentInBody(body, "type")) {
        const std::string type = body.requiredText("type");
        const auto row = db_.categories().selectOne(db::Where("id = ?", {id}));
        if (!row)
            throw HttpError(404, "not_found");
        // Sending the current type again is allowed. A real change needs a category with no items,
        // because they would end up under the wrong type: with 2 products, "product" to "service"
        // answers 409. Inactive items block it as well.
        if (type != row->type) {
            const db::Where ofCategory("category_id = ?", {id});
            if (db_.services().countWhere(ofCategory) + db_.products().countWhere(ofCategory) > 0)
                throw HttpError(409, "type_locked");
        }
        change.type = type;
    }
    if (sentInBody(body, "name"))
        change.name = body.requiredText("name");
    if (sentInBody(body, "nameAlt"))
        change.nameAlt = db::Value<std::string>(body.optionalText("nameAlt"));
    change.updatedAt = now_();
    db_.categories().update(change, db::Where("id = ?", {id}));
    return okReply();
}

// Writes the category row alone; its services and products keep their own active flags.
HttpResponse CategoryHandler::setActive(HttpRequest& q, bool active) {
    requirePermission(q, Permission::accessSettings, tokens_);
    db::CategoriesCompanion c;
    c.isActive = active;
    c.updatedAt = now_();
    db_.categories().update(c, db::Where("id = ?", {pathId(q)}));
    return okReply();
}

HttpResponse CategoryHandler::reorder(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    writeSortOrders(db_, db_.categories(), readReorderBody(q.body), now_());
    return okReply();
}

} // namespace glimmerpad::network
