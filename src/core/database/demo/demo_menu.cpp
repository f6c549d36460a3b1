/*
 * Adds a retired service, three retail products and one add-on link to an existing menu. Each item
 * is looked up by name first, so a repeated run adds only what is missing, and an item whose
 * category is absent is left out.
 */
#include "core/database/demo/demo_seeds.h"
#include "core/database/demo/demo_support.h"

#include "core/database/ops/row_operations.h"
#include "core/database/tables/categories_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/service_add_ons_table.h"
#include "core/database/tables/services_table.h"

namespace glimmerpad::db {

using namespace demo;

namespace {

// The table name is joined into the SQL because an identifier cannot be bound as a parameter, so
// pass only literals. With duplicate names the lowest id is returned.
std::optional<std::int64_t> demoMenuIdOf(AppDatabase& db, const char* table, const char* name) {
    const auto v = db.selectValue(std::string("SELECT id FROM ") + table + " WHERE name = ? ORDER BY id LIMIT 1",
                                  {std::string(name)});
    if (!v || !std::holds_alternative<std::int64_t>(*v))
        return std::nullopt;
    return std::get<std::int64_t>(*v);
}

// The price is in cents and divided by 100 on insert: 1800 becomes 18.0.
struct DemoMenuProduct {
    const char* category;
    const char* name;
    const char* nameAlt;
    std::int64_t cents;
    const char* sku;
    std::int64_t stock;
    bool active;
};

// Low and out of stock, and one retired from sale.
constexpr DemoMenuProduct kDemoMenuProducts[] = {
    {"Retail", "Cuticle Oil 15ml", "指緣油 15ml", 1800, "CO-015", 3, true},
    {"Retail", "Nail Strengthener", "指甲強化液", 2200, "NS-010", 0, true},
    {"Retail", "Travel Shampoo 100ml", "旅行裝洗髮精 100ml", 900, "SH-100", 10, false},
};

} // namespace

void seedDemoMenuExtrasIfMissing(AppDatabase& db, const QDateTime& now) {
    // Retired and added on since the store was set up, before the history.
    const DateTime setUp = stored(demoSetUpAt(now));
    const auto nail = demoMenuIdOf(db, "categories", "Nail");
    if (nail && !demoMenuIdOf(db, "services", "Paraffin Dip")) {
        auto row = ServicesCompanion::insert("Paraffin Dip", 25.0, *nail);
        row.nameAlt = std::string("蠟療護理");
        row.estimatedMinutes = 20;
        row.durationMinutes = 20;
        row.defaultCommissionRate = 0.4;
        // The count of services already in the category puts this one after them when their
        // numbering starts at 0.
        row.sortOrder = db.services().countWhere(Where("category_id = ?", {*nail}));
        row.isActive = false;
        db.services().insert(row);
    }

    for (const auto& seed : kDemoMenuProducts) {
        // Looked up for each product, so a missing category skips only its own products.
        const auto category = demoMenuIdOf(db, "categories", seed.category);
        if (!category || demoMenuIdOf(db, "products", seed.name))
            continue;
        auto row = ProductsCompanion::insert(seed.name, *category, static_cast<double>(seed.cents) / 100.0);
        row.nameAlt = std::string(seed.nameAlt);
        row.sku = std::string(seed.sku);
        row.stock = seed.stock;
        row.trackInventory = true;
        row.isActive = seed.active;
        row.sortOrder = db.products().countWhere(Where("category_id = ?", {*category}));
        row.createdAt = setUp;
        row.updatedAt = setUp;
        db.products().insert(row);
    }

    // Nail Art is offered with a gel manicure.
    const auto gel = demoMenuIdOf(db, "services", "Gel Manicure");
    const auto art = demoMenuIdOf(db, "services", "Nail Art");
    // Any add-on the manicure already has prevents the link, even one to another service.
    if (gel && art && db.serviceAddOns().countWhere(Where("service_id = ?", {*gel})) == 0) {
        auto link = ServiceAddOnsCompanion::insert(*gel, *art);
        link.sortOrder = 0;
        db.serviceAddOns().insert(link);
    }
}

} // namespace glimmerpad::db
