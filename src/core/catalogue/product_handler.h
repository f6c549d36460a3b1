#pragma once

#include "core/database/table_layer.h"
#include "core/network/http/router.h"

#include <functional>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

// Retail products: an active product's non-empty SKU is unique among active products (on create,
// edit and reactivation); a new product belongs to a category of type "product". Writes need
// `accessSettings` and nudge the cloud sync when they succeed.
class ProductHandler {
public:
    explicit ProductHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse list(HttpRequest& request);
    HttpResponse get(HttpRequest& request);
    HttpResponse create(HttpRequest& request);
    HttpResponse update(HttpRequest& request);
    HttpResponse activate(HttpRequest& request);
    HttpResponse deactivate(HttpRequest& request);
    HttpResponse reorder(HttpRequest& request);
    bool skuTaken(const std::string& sku, std::optional<std::int64_t> exceptId);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    std::function<void()> syncNow_;
    std::function<db::DateTime()> now_;
};

// Categories of services and products, with the number of items in each. A category's type
// changes only while nothing refers to it. Writes need `accessSettings`; they do not nudge the sync.
class CategoryHandler {
public:
    explicit CategoryHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse list(HttpRequest& request);
    HttpResponse get(HttpRequest& request);
    HttpResponse create(HttpRequest& request);
    HttpResponse update(HttpRequest& request);
    HttpResponse setActive(HttpRequest& request, bool active);
    HttpResponse reorder(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    std::function<db::DateTime()> now_;
};

} // namespace glimmerpad::network
