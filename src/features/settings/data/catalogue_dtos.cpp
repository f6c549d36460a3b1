/*
 * Turns JSON objects into categories and products, one member at a time in a fixed order, so the
 * first bad member decides the error. Members that may be absent fall back to set values, such as
 * a stock of 0 or the price type "fixed".
 */
#include "features/settings/data/catalogue_dtos.h"

#include <stdexcept>

namespace glimmerpad::settings {

namespace json = models::json;

namespace {

// The fallback covers absence alone; a member that is there goes through the strict reader.
bool optionalBoolean(models::JsonView o, const char* key, bool fallback) {
    return json::member(o, key) ? json::boolean(o, key) : fallback;
}

} // namespace

CategoryType categoryTypeFromApi(const QString& text) {
    if (text == QLatin1String("service"))
        return CategoryType::service;
    if (text == QLatin1String("product"))
        return CategoryType::product;
    throw std::invalid_argument("Unknown category type: " + text.toStdString());
}

// Anything but product gives "service", so a new category type would need its own case here.
const char* categoryTypeName(CategoryType type) { return type == CategoryType::product ? "product" : "service"; }

CategoryDto CategoryDto::fromJson(models::JsonView o) {
    json::requireObject(o, "category");
    CategoryDto c;
    c.id = json::integer(o, "id");
    c.name = json::text(o, "name");
    c.nameAlt = json::optText(o, "nameAlt");
    // An unknown type leaves here as std::invalid_argument, so a caller that catches only
    // JsonDecodeError does not catch it.
    c.type = categoryTypeFromApi(json::text(o, "type"));
    json::checkInteger(o, "sortOrder");
    if (!json::member(o, "isActive"))
        json::fail("isActive", "is required");
    c.isActive = json::boolean(o, "isActive");
    c.itemCount = json::optInteger(o, "itemCount").value_or(0);
    return c;
}

ProductDto ProductDto::fromJson(models::JsonView o) {
    json::requireObject(o, "product");
    ProductDto p;
    p.id = json::integer(o, "id");
    p.name = json::text(o, "name");
    p.nameAlt = json::optText(o, "nameAlt");
    p.categoryId = json::integer(o, "categoryId");
    p.price = json::money(o, "price");
    p.sku = json::optText(o, "sku");
    p.stock = json::optInteger(o, "stock").value_or(0);
    p.costPrice = json::optMoney(o, "costPrice");
    if (!json::member(o, "isActive"))
        json::fail("isActive", "is required");
    p.isActive = json::boolean(o, "isActive");
    p.trackInventory = optionalBoolean(o, "trackInventory", false);
    p.sortOrder = json::optInteger(o, "sortOrder").value_or(0);
    p.priceType = json::optText(o, "priceType").value_or(QStringLiteral("fixed"));
    return p;
}

} // namespace glimmerpad::settings
