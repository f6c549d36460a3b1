#pragma once

// The catalogue routes of the primary (/api/categories, /api/services, /api/products) for every
// device: replies read into the catalogue's objects, writes made into bodies. No state and no cache
// (the catalogue queries keep what was read) and no handling of failures: every failure of the API
// client reaches the caller as it came.
//
// Update operations tell an input left out (its key is not sent) from one given as null (the key
// is sent as JSON null, which clears the stored value): FieldUpdate.

#include "core/models/extra_times.h"
#include "core/models/service_dto.h"
#include "features/settings/data/catalogue_dtos.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::settings {

// The device's client of the primary, read at each call: a new primary address gives a new client.
using CatalogueClient = std::function<std::shared_ptr<network::ApiClient>()>;

// A value of an update: left out, null, or a value.
template <class T>
struct FieldUpdate {
    bool given = false;
    std::optional<T> value;

    static FieldUpdate leftOut() { return {}; }
    static FieldUpdate null() { return {true, std::nullopt}; }
    static FieldUpdate to(T v) { return {true, std::move(v)}; }
};

// An item's new position, counted from 0.
struct SortEntry {
    std::int64_t id = 0;
    std::int64_t sortOrder = 0;
};

class CategoryRepository {
public:
    explicit CategoryRepository(CatalogueClient client) : client_(std::move(client)) {}

    // Active categories of both kinds, or every one.
    QCoro::Task<std::vector<CategoryDto>> list(bool includeInactive = false);
    // The active categories of one kind.
    QCoro::Task<std::vector<CategoryDto>> listByType(CategoryType type);
    // The new category's id.
    QCoro::Task<std::int64_t> create(QString name, CategoryType type, std::optional<QString> nameAlt = std::nullopt);
    // "name" and "type" only when given; "nameAlt" left out or null.
    QCoro::Task<> update(std::int64_t id, std::optional<QString> name, FieldUpdate<QString> nameAlt,
                         std::optional<CategoryType> type);
    QCoro::Task<> activate(std::int64_t id);
    QCoro::Task<> deactivate(std::int64_t id);
    QCoro::Task<> reorder(std::vector<SortEntry> entries);

private:
    CatalogueClient client_;
};

struct ServiceCreate {
    QString name;
    Money price;
    std::int64_t categoryId = 0;
    std::optional<QString> nameAlt;
    std::int64_t estimatedMinutes = 45;
    double defaultCommissionRate = 0.4;
    QString commissionType = QStringLiteral("percent");
    std::optional<Money> commissionFlat;
    std::vector<models::ExtraTimeSegment> extraTimes;
    QString priceType = QStringLiteral("fixed");
    bool bookingDepositRequired = false;
    std::optional<QString> bookingDepositMode;
    std::optional<std::int64_t> bookingDepositValue;
    bool addOnAutoPrompt = false;
};

// The alternate name, the flat commission and the deposit mode and value may be cleared (sent as
// null); an alternate name left out stays as it is.
struct ServiceUpdate {
    std::int64_t id = 0;
    QString name;
    FieldUpdate<QString> nameAlt;
    Money price;
    std::int64_t categoryId = 0;
    std::int64_t estimatedMinutes = 45;
    double defaultCommissionRate = 0.4;
    QString commissionType = QStringLiteral("percent");
    FieldUpdate<Money> commissionFlat;
    std::vector<models::ExtraTimeSegment> extraTimes; // always sent: an empty list removes every segment
    std::optional<QString> priceType;
    std::optional<bool> bookingDepositRequired;
    FieldUpdate<QString> bookingDepositMode;
    FieldUpdate<std::int64_t> bookingDepositValue;
    std::optional<bool> addOnAutoPrompt;
};

// The request bodies, in the order the primary documents them ("durationMinutes" is never sent).
models::Json serviceCreateBody(const ServiceCreate& in);
models::Json serviceUpdateBody(const ServiceUpdate& in);

class ServiceRepository {
public:
    explicit ServiceRepository(CatalogueClient client) : client_(std::move(client)) {}

    // The services of every category: active ones, or every one.
    QCoro::Task<std::vector<ServiceDto>> getAll(bool includeInactive = false);
    // The active services of a category.
    QCoro::Task<std::vector<ServiceDto>> fetchByCategory(std::int64_t categoryId);
    // The created service as the primary answers it.
    QCoro::Task<ServiceDto> create(ServiceCreate in);
    QCoro::Task<> update(ServiceUpdate in);
    // POST .../activate; deactivating is a DELETE of the service.
    QCoro::Task<> activate(std::int64_t id);
    QCoro::Task<> deactivate(std::int64_t id);
    QCoro::Task<> reorder(std::vector<SortEntry> entries);

private:
    CatalogueClient client_;
};

struct ProductCreate {
    QString name;
    std::optional<QString> nameAlt;
    std::int64_t categoryId = 0;
    Money price;
    std::optional<QString> sku;
    std::int64_t stock = 0;
    std::optional<Money> costPrice;
    bool trackInventory = false;
    QString priceType = QStringLiteral("fixed");
};

// A product update may clear the alternate name, the SKU and the cost price.
struct ProductUpdate {
    std::int64_t id = 0;
    QString name;
    FieldUpdate<QString> nameAlt;
    std::int64_t categoryId = 0;
    Money price;
    FieldUpdate<QString> sku;
    std::optional<std::int64_t> stock;
    FieldUpdate<Money> costPrice;
    std::optional<bool> trackInventory;
    std::optional<QString> priceType;
};

models::Json productCreateBody(const ProductCreate& in);
models::Json productUpdateBody(const ProductUpdate& in);

class ProductRepository {
public:
    explicit ProductRepository(CatalogueClient client) : client_(std::move(client)) {}

    // The active products of every category.
    QCoro::Task<std::vector<ProductDto>> listAll();
    QCoro::Task<std::vector<ProductDto>> listByCategory(std::int64_t categoryId, bool includeInactive = false);
    // The new product's id.
    QCoro::Task<std::int64_t> create(ProductCreate in);
    QCoro::Task<> update(ProductUpdate in);
    QCoro::Task<> activate(std::int64_t id);
    QCoro::Task<> deactivate(std::int64_t id);
    QCoro::Task<> reorder(std::vector<SortEntry> entries);

private:
    CatalogueClient client_;
};

} // namespace glimmerpad::settings
