#pragma once

// The catalogue's categories and products as the primary lists them (services are
// models::ServiceDto, which the device shares with other readers). Readers of one JSON object: a
// required member that is missing, or any member of the wrong kind (an optional one too: a "stock"
// of 2.5, a "price" of "12"), fails the read with models::JsonDecodeError; nothing is defaulted then.

#include "core/models/json_read.h"
#include "core/models/service_dto.h"
#include "core/utils/money.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace glimmerpad::settings {

using models::ServiceDto;

enum class CategoryType { service, product };

// "service" or "product"; any other text throws std::invalid_argument ("Unknown category type: x").
CategoryType categoryTypeFromApi(const QString& text);
const char* categoryTypeName(CategoryType type);

// One menu category. "sortOrder" must be there (an integer) though the object keeps none: lists
// come in display order.
struct CategoryDto {
    std::int64_t id = 0;
    QString name;
    std::optional<QString> nameAlt;
    CategoryType type = CategoryType::service;
    bool isActive = true;     // required
    std::int64_t itemCount = 0; // services and products filed in it, deactivated ones too

    static CategoryDto fromJson(models::JsonView object);
};

// One retail product.
struct ProductDto {
    std::int64_t id = 0;
    QString name;
    std::optional<QString> nameAlt;
    std::int64_t categoryId = 0;
    Money price;
    std::optional<QString> sku;
    std::int64_t stock = 0;
    std::optional<Money> costPrice; // none: not set
    bool isActive = true;           // required
    bool trackInventory = false;
    std::int64_t sortOrder = 0;
    QString priceType = QStringLiteral("fixed"); // "fixed" or "open"

    static ProductDto fromJson(models::JsonView object);
};

} // namespace glimmerpad::settings
